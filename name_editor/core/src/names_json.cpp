#include "kestrow/names_json.h"

#include "utf8.h"

#include <cstdio>
#include <optional>

namespace kestrow {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Names Document() {
        SkipSpace();
        Expect('{');
        std::optional<Names> names;
        bool header = false;
        SkipSpace();
        if (Peek() != '}') {
            for (;;) {
                SkipSpace();
                const std::size_t keyAt = pos_;
                const std::string key = String();
                SkipSpace();
                Expect(':');
                SkipSpace();
                if (key == "header") {
                    if (header)
                        Fail(keyAt, "the member \"header\" appears twice");
                    header = true;
                    Boolean();
                } else if (key == "names") {
                    if (names)
                        Fail(keyAt, "the member \"names\" appears twice");
                    names = NameArray();
                } else {
                    Fail(keyAt, "unexpected member " + JsonString(key) +
                                    " (only \"header\" and \"names\" are allowed)");
                }
                SkipSpace();
                if (Peek() == ',') {
                    ++pos_;
                    continue;
                }
                if (Peek() == '}')
                    break;
                Fail(pos_, "expected ',' or '}'");
            }
        }
        ++pos_; // '}'
        SkipSpace();
        if (pos_ != text_.size())
            Fail(pos_, "unexpected text after the object");
        if (!names)
            Fail(pos_, "the member \"names\" is missing");
        return *names;
    }

private:
    int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    [[noreturn]] void Fail(std::size_t at, const std::string& why) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        if (at >= text_.size() && why.rfind("expected", 0) == 0)
            throw NamesJsonError("unexpected end of text: " + why);
        throw NamesJsonError("line " + std::to_string(line) + ", column " + std::to_string(column) +
                             ": " + why);
    }

    void Expect(char c) {
        if (Peek() != static_cast<unsigned char>(c))
            Fail(pos_, std::string("expected '") + c + "'");
        ++pos_;
    }

    void Boolean() {
        for (std::string_view word : {"true", "false"}) {
            if (text_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                return;
            }
        }
        Fail(pos_, "expected true or false for \"header\"");
    }

    Names NameArray() {
        Names names;
        Expect('[');
        SkipSpace();
        std::size_t count = 0;
        if (Peek() != ']') {
            for (;;) {
                SkipSpace();
                if (Peek() != '"')
                    Fail(pos_, "expected a string in \"names\"");
                std::string name = String();
                if (count < names.size())
                    names[count] = std::move(name);
                ++count;
                SkipSpace();
                if (Peek() == ',') {
                    ++pos_;
                    continue;
                }
                if (Peek() == ']')
                    break;
                Fail(pos_, "expected ',' or ']'");
            }
        }
        const std::size_t end = pos_;
        ++pos_; // ']'
        if (count != names.size())
            Fail(end, "\"names\" holds " + std::to_string(count) + " strings; exactly " +
                          std::to_string(names.size()) + " are needed");
        return names;
    }

    unsigned Hex4() {
        if (pos_ + 4 > text_.size())
            Fail(pos_, "expected four hexadecimal digits");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                Fail(pos_, "expected four hexadecimal digits");
            ++pos_;
        }
        return value;
    }

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            const int c = Peek();
            if (c < 0)
                Fail(pos_, "expected '\"' to end the string");
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20)
                Fail(pos_, "control character in a string (write it as an escape)");
            if (c == '\\') {
                const std::size_t escapeAt = pos_;
                ++pos_;
                const int e = Peek();
                ++pos_;
                switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t code = Hex4();
                    if (code >= 0xDC00 && code <= 0xDFFF)
                        Fail(escapeAt, "low surrogate without a high surrogate before it");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u")
                            Fail(escapeAt, "high surrogate without a low surrogate after it");
                        pos_ += 2;
                        const char32_t low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            Fail(escapeAt, "high surrogate without a low surrogate after it");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    Fail(escapeAt, "invalid escape in a string");
                }
                continue;
            }
            const std::size_t n = detail::CharLength(text_, pos_);
            if (n == 1 && c >= 0x80)
                Fail(pos_, "invalid UTF-8");
            out.append(text_.substr(pos_, n));
            pos_ += n;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = detail::CharLength(utf8, i);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else if (n == 1 && c >= 0x80) {
            AppendUtf8(out, 0xFFFD);
        } else {
            out.append(utf8.substr(i, n));
        }
        i += n;
    }
    out.push_back('"');
    return out;
}

std::string NamesToJson(bool header, const Names& names) {
    std::string out = "{\"header\": ";
    out += header ? "true" : "false";
    out += ", \"names\": [";
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k)
            out += ", ";
        out += JsonString(names[k]);
    }
    out += "]}";
    return out;
}

Names ParseNamesJson(std::string_view json) {
    return Parser(json).Document();
}

} // namespace kestrow
