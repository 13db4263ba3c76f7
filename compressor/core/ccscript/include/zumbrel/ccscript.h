#pragma once

// CCScript source files (.ccs): the error that a source which cannot be read
// safely gives, and expansion that touches the text of dialogue only.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// A source that cannot be read safely: what is wrong, and on which line
// (counted from 1).
class CcsError : public std::runtime_error {
public:
    CcsError(std::size_t line, const std::string& message)
        : std::runtime_error(message), line_(line) {}
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// The text between the quotes of one dialogue string: [begin, end) in the
// source, on line `line`.
struct DialogueString {
    std::size_t begin;
    std::size_t end;
    std::size_t line;
};

// Turns every dictionary code "[15 01]".."[17 FF]" that stands as a code of its
// own in dialogue back into its phrase; all else stays. Throws CcsError.
std::string ExpandCcs(std::string_view source);

class PhraseDictionary;

// The same with the codes of `dictionary`.
std::string ExpandCcs(std::string_view source, const PhraseDictionary& dictionary);

} // namespace zumbrel
