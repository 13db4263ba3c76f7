#include "yaml_source.h"

#include "char_length.h"

#include <utf8.h>

#include <cstdio>
#include <regex>

namespace kestrow::detail {

namespace {

bool AllowedInYaml(char32_t c) {
    // YAML 1.1's printable characters.
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
           (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string FromUtf16(std::string_view raw) {
    const bool little = raw[0] == '\xFF';
    std::u16string units;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(raw[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(raw[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | hi << 8));
    }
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

std::string TagName(const std::string& tag) {
    constexpr std::string_view kCore = "tag:yaml.org,2002:";
    return tag.starts_with(kCore) ? "!!" + tag.substr(kCore.size()) : tag;
}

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

} // namespace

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

bool PlainIsNotText(std::string_view text) {
    // PyYAML's implicit resolvers for null, bool, int, float and timestamp.
    static const std::regex kNotText(
        "|~|null|Null|NULL"
        "|yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF"
        "|[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"
        "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+"
        "|[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9_]+(?:[eE][-+][0-9]+)?"
        "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN)"
        "|[0-9]{4}-[0-9][0-9]?-[0-9][0-9]?(?:(?:[Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9]"
        "(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?)?");
    return std::regex_match(text.begin(), text.end(), kNotText);
}

} // namespace kestrow::detail
