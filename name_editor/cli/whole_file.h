#pragma once

#include <string>

namespace kestrow::cli {

// The whole content of a file, of a pipe such as /dev/stdin, or of standard
// input for "-". Failures are thrown as RomError with the path ("standard
// input" for "-") and the system's text; a folder fails with "Is a
// directory".
std::string ReadWholeFile(const std::string& path);

// How messages name the file given as `path`: "-" is standard input.
std::string InputName(const std::string& path);

} // namespace kestrow::cli
