#pragma once

// The dialogue of a project as the tuner reads it: the stretches of printed
// tokens between barriers.

#include "zumbrel/project.h"
#include "zumbrel/text_token.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zumbrel {

// The runs of printed tokens of every file that the reader could read:
// segments that touch make one run. A dictionary code is read as the tokens
// of its phrase by `phraseOf` (the dictionary that the project's dialogue
// was compressed with), so that tuning compressed dialogue sees the plain
// text; a code without a phrase ends the run. `sources[i]` is the text of
// `project.files[i]`.
std::vector<TextRun> DialogueRuns(const std::vector<std::string_view>& sources,
                                  const ProjectDialogue& project, const CodePhrase& phraseOf);

} // namespace zumbrel
