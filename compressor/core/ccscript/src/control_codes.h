#pragma once

// The control codes of the game's text interpreter, as data: how many
// argument bytes each takes, which of them are pointers and who reads the
// text a pointer names.

#include <cstdint>
#include <string_view>

namespace zumbrel {

// The arguments of one code after its one or two code bytes, one letter
// each:
//   'b'  a byte
//   'T'  a four-byte pointer to text that the interpreter itself jumps to or
//        calls: the text there is read as dialogue
//   'R'  a four-byte pointer that is read raw (not through the interpreter)
//   'N'  a count byte followed by that many 'T' pointers
struct ControlCode {
    std::uint8_t first;
    // The second code byte, or -1 for a code of one byte.
    int second;
    std::string_view arguments;
    // The interpreter never goes on behind this code (end of text, jump).
    bool endsText = false;
    // The bytes behind this code up to the next [02] are copied raw.
    bool startsRawText = false;
};

// A byte that the interpreter prints rather than takes as a code.
constexpr bool IsPrintedByte(std::uint8_t byte) {
    return byte > 0x30;
}

// True when the codes starting with `first` have a second code byte.
bool HasSecondCodeByte(std::uint8_t first);

// The code with these code bytes (`second` ignored for one-byte codes), or
// nullptr for a code missing from the table.
const ControlCode* FindControlCode(std::uint8_t first, std::uint8_t second);

} // namespace zumbrel
