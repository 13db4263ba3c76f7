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

// The documents of `source` (from Yaml11Source). Throws NamesYamlError for a
// text that is not YAML, or one with an explicit tag that makes a value
// something other than text or a mapping (!!int, !!binary, !!null, or the
// same through a %TAG shorthand).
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

// Whether a YAML 1.1 reader takes the plain scalar `text` for something other
// than text: null, a boolean, an integer, a float or a date.
bool PlainIsNotText(std::string_view text);

} // namespace kestrow::detail
