#include "kestrow/names_yaml.h"

#include "utf8.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace kestrow {

namespace {

constexpr int kGroups = static_cast<int>(kGroupLabels.size());
constexpr int kNamesPerGroup = kFieldCount / kGroups;
static_assert(kGroups * kNamesPerGroup == kFieldCount);
constexpr std::size_t kNameBytes = kFieldLength;
// CoilSnake's text: a character c stands for the byte ord(c) + kTextOffset.
constexpr int kTextOffset = 0x30;

std::string NameKey(int n) {
    return "Name " + std::to_string(n + 1);
}

// The name of one field: each byte as its character when that is printable
// ASCII other than "[", otherwise as a bracketed code; trailing 0x00 dropped.
std::string FieldText(const Field& field) {
    std::size_t length = kNameBytes;
    while (length > 0 && field[length - 1] == 0)
        --length;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const int c = field[i] - kTextOffset;
        if (c >= 0x20 && c <= 0x7E && c != '[') {
            text.push_back(static_cast<char>(c));
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "[%02X]", field[i]);
            text += code;
        }
    }
    return text;
}

// Whether a YAML 1.1 reader (CoilSnake's) could take the name, written
// plain, for anything but this text: a boolean, null, a number, a timestamp,
// the merge or value key, or the start or end of some other structure. Errs
// on the side of quoting, which never changes the text read back.
bool NeedsQuotes(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return true;
    // Numbers in all their YAML 1.1 forms (010, 0x1F, 1_000, 1:20, .5, .inf,
    // -1, +1, timestamps) start with a sign, a digit or a dot; a leading "-"
    // is also the sequence indicator.
    if (std::string_view("-+.0123456789").find(text.front()) != std::string_view::npos)
        return true;
    if (std::string_view("[]{},#&*!|>'\"%@`?:").find(text.front()) != std::string_view::npos)
        return true;
    if (text.back() == ':' || text.find(": ") != std::string_view::npos ||
        text.find(" #") != std::string_view::npos)
        return true;
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    static const std::set<std::string, std::less<>> kWords = {
        "y", "n", "yes", "no", "true", "false", "on", "off", "null", "~", "=", "<<"};
    return kWords.contains(lower);
}

int LineOf(const YAML::Mark& mark) {
    return mark.is_null() ? 1 : mark.line + 1;
}

[[noreturn]] void Fail(const YAML::Node& node, const std::string& reason) {
    throw NamesYamlError(LineOf(node.Mark()), reason);
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

// yaml-cpp 0.7 takes a quoted scalar that is still open at the end of a
// text ending in a line break as running to the end, where a YAML reader must
// refuse it. Whether the quote that `mark` points at in `source` is closed;
// true where the mark cannot be placed in the bytes of a UTF-8 text.
bool QuoteIsClosed(std::string_view source, const YAML::Mark& mark) {
    if (mark.is_null() || source.find('\0') != std::string_view::npos)
        return true; // UTF-16 or UTF-32, whose marks count characters
    // The mark does not count a byte order mark.
    const std::size_t bom = source.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::size_t at = bom + static_cast<std::size_t>(mark.pos);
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

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One name in CoilSnake's text encoding, as the bytes it stands for. `where`
// names the field in messages ("group 3, Name 2").
Field EncodeName(const YAML::Node& value, const std::string& where) {
    const std::string& text = value.Scalar();
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string::npos)
                Fail(value, where + ", " + Quoted(text) + ": \"[\" without a closing \"]\"");
            // Like CoilSnake, one pair of brackets may hold several bytes
            // separated by white space, and "[]" stands for none.
            const std::string_view inside = std::string_view(text).substr(i + 1, close - i - 1);
            std::size_t at = 0;
            while (at < inside.size()) {
                const std::size_t start = inside.find_first_not_of(" \t\r\n\f\v", at);
                if (start == std::string_view::npos)
                    break;
                std::size_t end = inside.find_first_of(" \t\r\n\f\v", start);
                if (end == std::string_view::npos)
                    end = inside.size();
                const std::string_view code = inside.substr(start, end - start);
                if (code.size() != 2 || !IsHexDigit(code[0]) || !IsHexDigit(code[1]))
                    Fail(value, where + ", " + Quoted(text) + ": bad bracketed code \"" +
                                    std::string(code) +
                                    "\" (a byte is two hexadecimal digits, such as [C2])");
                bytes.push_back(
                    static_cast<std::uint8_t>(std::stoi(std::string(code), nullptr, 16)));
                at = end;
            }
            i = close + 1;
            continue;
        }
        const std::size_t length = detail::CharLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        if (length == 1 && lead >= 0x80)
            Fail(value, where + ": the text is not valid UTF-8");
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c + kTextOffset > 0xFF)
            Fail(value, where + ", " + Quoted(text) + ": the character \"" +
                            text.substr(i, length) +
                            "\" stands for no byte (write other bytes as bracketed codes)");
        bytes.push_back(static_cast<std::uint8_t>(c + kTextOffset));
        i += length;
    }
    if (bytes.size() > kNameBytes)
        Fail(value, where + ", " + Quoted(text) + ", is " + std::to_string(bytes.size()) +
                        " bytes long; a name holds at most " + std::to_string(kNameBytes));
    Field field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

// The mapping's keys in file order, each once; a key seen before is refused.
// `what` describes the mapping in messages.
void CheckUniqueKeys(const YAML::Node& map, const std::string& what) {
    std::set<std::string> seen;
    for (const auto& pair : map) {
        if (!pair.first.IsScalar())
            Fail(pair.first, what + " has a key that is not a plain text or number");
        if (!seen.insert(pair.first.Scalar()).second)
            Fail(pair.first, what + " has the key \"" + pair.first.Scalar() + "\" twice");
    }
}

void ReadGroup(std::string_view source, const YAML::Node& key, const YAML::Node& group, int g,
               Fields& fields) {
    const std::string what = "group " + std::to_string(g);
    if (!group.IsMap())
        Fail(group.IsNull() ? key : group, what + " is not a mapping of \"Name 1\" to \"Name 7\"");
    CheckUniqueKeys(group, what);
    std::array<bool, kNamesPerGroup> present{};
    for (const auto& pair : group) {
        const std::string& name = pair.first.Scalar();
        int n = 0;
        while (n < kNamesPerGroup && name != NameKey(n))
            ++n;
        if (n == kNamesPerGroup)
            Fail(pair.first, what + " has the unexpected key \"" + name +
                                 "\" (the keys are \"Name 1\" to \"Name 7\")");
        present[n] = true;
        const std::string where = what + ", " + name;
        const YAML::Node& value = pair.second;
        if (value.IsNull())
            Fail(pair.first, where + " has no text (an empty name is written '')");
        if (!value.IsScalar())
            Fail(value.IsDefined() ? value : pair.first,
                 where + " is a " + (value.IsMap() ? "mapping" : "list") + ", not a text");
        if (!QuoteIsClosed(source, value.Mark()))
            Fail(value, where + ": the quoted text has no closing quote");
        fields[g * kNamesPerGroup + n] = EncodeName(value, where);
    }
    for (int n = 0; n < kNamesPerGroup; ++n)
        if (!present[n])
            Fail(key, what + " lacks \"" + NameKey(n) + "\"");
}

} // namespace

NamesYamlError::NamesYamlError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line) {}

std::string NamesToYaml(const Fields& fields) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    for (int g = 0; g < kGroups; ++g) {
        out << YAML::Key << g << YAML::Value << YAML::BeginMap;
        for (int n = 0; n < kNamesPerGroup; ++n) {
            const std::string text = FieldText(fields[g * kNamesPerGroup + n]);
            out << YAML::Key << NameKey(n) << YAML::Value;
            if (NeedsQuotes(text))
                out << YAML::SingleQuoted;
            out << text;
        }
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

Fields ParseNamesYaml(std::string_view yaml) {
    std::vector<YAML::Node> documents;
    try {
        documents = YAML::LoadAll(std::string(yaml));
    } catch (const YAML::Exception& e) {
        throw NamesYamlError(LineOf(e.mark), "not readable as YAML: " + e.msg);
    }
    if (documents.empty())
        throw NamesYamlError(1, "the file is empty; groups 0 to 6 are needed");
    if (documents.size() > 1)
        Fail(documents[1], "a second YAML document; the file holds one");
    const YAML::Node& root = documents[0];
    if (!root.IsMap())
        Fail(root, "the file is not a mapping of the groups 0 to 6");
    CheckUniqueKeys(root, "the file");

    Fields fields{};
    std::array<bool, kGroups> present{};
    for (const auto& pair : root) {
        const YAML::Node& key = pair.first;
        // A group's key is the plain number, as CoilSnake writes and reads it:
        // a quoted "0" is text, not the group.
        const std::string& k = key.Scalar();
        if (key.Tag() != "?" || k.size() != 1 || k[0] < '0' || k[0] >= '0' + kGroups)
            Fail(key, "unexpected key \"" + k + "\" (the groups are the numbers 0 to 6)");
        const int g = k[0] - '0';
        present[g] = true;
        ReadGroup(yaml, key, pair.second, g, fields);
    }
    for (int g = 0; g < kGroups; ++g)
        if (!present[g])
            Fail(root, "group " + std::to_string(g) + " is missing");
    return fields;
}

} // namespace kestrow
