#pragma once

// A CoilSnake project's CCScript files read as the game reads them: which
// labels the text interpreter reaches, and in their strings which bytes it
// prints. Only that text may be compressed; everything else stays.

#include "zumbrel/text_token.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// One source file of the project. `name` is how the file is shown (its
// path); the part of its last component before ".ccs" is its module name,
// by which other files name its labels ("module.label").
struct ProjectFile {
    std::string name;
    std::string_view source;
};

enum class SegmentKind : std::uint8_t {
    // Characters the interpreter prints.
    Text,
    // A bracket group all of whose bytes are printed, such as "[91 A3]".
    PrintedGroup,
    // A dictionary code "[15 xx]".."[17 xx]" standing whole.
    DictionaryCode,
};

// A piece of a dialogue string that the interpreter prints: [begin, end) in
// the file's source. Between two segments there is a barrier unless one
// ends where the other begins. (32 bits: a source read as a project is
// smaller than 4 GB, and a file of millions of segments holds them all.)
struct DialogueSegment {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t line;
    SegmentKind kind;
};

// A label whose strings stay as they are, and why.
struct LabelLeftAlone {
    std::size_t line;
    std::string label;
    // For example "raw reference at main.ccs:5874".
    std::string reason;
};

// What the reader found in one file.
struct FileDialogue {
    std::string name;
    // A file that cannot be read as the compiler reads it is left alone:
    // why, and on which line.
    bool failed = false;
    std::size_t errorLine = 0;
    std::string error;
    // The segments that may be compressed, in the order of the source.
    std::vector<DialogueSegment> segments;
    // Labels with printed text that stay as they are.
    std::vector<LabelLeftAlone> leftAlone;
};

struct ProjectDialogue {
    // In the order of the files given.
    std::vector<FileDialogue> files;
};

struct ReadOptions {
    // Lists the labels with printed text that stay, each with its reason
    // (FileDialogue::leftAlone). A run that shows none of them saves the
    // memory: a project may leave hundreds of thousands alone.
    bool listLeftAlone = true;
};

// Reads all files of a project together: a label is reached raw when any
// file names it in a way other than the interpreter's (see the README).
ProjectDialogue ReadProject(const std::vector<ProjectFile>& files, const ReadOptions& options = {});

// The tokens of a Text or PrintedGroup segment: its characters, or the
// group as one token.
std::vector<TextToken> SegmentTokens(std::string_view source, const DialogueSegment& segment);

// The phrase that a dictionary code (0x1500 for [15 00] .. 0x17FF for
// [17 FF]) stands for, as CCScript spells it; empty when the code has none.
using CodePhrase = std::function<std::string_view(std::uint16_t code)>;

// The two bytes of the dictionary code that a DictionaryCode segment spells
// ("[15 01]", also "[1501]" or "[15  01]"), as 0x1501.
std::uint16_t SegmentCode(std::string_view source, const DialogueSegment& segment);

// How CompressFile() cuts a file's printed text into the runs it compresses.
struct RunCutting {
    // When set, dictionary codes touching text are read as their phrases and
    // take part, so that compressing compressed dialogue again gives what
    // compressing the plain text gives; a code without a phrase stays.
    // When empty, every code stays as it is.
    CodePhrase codePhrase;
    // Printed groups such as "[91 A3]" join the text around them, for
    // compressors that match phrases at token boundaries only; otherwise
    // each is a barrier.
    bool joinGroups = false;
};

// Rewrites the file's segments with `compress` and keeps every other byte.
// `compress` must keep a line break as it is and match no phrase across it,
// as Compress and CompressOptimal do: the runs go to it in one text, each
// behind a line break. Runs of touching segments are compressed as one, as
// `cutting` says.
std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const std::function<std::string(std::string_view)>& compress,
                         const RunCutting& cutting);

class PhraseDictionary;

// CompressFile() with a dictionary given at run time, to the fewest game
// bytes: its codes in the dialogue are read as its phrases, and printed
// groups take part, since its phrases may hold them.
std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const PhraseDictionary& dictionary);

// CompressFile() with the game's dictionary: with `codesAsPhrases`, its
// codes are read as their phrases; printed groups are barriers.
std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const std::function<std::string(std::string_view)>& compress,
                         bool codesAsPhrases);

} // namespace zumbrel
