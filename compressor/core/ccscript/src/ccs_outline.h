#pragma once

// The outline of one CCScript source as the compiler reads it: its labels,
// its dialogue strings and where each label is named. Read in one pass over
// the source with a few tokens of look-ahead, so memory stays proportional
// to what the outline holds, not to the source.

#include "zumbrel/ccscript.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zumbrel::ccs {

enum class Kind { End, Identifier, Number, String, Punct, Other };

// What a "// zumbrel: raw" or "// zumbrel: text" comment says of the label
// below it.
enum class Override { None, Raw, Text };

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
    // An argument of a command; decided once all commands are known.
    CommandArgument,
};

struct Reference {
    // The module before a ".", or empty for the source's own label.
    std::string_view module;
    std::string_view name;
    std::size_t line;
    Reach reach;
    // CommandArgument only.
    std::string_view command;
    std::size_t argument = 0;
};

struct Label {
    std::string_view name;
    std::size_t line;
    Override override = Override::None;
    // The last statement of the body: a dialogue string (its index), or
    // one that ends the text (goto, end, eob).
    std::size_t lastString = kNone;
    bool endsWithStatement = false;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

struct OutlineString {
    DialogueString string;
    // The label whose body holds the string.
    std::size_t label;
};

// A command whose body is a plain goto or call of one of its parameters.
struct JumpCommand {
    std::string_view name;
    std::size_t parameter;
};

struct Outline {
    std::vector<Label> labels;
    std::vector<OutlineString> strings;
    // The references that may make a label raw, the first of each name
    // reached each way (the interpreter's own references are left out).
    std::vector<Reference> references;
    std::vector<JumpCommand> jumpCommands;
};

// Throws CcsError for what the compiler would read differently or not at
// all: an unterminated string or comment, a line break in a string, bytes
// that are not UTF-8. With `labelNames`, only references to those names are
// kept (a name that no file defines as a label cannot decide anything).
Outline ReadOutline(std::string_view source,
                    const std::unordered_set<std::string_view>* labelNames = nullptr);

// Adds every name that the source defines as a label ("name:") to `names`.
// Throws CcsError as ReadOutline does.
void CollectLabelNames(std::string_view source, std::unordered_set<std::string_view>& names);

// The line of an offset in the source, counted from 1.
std::size_t LineAt(std::string_view source, std::size_t offset);

bool IsIdentifierStart(char c);
bool IsIdentifierChar(char c);

} // namespace zumbrel::ccs
