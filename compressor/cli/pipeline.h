#pragma once

#include "large_buffer.h"
#include "options.h"
#include "project_dictionary.h"

#include "zumbrel/project_run.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel::cli {

// The phrase dictionary that a run compresses and expands with: the game's
// own, or a tuned dictionary file's; every mode takes it from
// Pipeline::Dictionary().
enum class DictionaryChoice { Game, Tuned };

// What a run does to script text.
enum class Operation {
    // The dictionary's phrases replaced in the order of its table.
    Compress,
    // The replacements that give the fewest game bytes (--optimal).
    CompressOptimal,
    // Every dictionary code turned back into its phrase (--expand).
    Expand,
};

// How the inputs of a run are taken.
enum class Form {
    // Plain script text: the inputs are joined and worked on as one text.
    Joined,
    // Each file by itself, its result written in place or named (--in-place,
    // --check), or the results following one another. CCScript files to be
    // compressed are read together as one project.
    EachFile,
};

// The result of one input and its size in game bytes before and after (of
// the dialogue only, for CCScript).
struct Conversion {
    std::string result;
    std::size_t before = 0;
    std::size_t after = 0;
    // CCScript: each label left alone, and why.
    std::vector<zumbrel::LeftAloneLabel> leftAlone;
};

// One CCScript file of a project: how it is shown, and its text.
using ProjectInput = zumbrel::ProjectSource;

// A file of a project as converted, or why it is left as it is.
struct ProjectConversion {
    bool failed = false;
    std::size_t errorLine = 0;
    std::string error;
    Conversion conversion;
};

// The result of joined text, held where it was made.
struct JoinedResult {
    // Compressed in table order: room for the longest possible result, of
    // which memory that stays unwritten is never taken, and the result is
    // never moved while it grows.
    LargeBuffer compressed;
    // Compressed to the fewest game bytes, or expanded.
    std::string converted;
    std::string_view text;
};

// What a run does, decided once from its options and inputs: the operation,
// the dictionary, whether the inputs are joined or taken file by file, and
// whether sizes are counted. Where the results go is the caller's choice.
class Pipeline {
public:
    // `anyCcs`: some input is read as CCScript. With a tuned dictionary,
    // compression always takes the fewest game bytes.
    Pipeline(const Options& options, bool anyCcs, DictionaryInUse dictionary = {});

    zumbrel::cli::Operation Operation() const { return operation_; }
    zumbrel::cli::Form Form() const { return form_; }
    DictionaryChoice Dictionary() const {
        return dictionary_.IsGame() ? DictionaryChoice::Game : DictionaryChoice::Tuned;
    }
    // --stats: the game bytes before and after are counted.
    bool CountsSizes() const { return countsSizes_; }

    // Joined text compressed in table order with nothing to count: the
    // result can be written piece by piece as it is made, never held whole.
    bool MakesPieces() const {
        return form_ == Form::Joined && operation_ == Operation::Compress && !countsSizes_;
    }

    // Compresses or expands the joined text into `result`.
    void ConvertJoined(std::string_view text, JoinedResult& result) const;

    // MakesPieces(): compresses the text in pieces of about `pieceLength`
    // bytes and gives each piece's result to `sink` as soon as it is made, in
    // memory that is used again for the next piece. False at the first piece
    // that `sink` refuses.
    bool ConvertInPieces(std::string_view text, std::size_t pieceLength,
                         const std::function<bool(std::string_view)>& sink) const;

    // Game bytes of plain script text, as the size report counts them.
    std::size_t GameBytes(std::string_view text) const;

    // One input of plain script text by itself.
    Conversion Convert(std::string_view text) const;

    // Compresses the CCScript files of a project together: a label's text
    // changes only when no file reads it raw; or expands each. Sizes are
    // counted through the project reader. With a tuned dictionary and
    // `dictionaryReport`, that gets what the dictionary costs and gains.
    // `converting`, when given, is told the index of each file as its
    // dialogue is about to be compressed.
    std::vector<ProjectConversion>
    ConvertProject(const std::vector<ProjectInput>& inputs, std::string* dictionaryReport = nullptr,
                   const std::function<void(std::size_t)>& converting = {}) const;

private:
    // Compresses one run of dialogue (or plain text) with the dictionary.
    std::string CompressRun(std::string_view run) const;
    // Compresses or expands plain script text.
    std::string ConvertText(std::string_view text) const;

    zumbrel::cli::Operation operation_;
    zumbrel::cli::Form form_;
    DictionaryInUse dictionary_;
    bool countsSizes_;
};

} // namespace zumbrel::cli
