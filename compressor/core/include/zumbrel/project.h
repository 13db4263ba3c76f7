#pragma once

// A CoilSnake project's CCScript files read as the game reads them: which
// labels the text interpreter reaches, and in their strings which bytes it
// prints. Only that text may be compressed; everything else stays.

#include <cstddef>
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

enum class SegmentKind {
    // Characters the interpreter prints.
    Text,
    // A bracket group all of whose bytes are printed, such as "[91 A3]".
    PrintedGroup,
    // A dictionary code "[15 xx]".."[17 xx]" standing whole.
    DictionaryCode,
};

// A piece of a dialogue string that the interpreter prints: [begin, end) in
// the file's source. Between two segments there is a barrier unless one
// ends where the other begins.
struct DialogueSegment {
    std::size_t begin;
    std::size_t end;
    std::size_t line;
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

// Reads all files of a project together: a label is reached raw when any
// file names it in a way other than the interpreter's (see the README).
ProjectDialogue ReadProject(const std::vector<ProjectFile>& files);

// One text token: a character or a printed bracket group, with its spelling
// in the source and the bytes the game gets for it.
struct TextToken {
    std::string_view spelling;
    std::string bytes;
};

// The tokens of a Text or PrintedGroup segment.
std::vector<TextToken> SegmentTokens(std::string_view source, const DialogueSegment& segment);

// Rewrites the file's segments with `compress` and keeps every other byte.
// `compress` must keep a line break as it is and match no phrase across it,
// as Compress and CompressOptimal do: the runs go to it in one text, each
// behind a line break. Runs of touching Text segments are compressed as one; with
// `codesAsPhrases`, dictionary codes touching them are first read as their
// phrases and take part too, so that compressing compressed dialogue again
// gives what compressing the plain text gives.
std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const std::function<std::string(std::string_view)>& compress,
                         bool codesAsPhrases);

} // namespace zumbrel
