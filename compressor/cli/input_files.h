#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zumbrel::cli {

// One input as the program works on it.
struct InputFile {
    // As given, or as found under a folder that was given; "-" is standard
    // input.
    std::string path;
    // Read as CCScript: named *.ccs, found under a folder, or --ccs given.
    bool ccs = false;
};

// The inputs that the arguments stand for: a folder becomes every .ccs file
// under it (also in its subfolders, not through links to folders), in sorted
// order; any other argument stays as it is. Folders that cannot be read or
// hold no .ccs file are named in `errors`.
struct InputList {
    std::vector<InputFile> files;
    std::vector<std::string> errors;
};

InputList ListInputs(const std::vector<std::string>& arguments, bool ccs);

// True for a name that ends in ".ccs".
bool IsCcsName(std::string_view path);

} // namespace zumbrel::cli
