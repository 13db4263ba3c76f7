/*
 * Quotes names for messages so a shell reads them back unchanged. Quoted walks the name, sorting
 * each piece into one of three modes: bare between quotes, inside '...', or inside $'...'. The
 * enter lambda closes the open quote and opens the next one. Unless quoting is forced, a name made
 * only of bare characters is returned as it was, and the built output is discarded.
 */
#include "quoted_name.h"

#include <utf8.h>

#include <cstdint>
#include <cstdio>

namespace zumbrel::cli {

namespace {

bool IsBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
}

// The escape of one byte inside $'...'.
std::string Escaped(unsigned char byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default: {
        char octal[8];
        // Any other byte becomes three octal digits, 0xFF giving \377; the eight-byte buffer holds
        // the backslash, digits and terminator.
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
        return octal;
    }
    }
}

std::string Quoted(std::string_view name, bool always) {
    // The name in pieces: a character shown as it is, a single quote, or a
    // byte to escape. A character of several bytes is shown when it is
    // well-formed UTF-8 and no control character (U+0080 to U+009F, the
    // line and paragraph separators).
    enum class Mode { Bare, Quoted, Escaped };
    std::string out;
    Mode mode = Mode::Bare;
    // Each mode change closes the current quote and opens the next: "a'b" forced into quotes gives
    // 'a' then \' then 'b', that is 'a'\''b'.
    const auto enter = [&](Mode next) {
        if (mode == next) {
            return;
        }
        if (mode != Mode::Bare) {
            out += '\'';
        }
        if (next == Mode::Quoted) {
            out += '\'';
        } else if (next == Mode::Escaped) {
            out += "$'";
        }
        mode = next;
    };
    // An empty name is never bare, so it ends as ''.
    bool bare = !always && !name.empty();
    for (std::size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) {
            if (byte == '\'') {
                enter(Mode::Bare);
                out += "\\'";
                bare = false;
            } else if (byte < 0x20 || byte == 0x7F) {
                enter(Mode::Escaped);
                out += Escaped(byte);
                bare = false;
            } else {
                enter(Mode::Quoted);
                out += static_cast<char>(byte);
                bare = bare && IsBare(static_cast<char>(byte));
            }
            ++i;
            continue;
        }
        const auto begin = name.begin() + static_cast<std::ptrdiff_t>(i);
        // A malformed sequence starting here escapes only this one byte, and scanning resumes at
        // the next byte.
        if (utf8::find_invalid(begin, name.end()) == begin) {
            enter(Mode::Escaped);
            out += Escaped(byte);
            bare = false;
            ++i;
            continue;
        }
        auto end = begin;
        const std::uint32_t code = utf8::next(end, name.end());
        const auto length = static_cast<std::size_t>(end - begin);
        // ASCII was handled above, so below 0xA0 this catches U+0080 to U+009F; every byte of such
        // a character is escaped.
        if (code < 0xA0 || code == 0x2028 || code == 0x2029) {
            enter(Mode::Escaped);
            for (std::size_t k = 0; k < length; ++k) {
                out += Escaped(static_cast<unsigned char>(name[i + k]));
            }
            bare = false;
        } else {
            enter(Mode::Quoted);
            out.append(name.substr(i, length));
        }
        i += length;
    }
    if (bare) {
        return std::string(name);
    }
    if (name.empty()) {
        return "''";
    }
    // Returning to bare closes whichever quote is still open.
    enter(Mode::Bare);
    return out;
}

} // namespace

std::string QuotedName(std::string_view name) {
    return Quoted(name, false);
}

std::string QuotedNameAlways(std::string_view name) {
    return Quoted(name, true);
}

} // namespace zumbrel::cli
