/*
 * Converts command-line input. Convert takes one text as CCScript or plain text, expands or
 * compresses it by the options, and can count game bytes before and after. ConvertProject reads
 * all inputs as one project, then compresses each file's dialogue, copies read errors and lists
 * the labels left alone.
 */
#include "conversion.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/project.h"

namespace zumbrel::cli {

namespace {

std::string CompressRun(std::string_view run, const Options& options) {
    return options.optimal ? CompressOptimal(run) : Compress(run);
}

} // namespace

Conversion Convert(std::string_view text, bool ccs, const Options& options) {
    const auto compress = [&](std::string_view run) { return CompressRun(run, options); };
    Conversion conversion;
    if (ccs) {
        // For CCScript the stats count only dialogue bytes, while plain text is counted whole.
        conversion.result = options.expand ? ExpandCcs(text) : CompressCcs(text, compress);
        if (options.stats) {
            conversion.before = DialogueGameBytes(text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    } else {
        conversion.result = options.expand ? Expand(text) : compress(text);
        if (options.stats) {
            conversion.before = GameByteCount(text);
            conversion.after = GameByteCount(conversion.result);
        }
    }
    return conversion;
}

std::vector<ProjectConversion> ConvertProject(const std::vector<ProjectInput>& inputs,
                                              const Options& options) {
    std::vector<ProjectFile> files;
    files.reserve(inputs.size());
    for (const ProjectInput& input : inputs) {
        files.push_back({input.name, input.text});
    }
    // The whole project is read at once, so labels reached from other files are known;
    // project.files is indexed in step with inputs.
    const ProjectDialogue project = ReadProject(files);
    // Sized to the inputs so that each result sits at its input's index.
    std::vector<ProjectConversion> out(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FileDialogue& file = project.files[i];
        ProjectConversion& converted = out[i];
        // A file that failed to read keeps an empty result and no stats.
        if (file.failed) {
            converted.failed = true;
            converted.errorLine = file.errorLine;
            converted.error = file.error;
            continue;
        }
        Conversion& conversion = converted.conversion;
        conversion.result = CompressFile(
            inputs[i].text, file, [&](std::string_view run) { return CompressRun(run, options); },
            options.optimal);
        // Each entry reads as name, colon, line, label and reason, for example "a.ccs:12 l_3: "
        // followed by the reason.
        for (const LabelLeftAlone& label : file.leftAlone) {
            conversion.leftAlone.push_back(file.name + ":" + std::to_string(label.line) + " " +
                                           label.label + ": " + label.reason);
        }
        if (options.stats) {
            conversion.before = DialogueGameBytes(inputs[i].text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    }
    return out;
}

} // namespace zumbrel::cli
