/*
 * Turns the raw bytes of a YAML file into UTF-8 text with LF line ends, parses it with yaml-cpp
 * under limits, and mirrors PyYAML's YAML 1.1 typing of plain scalars. Yaml11Source decodes and
 * checks the characters; LoadYaml11 first streams the events through AliasBound to bound alias
 * expansion, then loads every document and refuses explicit tags. ScalarText, LineOf, Fail and
 * QuoteIsClosed serve code that walks the loaded nodes. TypeOfPlain and IntegerText rebuild how
 * PyYAML would type and read a plain scalar. Every refusal is a NamesYamlError carrying a line
 * number counted from 1.
 */
#include "yaml_source.h"

#include "char_length.h"

#include <utf8.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>

namespace kestrow::detail {

namespace {

// Tab, LF, CR and NEL are the only control characters let through; surrogates and U+FFFE and
// U+FFFF are out.
bool AllowedInYaml(char32_t c) {
    // YAML 1.1's printable characters.
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
           (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Called only when the text starts with a UTF-16 byte order mark: FF FE means little-endian and FE
// FF big-endian, and the loop starts at 2 to skip the mark.
std::string FromUtf16(std::string_view raw) {
    const bool little = raw[0] == '\xFF';
    std::u16string units;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(raw[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(raw[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | hi << 8));
    }
    // The loop skips a lone final byte, so it is caught here. Example: five bytes give one unit
    // from bytes 2 and 3, and byte 4 is refused.
    if (raw.size() % 2 != 0)
        throw NamesYamlError(1, "the file is not valid UTF-16 (an odd number of bytes)");
    try {
        std::string text;
        utf8::utf16to8(units.begin(), units.end(), std::back_inserter(text));
        return text;
    } catch (const utf8::exception&) {
        throw NamesYamlError(1, "the file is not valid UTF-16");
    }
}

// Example: "tag:yaml.org,2002:int" is shown as "!!int"; any other tag is shown as it stands.
std::string TagName(const std::string& tag) {
    constexpr std::string_view kCore = "tag:yaml.org,2002:";
    return tag.starts_with(kCore) ? "!!" + tag.substr(kCore.size()) : tag;
}

// Lets through the non-specific tags that yaml-cpp gives nodes written without a tag, plus !!str
// and !!map, and walks every key, value and item, so one tagged node anywhere refuses the file.
void RefuseExplicitTags(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    if (tag != "?" && tag != "!" && tag != "" && tag != "tag:yaml.org,2002:str" &&
        tag != "tag:yaml.org,2002:map")
        Fail(node, "the explicit tag \"" + TagName(tag) +
                       "\" is not taken (names and keys are written without tags)");
    if (node.IsMap()) {
        for (const auto& pair : node) {
            RefuseExplicitTags(pair.first);
            RefuseExplicitTags(pair.second);
        }
    } else if (node.IsSequence()) {
        for (const auto& item : node)
            RefuseExplicitTags(item);
    }
}

// Counts the values a document stands for with every alias expanded, and
// refuses it at the alias that takes the count past `limit`: a few hundred
// bytes of nested aliases can stand for billions of values, which nothing
// that walks the document could get through.
class AliasBound final : public YAML::EventHandler {
public:
    explicit AliasBound(std::uint64_t limit) : limit_(limit) {}

    // Anchor sizes are kept for one document at a time, while total_ is not reset, so the limit
    // covers the whole file.
    void OnDocumentStart(const YAML::Mark&) override { sizes_.clear(); }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Value(mark, anchor); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string&) override {
        Value(mark, anchor);
    }
    // A size of 0 means the anchor was never recorded or names a collection that is still open, as
    // in "&a [*a]".
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const std::uint64_t size = anchor < sizes_.size() ? sizes_[anchor] : 0;
        if (size == 0)
            throw NamesYamlError(Line(mark), "an alias inside the value its anchor names (a "
                                             "value that holds itself)");
        Add(mark, size);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        Open(mark, anchor);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        Open(mark, anchor);
    }
    void OnMapEnd() override { Close(); }

private:
    struct Collection {
        YAML::anchor_t anchor;
        std::uint64_t size; // itself and everything in it, aliases expanded
    };

    static int Line(const YAML::Mark& mark) { return mark.is_null() ? 1 : mark.line + 1; }

    // Example: "&a [1, 2]" records a as 3, the sequence and its two values. In a later "[*a, *a]",
    // Open adds 1 and each alias adds 3, so the sequence counts 7 toward total_ and toward its
    // parent. Each level of such nesting can double the count.
    void Add(const YAML::Mark& mark, std::uint64_t size) {
        total_ += size;
        if (total_ > limit_)
            throw NamesYamlError(Line(mark), "the aliases expand the file past " +
                                                 std::to_string(limit_) +
                                                 " values, many times its size; a project's "
                                                 "file needs no such nesting");
        if (!open_.empty())
            open_.back().size += size;
    }
    void Record(YAML::anchor_t anchor, std::uint64_t size) {
        if (anchor == YAML::NullAnchor)
            return;
        if (sizes_.size() <= anchor)
            sizes_.resize(anchor + 1, 0);
        sizes_[anchor] = size;
    }
    void Value(const YAML::Mark& mark, YAML::anchor_t anchor) {
        Add(mark, 1);
        Record(anchor, 1);
    }
    // The collection counts 1 for itself; its whole size reaches the parent only when Close pops
    // it.
    void Open(const YAML::Mark& mark, YAML::anchor_t anchor) {
        total_ += 1;
        open_.push_back({anchor, 1});
        // An alias to the collection while it is open finds no size.
        if (anchor != YAML::NullAnchor)
            Record(anchor, 0);
        (void)mark;
    }
    // Relies on the parser pairing every end with a start, so open_ is not empty here.
    void Close() {
        const Collection done = open_.back();
        open_.pop_back();
        Record(done.anchor, done.size);
        if (!open_.empty())
            open_.back().size += done.size;
    }

    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    std::vector<std::uint64_t> sizes_; // by anchor; 0 while unknown
    std::vector<Collection> open_;
};

} // namespace

// The steps run in this order: UTF-16 is decoded, then a UTF-8 byte order mark is dropped, then
// each character is checked and copied. The line counter follows the line breaks, so each error
// names the line where it was found.
std::string Yaml11Source(std::string_view raw) {
    std::string converted;
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        converted = FromUtf16(raw);
        raw = converted;
    }
    if (raw.starts_with("\xEF\xBB\xBF"))
        raw.remove_prefix(3);
    std::string text;
    text.reserve(raw.size());
    int line = 1;
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t length = CharLength(raw, i);
        // A byte at or above 0x80 that is measured as one byte long cannot start a valid UTF-8
        // sequence.
        if (length == 1 && static_cast<unsigned char>(raw[i]) >= 0x80)
            throw NamesYamlError(line, "the file is not valid UTF-8");
        auto it = raw.begin() + static_cast<std::ptrdiff_t>(i);
        const char32_t c = utf8::unchecked::next(it);
        if (!AllowedInYaml(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            throw NamesYamlError(line, std::string("the control character ") + code +
                                           " is not allowed in a YAML file");
        }
        // Every line break becomes one LF. Example: "a\r\nb" gives "a\nb", where the CR is dropped
        // and the LF raises the line to 2; a lone CR or NEL becomes LF as well.
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            // CR LF: the LF that follows ends the line.
        } else if (c == '\r' || c == 0x85 || c == '\n') {
            text.push_back('\n');
            ++line;
        } else {
            text.append(raw.substr(i, length));
        }
        i += length;
    }
    return text;
}

std::vector<YAML::Node> LoadYaml11(const std::string& source) {
    std::vector<YAML::Node> documents;
    try {
        // The aliases first: a file whose aliases stand for many more values
        // than it has bytes is refused before anything walks it.
        std::istringstream stream(source);
        YAML::Parser parser(stream);
        // The limit grows with the file: kAliasFactor values per byte of source, and never less
        // than kAliasLimitFloor.
        AliasBound bound(
            std::max<std::uint64_t>(kAliasLimitFloor, std::uint64_t{kAliasFactor} * source.size()));
        // The event pass handles one document per call and stops at the end of the stream;
        // AliasBound throws in the middle of a document once the limit is passed.
        while (parser.HandleNextDocument(bound)) {
        }
        // The text is parsed a second time, into nodes, only after the event pass has let it
        // through.
        documents = YAML::LoadAll(source);
    } catch (const YAML::Exception& e) {
        throw NamesYamlError(e.mark.is_null() ? 1 : e.mark.line + 1,
                             "not readable as YAML: " + e.msg);
    }
    for (const YAML::Node& document : documents)
        RefuseExplicitTags(document);
    return documents;
}

std::string ScalarText(const YAML::Node& node) {
    const std::string& scalar = node.Scalar();
    // The source is valid UTF-8 and every other escape gives UTF-8, so a
    // byte that is not can only be yaml-cpp's "\N" or "\_".
    std::string text;
    for (std::size_t i = 0; i < scalar.size();) {
        const std::size_t length = CharLength(scalar, i);
        const auto byte = static_cast<unsigned char>(scalar[i]);
        if (length == 1 && (byte == 0x85 || byte == 0xA0))
            text += byte == 0x85 ? "\xC2\x85" : "\xC2\xA0";
        else
            text.append(scalar, i, length);
        i += length;
    }
    return text;
}

int LineOf(const YAML::Node& node) {
    const YAML::Mark mark = node.Mark();
    return mark.is_null() ? 1 : mark.line + 1;
}

void Fail(const YAML::Node& node, const std::string& reason) {
    throw NamesYamlError(LineOf(node), reason);
}

// Tells whether the quoted scalar that begins at the mark's byte position closes before the source
// ends; a mark that is null or not on a quote counts as closed. Example: "'it''s" is open, because
// '' stands for one quote, and "\"a\\\"b\"" closes at its last quote.
bool QuoteIsClosed(std::string_view source, const YAML::Mark& mark) {
    if (mark.is_null())
        return true;
    const std::size_t at = static_cast<std::size_t>(mark.pos);
    if (at >= source.size() || (source[at] != '\'' && source[at] != '"'))
        return true;
    const char quote = source[at];
    for (std::size_t i = at + 1; i < source.size(); ++i) {
        if (quote == '"' && source[i] == '\\') {
            ++i; // the escaped character
        } else if (source[i] == quote) {
            if (quote == '\'' && i + 1 < source.size() && source[i + 1] == '\'') {
                ++i; // '' stands for one quote
            } else {
                return true;
            }
        }
    }
    return false;
}

// The resolvers are built once and kept for later calls. Order matters: "0.5" is a Float before
// the Integer patterns are tried, "1:30" is an Integer in base 60, "" is Null, and "2001-12-14"
// falls through every other pattern to Timestamp.
PlainType TypeOfPlain(std::string_view text) {
    // PyYAML's implicit resolvers, in the order it tries them; the first
    // whose expression matches the whole scalar decides.
    static const struct {
        PlainType type;
        std::regex pattern;
    } kResolvers[] = {
        {PlainType::Boolean,
         std::regex("yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF")},
        {PlainType::Float, std::regex("[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?"
                                      "|\\.[0-9][0-9_]*(?:[eE][-+][0-9]+)?"
                                      "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*"
                                      "|[-+]?\\.(?:inf|Inf|INF)"
                                      "|\\.(?:nan|NaN|NAN)")},
        {PlainType::Integer, std::regex("[-+]?0b[0-1_]+"
                                        "|[-+]?0[0-7_]+"
                                        "|[-+]?(?:0|[1-9][0-9_]*)"
                                        "|[-+]?0x[0-9a-fA-F_]+"
                                        "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+")},
        {PlainType::Other, std::regex("<<|=")},
        {PlainType::Null, std::regex("~|null|Null|NULL|")},
        {PlainType::Timestamp,
         std::regex("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]"
                    "|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?"
                    "(?:[Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9](?:\\.[0-9]*)?"
                    "(?:[ \\t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?")},
    };
    // Every number, date and word the resolvers match is short; a long
    // scalar is text (and no name), and never meets the regex engine, which
    // recurses once for each character.
    if (text.size() > kLongestTyped)
        return PlainType::Text;
    // regex_match needs the whole scalar to match, so "yes" is a Boolean but "yess" is text.
    for (const auto& resolver : kResolvers)
        if (std::regex_match(text.begin(), text.end(), resolver.pattern))
            return resolver.type;
    return PlainType::Text;
}

bool PlainIsNotText(std::string_view text) {
    return TypeOfPlain(text) != PlainType::Text;
}

namespace {

// A non-negative whole number of any size, in base 10^9 limbs, least
// significant first.
class BigNumber {
public:
    // Sets the number to number * factor + addend, carrying limb by limb; a zero result stays
    // empty. Example: from 0, MultiplyAdd(10, 0) adds nothing, so "0" reads as zero.
    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t value = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(value % kBase);
            carry = value / kBase;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }
    bool IsZero() const { return limbs_.empty(); }
    // The top limb is written without padding and each lower limb is padded to nine digits.
    // Example: limbs {5, 1} give "1000000005".
    std::string Decimal() const {
        if (limbs_.empty())
            return "0";
        std::string text = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(limbs_[i]);
            text.append(9 - limb.size(), '0').append(limb);
        }
        return text;
    }

private:
    static constexpr std::uint64_t kBase = 1000000000;
    std::vector<std::uint32_t> limbs_; // no leading zero limbs
};

// Example: '7' gives 7, 'b' gives 11 and 'F' gives 15.
std::uint32_t DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint32_t>(c - 'a' + 10);
    return static_cast<std::uint32_t>(c - 'A' + 10);
}

} // namespace

std::optional<std::string> IntegerText(std::string_view text) {
    // As PyYAML builds an int: underscores dropped, the sign taken off, then
    // 0b binary, 0x hexadecimal, a leading 0 octal, colons sexagesimal.
    std::string digits;
    for (const char c : text)
        if (c != '_')
            digits.push_back(c);
    // Before any arithmetic, input longer than kMaxIntegerDigits plus three characters, as many as
    // a sign and a 0b or 0x prefix take, is given up.
    if (digits.size() > kMaxIntegerDigits + 3)
        return std::nullopt;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    if (digits.empty())
        return std::nullopt;
    BigNumber number;
    std::uint32_t base = 10;
    std::string_view rest = digits;
    // The prefix is checked after the sign is taken off. A leading 0 selects octal, so "017" reads
    // as 15 and "0" alone reads as 0.
    if (rest.starts_with("0b") || rest.starts_with("0x")) {
        base = rest[1] == 'b' ? 2 : 16;
        rest.remove_prefix(2);
        if (rest.empty())
            return std::nullopt; // int('', base) fails
    } else if (rest[0] == '0') {
        base = 8;
    }
    // Each colon-separated part is read in decimal and the parts are joined in base 60. Example:
    // "1:2:3" gives 1, then 1*60+2 = 62, then 62*60+3 = 3723. The first part is fed digit by digit
    // into the big number.
    if (base == 10 && rest.find(':') != std::string_view::npos) {
        // Each part in decimal, the parts in base 60.
        for (std::size_t at = 0; at <= rest.size();) {
            const std::size_t end = std::min(rest.find(':', at), rest.size());
            std::uint32_t part = 0;
            if (at == 0) {
                for (std::size_t i = 0; i < end; ++i)
                    number.MultiplyAdd(10, DigitValue(rest[i]));
            } else {
                for (std::size_t i = at; i < end; ++i)
                    part = part * 10 + DigitValue(rest[i]);
                number.MultiplyAdd(60, part);
            }
            at = end + 1;
        }
    } else {
        for (const char c : rest)
            number.MultiplyAdd(base, DigitValue(c));
    }
    std::string decimal = number.Decimal();
    if (decimal.size() > kMaxIntegerDigits)
        return std::nullopt;
    // A negative zero such as "-0" gives "0", without the minus sign.
    return negative && !number.IsZero() ? "-" + decimal : decimal;
}

} // namespace kestrow::detail
