/*
 * Finds the dialogue strings in a script source and rewrites their text while copying everything
 * else unchanged. CheckUtf8 and Tokenize turn the source into tokens that each end with an End
 * token. DialogueReader walks those tokens with a small recursive-descent pass and marks the plain
 * string tokens that stand as text after a label. SplitString breaks each marked string into text,
 * code and barrier pieces, and RewriteDialogue rebuilds the source by passing every piece to a
 * callback. CompressCcs compresses text pieces, ExpandCcs turns dictionary codes back into
 * phrases, and FindDialogue and DialogueGameBytes check or measure the same strings.
 */
#include "zumbrel/ccscript.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/game_bytes.h"

#include <utf8.h>

#include <algorithm>
#include <unordered_map>

namespace zumbrel {

namespace {

// ---------------------------------------------------------------------------
// Tokens. Comments and white space are skipped; every token keeps its place
// in the source, and a string its text between the quotes.

enum class Kind { End, Identifier, Number, String, Punct, Other };

struct Token {
    Kind kind = Kind::End;
    // The token's whole source text; for a string this includes any prefix and both quotes.
    std::string_view text;
    // The line on which the token starts, counted from 1.
    std::size_t line = 0;
    // Strings only: the text between the quotes, and whether it may be
    // rewritten at all.
    std::size_t contentBegin = 0;
    std::size_t contentEnd = 0;
    // True only for a string opened by a bare quote that holds no backslash; strings prefixed with
    // "!" or "~" are never plain.
    bool plain = false;
};

bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

std::size_t LineAt(std::string_view source, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(source.begin(), source.begin() + static_cast<long>(offset), '\n'));
}

void CheckUtf8(std::string_view source) {
    const auto bad = utf8::find_invalid(source.begin(), source.end());
    if (bad != source.end()) {
        // The error names the line of the first byte that utf8::find_invalid reports.
        throw CcsError(LineAt(source, static_cast<std::size_t>(bad - source.begin())),
                       "invalid UTF-8");
    }
}

// The vector always ends with an End token carrying the last line, so lookahead in the reader
// stops there instead of running past the tokens.
std::vector<Token> Tokenize(std::string_view source) {
    std::vector<Token> tokens;
    std::size_t line = 1;
    std::size_t p = 0;
    const std::size_t n = source.size();
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark is skipped only at the very start; anywhere else its bytes become
    // Other tokens.
    if (source.starts_with(kBom)) {
        p = kBom.size();
    }
    while (p < n) {
        const char c = source[p];
        if (c == '\n') {
            ++line;
            ++p;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
            continue;
        }
        if (c == '/' && p + 1 < n && source[p + 1] == '/') {
            // Stops at the line break, not after it, so the branch above still counts that line.
            while (p < n && source[p] != '\n') {
                ++p;
            }
            continue;
        }
        if (c == '/' && p + 1 < n && source[p + 1] == '*') {
            const std::size_t close = source.find("*/", p + 2);
            if (close == std::string_view::npos) {
                throw CcsError(line, "unterminated comment");
            }
            // The block comment's line breaks are added here, because the main loop never sees
            // them and later tokens would get wrong line numbers.
            line += static_cast<std::size_t>(std::count(source.begin() + static_cast<long>(p),
                                                        source.begin() + static_cast<long>(close),
                                                        '\n'));
            p = close + 2;
            continue;
        }
        Token token;
        token.line = line;
        const std::size_t start = p;
        // A "!" or "~" directly before a quote belongs to the string, so content starts two bytes
        // in.
        if (c == '"' || ((c == '!' || c == '~') && p + 1 < n && source[p + 1] == '"')) {
            token.kind = Kind::String;
            token.plain = c == '"';
            p = c == '"' ? p + 1 : p + 2;
            token.contentBegin = p;
            while (true) {
                if (p >= n) {
                    // An unterminated string is reported at its opening line, while a raw line
                    // break below is reported where it occurs.
                    throw CcsError(token.line, "unterminated string");
                }
                const char s = source[p];
                if (s == '"') {
                    break;
                }
                if (s == '\n') {
                    throw CcsError(line, "line break inside a string");
                }
                if (s == '\\') {
                    // Only \" and \\ are escapes; a backslash before a line
                    // break (LF or CR LF) continues the string on the next
                    // line. Such a string is never rewritten.
                    token.plain = false;
                    // For backslash, CR, LF, p moves onto the CR so that the next test sees the LF
                    // and the step of 2 lands after it. For \" the quote is stepped over and does
                    // not close the string.
                    if (source.substr(p + 1).starts_with("\r\n")) {
                        ++p;
                    }
                    if (p + 1 < n && source[p + 1] == '\n') {
                        ++line;
                    }
                    p += 2;
                    continue;
                }
                ++p;
            }
            // contentEnd is the offset of the closing quote, and the increment steps past it.
            token.contentEnd = p;
            ++p;
        } else if (IsIdentifierStart(c)) {
            token.kind = Kind::Identifier;
            while (p < n && IsIdentifierChar(source[p])) {
                ++p;
            }
        } else if ((c >= '0' && c <= '9') ||
                   (c == '-' && p + 1 < n && source[p + 1] >= '0' && source[p + 1] <= '9')) {
            token.kind = Kind::Number;
            ++p;
            // A number swallows letters and digits, so "0x1F" or "12ab" is a single token.
            while (p < n && IsIdentifierChar(source[p])) {
                ++p;
            }
        } else if (std::string_view("(){}[]:,.=").find(c) != std::string_view::npos) {
            token.kind = Kind::Punct;
            ++p;
        } else {
            // Any other byte, including each byte of a non-ASCII character outside a string,
            // becomes a one-byte Other token.
            token.kind = Kind::Other;
            ++p;
        }
        token.text = source.substr(start, p - start);
        tokens.push_back(token);
    }
    Token end;
    end.line = line;
    tokens.push_back(end);
    return tokens;
}

// ---------------------------------------------------------------------------
// Which strings are dialogue: a small reader that follows the statements and
// expressions of the language far enough to know where each string stands.
// It never rejects a file; a token it does not expect makes it mark nothing
// until the next label.

class DialogueReader {
public:
    // Keeps a reference, so the token vector must outlive the reader.
    explicit DialogueReader(const std::vector<Token>& tokens) : tokens_(tokens) {}

    // Every Statement call consumes at least one token unless it is at End, so this loop ends. The
    // result holds token indices of marked strings in ascending order.
    std::vector<std::size_t> Read() {
        while (!At(Kind::End)) {
            Statement(true);
        }
        return dialogue_;
    }

private:
    // Bounds the recursion; past this depth one token is consumed and the reader becomes confused,
    // so deep nesting cannot grow the stack without limit.
    static constexpr int kMaxDepth = 200;

    const Token& Current() const { return tokens_[p_]; }
    bool At(Kind kind) const { return Current().kind == kind; }
    bool AtPunct(char c) const { return At(Kind::Punct) && Current().text[0] == c; }
    bool AtWord(std::string_view word) const {
        return At(Kind::Identifier) && Current().text == word;
    }
    bool NextIsPunct(char c) const {
        // Clamped to the last token, so looking ahead at the End token reads End again.
        const Token& next = tokens_[std::min(p_ + 1, tokens_.size() - 1)];
        return next.kind == Kind::Punct && next.text[0] == c;
    }
    // These words are never taken as labels or as plain identifiers in Primary.
    static bool IsKeyword(std::string_view word) {
        static constexpr std::string_view keywords[] = {
            "if",     "else",   "menu",  "default",  "define",   "command", "or",
            "and",    "not",    "flag",  "byte",     "short",    "long",    "ROM",
            "ROMTBL", "import", "count", "setcount", "insertbin"};
        return std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords);
    }

    // Something unexpected: consume it (unless at the end) and trust no
    // string until the next label.
    void Confused() {
        confused_ = true;
        if (!At(Kind::End)) {
            ++p_;
        }
    }
    // A token of this kind; anything else confuses.
    void Take(Kind kind) {
        if (At(kind)) {
            ++p_;
        } else {
            Confused();
        }
    }
    // Unlike Take, a wrong token is left in place, so the caller continues parsing from it.
    void Expect(char c) {
        if (AtPunct(c)) {
            ++p_;
        } else {
            confused_ = true;
        }
    }

    // Counts depth for the lifetime of a call and undoes it on every return path.
    struct Nesting {
        explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        int& depth_;
    };

    // `text` says whether a string standing here is dialogue. Blocks pass it on, while command,
    // define, ROM and ROMTBL bodies pass false.
    void Statement(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        if (AtPunct('{')) {
            ++p_;
            while (!AtPunct('}') && !At(Kind::End)) {
                Statement(text);
            }
            Expect('}');
        } else if (AtWord("command")) {
            ++p_;
            Take(Kind::Identifier);
            if (AtPunct('(')) {
                // A command's parameter list is skipped token by token without being parsed.
                while (!AtPunct(')') && !At(Kind::End)) {
                    ++p_;
                }
                Expect(')');
            }
            Expression(false);
        } else if (AtWord("define")) {
            ++p_;
            Take(Kind::Identifier);
            Expect('=');
            Expression(false);
        } else if (AtWord("ROM") || AtWord("ROMTBL")) {
            ++p_;
            Expect('[');
            Expression(false);
            while (AtPunct(',')) {
                ++p_;
                Expression(false);
            }
            Expect(']');
            Expect('=');
            Expression(false);
        } else if (AtWord("import") || AtWord("insertbin")) {
            ++p_;
            // A file name, quoted or not.
            Take(At(Kind::String) ? Kind::String : Kind::Identifier);
        } else {
            Expression(text);
        }
    }

    void Expression(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        if (AtWord("if")) {
            ++p_;
            // The condition is never text, but both branches keep the caller's `text`.
            Expression(false);
            Expression(text);
            if (AtWord("else")) {
                ++p_;
                Expression(text);
            }
            return;
        }
        if (AtWord("menu")) {
            ++p_;
            if (At(Kind::Number)) {
                ++p_;
            }
            Expect('{');
            while (!AtPunct('}') && !At(Kind::End)) {
                if (AtWord("default")) {
                    ++p_;
                }
                // An option's label expression is not text; only its action keeps `text`.
                Expression(false);
                Expect(':');
                Expression(text);
            }
            Expect('}');
            return;
        }
        // "name:" is a label. This is the only place confusion is cleared, so strings before the
        // first label, or after a confusing token until the next label, are never marked.
        if (At(Kind::Identifier) && !IsKeyword(Current().text) && NextIsPunct(':')) {
            p_ += 2;
            inLabel_ = true;
            confused_ = false;
            return;
        }
        if (AtPunct('{')) {
            Statement(text);
            return;
        }
        if (AtWord("byte") || AtWord("short") || AtWord("long")) {
            ++p_;
            if (AtPunct('[')) {
                ++p_;
                Take(Kind::Number);
                Expect(']');
            }
            Expression(false);
            return;
        }
        // Remembers how many marks existed, so that a string which turns out to be a condition
        // operand can be unmarked.
        const std::size_t marked = dialogue_.size();
        Factor(text);
        if (AtWord("and") || AtWord("or")) {
            // An operand of a condition, not text.
            dialogue_.resize(marked);
            ++p_;
            Expression(false);
        }
    }

    void Factor(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        // Operands of flag and not, and parenthesised expressions, are never dialogue.
        if (AtWord("flag")) {
            ++p_;
            Primary(false);
        } else if (AtPunct('(')) {
            ++p_;
            Expression(false);
            Expect(')');
        } else if (AtWord("not")) {
            ++p_;
            Factor(false);
        } else {
            Primary(text);
        }
    }

    // Called only at "("; arguments are never dialogue. An unexpected token between arguments is
    // consumed by Confused, so the loop always moves forward.
    void Arguments() {
        ++p_; // "("
        if (!AtPunct(')')) {
            Expression(false);
        }
        while (!AtPunct(')') && !At(Kind::End)) {
            if (!AtPunct(',')) {
                Confused();
                continue;
            }
            ++p_;
            Expression(false);
        }
        Expect(')');
    }

    void Primary(bool text) {
        if (AtWord("count") || AtWord("setcount")) {
            ++p_;
            if (AtPunct('(')) {
                Arguments();
            } else {
                Confused();
            }
        } else if (At(Kind::Number)) {
            ++p_;
        } else if (At(Kind::String)) {
            // Dialogue requires all four conditions: a text position, a preceding label, no
            // confusion since that label, and a plain string.
            if (text && inLabel_ && !confused_ && Current().plain) {
                dialogue_.push_back(p_);
            }
            ++p_;
        } else if (At(Kind::Identifier) && !IsKeyword(Current().text)) {
            ++p_;
            // Accepts a qualified name such as "a.b", optionally followed by a call.
            if (AtPunct('.')) {
                ++p_;
                Take(Kind::Identifier);
            }
            if (AtPunct('(')) {
                Arguments();
            }
        } else {
            Confused();
        }
    }

    const std::vector<Token>& tokens_;
    std::size_t p_ = 0;
    int depth_ = 0;
    bool inLabel_ = false;
    bool confused_ = false;
    std::vector<std::size_t> dialogue_;
};

// ---------------------------------------------------------------------------
// Inside a dialogue string: text runs and the barriers between them.

enum class PieceKind { Text, Code, Barrier };

struct Piece {
    PieceKind kind;
    // begin and end are offsets into the whole source, forming a half-open range.
    std::size_t begin;
    std::size_t end;
};

// Splits the text of one string into pieces. A "[" opens a code up to the
// next "]" (the code may hold "{..}"); a "{" opens an expression up to the
// first "}"; "/" and "|" are pauses.
std::vector<Piece> SplitString(std::string_view source, const DialogueString& string) {
    // The pieces cover every byte of the string's content, in order and without gaps.
    std::vector<Piece> pieces;
    std::size_t p = string.begin;
    std::size_t text = p;
    const auto flushText = [&](std::size_t end) {
        if (end > text) {
            pieces.push_back({PieceKind::Text, text, end});
        }
    };
    const auto closeBrace = [&](std::size_t open) {
        // Searches only up to the string's end and takes the first "}", so braces do not nest. The
        // result is the offset just past the "}".
        const std::size_t close = source.substr(0, string.end).find('}', open + 1);
        if (close == std::string_view::npos) {
            throw CcsError(string.line, "'{' without '}' in a string");
        }
        return close + 1;
    };
    while (p < string.end) {
        const char c = source[p];
        if (c == '[') {
            flushText(p);
            std::size_t q = p + 1;
            while (q < string.end && source[q] != ']') {
                // A "{" inside a code is skipped as a whole, so a "]" within it does not end the
                // code.
                q = source[q] == '{' ? closeBrace(q) : q + 1;
            }
            if (q >= string.end) {
                // Errors are reported at the line where the string starts.
                throw CcsError(string.line, "'[' without ']' in a string");
            }
            // For example, "Hi[00]/you" gives Text "Hi", Code "[00]", Barrier "/" and Text "you".
            pieces.push_back({PieceKind::Code, p, q + 1});
            p = text = q + 1;
        } else if (c == '{') {
            flushText(p);
            const std::size_t end = closeBrace(p);
            pieces.push_back({PieceKind::Barrier, p, end});
            p = text = end;
        } else if (c == '/' || c == '|') {
            flushText(p);
            pieces.push_back({PieceKind::Barrier, p, p + 1});
            p = text = p + 1;
        } else {
            ++p;
        }
    }
    flushText(string.end);
    return pieces;
}

// The dialogue strings of the source, in order, before their codes are
// checked.
std::vector<DialogueString> DialogueStrings(std::string_view source) {
    // UTF-8 is checked before tokenizing, so an invalid file fails even when no dialogue would be
    // found.
    CheckUtf8(source);
    const std::vector<Token> tokens = Tokenize(source);
    std::vector<DialogueString> strings;
    for (const std::size_t index : DialogueReader(tokens).Read()) {
        const Token& token = tokens[index];
        strings.push_back({token.contentBegin, token.contentEnd, token.line});
    }
    return strings;
}

// Rebuilds the source with each piece of each dialogue string passed through
// `rewrite`, which returns the piece's new text.
std::string
RewriteDialogue(std::string_view source,
                const std::function<std::string(std::string_view, PieceKind)>& rewrite) {
    std::string out;
    out.reserve(source.size());
    // `copied` is the source offset up to which output has been written. The bytes between pieces,
    // such as quotes and all non-dialogue code, are copied verbatim.
    std::size_t copied = 0;
    // Splitting a string checks its codes, so a source that FindDialogue()
    // refuses is refused here too, with the same error.
    for (const DialogueString& string : DialogueStrings(source)) {
        // Strings arrive in source order and pieces in string order, so `copied` only ever grows.
        for (const Piece& piece : SplitString(source, string)) {
            out.append(source.substr(copied, piece.begin - copied));
            out.append(rewrite(source.substr(piece.begin, piece.end - piece.begin), piece.kind));
            copied = piece.end;
        }
    }
    out.append(source.substr(copied));
    return out;
}

} // namespace

std::vector<DialogueString> FindDialogue(std::string_view source) {
    const std::vector<DialogueString> strings = DialogueStrings(source);
    // Every "[" and "{" must be closed inside its string.
    for (const DialogueString& string : strings) {
        // The pieces are discarded; SplitString is called only so that an unclosed "[" or "{"
        // throws.
        SplitString(source, string);
    }
    return strings;
}

std::string CompressCcs(std::string_view source,
                        const std::function<std::string(std::string_view)>& compress) {
    return RewriteDialogue(source, [&](std::string_view piece, PieceKind kind) {
        // Only text pieces reach `compress`, so a replacement never spans a code or barrier and
        // never alters one.
        return kind == PieceKind::Text ? compress(piece) : std::string(piece);
    });
}

std::string ExpandCcs(std::string_view source) {
    // Built on the first call only. Keys are whole codes; if two entries share a code, emplace
    // keeps the first one's phrase.
    static const std::unordered_map<std::string_view, std::string_view> phrases = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        for (const DictionaryEntry& entry : CompressionDictionary()) {
            map.emplace(entry.code, entry.phrase);
        }
        return map;
    }();
    return RewriteDialogue(source, [&](std::string_view piece, PieceKind kind) {
        // Only a code piece that equals a dictionary code exactly is replaced; other codes,
        // barriers and text are copied as they are.
        if (kind == PieceKind::Code) {
            if (const auto found = phrases.find(piece); found != phrases.end()) {
                return std::string(found->second);
            }
        }
        return std::string(piece);
    });
}

std::size_t DialogueGameBytes(std::string_view source) {
    std::size_t total = 0;
    // FindDialogue validates the strings first, so unbalanced brackets throw before any counting.
    // The whole content of each string, codes included, is measured.
    for (const DialogueString& string : FindDialogue(source)) {
        total += GameByteCount(source.substr(string.begin, string.end - string.begin));
    }
    return total;
}

} // namespace zumbrel
