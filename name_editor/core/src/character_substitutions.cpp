/*
 * Reads a project's YAML mapping of single characters to the CoilSnake text they stand for. The
 * result is used both to rewrite names before they are encoded and to read bytes back as those
 * characters. Parse first checks every key and value. Once all entries are stored, it computes
 * each character's bytes by running that character through Apply, so later entries act on the
 * replacements of earlier ones. An entry whose bytes another entry shares is marked as not alone,
 * and CharacterFor answers only with alone entries, so reading bytes back never has to choose
 * between two characters.
 */
#include "kestrow/character_substitutions.h"

#include "kestrow/names_yaml.h"

#include "char_length.h"
#include "coilsnake_text.h"
#include "yaml_source.h"

#include <map>

namespace kestrow {

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The text of a key or a value; a null, a list, a mapping or a plain scalar
// that a YAML 1.1 reader takes for a number or the like is refused, as
// CoilSnake refuses what is not a string.
std::string TextOf(const YAML::Node& node, const std::string& what) {
    if (!node.IsDefined() || node.IsNull())
        detail::Fail(node, what + " is empty; write it in quotes");
    if (!node.IsScalar())
        detail::Fail(node, what + " is a " + (node.IsMap() ? "mapping" : "list") + ", not a text");
    const std::string text = detail::ScalarText(node);
    // yaml-cpp gives an untagged plain scalar the tag "?"; only those are typed by YAML 1.1 rules,
    // while quoted or tagged scalars count as text as written.
    if (node.Tag() == "?" && detail::PlainIsNotText(text))
        detail::Fail(node, what + " " + Quoted(text) +
                               " is not text to a YAML 1.1 reader; write it in quotes");
    return text;
}

} // namespace

CharacterSubstitutions CharacterSubstitutions::Parse(std::string_view yaml) {
    const std::string source = detail::Yaml11Source(yaml);
    const std::vector<YAML::Node> documents = detail::LoadYaml11(source);
    CharacterSubstitutions substitutions;
    // A file of comments only, as CoilSnake writes it, holds none.
    if (documents.empty() || documents[0].IsNull())
        return substitutions;
    if (documents.size() > 1)
        detail::Fail(documents[1], "a second YAML document; the file holds one");
    const YAML::Node& root = documents[0];
    if (!root.IsMap())
        detail::Fail(root, "the file is not a mapping of characters to their text");

    std::map<std::string, int> lines; // character -> line of its substitution
    std::vector<int> entryLines;
    for (const auto& pair : root) {
        const std::string character = TextOf(pair.first, "the character");
        // CharLength measures one UTF-8 character from the start, so a key of two characters or of
        // malformed bytes fails here.
        if (character.empty() || detail::CharLength(character, 0) != character.size())
            detail::Fail(pair.first, "the key " + Quoted(character) + " is not one character");
        if (character.find_first_of("[]0123456789abcdefABCDEF") != std::string::npos)
            detail::Fail(pair.first, "the character " + Quoted(character) +
                                         " is ambiguous: bracketed codes are written with it");
        // The map keeps the line where each character first appeared, so the message can point
        // back to it.
        if (const auto seen = lines.find(character); seen != lines.end())
            detail::Fail(pair.first, "the character " + Quoted(character) +
                                         " is ambiguous: it is given on line " +
                                         std::to_string(seen->second) + " as well");
        lines.emplace(character, detail::LineOf(pair.first));
        const std::string what = "the text for " + Quoted(character);
        // A missing value has no place of its own; its key's line is meant.
        if (!pair.second.IsDefined() || pair.second.IsNull())
            detail::Fail(pair.first, what + " is empty; write it in quotes");
        const std::string replacement = TextOf(pair.second, what);
        // Bytes stay empty and alone stays true until every entry is stored, because an entry's
        // bytes may depend on entries after it.
        substitutions.entries_.push_back({character, replacement, {}, true});
        entryLines.push_back(detail::LineOf(pair.second));
    }

    // What each character stands for once every substitution has been made,
    // which is what a name holding it is written as.
    auto& entries = substitutions.entries_;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Example: with x -> "y" and then y -> "[C2]", Apply("x") gives "y" and then "[C2]", so x
        // stands for the byte 0xC2; with the entries in the opposite order, x would stand for the
        // byte of the letter y.
        const std::string text = substitutions.Apply(entries[k].character);
        const std::string where = "the character " + Quoted(entries[k].character);
        try {
            entries[k].bytes = detail::EncodeCoilSnakeText(text);
        } catch (const detail::CoilSnakeTextError& e) {
            // The value's line is reported, not the key's, since it is that text which fails to
            // encode.
            throw NamesYamlError(entryLines[k],
                                 where + " stands for " + Quoted(text) + ": " + e.what());
        }
        if (entries[k].bytes.empty())
            throw NamesYamlError(entryLines[k], where + " stands for no bytes");
        if (entries[k].bytes.size() > kFieldLength)
            throw NamesYamlError(
                entryLines[k], where + " stands for " + std::to_string(entries[k].bytes.size()) +
                                   " bytes; a name holds at most " + std::to_string(kFieldLength));
    }
    // Each pair is compared both ways, so both entries of a shared byte sequence lose alone; the
    // pass is quadratic in the number of entries.
    for (auto& entry : entries)
        for (const auto& other : entries)
            if (&other != &entry && other.bytes == entry.bytes)
                entry.alone = false;
    return substitutions;
}

std::string CharacterSubstitutions::Apply(std::string_view text) const {
    std::string result(text);
    for (const Entry& entry : entries_) {
        std::string next;
        std::size_t from = 0;
        // Each entry rewrites the whole text in file order, matching from left to right without
        // overlap. Text an entry inserts is not scanned again by that entry, though later entries
        // do see it.
        for (std::size_t at; (at = result.find(entry.character, from)) != std::string::npos;) {
            next.append(result, from, at - from).append(entry.replacement);
            from = at + entry.character.size();
        }
        next.append(result, from);
        result = std::move(next);
    }
    return result;
}

bool CharacterSubstitutions::Replaces(std::string_view character) const {
    for (const Entry& entry : entries_)
        if (entry.character == character)
            return true;
    return false;
}

std::optional<std::pair<std::string, std::size_t>>
CharacterSubstitutions::CharacterFor(const std::uint8_t* bytes, std::size_t count) const {
    const Entry* best = nullptr;
    for (const Entry& entry : entries_) {
        // Checking the size against count first keeps std::equal from reading past the count bytes
        // given.
        if (!entry.alone || entry.bytes.size() > count ||
            !std::equal(entry.bytes.begin(), entry.bytes.end(), bytes))
            continue;
        // The longest match wins; with alone entries for C2 and for C2 50, the bytes C2 50 51 give
        // the second entry and a count of 2, which the caller skips.
        if (best == nullptr || entry.bytes.size() > best->bytes.size())
            best = &entry;
    }
    if (best == nullptr)
        return std::nullopt;
    return std::make_pair(best->character, best->bytes.size());
}

} // namespace kestrow
