#include "zumbrel/engine.h"

#include "zumbrel/dictionary.h"

namespace zumbrel {

std::string ReplaceAll(std::string_view text, std::string_view phrase, std::string_view code) {
    std::string out;
    if (phrase.empty()) {
        return std::string(text);
    }
    out.reserve(text.size());
    std::size_t from = 0;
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

// Placeholder until the single-scan engine lands: same result, slower.
std::string Compress(std::string_view text) { return CompressReference(text); }

} // namespace zumbrel
