#pragma once

// Internal: YAML files read the way a YAML 1.1 reader reads them. CoilSnake
// reads its projects' files with PyYAML, a YAML 1.1 reader; yaml-cpp, which
// parses them here, follows YAML 1.2 and differs in a few places that
// change a name: NEL (U+0085) and a lone CR are line breaks in YAML 1.1, the
// escapes "\N" and "\_" stand for U+0085 and U+00A0 (yaml-cpp gives single
// bytes that are not UTF-8), control characters are refused, and an
// explicit tag such as !!int makes a value something other than text.

#include "kestrow/names_yaml.h"

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::detail {

// The file's text for yaml-cpp: UTF-8 without a byte order mark (a file that
// starts with a UTF-16 byte order mark is converted), every line break (CR
// LF, CR, NEL) a single LF, so that yaml-cpp folds and counts lines as a YAML
// 1.1 reader does. Throws NamesYamlError with the line of a byte that is not
// UTF-8 or a character that YAML does not allow in a file.
std::string Yaml11Source(std::string_view raw);

// A document may stand for at most kAliasFactor values (scalars, lists and
// mappings, each alias counted as all it stands for) per byte of the file,
// and always for kAliasLimitFloor.
inline constexpr unsigned kAliasFactor = 4;
inline constexpr unsigned kAliasLimitFloor = 1024;

// The documents of `source` (from Yaml11Source). Throws NamesYamlError for a
// text that is not YAML, or one with an explicit tag that makes a value
// something other than text or a mapping (!!int, !!binary, !!null, or the
// same through a %TAG shorthand), or whose aliases stand for more values
// than the limit above allows (an "alias bomb"), with the line of the alias
// that passes it.
std::vector<YAML::Node> LoadYaml11(const std::string& source);

// A scalar's text as a YAML 1.1 reader gives it.
std::string ScalarText(const YAML::Node& node);

// The 1-based line of a node, 1 where yaml-cpp gives none.
int LineOf(const YAML::Node& node);

[[noreturn]] void Fail(const YAML::Node& node, const std::string& reason);

// Whether a quoted scalar whose mark is `mark` is closed in `source`.
// yaml-cpp 0.7 takes a quoted scalar that is still open at the end of a text
// ending in a line break as running to the end, where a YAML reader must
// refuse it.
bool QuoteIsClosed(std::string_view source, const YAML::Mark& mark);

// What a YAML 1.1 reader (PyYAML's resolver, which CoilSnake's loader uses)
// takes a plain scalar for. `Other` is the merge key "<<" and the value key
// "=", which no safe reader builds a value of.
enum class PlainType { Text, Null, Boolean, Integer, Float, Timestamp, Other };
PlainType TypeOfPlain(std::string_view text);

// Whether a YAML 1.1 reader takes the plain scalar `text` for something other
// than text.
bool PlainIsNotText(std::string_view text);

// The integer that the plain scalar `text`, typed Integer, stands for, in
// decimal as CoilSnake writes it: "010" is octal 8, "0x1F" 31, "0b1010" 10,
// "1_000" 1000, "1:30" sexagesimal 90, "-0" 0. Nothing where the reader
// cannot build the number ("0x_", "0b_") or where it has more than
// kMaxIntegerDigits digits, which is no name.
inline constexpr std::size_t kMaxIntegerDigits = 1000;
// Plain scalars longer than this are text without a look at the resolvers.
inline constexpr std::size_t kLongestTyped = 2 * kMaxIntegerDigits + 16;
std::optional<std::string> IntegerText(std::string_view text);

} // namespace kestrow::detail
