/*
 * Decides which phrase dictionary a run uses. ProjectFolderOf maps each input to the folder that
 * stands for its project. TunedDictionaryFilesIn scans such a folder for .ccs files whose opening
 * bytes pass zumbrel::StartsLikeTunedDictionary. ChooseDictionary runs that scan over the folders
 * of all inputs, skipping folders and files already seen, and loads the single file found with
 * LoadTunedDictionary. LiesInProjectOf and SameFile compare paths only after weakly_canonical, so
 * differently spelled names of one file compare equal.
 */
#include "project_dictionary.h"

#include "quoted_name.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace zumbrel::cli {

namespace fs = std::filesystem;

namespace {

bool IsCcs(const fs::path& path) {
    return path.extension() == ".ccs";
}

// The first line of a file, enough to know a tuned dictionary by.
bool StartsLikeTunedDictionary(const fs::path& path) {
    // Only the first 256 bytes are read; resizing to gcount drops the unread zeros, so a short
    // file, or one that cannot be opened, gives a shorter or empty head.
    std::ifstream in(path, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return zumbrel::StartsLikeTunedDictionary(head);
}

} // namespace

std::optional<ProjectFolder> ProjectFolderOf(const std::string& input) {
    std::error_code error;
    if (input == "-") {
        return std::nullopt;
    }
    // The error_code form makes a path that cannot be examined count as no folder instead of
    // throwing.
    if (fs::is_directory(input, error)) {
        return ProjectFolder{input, true};
    }
    if (!IsCcs(input)) {
        return std::nullopt;
    }
    // Named as given, so that the files found are shown as the user would
    // name them.
    const fs::path holder = fs::path(input).parent_path();
    // Walks upward from the holding folder. A relative name such as "a/b.ccs" ends when
    // parent_path becomes empty; an absolute one reaches the root, whose parent is itself, hence
    // the break.
    for (fs::path folder = holder; !folder.empty(); folder = folder.parent_path()) {
        if (folder.filename() == "ccscript") {
            return ProjectFolder{folder.string(), true};
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    // The holder is empty for a bare name such as "b.ccs", which then belongs to ".".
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
            // A folder taken alone holds only its direct children, not files in its subfolders.
            if (file.parent_path() == root) {
                return true;
            }
            continue;
        }
        // Compares whole path components, so root /p/ccscript holds /p/ccscript/sub/a.ccs but not
        // /p/ccscript2/a.ccs.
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

std::vector<std::string> TunedDictionaryFilesIn(const ProjectFolder& folder) {
    std::vector<std::string> found;
    const auto look = [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (entry.is_regular_file(error) && IsCcs(entry.path()) &&
            StartsLikeTunedDictionary(entry.path())) {
            found.push_back(entry.path().string());
        }
    };
    std::error_code error;
    if (folder.recursive) {
        fs::recursive_directory_iterator it(folder.path, error);
        // increment(error) ends the walk at the first failure without throwing; entries found
        // before it are kept.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            look(*it);
        }
    } else {
        fs::directory_iterator it(folder.path, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            look(*it);
        }
    }
    // Sorting fixes which files an error about two dictionaries names first.
    std::sort(found.begin(), found.end());
    return found;
}

bool LoadTunedDictionary(const std::string& path, DictionaryInUse& into, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the dictionary " + QuotedNameAlways(path);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadDictionaryInUse(text, path, into, error);
}

bool ChooseDictionary(const std::optional<std::string>& option,
                      const std::vector<std::string>& inputs, DictionaryInUse& into,
                      std::string& error) {
    // Reset first, so the "game" choice and a project with no tuned file both leave the default
    // dictionary.
    into = DictionaryInUse();
    // True only when the option is set and equals "game".
    if (option == "game") {
        return true;
    }
    if (option) {
        return LoadTunedDictionary(*option, into, error);
    }
    std::vector<std::string> found;
    std::set<fs::path> seen;
    std::set<std::pair<std::string, bool>> looked;
    for (const std::string& input : inputs) {
        const std::optional<ProjectFolder> folder = ProjectFolderOf(input);
        // Inputs that map to the same folder with the same recursion, such as two .ccs files in
        // one ccscript folder, are scanned once.
        if (!folder || !looked.emplace(folder->path, folder->recursive).second) {
            continue;
        }
        for (const std::string& file : TunedDictionaryFilesIn(*folder)) {
            std::error_code failed;
            const fs::path canonical = fs::weakly_canonical(file, failed);
            // A file reached through two folders, say a recursive scan and a scan of one of its
            // subfolders, counts once; when canonicalizing fails, its name as found stands in.
            if (seen.insert(failed ? fs::path(file) : canonical).second) {
                found.push_back(file);
            }
        }
    }
    if (found.size() > 1) {
        error = "two tuned dictionaries in one project, " + QuotedNameAlways(found[0]) + " and " +
                QuotedNameAlways(found[1]) + "; keep one, or name the one to use with --dictionary";
        return false;
    }
    if (found.empty()) {
        return true;
    }
    return LoadTunedDictionary(found.front(), into, error);
}

} // namespace zumbrel::cli
