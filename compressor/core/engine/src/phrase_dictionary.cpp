/*
 * Checks user phrase dictionaries and compiles them, or the built-in game dictionary, into the
 * lookups and automata that the compressors read. The checking constructor rejects too many
 * entries, codes outside the range, repeated codes and phrases that are not whole tokens of
 * printable bytes. It then hands the entries to CompiledDictionary, which spells each code,
 * indexes entries by code and builds the path tables, and also the table-order tables when they
 * fit. The game dictionary skips the checks and uses the precompiled automata.
 */
#include "zumbrel/phrase_dictionary.h"

#include "compiled_dictionary.h"
#include "zumbrel/bracketed_group.h"
#include "zumbrel/hex_digit.h"

#include "zumbrel/dictionary.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace zumbrel {

// These asserts tie the public length limits to the engine's own, so that a change on one side
// alone stops the build.
static_assert(PhraseDictionary::kMaxPhraseLength == automaton::kMaxPathPhraseLength);
static_assert(PhraseDictionary::kMaxTableOrderPhraseLength == detail::kMaxPhraseLength);

namespace {

// Entries are counted from zero inside but reported from one: index 0 gives "entry 1: ".
std::string Where(std::size_t entry) {
    return "entry " + std::to_string(entry + 1) + ": ";
}

// Checks that a phrase is made of whole tokens of printable bytes.
void CheckPhrase(std::size_t entry, std::string_view phrase) {
    // The length is that of the spelling, not of the game bytes: "[91 A3]" counts 7.
    if (phrase.size() < PhraseDictionary::kMinPhraseLength ||
        phrase.size() > PhraseDictionary::kMaxPhraseLength) {
        throw DictionaryError(Where(entry) + "the phrase \"" + std::string(phrase) + "\" is " +
                              std::to_string(phrase.size()) + " bytes long; a phrase takes " +
                              std::to_string(PhraseDictionary::kMinPhraseLength) + " to " +
                              std::to_string(PhraseDictionary::kMaxPhraseLength));
    }
    // A plain character is checked on its own; a '[' starts a group that is checked and then
    // skipped whole.
    for (std::size_t at = 0; at < phrase.size(); ++at) {
        // Characters that a CCScript string gives a meaning of their own
        // (an expression, a pause, its end, an escape) and control bytes.
        if (std::string_view("{}/|\"\\").find(phrase[at]) != std::string_view::npos ||
            static_cast<unsigned char>(phrase[at]) < 0x20) {
            throw DictionaryError(Where(entry) + "the phrase \"" + std::string(phrase) +
                                  "\" holds a character that is no text in a CCScript string");
        }
        // Groups are skipped whole, so a ']' reached here closes no group.
        if (phrase[at] == ']') {
            throw DictionaryError(Where(entry) + "the phrase \"" + std::string(phrase) +
                                  "\" has a \"]\" outside a bracketed group");
        }
        if (phrase[at] != '[') {
            continue;
        }
        std::size_t pairs = 0;
        // The length of the group at the start of the view, or 0 when none starts there; `pairs`
        // receives its number of hexadecimal pairs.
        const std::size_t length = BracketedGroupAt(phrase.substr(at), &pairs);
        if (length == 0) {
            throw DictionaryError(Where(entry) + "the phrase \"" + std::string(phrase) +
                                  "\" has a \"[\" that opens no group of hexadecimal pairs");
        }
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            // Pairs are spelled three characters apart, so pair k's first digit sits 1 + 3k past
            // the '[': in "[15 A0]" pair 1 starts at at + 4.
            const std::size_t digit = at + 1 + 3 * pair;
            // A first digit below 2 means a byte below 0x20: "[1F]" is refused, "[20]" passes.
            if (HexValue(phrase[digit]) < 2) {
                throw DictionaryError(Where(entry) + "the phrase \"" + std::string(phrase) +
                                      "\" holds the control code byte " +
                                      std::string(phrase.substr(digit, 2)) +
                                      "; a phrase holds only printable bytes (20 and up)");
            }
        }
        // Less one, since the loop's ++at steps over the group's last character.
        at += length - 1;
    }
}

// Turns each built-in code spelling "[HH LL]" into a number from the digits at 1, 2 and 4, 5: "[15
// 0A]" gives 0x150A.
std::vector<PhraseEntry> GameEntries() {
    std::vector<PhraseEntry> entries;
    for (const DictionaryEntry& entry : CompressionDictionary()) {
        const int high = HexValue(entry.code[1]) * 16 + HexValue(entry.code[2]);
        const int low = HexValue(entry.code[4]) * 16 + HexValue(entry.code[5]);
        entries.push_back({static_cast<std::uint16_t>(high << 8 | low), std::string(entry.phrase)});
    }
    return entries;
}

} // namespace

// The inverse of that reading, in upper-case digits: 0x17FF gives "[17 FF]". It serves the error
// messages and the codes given to the builders.
std::string CodeSpelling(std::uint16_t code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'[', kDigits[(code >> 12) & 15], kDigits[(code >> 8) & 15],
            ' ', kDigits[(code >> 4) & 15],  kDigits[code & 15],
            ']'};
}

namespace detail {

namespace {

// The entries as the builder takes them; views of `entries` and `codes`.
std::vector<DictionaryEntry> Views(const std::vector<PhraseEntry>& entries,
                                   const std::vector<std::string>& codes) {
    // Each view points into `entries` and `codes`, so both must outlive the result.
    std::vector<DictionaryEntry> views;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        views.push_back({codes[e], entries[e].phrase, false});
    }
    return views;
}

// The table-order engine's tables, or none with the reason in `refusal`:
// that engine holds shorter phrases and fewer states than the fewest-bytes
// one, and a dictionary it cannot take still serves the others.
std::unique_ptr<const AutomatonTables> EngineTables(const std::vector<PhraseEntry>& entries,
                                                    const std::vector<std::string>& codes,
                                                    std::string& refusal) {
    // Only a logic_error turns into a refusal; any other exception leaves the constructor.
    try {
        return std::make_unique<const AutomatonTables>(BuildEngineTables(Views(entries, codes)));
    } catch (const std::logic_error& error) {
        refusal = error.what();
        return nullptr;
    }
}

// Without tables there is no engine, and HasTableOrder() is false.
std::optional<Automaton> EngineOf(const AutomatonTables* tables) {
    if (tables == nullptr) {
        return std::nullopt;
    }
    return ViewOf(*tables);
}

} // namespace

// The initialisers build on one another: `codes` reads `entries`, the tables read both, and
// `engine` and `path` read the tables.
CompiledDictionary::CompiledDictionary(std::vector<PhraseEntry> given, bool game)
    : entries(std::move(given)), codes([&] {
          std::vector<std::string> spelled;
          for (const PhraseEntry& entry : entries) {
              spelled.push_back(CodeSpelling(entry.code));
          }
          return spelled;
      }()),
      byCode([&] {
          // -1 marks a code without an entry; the slot is code - kFirstCode. With a repeated code
          // the later entry would win, and only the checking constructor refuses repeats.
          std::array<std::int16_t, kMaxEntries> index;
          index.fill(-1);
          for (std::size_t e = 0; e < entries.size(); ++e) {
              index[entries[e].code - PhraseDictionary::kFirstCode] = static_cast<std::int16_t>(e);
          }
          return index;
      }()),
      engineTables(game ? nullptr : EngineTables(entries, codes, engineRefusal)),
      pathTables(game ? nullptr
                      : std::make_unique<const PathTables>(BuildPathTables(Views(entries, codes)))),
      engine(game ? std::optional<Automaton>(Automaton::Instance()) : EngineOf(engineTables.get())),
      path(game ? PathAutomaton::Instance() : ViewOf(*pathTables)) {}

} // namespace detail

PhraseDictionary::PhraseDictionary(std::vector<PhraseEntry> entries) {
    if (entries.size() > kMaxEntries) {
        throw DictionaryError("a dictionary holds at most " + std::to_string(kMaxEntries) +
                              " entries, not " + std::to_string(entries.size()));
    }
    // Per code, the one-based number of the entry that took it first; 0 means free. If entries 0
    // and 3 both use 0x1500, entry 3 fails as "entry 4: … already that of entry 1".
    std::array<std::size_t, kMaxEntries> user{};
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::uint16_t code = entries[e].code;
        // This range check must come before indexing `user`.
        if (code < kFirstCode || code > kLastCode) {
            throw DictionaryError(Where(e) + "the code " + CodeSpelling(code) +
                                  " is not one of [15 00] to [17 FF]");
        }
        if (std::size_t& first = user[code - kFirstCode]; first != 0) {
            throw DictionaryError(Where(e) + "the code " + CodeSpelling(code) +
                                  " is already that of entry " + std::to_string(first));
        } else {
            first = e + 1;
        }
        CheckPhrase(e, entries[e].phrase);
    }
    // A refusal of the table-order tables is caught inside and only turns that engine off. A
    // logic_error from building the path tables reaches here and becomes a DictionaryError.
    try {
        compiled_ = std::make_shared<const detail::CompiledDictionary>(std::move(entries), false);
    } catch (const std::logic_error& error) {
        throw DictionaryError(std::string("the phrases do not fit the compressor's tables: ") +
                              error.what());
    }
}

PhraseDictionary::PhraseDictionary(GameTag, std::vector<PhraseEntry> entries)
    : compiled_(std::make_shared<const detail::CompiledDictionary>(std::move(entries), true)) {}

const PhraseDictionary& PhraseDictionary::Game() {
    // A function-local static, built once on the first call.
    static const PhraseDictionary game{GameTag{}, GameEntries()};
    return game;
}

std::span<const PhraseEntry> PhraseDictionary::Entries() const {
    return compiled_->entries;
}

bool PhraseDictionary::HasTableOrder() const {
    return compiled_->engine.has_value();
}

const std::string& PhraseDictionary::WhyNoTableOrder() const {
    // Empty unless the table-order tables were refused.
    return compiled_->engineRefusal;
}

const PhraseEntry* PhraseDictionary::Find(std::uint16_t code) const {
    // Codes outside the range return null before `byCode` is indexed. A returned pointer stays
    // valid only while the compiled dictionary lives.
    if (code < kFirstCode || code > kLastCode) {
        return nullptr;
    }
    const std::int16_t e = compiled_->byCode[code - kFirstCode];
    return e < 0 ? nullptr : &compiled_->entries[static_cast<std::size_t>(e)];
}

} // namespace zumbrel
