#include "input_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zumbrel::cli {

namespace fs = std::filesystem;

bool IsCcsName(std::string_view path) {
    return path.ends_with(".ccs");
}

InputList ListInputs(const std::vector<std::string>& arguments, bool ccs) {
    InputList list;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (argument == "-" || !fs::is_directory(argument, error)) {
            list.files.push_back({argument, ccs || IsCcsName(argument)});
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(argument, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError) && IsCcsName(it->path().native())) {
                found.push_back(it->path().native());
            }
        }
        if (error) {
            list.errors.push_back("cannot read folder '" + argument + "': " + error.message());
            continue;
        }
        if (found.empty()) {
            list.errors.push_back("no .ccs file in folder '" + argument + "'");
            continue;
        }
        std::sort(found.begin(), found.end());
        for (std::string& path : found) {
            list.files.push_back({std::move(path), true});
        }
    }
    return list;
}

} // namespace zumbrel::cli
