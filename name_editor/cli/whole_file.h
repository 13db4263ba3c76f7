#pragma once

#include <string>

namespace kestrow::cli {

// The whole content of a file, or of a pipe such as /dev/stdin. Failures are
// thrown as RomError with the path and the system's text; a folder fails with
// "Is a directory".
std::string ReadWholeFile(const std::string& path);

} // namespace kestrow::cli
