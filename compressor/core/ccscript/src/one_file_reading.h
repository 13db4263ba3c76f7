#pragma once

// The first reading of a CCScript file, by itself: every string that stands
// as a statement in a label's body is dialogue, however the label is
// reached. Expansion still works this way; compression reads whole projects
// instead (zumbrel/project.h), and the tests compare the two.

#include "zumbrel/ccscript.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// The dialogue strings of a source, in order. A string is dialogue when it
// stands as a statement (also as a branch of an "if" or a menu's result) in
// the body of a label, holds no backslash and has no "!" or "~" in front.
// Never dialogue: paths after import and insertbin, the ids of count and
// setcount, the bodies of command and define, ROM and ROMTBL writes,
// arguments of calls, conditions, menu options, and anything the reader does
// not understand up to the next label.
//
// Throws CcsError for an unterminated string or comment, a line break inside
// a string, a "[" or "{" that a dialogue string does not close, and bytes
// that are not UTF-8. A byte-order mark at the start and CR LF line ends are
// read as they are.
std::vector<DialogueString> FindDialogue(std::string_view source);

// Rewrites the text runs of the dialogue with `rewrite` and keeps every
// other byte as it is. A run is the text between the barriers of a string:
// "[..]" codes, "{..}" expressions and the pauses "/" and "|". Throws
// CcsError.
std::string RewriteDialogueText(std::string_view source,
                                const std::function<std::string(std::string_view)>& rewrite);

} // namespace zumbrel
