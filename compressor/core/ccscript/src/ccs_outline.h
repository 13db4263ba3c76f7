#pragma once

// The outline of one CCScript source as the compiler reads it: its labels,
// its dialogue strings and where each label is named. Read in one pass over
// the source with a few tokens of look-ahead, so memory stays proportional
// to what the outline holds, not to the source.

#include "zumbrel/ccscript.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

namespace zumbrel::ccs {

enum class Kind : std::uint8_t { End, Identifier, Number, String, Punct, Other };

// What a "// zumbrel: raw" or "// zumbrel: text" comment says of the label
// below it.
enum class Override : std::uint8_t { None, Raw, Text };

// The words the language gives a meaning of its own, as an identifier's
// token tells them, so that the reader asks which word it has by a number.
enum class Word : std::uint8_t {
    None,
    If,
    Else,
    Menu,
    Default,
    And,
    Or,
    Not,
    Flag,
    Byte,
    Short,
    Long,
    Count,
    SetCount,
    Define,
    Command,
    Import,
    InsertBin,
    Rom,
    RomTbl,
};

// Which word an identifier is, or Word::None.
Word WordOf(std::string_view identifier);

struct Token {
    Kind kind = Kind::End;
    // Strings only: whether it may be rewritten at all.
    bool plain = false;
    // An override comment on the line right above this token.
    Override override = Override::None;
    // Identifiers only: the keyword it is.
    Word word = Word::None;
    std::string_view text;
    std::size_t line = 0;

    // Strings only: the text between the quotes.
    std::string_view Content() const {
        const std::size_t open = text[0] == '"' ? 1 : 2;
        return text.substr(open, text.size() - open - 1);
    }
};

// Reads tokens one at a time. Comments and white space are skipped. Strings
// end where the CCScript compiler ends them: \" and \\ are escapes that also
// take the character behind them into the string, any other backslash drops
// itself and the character behind it.
class Lexer {
public:
    explicit Lexer(std::string_view source);
    Token Next();
    // Goes on from `offset`, on line `line`, past tokens read otherwise.
    void SkipTo(std::size_t offset, std::size_t line) {
        p_ = offset;
        line_ = line;
        nextLineEnd_ = 0;
    }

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

// Where the name stands in the source: [nameBegin, nameBegin + nameSize),
// and the module before a "." likewise (of size 0 for a bare name).
struct Reference {
    std::uint32_t moduleBegin = 0;
    std::uint32_t moduleSize = 0;
    std::uint32_t nameBegin = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t line = 0;
    Reach reach = Reach::Raw;

    std::string_view Module(std::string_view source) const {
        return source.substr(moduleBegin, moduleSize);
    }
    std::string_view Name(std::string_view source) const {
        return source.substr(nameBegin, nameSize);
    }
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
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t line;
    // The same text as an evaluation before (its index), read the same way,
    // or kNone.
    std::uint32_t sameAs = kNone;
};

struct Outline {
    // In blocks, so that hundreds of thousands of labels or millions of
    // strings are never copied as they are found.
    std::deque<Label> labels;
    std::deque<OutlineString> strings;
    // The references that may make a label raw, the first of each name
    // reached each way (the interpreter's own references are left out).
    std::deque<Reference> references;
    std::vector<Definition> definitions;
    // The modules imported, by name ("import x" and "import \"dir/x.ccs\""
    // both import "x").
    std::vector<std::string_view> imports;
    std::deque<Evaluation> evaluations;
};

// Throws CcsError for what the compiler would read differently or not at
// all: an unterminated string or comment, a line break in a string, bytes
// that are not UTF-8; and for a source larger than kMaxSourceBytes.
Outline ReadOutline(std::string_view source);

// Whether `text` is that word; its length is known where it is written, so
// that the comparison needs no call.
template <std::size_t N> inline bool Is(std::string_view text, const char (&word)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

// Whether a word is one the language gives a meaning of its own.
inline bool IsKeyword(std::string_view word) {
    return WordOf(word) != Word::None;
}

// The module a file or an import names: the part of its last path
// component before the first ".".
std::string_view ModuleName(std::string_view path);

// The line of an offset in the source, counted from 1.
std::size_t LineAt(std::string_view source, std::size_t offset);

namespace detail {
// Per byte: 1 for a letter or "_", 2 for a digit.
inline constexpr auto kCharacterClass = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[static_cast<std::size_t>(c)] = 1;
        classes[static_cast<std::size_t>(c - 'a' + 'A')] = 1;
    }
    classes['_'] = 1;
    for (int c = '0'; c <= '9'; ++c) {
        classes[static_cast<std::size_t>(c)] = 2;
    }
    return classes;
}();
} // namespace detail

inline bool IsIdentifierStart(char c) {
    return detail::kCharacterClass[static_cast<unsigned char>(c)] == 1;
}

inline bool IsIdentifierChar(char c) {
    return detail::kCharacterClass[static_cast<unsigned char>(c)] != 0;
}

} // namespace zumbrel::ccs
