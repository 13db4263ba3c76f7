#pragma once

// CCScript source files (.ccs): which strings are dialogue, and compression
// and expansion that touch the text of those strings only.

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

// The dialogue strings of a source, in order. A string is dialogue when it
// stands as a statement (also as a branch of an "if" or a menu's result) in
// the body of a label, holds no backslash and has no "!" or "~" in front.
// Never dialogue: paths after import and insertbin, the ids of count and
// setcount, the bodies of command and define, ROM and ROMTBL writes,
// arguments of calls, conditions, menu options, and anything the reader does
// not understand up to the next label.
//
// Throws CcsError for an unterminated string or comment, a line break inside
// a string, a "[" or "{" that a dialogue string does not close, and bytes
// that are not UTF-8. A byte-order mark at the start and CR LF line ends are
// read as they are.
std::vector<DialogueString> FindDialogue(std::string_view source);

// Rewrites the text runs of the dialogue with `compress` and keeps every other
// byte as it is. A run is the text between the barriers of a string: "[..]"
// codes, "{..}" expressions and the pauses "/" and "|", so no phrase is
// matched across or inside them, nor across two strings. `compress` is
// Compress or CompressOptimal. Throws CcsError.
//
// Reads one file by itself and takes the strings of every label as dialogue,
// however the label is reached. zumbrel-cli reads a whole project instead
// (project.h); this stays as the plain reading that the project's result is
// compared with where every label is reached by the interpreter.
std::string CompressCcs(std::string_view source,
                        const std::function<std::string(std::string_view)>& compress);

// Turns every dictionary code "[15 01]".."[17 FF]" that stands as a code of its
// own in dialogue back into its phrase; all else stays. Throws CcsError.
std::string ExpandCcs(std::string_view source);

class PhraseDictionary;

// The same with the codes of `dictionary`.
std::string ExpandCcs(std::string_view source, const PhraseDictionary& dictionary);

// The game bytes of all dialogue strings of a source. Throws CcsError.
std::size_t DialogueGameBytes(std::string_view source);

} // namespace zumbrel
