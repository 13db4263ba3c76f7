#include "kestrow/names_yaml.h"

#include "char_length.h"
#include "coilsnake_text.h"
#include "yaml_source.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

namespace kestrow {

namespace {

constexpr int kGroups = static_cast<int>(kGroupLabels.size());
constexpr int kNamesPerGroup = kFieldCount / kGroups;
static_assert(kGroups * kNamesPerGroup == kFieldCount);
constexpr std::size_t kNameBytes = kFieldLength;
using detail::Fail;
using detail::kTextOffset;

std::string NameKey(int n) {
    return "Name " + std::to_string(n + 1);
}

// The name of one field: a run of bytes that one substituted character alone
// stands for as that character (the project's letters are what its files
// hold, also where the game's own letter has the same byte); any other byte
// as its character when that is printable ASCII other than "[" and not
// replaced on reading, otherwise as a bracketed code; trailing 0x00 dropped.
std::string FieldText(const Field& field, const CharacterSubstitutions& substitutions) {
    std::size_t length = kNameBytes;
    while (length > 0 && field[length - 1] == 0)
        --length;
    std::string text;
    for (std::size_t i = 0; i < length;) {
        const int c = field[i] - kTextOffset;
        const char ascii = static_cast<char>(c);
        if (const auto letter = substitutions.CharacterFor(&field[i], length - i)) {
            text += letter->first;
            i += letter->second;
        } else if (c >= 0x20 && c <= 0x7E && c != '[' && !substitutions.Replaces({&ascii, 1})) {
            text.push_back(ascii);
            ++i;
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "[%02X]", field[i]);
            text += code;
            ++i;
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

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

bool BooleanIsTrue(std::string_view word) {
    const char c = word.empty() ? '\0' : word[0];
    return c == 'y' || c == 'Y' || c == 't' || c == 'T' || word == "on" || word == "On" ||
           word == "ON";
}

// The group a key of the file names: a plain integer from 0 to 6, in any
// form YAML 1.1 writes integers ("0", "00", "0x0"); a quoted "0" is text.
std::optional<int> GroupOf(const YAML::Node& key) {
    const std::string& k = key.Scalar();
    if (key.Tag() != "?" || detail::TypeOfPlain(k) != detail::PlainType::Integer)
        return std::nullopt;
    const std::optional<std::string> number = detail::IntegerText(k);
    if (!number || number->size() != 1 || (*number)[0] < '0' || (*number)[0] >= '0' + kGroups)
        return std::nullopt;
    return (*number)[0] - '0';
}

// The text a name stands for, as CoilSnake reads it: a quoted scalar or one
// tagged !!str is its text; a plain one is typed as YAML 1.1 types it, an
// integer becoming its decimal text (CoilSnake writes the number as text)
// and anything else that is not text refused.
std::string NameText(const YAML::Node& value, const std::string& where) {
    std::string text = detail::ScalarText(value);
    if (value.Tag() != "?")
        return text;
    const auto refuse = [&](const std::string& what) {
        Fail(value, where + ", " + Quoted(text) + ", is " + what +
                        " to a YAML 1.1 reader (CoilSnake's), not a text; write it in quotes");
    };
    switch (detail::TypeOfPlain(text)) {
    case detail::PlainType::Text:
        return text;
    case detail::PlainType::Integer:
        if (std::optional<std::string> number = detail::IntegerText(text))
            return *number;
        refuse("a number it cannot read");
        break;
    case detail::PlainType::Boolean:
        refuse(std::string("the boolean ") + (BooleanIsTrue(text) ? "true" : "false"));
        break;
    case detail::PlainType::Null:
        refuse("null");
        break;
    case detail::PlainType::Float:
        refuse("a floating-point number");
        break;
    case detail::PlainType::Timestamp:
        refuse("a date");
        break;
    case detail::PlainType::Other:
        refuse("a key of its own");
        break;
    }
    return text;
}

// One name in CoilSnake's text, put through the project's substitutions, as
// the bytes it stands for. `where` names the field in messages ("group 3,
// Name 2").
Field EncodeCoilSnakeName(const YAML::Node& value, const std::string& where,
                          const CharacterSubstitutions& substitutions) {
    const std::string text = NameText(value, where);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = detail::EncodeCoilSnakeText(substitutions.Apply(text));
    } catch (const detail::CoilSnakeTextError& e) {
        const std::string reason = e.what();
        if (reason.find("UTF-8") != std::string::npos)
            Fail(value, where + ": " + reason);
        Fail(value, where + ", " + Quoted(text) + ": " + reason);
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
               const CharacterSubstitutions& substitutions, Fields& fields) {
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
        if (!detail::QuoteIsClosed(source, value.Mark()))
            Fail(value, where + ": the quoted text has no closing quote");
        fields[g * kNamesPerGroup + n] = EncodeCoilSnakeName(value, where, substitutions);
    }
    for (int n = 0; n < kNamesPerGroup; ++n)
        if (!present[n])
            Fail(key, what + " lacks \"" + NameKey(n) + "\"");
}

} // namespace

NamesYamlError::NamesYamlError(std::string path, int line, const std::string& reason)
    : std::runtime_error((path.empty() ? "" : path + ": ") + "line " + std::to_string(line) + ": " +
                         reason),
      path_(std::move(path)), line_(line), reason_(reason) {}

std::string NamesToYaml(const Fields& fields, const CharacterSubstitutions& substitutions) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    for (int g = 0; g < kGroups; ++g) {
        out << YAML::Key << g << YAML::Value << YAML::BeginMap;
        for (int n = 0; n < kNamesPerGroup; ++n) {
            const std::string text = FieldText(fields[g * kNamesPerGroup + n], substitutions);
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

Fields ParseNamesYaml(std::string_view yaml, const CharacterSubstitutions& substitutions) {
    const std::string source = detail::Yaml11Source(yaml);
    const std::vector<YAML::Node> documents = detail::LoadYaml11(source);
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
        const std::optional<int> group = GroupOf(key);
        if (!group)
            Fail(key,
                 "unexpected key \"" + key.Scalar() + "\" (the groups are the numbers 0 to 6)");
        const int g = *group;
        if (present[g])
            Fail(key, "the file has group " + std::to_string(g) + " twice");
        present[g] = true;
        ReadGroup(source, key, pair.second, g, substitutions, fields);
    }
    for (int g = 0; g < kGroups; ++g)
        if (!present[g])
            Fail(root, "group " + std::to_string(g) + " is missing");
    return fields;
}

} // namespace kestrow
