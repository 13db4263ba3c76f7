#include "zumbrel/tuned_dictionary_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace zumbrel {
namespace {

constexpr std::string_view kTerminator = "[00]";
constexpr std::string_view kLabelPrefix = "zumbrel_phrase_";

std::string Hex6(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06X", static_cast<unsigned>(value));
    return buffer;
}

std::string CodeOf(std::size_t slot) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "[%02X %02X]", static_cast<unsigned>(0x15 + slot / 256),
                  static_cast<unsigned>(slot % 256));
    return buffer;
}

bool ValidPhrase(const Phrase& phrase) {
    if (phrase.empty()) {
        return false;
    }
    for (const TextToken& token : phrase) {
        if (!IsPhraseToken(token)) {
            return false;
        }
    }
    return true;
}

// Reads one line of a tuned dictionary file.
class LineReader {
public:
    LineReader(std::string_view line, std::string_view fileName, std::size_t number)
        : line_(line), fileName_(fileName), number_(number) {}

    [[noreturn]] void Fail(const std::string& message) const {
        throw DictionaryFileError(std::string(fileName_) + ":" + std::to_string(number_) + ": " +
                                  message);
    }

    void SkipSpace() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool Accept(std::string_view word) {
        SkipSpace();
        if (line_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    void Expect(std::string_view word) {
        if (!Accept(word)) {
            Fail("expected \"" + std::string(word) + "\"");
        }
    }
    std::uint32_t Number() {
        SkipSpace();
        int base = 10;
        if (line_.substr(pos_, 2) == "0x" || line_.substr(pos_, 2) == "0X") {
            base = 16;
            pos_ += 2;
        }
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(line_.data() + pos_, line_.data() + line_.size(), value, base);
        if (error != std::errc() || end == line_.data() + pos_) {
            Fail("expected a number");
        }
        pos_ = static_cast<std::size_t>(end - line_.data());
        return value;
    }
    std::string Identifier() {
        SkipSpace();
        const std::size_t from = pos_;
        while (pos_ < line_.size() &&
               (std::isalnum(static_cast<unsigned char>(line_[pos_])) || line_[pos_] == '_')) {
            ++pos_;
        }
        if (pos_ == from || std::isdigit(static_cast<unsigned char>(line_[from]))) {
            Fail("expected a label");
        }
        return std::string(line_.substr(from, pos_ - from));
    }
    // A zero-terminated phrase in double quotes.
    Phrase QuotedPhrase() {
        Expect("\"");
        const std::size_t close = line_.find('"', pos_);
        if (close == std::string_view::npos) {
            Fail("unterminated string");
        }
        std::string_view body = line_.substr(pos_, close - pos_);
        pos_ = close + 1;
        if (body.size() < kTerminator.size() ||
            body.substr(body.size() - kTerminator.size()) != kTerminator) {
            Fail("a phrase must end with its terminator [00]");
        }
        body.remove_suffix(kTerminator.size());
        std::optional<Phrase> phrase = PhraseOfSpelling(body);
        if (!phrase || !ValidPhrase(*phrase)) {
            Fail("the phrase \"" + std::string(body) +
                 "\" is not made of printed characters and bytes (0x20 and up)");
        }
        // The compressors' automata take phrases of this many characters.
        if (body.size() < kMinPhraseSpelling || body.size() > kMaxPhraseSpelling) {
            Fail("the phrase \"" + std::string(body) + "\" is spelt in " +
                 std::to_string(body.size()) + " characters; a phrase takes " +
                 std::to_string(kMinPhraseSpelling) + " to " + std::to_string(kMaxPhraseSpelling));
        }
        return std::move(*phrase);
    }
    void End() {
        SkipSpace();
        if (pos_ < line_.size() && line_.substr(pos_, 2) != "//") {
            Fail("unexpected \"" + std::string(line_.substr(pos_)) + "\"");
        }
    }
    bool NextIsDigit() {
        SkipSpace();
        return pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]));
    }
    bool AtEnd() {
        SkipSpace();
        return pos_ == line_.size() || line_.substr(pos_, 2) == "//";
    }

private:
    std::string_view line_;
    std::string_view fileName_;
    std::size_t number_;
    std::size_t pos_ = 0;
};

} // namespace

bool IsTunedDictionaryFile(std::string_view text) {
    // The mark at the start of any line: comments, blank lines or anything
    // else above it must not hide the file that installs a table.
    for (std::size_t at = text.find(kTunedDictionaryFileMark); at != std::string_view::npos;
         at = text.find(kTunedDictionaryFileMark, at + 1)) {
        std::size_t lineStart = at;
        while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) {
            --lineStart;
        }
        if (lineStart == 0 || text[lineStart - 1] == '\n' ||
            (lineStart == 3 && text.substr(0, 3) == "\xEF\xBB\xBF")) {
            return true;
        }
    }
    return false;
}

std::string WriteTunedDictionaryFile(std::span<const Phrase> phrases,
                                     std::string_view toolVersion) {
    if (phrases.empty() || phrases.size() > kPhraseSlots) {
        throw std::invalid_argument("a tuned dictionary holds 1 to 768 phrases");
    }
    for (const Phrase& phrase : phrases) {
        const std::size_t spelled = PhraseSpelling(phrase).size();
        if (!ValidPhrase(phrase) || spelled < kMinPhraseSpelling || spelled > kMaxPhraseSpelling) {
            throw std::invalid_argument("the phrase \"" + PhraseSpelling(phrase) +
                                        "\" cannot stand in the game's dictionary");
        }
    }
    std::string out;
    out += kTunedDictionaryFileMark;
    out += ", chosen for this project's\n"
           "// dialogue by zumbrel-cli ";
    out += toolVersion;
    out += ". Made by zumbrel-cli --tune-dictionary; do not edit.\n"
           "//\n"
           "// WARNING: a tuned dictionary replaces the game's, so every text the game\n"
           "// prints must come from this project. A project that is a full decompile (its\n"
           "// main.ccs sends every original text to the project's copy) is safe; text that\n"
           "// the decompiler missed, or a project that does not hold the whole script,\n"
           "// would print wrong.\n"
           "//\n"
           "// Phrase i is the text of code [15+i/256 i%256]; the codes no phrase takes\n"
           "// expand to the first phrase.\n\n"
           "// The phrases in the game's own phrase area (4,544 bytes at $C8BC2D).\n";
    std::vector<std::string> targets;
    std::uint32_t address = kPhraseAreaAddress;
    std::size_t i = 0;
    for (; i < phrases.size(); ++i) {
        const std::size_t size = PhraseByteCount(phrases[i]) + 1;
        if (address + size > kPhraseAreaAddress + kPhraseAreaBytes) {
            break;
        }
        out += "ROM[" + Hex6(address) + "] = \"" + PhraseSpelling(phrases[i]) + "[00]\" // " +
               CodeOf(i) + "\n";
        targets.push_back(Hex6(address));
        address += static_cast<std::uint32_t>(size);
    }
    if (i < phrases.size()) {
        out += "\n// The phrases that do not fit there, placed by the compiler.\n";
    }
    for (; i < phrases.size(); ++i) {
        const std::string label = std::string(kLabelPrefix) + std::to_string(i);
        out += label + ": // " + CodeOf(i) + "\n    \"" + PhraseSpelling(phrases[i]) + "[00]\"\n";
        targets.push_back(label);
    }
    out += "\n// The 768 pointers of the table at $C8CDED, entry 256 x (code - 0x15) + index.\n";
    for (std::size_t slot = 0; slot < kPhraseSlots; ++slot) {
        out += "ROMTBL[" + Hex6(kPhraseTableAddress) + ", 4, " + std::to_string(slot) +
               "] = long " + targets[slot < targets.size() ? slot : 0] + "\n";
    }
    return out;
}

TunedDictionaryFile ReadTunedDictionaryFile(std::string_view text, std::string_view fileName) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (!IsTunedDictionaryFile(text)) {
        LineReader(std::string_view(), fileName, 1)
            .Fail("not a tuned dictionary: no line starts with \"" +
                  std::string(kTunedDictionaryFileMark) + "\"");
    }
    TunedDictionaryFile file;
    std::map<std::uint32_t, std::uint16_t> atAddress; // area address -> phrase
    std::map<std::string, std::uint16_t> atLabel;
    std::array<bool, kPhraseSlots> set{};
    std::uint32_t areaEnd = kPhraseAreaAddress;
    std::optional<std::string> pendingLabel;
    std::size_t number = 0;

    const auto addPhrase = [&](const LineReader& reader, Phrase phrase) {
        if (file.phrases.size() == kPhraseSlots) {
            reader.Fail("more than 768 phrases");
        }
        file.phrases.push_back(std::move(phrase));
        return static_cast<std::uint16_t>(file.phrases.size() - 1);
    };

    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        LineReader reader(line, fileName, ++number);
        if (reader.AtEnd()) {
            continue;
        }
        if (pendingLabel) {
            const std::uint16_t p = addPhrase(reader, reader.QuotedPhrase());
            reader.End();
            atLabel.emplace(*pendingLabel, p);
            pendingLabel.reset();
        } else if (reader.Accept("ROMTBL")) {
            reader.Expect("[");
            if (reader.Number() != kPhraseTableAddress) {
                reader.Fail("the pointer table is at " + Hex6(kPhraseTableAddress));
            }
            reader.Expect(",");
            if (reader.Number() != 4) {
                reader.Fail("the pointers are 4 bytes long");
            }
            reader.Expect(",");
            const std::uint32_t slot = reader.Number();
            reader.Expect("]");
            reader.Expect("=");
            reader.Expect("long");
            if (slot >= kPhraseSlots) {
                reader.Fail("entry " + std::to_string(slot) + ": more than 768 entries");
            }
            if (set[slot]) {
                reader.Fail("entry " + std::to_string(slot) + " is set twice");
            }
            std::uint16_t target = 0;
            if (reader.NextIsDigit()) {
                const std::uint32_t pointer = reader.Number();
                if (pointer < 0xC00000 || pointer > 0xFFFFFF) {
                    reader.Fail("the pointer " + Hex6(pointer) + " lies outside banks $C0-$FF");
                }
                const auto it = atAddress.find(pointer);
                if (it == atAddress.end()) {
                    reader.Fail("the pointer " + Hex6(pointer) +
                                " is not the start of a phrase written above");
                }
                target = it->second;
            } else {
                const std::string label = reader.Identifier();
                const auto it = atLabel.find(label);
                if (it == atLabel.end()) {
                    reader.Fail("no phrase is labelled " + label + " above");
                }
                target = it->second;
            }
            reader.End();
            set[slot] = true;
            file.slots[slot] = target;
        } else if (reader.Accept("ROM")) {
            reader.Expect("[");
            const std::uint32_t address = reader.Number();
            reader.Expect("]");
            reader.Expect("=");
            Phrase phrase = reader.QuotedPhrase();
            reader.End();
            const std::uint32_t size = static_cast<std::uint32_t>(PhraseByteCount(phrase) + 1);
            // In 64 bits: an address near the top of the range must not wrap
            // around into the area.
            if (address < areaEnd || std::uint64_t{address} + size >
                                         std::uint64_t{kPhraseAreaAddress} + kPhraseAreaBytes) {
                reader.Fail("the phrase at " + Hex6(address) +
                            " does not lie in the phrase area after the ones before it (" +
                            Hex6(kPhraseAreaAddress) + ", 4,544 bytes)");
            }
            areaEnd = address + size;
            atAddress.emplace(address, addPhrase(reader, std::move(phrase)));
        } else {
            std::string label = reader.Identifier();
            reader.Expect(":");
            reader.End();
            if (atLabel.count(label) != 0) {
                reader.Fail("the label " + label + " is defined twice");
            }
            pendingLabel = std::move(label);
        }
    }
    LineReader last(std::string_view(), fileName, std::max<std::size_t>(number, 1));
    if (pendingLabel) {
        last.Fail("the label " + *pendingLabel + " has no phrase");
    }
    for (std::size_t slot = 0; slot < kPhraseSlots; ++slot) {
        if (!set[slot]) {
            last.Fail("entry " + std::to_string(slot) + " of the pointer table is not set");
        }
    }
    return file;
}

} // namespace zumbrel
