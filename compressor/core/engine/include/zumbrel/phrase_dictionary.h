#pragma once

// A dictionary of phrases given at run time, for Compress(), CompressOptimal()
// and Expand(). The game's own dictionary is one too (PhraseDictionary::Game()).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

namespace detail {
struct CompiledDictionary;
} // namespace detail

// One entry: the two bytes of its code, 0x1500 to 0x17FF for [15 00] to
// [17 FF], and its phrase as CCScript spells it: characters, and bracketed
// groups of printable bytes such as "[91 A3]".
struct PhraseEntry {
    std::uint16_t code = 0;
    std::string phrase;

    friend bool operator==(const PhraseEntry&, const PhraseEntry&) = default;
};

// A dictionary that cannot be used; the message names the entry (counted
// from 1) and what is wrong with it.
class DictionaryError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class PhraseDictionary {
public:
    static constexpr std::size_t kMaxEntries = 3 * 256;
    static constexpr std::size_t kMinPhraseLength = 3;
    // Long enough for a phrase of letters that a translation spells as
    // bracketed groups ("[A0]" takes four characters for one byte).
    static constexpr std::size_t kMaxPhraseLength = 64;
    // The longest phrase that table-order compression takes: Compress() with
    // a dictionary of longer phrases throws DictionaryError.
    static constexpr std::size_t kMaxTableOrderPhraseLength = 16;
    static constexpr std::uint16_t kFirstCode = 0x1500;
    static constexpr std::uint16_t kLastCode = 0x17FF;

    // Entries are applied in the order given. Each code is one of [15 00] to
    // [17 FF] and is used once; each phrase is kMinPhraseLength to
    // kMaxPhraseLength bytes of CCScript spelling, made of whole tokens
    // (every "[" opens a group of hexadecimal pairs that it closes, no "]"
    // stands alone), a group in it holds only printable bytes (20 and up),
    // never a control code, and it holds no control byte and none of the
    // characters a CCScript string gives a meaning of their own: { } / | "
    // and the backslash. Throws DictionaryError otherwise, or when
    // the phrases together need more room than the fewest-bytes automaton
    // has. The table-order automaton is smaller (kMaxTableOrderPhraseLength,
    // 4,096 states); a dictionary that does not fit it is still made, for
    // CompressOptimal() and Expand(), and Compress() with it throws.
    explicit PhraseDictionary(std::vector<PhraseEntry> entries);

    // The game's 765 entries, with the tables built by the build.
    static const PhraseDictionary& Game();

    std::span<const PhraseEntry> Entries() const;
    // The entry whose code is `code`, or nullptr.
    const PhraseEntry* Find(std::uint16_t code) const;

    // The automata and tables the compressors use.
    const detail::CompiledDictionary& Compiled() const { return *compiled_; }

    // Whether Compress() takes this dictionary; when not, why.
    bool HasTableOrder() const;
    const std::string& WhyNoTableOrder() const;

private:
    // Two arguments, so that PhraseDictionary({}) is an empty dictionary.
    struct GameTag {};
    PhraseDictionary(GameTag, std::vector<PhraseEntry> entries);

    std::shared_ptr<const detail::CompiledDictionary> compiled_;
};

// The seven-character spelling of a code, "[15 0A]".
std::string CodeSpelling(std::uint16_t code);

} // namespace zumbrel
