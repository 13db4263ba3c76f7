#pragma once

// The outline of one CCScript source as the compiler reads it: its labels,
// its dialogue strings and where each label is named. Read in one pass over
// the source with a few tokens of look-ahead, so memory stays proportional
// to what the outline holds, not to the source.

#include "zumbrel/ccscript.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zumbrel::ccs {

enum class Kind { End, Identifier, Number, String, Punct, Other };

// What a "// zumbrel: raw" or "// zumbrel: text" comment says of the label
// below it.
enum class Override : std::uint8_t { None, Raw, Text };

struct Token {
    Kind kind = Kind::End;
    std::string_view text;
    std::size_t line = 0;
    // Strings only: the text between the quotes, and whether it may be
    // rewritten at all.
    std::size_t contentBegin = 0;
    std::size_t contentEnd = 0;
    bool plain = false;
    // An override comment on the line right above this token.
    Override override = Override::None;
};

// Reads tokens one at a time. Comments and white space are skipped. Strings
// end where the CCScript compiler ends them: \" and \\ are escapes that also
// take the character behind them into the string, any other backslash drops
// itself and the character behind it.
class Lexer {
public:
    explicit Lexer(std::string_view source);
    Token Next();

private:
    std::string_view source_;
    std::size_t p_ = 0;
    std::size_t line_ = 1;
    Override pending_ = Override::None;
    std::size_t pendingLine_ = 0;
    // Where the next line break is, once a string has looked for it.
    std::size_t nextLineEnd_ = 0;
};

// How a reference reaches a label.
enum class Reach {
    // The interpreter jumps to or calls the label: goto, call, a menu's
    // result, a text pointer of a code.
    Interpreter,
    // Anything else: the label's bytes are read or copied raw.
    Raw,
};

struct Reference {
    // The module before a ".", or empty for a bare name.
    std::string_view module;
    std::string_view name;
    std::size_t line;
    Reach reach;
};

// Offsets, lines and indices are 32 bits wide (ReadOutline() refuses a
// source of 4 GB or more), so that a source of hundreds of thousands of
// labels or millions of strings keeps its outline small.
struct Label {
    // The name: [nameBegin, nameBegin + nameSize) in the source.
    std::uint32_t nameBegin;
    std::uint32_t nameSize;
    std::uint32_t line;
    Override override = Override::None;
    bool endsWithStatement = false;
    // The last statement of the body: a dialogue string (its index), or
    // one that ends the text (goto, end, eob; `endsWithStatement`).
    std::uint32_t lastString = kNone;
    // Or a use of a command, [begin, end) in the source.
    std::uint32_t lastCallBegin = kNone;
    std::uint32_t lastCallEnd = 0;
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    std::string_view Name(std::string_view source) const {
        return source.substr(nameBegin, nameSize);
    }
};

// The text between the quotes of a string: [begin, end) in the source, on
// line `line`.
struct StringSpan {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t line;
};

struct OutlineString {
    StringSpan string;
    // The label whose body holds the string (31 bits, sharing a word with
    // `argument`: 16 bytes a string).
    std::uint32_t label : 31;
    // A string given whole to a command in a label's text: dialogue only
    // where the command prints it, as known once the commands are.
    std::uint32_t argument : 1 = 0;
};

// The largest source an outline is read of.
constexpr std::size_t kMaxSourceBytes = 0xFFFFFFFFu;

// A "define" or "command" at the top of the source: its name, its
// parameters and where its value or body stands.
struct Definition {
    enum class Kind { Define, Command };
    Kind kind;
    std::string_view name;
    std::vector<std::string_view> parameters;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t line = 0;
};

// A piece of the source whose label names land where the commands it uses
// put them: a call of a command with a label among its arguments, or a
// write into the ROM. Read once all modules are known.
struct Evaluation {
    std::size_t begin;
    std::size_t end;
    std::size_t line;
    // The same text as an evaluation before (its index), read the same way.
    std::size_t sameAs = static_cast<std::size_t>(-1);
};

struct Outline {
    // In blocks, so that hundreds of thousands of labels or millions of
    // strings are never copied as they are found.
    std::deque<Label> labels;
    std::deque<OutlineString> strings;
    // The references that may make a label raw, the first of each name
    // reached each way (the interpreter's own references are left out).
    std::vector<Reference> references;
    std::vector<Definition> definitions;
    // The modules imported, by name ("import x" and "import \"dir/x.ccs\""
    // both import "x").
    std::vector<std::string_view> imports;
    std::vector<Evaluation> evaluations;
};

// Throws CcsError for what the compiler would read differently or not at
// all: an unterminated string or comment, a line break in a string, bytes
// that are not UTF-8; and for a source larger than kMaxSourceBytes. With
// `labelNames`, only references to those names are kept (a name that no file
// defines as a label cannot decide anything).
Outline ReadOutline(std::string_view source,
                    const std::unordered_set<std::string_view>* labelNames = nullptr);

// Adds every name that the source defines as a label ("name:") to `names`.
// Throws CcsError as ReadOutline does.
void CollectLabelNames(std::string_view source, std::unordered_set<std::string_view>& names);

// The module a file or an import names: the part of its last path
// component before the first ".".
std::string_view ModuleName(std::string_view path);

// The line of an offset in the source, counted from 1.
std::size_t LineAt(std::string_view source, std::size_t offset);

bool IsIdentifierStart(char c);
bool IsIdentifierChar(char c);

} // namespace zumbrel::ccs
