#include "pipeline.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/project.h"

namespace zumbrel::cli {

namespace {

zumbrel::cli::Operation OperationOf(const Options& options) {
    if (options.expand) {
        return Operation::Expand;
    }
    return options.optimal ? Operation::CompressOptimal : Operation::Compress;
}

} // namespace

Pipeline::Pipeline(const Options& options, bool anyCcs)
    : operation_(OperationOf(options)),
      form_(options.inPlace || options.check || anyCcs ? Form::EachFile : Form::Joined),
      countsSizes_(options.stats) {}

std::string Pipeline::CompressRun(std::string_view run) const {
    return operation_ == Operation::CompressOptimal ? CompressOptimal(run) : Compress(run);
}

std::string Pipeline::ConvertText(std::string_view text) const {
    return operation_ == Operation::Expand ? Expand(text) : CompressRun(text);
}

void Pipeline::ConvertJoined(std::string_view text, JoinedResult& result) const {
    if (operation_ == Operation::Compress) {
        result.compressed = LargeBuffer(CompressRoom(text.size()));
        result.compressed.resize(CompressTo(text, result.compressed.data()));
        result.text = result.compressed.view();
        return;
    }
    result.converted = ConvertText(text);
    result.text = result.converted;
}

bool Pipeline::ConvertInPieces(std::string_view text, std::size_t pieceLength,
                               const std::function<bool(std::string_view)>& sink) const {
    return CompressInPieces(text, pieceLength, sink);
}

std::size_t Pipeline::GameBytes(std::string_view text) const {
    return GameByteCount(text);
}

Conversion Pipeline::Convert(std::string_view text, bool ccs) const {
    const auto compress = [this](std::string_view run) { return CompressRun(run); };
    Conversion conversion;
    if (ccs) {
        conversion.result =
            operation_ == Operation::Expand ? ExpandCcs(text) : CompressCcs(text, compress);
        if (countsSizes_) {
            conversion.before = DialogueGameBytes(text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    } else {
        conversion.result = ConvertText(text);
        if (countsSizes_) {
            conversion.before = GameByteCount(text);
            conversion.after = GameByteCount(conversion.result);
        }
    }
    return conversion;
}

std::vector<ProjectConversion>
Pipeline::ConvertProject(const std::vector<ProjectInput>& inputs) const {
    std::vector<ProjectFile> files;
    files.reserve(inputs.size());
    for (const ProjectInput& input : inputs) {
        files.push_back({input.name, input.text});
    }
    const ProjectDialogue project = ReadProject(files);
    std::vector<ProjectConversion> out(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FileDialogue& file = project.files[i];
        ProjectConversion& converted = out[i];
        if (file.failed) {
            converted.failed = true;
            converted.errorLine = file.errorLine;
            converted.error = file.error;
            continue;
        }
        Conversion& conversion = converted.conversion;
        conversion.result = CompressFile(
            inputs[i].text, file, [this](std::string_view run) { return CompressRun(run); },
            operation_ == Operation::CompressOptimal);
        for (const LabelLeftAlone& label : file.leftAlone) {
            conversion.leftAlone.push_back(file.name + ":" + std::to_string(label.line) + " " +
                                           label.label + ": " + label.reason);
        }
        if (countsSizes_) {
            conversion.before = DialogueGameBytes(inputs[i].text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    }
    return out;
}

} // namespace zumbrel::cli
