#include "kestrow/names_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace kestrow {

namespace {

using Json = nlohmann::json;

// Reads the text byte by byte for the parser and remembers how far it got,
// so that the checks of the object's shape, which see only the parsed
// values, can still say where in the text they stopped.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* begin, std::size_t* consumed)
        : at_(at), begin_(begin), consumed_(consumed) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *consumed_ = std::max(*consumed_, static_cast<std::size_t>(at_ - begin_));
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char* begin_;
    std::size_t* consumed_;
};

// What the object's shape allows at the parser's current place.
enum class Place { Start, Member, Header, Names, NameArray, After };

// Checks the shape while the parser reads: an object of "names" (exactly 49
// strings) and at most "header" (true or false), each once. The first
// problem stops the parse and is kept with the byte offset where it showed.
class ShapeCheck : public nlohmann::json_sax<Json> {
public:
    explicit ShapeCheck(const std::size_t& consumed) : consumed_(consumed) {}

    Names names;
    std::string problem;
    std::size_t problemAt = 0;
    bool endOfText = false;

    bool null() override { return Value(); }
    bool boolean(bool) override { return place_ == Place::Header ? Member() : Value(); }
    // The parser has read one byte past a number to find its end.
    bool number_integer(number_integer_t) override { return Value(1); }
    bool number_unsigned(number_unsigned_t) override { return Value(1); }
    bool number_float(number_float_t, const string_t&) override { return Value(1); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& text) override {
        if (place_ != Place::NameArray)
            return Value();
        if (count_ < names.size())
            names[count_] = std::move(text);
        ++count_;
        return true;
    }

    bool start_object(std::size_t) override {
        if (place_ != Place::Start)
            return Value();
        place_ = Place::Member;
        return true;
    }
    bool key(string_t& key) override {
        const std::size_t keyAt = consumed_ - std::min(consumed_, key.size() + 2);
        if (key == "header" || key == "names") {
            bool& seen = key == "header" ? header_ : names_;
            if (seen)
                return Fail(keyAt, "the member \"" + key + "\" appears twice");
            seen = true;
            place_ = key == "header" ? Place::Header : Place::Names;
            return true;
        }
        return Fail(keyAt, "unexpected member " + JsonString(key) +
                               " (only \"header\" and \"names\" are allowed)");
    }
    bool end_object() override {
        if (!names_)
            return Fail(consumed_ - 1, "the member \"names\" is missing");
        place_ = Place::After;
        return true;
    }
    bool start_array(std::size_t) override {
        if (place_ != Place::Names)
            return Value();
        place_ = Place::NameArray;
        return true;
    }
    bool end_array() override {
        if (count_ != names.size())
            return Fail(consumed_ - 1, "\"names\" holds " + std::to_string(count_) +
                                           " strings; exactly " + std::to_string(names.size()) +
                                           " are needed");
        return Member();
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override {
        const std::string what = error.what();
        const auto says = [&](std::string_view part) {
            return what.find(part) != std::string::npos;
        };
        // The token's own length in the text; control characters appear in
        // the parser's copy as "<U+001F>".
        std::size_t tokenLength = lastToken.size();
        for (std::size_t i = lastToken.find("<U+"); i != std::string::npos;
             i = lastToken.find("<U+", i + 1))
            tokenLength -= std::min<std::size_t>(tokenLength, 7);
        const std::size_t tokenAt = position - std::min(position, tokenLength);

        if (says("unexpected end of input") || says("missing closing quote")) {
            endOfText = true;
            problem = Expected(what);
        } else if (says("surrogate U+D800..U+DBFF")) {
            problem = "high surrogate without a low surrogate after it";
        } else if (says("surrogate U+DC00..U+DFFF")) {
            problem = "low surrogate without a high surrogate before it";
        } else if (says("4 hex digits")) {
            problem = "expected four hexadecimal digits";
        } else if (says("after backslash")) {
            problem = "invalid escape in a string";
        } else if (says("control character")) {
            problem = "control character in a string (write it as an escape)";
        } else if (says("ill-formed UTF-8") || says("invalid BOM")) {
            problem = "invalid UTF-8";
        } else if (says("expected end of input")) {
            problem = "unexpected text after the object";
        } else {
            problem = Expected(what);
        }
        problemAt = tokenAt;
        return false;
    }

private:
    // What was expected where the parser stopped, from the parser's own
    // context and, for a value, from the place in the shape.
    std::string Expected(const std::string& what) const {
        if (what.find("parsing object key") != std::string::npos)
            return "expected '\"'";
        if (what.find("parsing object separator") != std::string::npos)
            return "expected ':'";
        if (what.find("parsing object -") != std::string::npos)
            return "expected ',' or '}'";
        if (what.find("parsing array -") != std::string::npos)
            return "expected ',' or ']'";
        return Fits("unexpected text after the object");
    }

    // What the shape expects at its place; `otherwise` where it expects no
    // value.
    std::string Fits(const char* otherwise) const {
        switch (place_) {
        case Place::Start:
            return "expected '{'";
        case Place::Header:
            return "expected true or false for \"header\"";
        case Place::Names:
            return "expected '['";
        case Place::NameArray:
            return "expected a string in \"names\"";
        default:
            return otherwise;
        }
    }

    // A value of a kind the shape has no room for here; it ended
    // `lookahead` bytes before what the parser has read.
    bool Value(std::size_t lookahead = 0) {
        const std::size_t at = place_ == Place::Start
                                   ? 0
                                   : consumed_ - std::min<std::size_t>(consumed_, 1 + lookahead);
        return Fail(at, Fits("unexpected value"));
    }

    // A member's value is complete; the next member or the end may follow.
    bool Member() {
        place_ = Place::Member;
        return true;
    }

    bool Fail(std::size_t at, std::string why) {
        problem = std::move(why);
        problemAt = at;
        return false;
    }

    const std::size_t& consumed_;
    Place place_ = Place::Start;
    bool header_ = false, names_ = false;
    std::size_t count_ = 0;
};

// "line 2, column 17" for a byte offset; columns count bytes from 1.
std::string Where(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, std::min(at, text.size()));
    const std::size_t newline = before.rfind('\n');
    const std::size_t column =
        newline == std::string_view::npos ? before.size() + 1 : before.size() - newline;
    const auto lines = std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// The library's escapes in the spelling this program always printed:
// \u00XX in capitals, \b and \f as \u escapes, and DEL escaped as well.
std::string Respelled(const std::string& dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        if (c == 0x7F) {
            out += "\\u007F";
        } else if (c == '\\' && i + 1 < dumped.size()) {
            const char e = dumped[++i];
            if (e == 'b') {
                out += "\\u0008";
            } else if (e == 'f') {
                out += "\\u000C";
            } else if (e == 'u') {
                out += "\\u";
                for (std::size_t k = 0; k < 4 && i + 1 < dumped.size(); ++k)
                    out.push_back(static_cast<char>(std::toupper(dumped[++i])));
            } else {
                out.push_back('\\');
                out.push_back(e);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string JsonString(std::string_view utf8) {
    return Respelled(Json(std::string(utf8)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string NamesToJson(bool header, const Names& names) {
    std::string out = std::string("{\"header\": ") + (header ? "true" : "false");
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
    std::size_t consumed = 0;
    ShapeCheck check(consumed);
    const CountingIterator first(json.data(), json.data(), &consumed);
    const CountingIterator last(json.data() + json.size(), json.data(), &consumed);
    if (Json::sax_parse(first, last, &check))
        return check.names;
    if (check.endOfText)
        throw NamesJsonError("unexpected end of text: " + check.problem);
    throw NamesJsonError(Where(json, check.problemAt) + ": " + check.problem);
}

} // namespace kestrow
