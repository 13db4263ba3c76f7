#include "project_dictionary.h"

#include "input_files.h"
#include "large_buffer.h"
#include "quoted_name.h"
#include "script_projects.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumbrel::cli {

namespace fs = std::filesystem;

namespace {

bool IsCcs(const fs::path& path) {
    return IsCcsName(path.string());
}

} // namespace

std::optional<ProjectFolder> ProjectFolderOf(const std::string& input) {
    std::error_code error;
    if (input == "-") {
        return std::nullopt;
    }
    if (fs::is_directory(input, error)) {
        return ProjectFolder{input, true};
    }
    if (!IsCcs(input)) {
        return std::nullopt;
    }
    // Named as given, so that the files found are shown as the user would
    // name them.
    const fs::path holder = fs::path(input).parent_path();
    for (fs::path folder = holder; !folder.empty(); folder = folder.parent_path()) {
        if (IsScriptFolderName(folder.filename().string())) {
            return ProjectFolder{folder.string(), true};
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return ProjectFolder{holder.empty() ? std::string(".") : holder.string(), false};
}

bool LiesInProjectOf(const std::string& path, const std::vector<std::string>& inputs) {
    std::error_code error;
    const fs::path file = fs::weakly_canonical(path, error);
    for (const std::string& input : inputs) {
        const std::optional<ProjectFolder> folder = ProjectFolderOf(input);
        if (!folder) {
            continue;
        }
        const fs::path root = fs::weakly_canonical(folder->path, error);
        if (!folder->recursive) {
            if (file.parent_path() == root) {
                return true;
            }
            continue;
        }
        const auto [rootEnd, fileAt] =
            std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        if (rootEnd == root.end()) {
            return true;
        }
    }
    return false;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

bool LoadTunedDictionary(const std::string& path, DictionaryInUse& into, std::string& error) {
    // A regular file only: a folder, a pipe or a device is refused at once,
    // with the system's reason for any other failure.
    LargeBuffer buffer;
    FileStamp stamp;
    if (!ReadRegularFile(path, buffer, stamp, error, "the dictionary")) {
        return false;
    }
    return ReadDictionaryInUse(buffer.view(), path, into, error);
}

bool ChooseDictionary(const std::optional<std::string>& option,
                      const std::vector<std::string>& compiled, DictionaryInUse& into,
                      std::string& error) {
    into = DictionaryInUse();
    if (option == "game") {
        return true;
    }
    if (option) {
        return LoadTunedDictionary(*option, into, error);
    }
    if (compiled.size() > 1) {
        error = "two tuned dictionaries in one run, " + QuotedNameAlways(compiled[0]) + " and " +
                QuotedNameAlways(compiled[1]) +
                "; keep one, or name the one to use with --dictionary";
        return false;
    }
    if (compiled.empty()) {
        return true;
    }
    return LoadTunedDictionary(compiled.front(), into, error);
}

} // namespace zumbrel::cli
