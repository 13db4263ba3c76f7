/*
 * Builds the tuner's runs from each file that did not fail: segments that touch are joined into
 * one run, a gap or a code without a phrase closes it, dictionary codes become their phrase's
 * tokens, and runs left empty are dropped.
 */
#include "zumbrel/dialogue_runs.h"

#include <optional>

namespace zumbrel {

std::vector<TextRun> DialogueRuns(const std::vector<std::string_view>& sources,
                                  const ProjectDialogue& project, const CodePhrase& phraseOf) {
    std::vector<TextRun> runs;
    for (std::size_t f = 0; f < project.files.size(); ++f) {
        const FileDialogue& file = project.files[f];
        if (file.failed) {
            continue;
        }
        const std::string_view source = sources[f];
        // Whether a run is open, and where its last segment ends.
        bool open = false;
        std::size_t end = 0;
        // Drops a run that ends empty, such as one opened by a segment whose code had no phrase.
        const auto close = [&] {
            if (open && runs.back().empty()) {
                runs.pop_back();
            }
            open = false;
        };
        for (const DialogueSegment& segment : file.segments) {
            // A segment beginning exactly where the last one ended (end 40, begin 40) continues
            // the run; begin 41 starts a new one.
            if (open && end != segment.begin) {
                close();
            }
            if (!open) {
                runs.emplace_back();
                open = true;
            }
            end = segment.end;
            // Taken after emplace_back, which may move the runs.
            TextRun& run = runs.back();
            if (segment.kind != SegmentKind::DictionaryCode) {
                for (TextToken& token : SegmentTokens(source, segment)) {
                    run.push_back(std::move(token));
                }
                continue;
            }
            const std::optional<Phrase> phrase =
                PhraseOfSpelling(phraseOf(SegmentCode(source, segment)));
            if (!phrase) {
                // A code without a phrase prints nothing the tuner can use.
                close();
                continue;
            }
            run.insert(run.end(), phrase->begin(), phrase->end());
        }
        // Closes each file's last run, so no run spans two files.
        close();
    }
    return runs;
}

} // namespace zumbrel
