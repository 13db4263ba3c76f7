/*
 * Decides once, from the parsed options, what a run does to script text, then sends the text to
 * the zumbrel library's compress, expand and count functions. Joined plain text goes through
 * ConvertJoined, or through ConvertInPieces when MakesPieces() holds. A single plain input goes
 * through Convert, and a set of CCScript files goes through ConvertProject. All of these read the
 * same four members, which the constructor sets once; the methods are const and change nothing.
 */
#include "pipeline.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/project_run.h"

#include <utility>

namespace zumbrel::cli {

namespace {

// --expand is checked first; the parser has already refused --expand together with --optimal. A
// tuned dictionary forces CompressOptimal even without --optimal: with optimal false and a tuned
// dictionary, the result is CompressOptimal.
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
    // With a tuned dictionary, every compression is optimal and uses that dictionary, whatever
    // operation_ says.
    if (!dictionary_.IsGame()) {
        return CompressOptimal(run, *dictionary_.dictionary);
    }
    return operation_ == Operation::CompressOptimal ? CompressOptimal(run) : Compress(run);
}

std::string Pipeline::ConvertText(std::string_view text) const {
    if (operation_ != Operation::Expand) {
        return CompressRun(text);
    }
    // Expansion uses the same dictionary that compression would, the game's or the tuned one.
    return dictionary_.IsGame() ? Expand(text) : Expand(text, *dictionary_.dictionary);
}

void Pipeline::ConvertJoined(std::string_view text, JoinedResult& result) const {
    // Compress only happens with the game's dictionary, which is why CompressTo needs no
    // dictionary. The buffer is sized for the longest result and then shrunk to the bytes actually
    // written. result.text views one of result's own members, so it is valid only while result
    // stays where it is and unchanged.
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
    // This always compresses in table order with the game's dictionary; it is meant only for when
    // MakesPieces() holds.
    return CompressInPieces(text, pieceLength, sink);
}

std::size_t Pipeline::GameBytes(std::string_view text) const {
    return GameByteCount(text);
}

Conversion Pipeline::Convert(std::string_view text) const {
    Conversion conversion;
    conversion.result = ConvertText(text);
    if (countsSizes_) {
        // before and after stay zero unless --stats was given.
        conversion.before = GameByteCount(text);
        conversion.after = GameByteCount(conversion.result);
    }
    return conversion;
}

std::vector<ProjectConversion>
Pipeline::ConvertProject(const std::vector<ProjectInput>& inputs, std::string* dictionaryReport,
                         const std::function<void(std::size_t)>& converting) const {
    // ProjectInput is the same type as ProjectSource, so this binds without a copy.
    const std::vector<ProjectSource>& sources = inputs;
    std::vector<ProjectConversion> out(inputs.size());
    if (operation_ == Operation::Expand) {
        // A copy, so that each file's expanded text replaces its own entry. A file that fails
        // keeps its original text here, so the count after still includes it.
        std::vector<ProjectSource> results = sources;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            try {
                out[i].conversion.result = ExpandCcsFile(inputs[i].text, dictionary_, false).result;
                results[i].text = out[i].conversion.result;
            } catch (const CcsError& error) {
                out[i].failed = true;
                out[i].errorLine = error.line();
                out[i].error = error.what();
            }
        }
        if (countsSizes_) {
            // Counted through the project reader, as compression counts.
            const std::vector<std::size_t> before = PrintedGameBytes(sources);
            const std::vector<std::size_t> after = PrintedGameBytes(results);
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                out[i].conversion.before = before[i];
                out[i].conversion.after = after[i];
            }
        }
        return out;
    }
    // The whole project is compressed in one call, because whether a label's text may change
    // depends on how every file uses it.
    std::vector<zumbrel::ProjectConversion> converted =
        CompressProject(sources, dictionary_, operation_ == Operation::CompressOptimal,
                        countsSizes_, dictionaryReport, converting);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        out[i].failed = converted[i].failed;
        out[i].errorLine = converted[i].errorLine;
        out[i].error = std::move(converted[i].error);
        Conversion& conversion = out[i].conversion;
        conversion.result = std::move(converted[i].conversion.result);
        conversion.before = converted[i].conversion.before;
        conversion.after = converted[i].conversion.after;
        // Listed with the sizes only.
        if (countsSizes_) {
            conversion.leftAlone = std::move(converted[i].conversion.leftAlone);
        }
        // Swapping with an empty vector releases the memory of the left-alone labels, which
        // clear() would keep; this happens whether or not they were moved out.
        std::vector<LeftAloneLabel>().swap(converted[i].conversion.leftAlone);
    }
    return out;
}

} // namespace zumbrel::cli
