/*
 * Counts the bytes a text takes in the game. Line breaks count nothing, and a bracketed group
 * counts the pairs that BracketedGroupAt() reports. Every other character counts one, with
 * Utf8SequenceAt() deciding how many bytes make up that character.
 */
#include "zumbrel/game_bytes.h"

#include "zumbrel/bracketed_group.h"

#include <algorithm>

namespace zumbrel {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    // These bounds on the second byte are narrowed for the E0, ED, F0 and F4 leads, so overlong
    // forms, surrogates and code points above U+10FFFF are refused.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the text's end fails the length test before any of its missing bytes
    // is read.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::size_t GameByteCount(std::string_view text) {
    std::size_t total = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        const char c = text[p];
        if (c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c == '[') {
            std::size_t pairs = 0;
            // A "[" that opens no well-formed group falls through and counts as one character.
            if (const std::size_t length = BracketedGroupAt(text.substr(p), &pairs)) {
                total += pairs;
                p += length;
                continue;
            }
        }
        // A character counts one; a byte that does not start a well-formed
        // UTF-8 sequence counts one on its own.
        p += std::max<std::size_t>(1, Utf8SequenceAt(text.substr(p)));
        ++total;
    }
    return total;
}

} // namespace zumbrel
