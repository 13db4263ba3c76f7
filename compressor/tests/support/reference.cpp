/*
 * Reference compressions that the fast engine is checked against. ReplaceAll does one plain
 * left-to-right replace. The first CompressReference runs ReplaceAll once per entry of the game's
 * compression dictionary, in order. The second walks a PhraseDictionary's entries and recomputes
 * the token boundaries of the current text before each entry, because earlier replacements change
 * that text. Each pass reads the previous pass's output, so the order of the entries decides the
 * result.
 */
#include "reference.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/phrase_dictionary.h"

#include <vector>

namespace zumbrel {

std::string ReplaceAll(std::string_view text, std::string_view phrase, std::string_view code) {
    std::string out;
    // An empty phrase is found at every position without moving `from`, so without this return the
    // loop would never end.
    if (phrase.empty()) {
        return std::string(text);
    }
    out.reserve(text.size());
    std::size_t from = 0;
    // The search resumes in the input, right after the matched phrase, so matches never overlap
    // and inserted codes are never searched again. For example, "aaa" with phrase "aa" has one hit
    // at 0; the search from 2 finds nothing, which gives code + "a".
    for (std::size_t hit = text.find(phrase); hit != std::string_view::npos;
         hit = text.find(phrase, from)) {
        out.append(text.substr(from, hit - from));
        out.append(code);
        from = hit + phrase.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string CompressReference(std::string_view text) {
    std::string current(text);
    for (const DictionaryEntry& entry : CompressionDictionary()) {
        current = ReplaceAll(current, entry.phrase, entry.code);
    }
    return current;
}

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Per position 0..size: true where a token starts or the text ends, that is
// not after the "[" of a bracketed group and not before its "]"+1.
std::vector<bool> TokenBoundaries(std::string_view text) {
    // There is one slot per position plus one for the end of the text, so `hit + phrase.size()`
    // can be looked up even when a match ends the text.
    std::vector<bool> boundary(text.size() + 1, true);
    for (std::size_t open = 0; open < text.size(); ++open) {
        if (text[open] != '[') {
            continue;
        }
        // "[", pairs separated by single spaces, "]".
        std::size_t at = open + 1;
        bool group = false;
        // `at + 2 < size` makes sure a byte follows the two hex digits. For "[15 01]", the pair
        // "15" is followed by a space and "01" by ']', which closes the group at 6.
        while (at + 2 < text.size() && IsHex(text[at]) && IsHex(text[at + 1])) {
            at += 2;
            if (text[at] == ']') {
                group = true;
                break;
            }
            // Any other byte after a pair, as in "[15x", means this is not a group, and its
            // positions stay boundaries; an unclosed "[" changes nothing either.
            if (text[at] != ' ') {
                break;
            }
            ++at;
        }
        if (group) {
            // Positions 1 through 6 of "[15 01]" become non-boundaries, so a match may start at
            // the "[" or end just after the "]", but never inside.
            for (std::size_t inside = open + 1; inside <= at; ++inside) {
                boundary[inside] = false;
            }
            // This skips past the closing bracket, so no "[" inside the group is examined again.
            open = at;
        }
    }
    return boundary;
}

} // namespace

std::string CompressReference(std::string_view text, const PhraseDictionary& dictionary) {
    std::string current(text);
    for (const PhraseEntry& entry : dictionary.Entries()) {
        // Boundaries are recomputed for each entry because the previous entry's codes have changed
        // the text.
        const std::vector<bool> boundary = TokenBoundaries(current);
        const std::string code = CodeSpelling(entry.code);
        std::string out;
        std::size_t from = 0;
        // The search moves on by one byte and not past the match, so a hit rejected for its
        // boundaries does not hide an overlapping hit that is valid.
        for (std::size_t hit = current.find(entry.phrase); hit != std::string::npos;
             hit = current.find(entry.phrase, hit + 1)) {
            // `hit < from` drops hits that overlap a replacement already made.
            if (hit < from || !boundary[hit] || !boundary[hit + entry.phrase.size()]) {
                continue;
            }
            out.append(current, from, hit - from);
            out.append(code);
            from = hit + entry.phrase.size();
        }
        out.append(current, from);
        current = std::move(out);
    }
    return current;
}

} // namespace zumbrel
