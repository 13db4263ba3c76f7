#pragma once

#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/text_token.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// The game's phrase area and pointer table, as SNES addresses.
inline constexpr std::uint32_t kPhraseAreaAddress = 0xC8BC2D;
inline constexpr std::uint32_t kPhraseTableAddress = 0xC8CDED;

// The first line of every tuned dictionary file, by which one is known
// wherever it stands.
inline constexpr std::string_view kTunedDictionaryFileMark =
    "// Zumbrel tuned dictionary: the game's 768 text phrases";

// What a tuned dictionary file installs: its phrases in the order it defines
// them, and for each of the 768 codes [15 00]..[17 FF] (entry
// 256 x (code - 0x15) + index) the number of the phrase it expands to.
struct TunedDictionaryFile {
    std::vector<Phrase> phrases;
    std::array<std::uint16_t, kPhraseSlots> slots{};
};

// A file that cannot be read as a tuned dictionary; what() is
// "FILE:LINE: message".
class DictionaryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A CCScript source that installs `phrases` (1 to 768, each valid by
// IsPhraseToken()) as the game's dictionary: the first ones, as long as they
// fit, zero-terminated into the game's phrase area; the rest as labelled
// strings that the compiler places; then the 768 pointers, phrase i at entry
// i and every other entry at the first phrase. Throws std::invalid_argument
// for phrases it cannot write.
std::string WriteTunedDictionaryFile(std::span<const Phrase> phrases, std::string_view toolVersion);

// Reads back a file that WriteTunedDictionaryFile() wrote: the phrases come
// back exactly as they were given. Throws DictionaryFileError naming
// `fileName` and the line for a file with no line that starts with
// kTunedDictionaryFileMark, a line it cannot read, a phrase that breaks the
// rules, more than 768 phrases or entries, an entry missing, or a pointer
// outside banks $C0-$FF or at no phrase of the file.
TunedDictionaryFile ReadTunedDictionaryFile(std::string_view text, std::string_view fileName);

// Whether `text` is a tuned dictionary file: a line of it starts with
// kTunedDictionaryFileMark, whatever stands above.
bool IsTunedDictionaryFile(std::string_view text);

} // namespace zumbrel
