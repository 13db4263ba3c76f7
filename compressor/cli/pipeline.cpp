#include "pipeline.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/dialogue_runs.h"
#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/project.h"

#include <utility>

namespace zumbrel::cli {

namespace {

zumbrel::cli::Operation OperationOf(const Options& options, const DictionaryInUse& dictionary) {
    if (options.expand) {
        return Operation::Expand;
    }
    return options.optimal || !dictionary.IsGame() ? Operation::CompressOptimal
                                                   : Operation::Compress;
}

} // namespace

Pipeline::Pipeline(const Options& options, bool anyCcs, DictionaryInUse dictionary)
    : operation_(OperationOf(options, dictionary)),
      form_(options.inPlace || options.check || anyCcs ? Form::EachFile : Form::Joined),
      dictionary_(std::move(dictionary)), countsSizes_(options.stats) {}

std::string Pipeline::CompressRun(std::string_view run) const {
    if (!dictionary_.IsGame()) {
        return CompressOptimal(run, *dictionary_.dictionary);
    }
    return operation_ == Operation::CompressOptimal ? CompressOptimal(run) : Compress(run);
}

std::string Pipeline::ConvertText(std::string_view text) const {
    if (operation_ != Operation::Expand) {
        return CompressRun(text);
    }
    return dictionary_.IsGame() ? Expand(text) : Expand(text, *dictionary_.dictionary);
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
        conversion.result = operation_ != Operation::Expand ? CompressCcs(text, compress)
                            : dictionary_.IsGame()          ? ExpandCcs(text)
                                                   : ExpandCcs(text, *dictionary_.dictionary);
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
Pipeline::ConvertProject(const std::vector<ProjectInput>& inputs, std::string* dictionaryReport,
                         const std::function<void(std::size_t)>& converting) const {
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
        if (converting) {
            converting(i);
        }
        Conversion& conversion = converted.conversion;
        const auto compress = [this](std::string_view run) { return CompressRun(run); };
        if (dictionary_.IsGame()) {
            conversion.result = CompressFile(inputs[i].text, file, compress,
                                             operation_ == Operation::CompressOptimal);
        } else {
            conversion.result = CompressFile(inputs[i].text, file, *dictionary_.dictionary);
        }
        for (const LabelLeftAlone& label : file.leftAlone) {
            conversion.leftAlone.push_back(file.name + ":" + std::to_string(label.line) + " " +
                                           label.label + ": " + label.reason);
        }
        if (countsSizes_) {
            conversion.before = DialogueGameBytes(inputs[i].text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    }
    if (dictionaryReport != nullptr && !dictionary_.IsGame()) {
        std::vector<std::string_view> sources;
        for (const ProjectInput& input : inputs) {
            sources.push_back(input.text);
        }
        *dictionaryReport = DictionaryReport(
            DialogueRuns(sources, project,
                         [this](std::uint16_t code) { return dictionary_.PhraseOf(code); }),
            dictionary_.phrases);
    }
    return out;
}

std::string DictionaryReport(std::span<const TextRun> runs, std::span<const Phrase> phrases) {
    const DictionaryScore tuned = ScoreDictionary(runs, phrases);
    const DictionaryScore game = ScoreDictionary(runs, GameDictionaryPhrases());
    const auto signedBytes = [](std::size_t a, std::size_t b) {
        std::string difference = std::to_string(a >= b ? a - b : b - a);
        if (a < b) {
            difference.insert(0, 1, '-');
        }
        return difference;
    };
    return "printed text with the tuned dictionary: " + std::to_string(tuned.dialogueBytes) +
           " game bytes, its phrases " + std::to_string(tuned.dictionaryBytes) + " bytes\n" +
           "printed text with the game's dictionary: " + std::to_string(game.dialogueBytes) +
           " game bytes, its phrases " + std::to_string(game.dictionaryBytes) + " bytes\n" +
           "net gain against the game's dictionary: " + signedBytes(game.Total(), tuned.Total()) +
           " bytes\n";
}

} // namespace zumbrel::cli
