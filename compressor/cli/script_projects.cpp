#include "script_projects.h"

#include "input_files.h"

#include "zumbrel/compile_set.h"
#include "zumbrel/parallel_work.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace zumbrel::cli {

namespace fs = std::filesystem;

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> IdentityOf(const std::string& path, bool folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 ||
        (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino};
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The nearest folder named as a script folder that holds `path` (or is it,
// with `self`): first among the parts of the path as given, then above the
// working folder when the path leads there.
std::optional<std::string> ScriptFolderAbove(const fs::path& path, bool self) {
    fs::path at = path.lexically_normal();
    if (!self || at.filename().empty()) {
        at = at.parent_path();
    }
    for (; !at.empty() && at.filename() != ".."; at = at.parent_path()) {
        if (at.filename() != "." && IsScriptFolderName(at.filename().string())) {
            return at.string();
        }
        if (at == at.parent_path()) {
            return std::nullopt;
        }
    }
    std::error_code error;
    fs::path absolute = fs::weakly_canonical(at.empty() ? fs::path(".") : at, error);
    if (error) {
        return std::nullopt;
    }
    for (; !absolute.empty(); absolute = absolute.parent_path()) {
        if (IsScriptFolderName(absolute.filename().string())) {
            return absolute.string();
        }
        if (absolute == absolute.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

std::string FolderOf(const std::string& file) {
    const std::string parent = fs::path(file).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

class RunBuilder {
public:
    explicit RunBuilder(ScriptRun& run) : run_(run) {}

    // The file at `path` under the name the run knows it by; nothing when
    // no regular file is there.
    // `known` is its identity when the caller has just looked.
    std::optional<std::size_t> Register(const std::string& path,
                                        std::optional<Identity> known = std::nullopt,
                                        off_t length = 0) {
        // A name met before: every file imports the same few modules.
        if (const auto met = byName_.find(path); met != byName_.end()) {
            return met->second;
        }
        const std::optional<Identity> identity = known ? known : IdentityOf(path, false);
        if (!identity) {
            return std::nullopt;
        }
        const auto [at, fresh] = byIdentity_.emplace(*identity, run_.files.size());
        if (fresh) {
            ScriptFile file;
            file.path = path;
            run_.files.push_back(std::move(file));
            lengths_.push_back(length);
        }
        byName_.emplace(path, at->second);
        return at->second;
    }

    // The project of a script folder, made when first met.
    std::size_t Project(const std::string& folder) {
        const auto [known, first] = folders_.try_emplace(folder);
        if (first) {
            known->second = IdentityOf(folder, true);
        }
        const std::optional<Identity>& identity = known->second;
        if (!identity) {
            run_.projects.push_back({folder, {}, {}});
            roots_.emplace_back();
            return run_.projects.size() - 1;
        }
        const auto [at, fresh] = projects_.emplace(*identity, run_.projects.size());
        if (fresh) {
            run_.projects.push_back({folder, {}, {}});
            roots_.emplace_back();
        }
        return at->second;
    }

    void AddRoot(std::size_t project, std::size_t file) { roots_[project].push_back(file); }

    void FindCompileSets() {
        // The files given are read anyway: all at once on every core,
        // rather than each batch of imports as it is found. One that cannot
        // be read is tried again where it is needed, and named there.
        ReadInputs();
        ScriptFileAccess access;
        access.find = [this](const std::string& path) { return Find(path); };
        access.read = [this](const std::string& name, std::string& error) {
            return Read(name, error);
        };
        for (std::size_t p = 0; p < run_.projects.size(); ++p) {
            ScriptProject& project = run_.projects[p];
            std::error_code error;
            std::vector<std::string> found;
            for (fs::directory_iterator it(project.folder, error), end; !error && it != end;
                 it.increment(error)) {
                found.push_back(it->path().string());
            }
            if (error) {
                project.errors.push_back("cannot read folder " + project.folder + ": " +
                                         error.message());
                continue;
            }
            std::vector<std::string> roots;
            for (const std::size_t file : roots_[p]) {
                roots.push_back(run_.files[file].path);
            }
            const CompileSet set = FindFolderCompileSet(project.folder, found, roots, access);
            for (const std::string& name : set.files) {
                const std::size_t file = byName_.at(name);
                run_.files[file].compiled = true;
                project.files.push_back(file);
            }
            // The other .ccs files of the folder, so that a tuned dictionary
            // among them is seen.
            for (fs::recursive_directory_iterator it(project.folder, error), end;
                 !error && it != end; it.increment(error)) {
                std::error_code typeError;
                if (it->is_regular_file(typeError) && IsCcsName(it->path().filename().string())) {
                    Register(it->path().string());
                }
            }
            for (const CompileSetError& bad : set.errors) {
                project.errors.push_back(bad.line == 0 ? bad.message
                                                       : bad.file + ":" + std::to_string(bad.line) +
                                                             ": " + bad.message);
            }
        }
    }

private:
    // The files given are read anyway: all at once on every core, into one
    // buffer in room of the length each had when listed, rather than each
    // batch of imports as it is found and each file into fresh memory of
    // its own (which costs more than reading it on some machines). One that
    // has grown meanwhile takes memory of its own; one that cannot be read
    // is tried again where it is needed, and named there.
    void ReadInputs() {
        std::vector<std::size_t> given;
        std::vector<std::size_t> at;
        std::size_t total = 0;
        for (std::size_t i = 0; i < run_.files.size(); ++i) {
            if (run_.files[i].input && !run_.files[i].read) {
                given.push_back(i);
                at.push_back(total);
                total += static_cast<std::size_t>(std::max<off_t>(lengths_[i], 0)) + 1;
            }
        }
        if (given.empty()) {
            return;
        }
        run_.store = LargeBuffer(total);
        ForEachIndexInParallel(given.size(), [&](std::size_t k) {
            ScriptFile& file = run_.files[given[k]];
            const std::size_t end = k + 1 < given.size() ? at[k + 1] : total;
            FixedRoom room{run_.store.data() + at[k], end - at[k], 0, {}};
            std::string ignored;
            if (!ReadRegularFile(file.path, room, file.stamp, ignored)) {
                return;
            }
            if (room.spill.empty()) {
                file.text = std::string_view(room.data, room.size);
            } else {
                file.owned = std::make_unique<std::string>(room.data, room.size);
                *file.owned += room.spill;
                file.text = *file.owned;
            }
            file.read = true;
        });
    }

    std::optional<std::string> Find(const std::string& path) {
        std::optional<std::size_t> file = Register(path);
        if (!file) {
            // Windows, where these projects are built, finds a file whatever
            // the case of its name.
            const fs::path wanted(path);
            const std::string name = Lower(wanted.filename().string());
            const fs::path folder = wanted.parent_path().empty() ? "." : wanted.parent_path();
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error)) {
                if (Lower(it->path().filename().string()) == name) {
                    file = Register((wanted.parent_path() / it->path().filename()).string());
                    break;
                }
            }
        }
        if (!file) {
            return std::nullopt;
        }
        return run_.files[*file].path;
    }

    std::optional<std::string_view> Read(const std::string& name, std::string& error) {
        ScriptFile& file = run_.files[byName_.at(name)];
        if (!ReadScriptFile(file, error)) {
            return std::nullopt;
        }
        return std::string_view(file.text);
    }

    ScriptRun& run_;
    std::map<Identity, std::size_t> byIdentity_;
    // Per file: its length when listed, or 0.
    std::vector<off_t> lengths_;
    // Every name a file was found by (a name met before is not looked at
    // again: every file imports the same few modules).
    std::map<std::string, std::size_t> byName_;
    // Each folder's identity, looked at once.
    std::unordered_map<std::string, std::optional<Identity>> folders_;
    std::map<Identity, std::size_t> projects_;
    // Per project: files given on their own.
    std::vector<std::vector<std::size_t>> roots_;
};

} // namespace

bool ReadScriptFile(ScriptFile& file, std::string& error) {
    if (!file.read) {
        file.owned = std::make_unique<std::string>();
        if (!ReadRegularFile(file.path, *file.owned, file.stamp, error)) {
            file.owned.reset();
            return false;
        }
        file.text = *file.owned;
        file.read = true;
    }
    return true;
}

ScriptRun FindScriptProjects(const std::vector<InputFile>& inputs) {
    ScriptRun run;
    run.inputs.resize(inputs.size());
    RunBuilder builder(run);
    // Folder arguments: the script folder that holds them, or else whether
    // they hold script folders.
    std::map<std::string, std::optional<std::string>> folderAbove;
    for (const InputFile& input : inputs) {
        if (!input.folder.empty() && folderAbove.count(input.folder) == 0) {
            folderAbove[input.folder] = ScriptFolderAbove(input.folder, true);
        }
    }
    std::vector<std::optional<std::string>> folderOf(inputs.size());
    // The files of each folder given that lies in no script folder, by
    // their paths inside it.
    std::map<std::string, std::vector<std::size_t>> filesOfFolder;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputFile& input = inputs[i];
        if (!input.ccs || input.path == "-") {
            continue;
        }
        if (input.folder.empty()) {
            folderOf[i] = ScriptFolderAbove(input.path, false).value_or(FolderOf(input.path));
        } else if (folderAbove[input.folder]) {
            folderOf[i] = folderAbove[input.folder];
        } else {
            filesOfFolder[input.folder].push_back(i);
        }
    }
    for (const auto& [folder, indices] : filesOfFolder) {
        fs::path top = fs::path(folder).lexically_normal();
        if (top.has_parent_path() && top.filename().empty()) {
            top = top.parent_path();
        }
        std::vector<std::string> inside;
        for (const std::size_t i : indices) {
            inside.push_back(fs::path(inputs[i].path)
                                 .lexically_normal()
                                 .lexically_relative(top)
                                 .generic_string());
        }
        const std::vector<std::optional<std::string>> folders = ScriptFoldersOfFiles(inside);
        for (std::size_t k = 0; k < indices.size(); ++k) {
            if (!folders[k]) {
                continue;
            }
            if (folders[k]->empty()) {
                folderOf[indices[k]] = folder;
            } else {
                folderOf[indices[k]] =
                    (top == "." ? fs::path(*folders[k]) : top / *folders[k]).string();
            }
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputFile& input = inputs[i];
        if (!input.ccs || input.path == "-") {
            continue;
        }
        const std::optional<std::size_t> file =
            builder.Register(input.path, input.identity, input.length);
        if (!file) {
            continue;
        }
        run.files[*file].input = true;
        run.inputs[i] = *file;
        if (!folderOf[i]) {
            // Outside every script folder of the folder given: compiled only
            // when a project imports it.
            continue;
        }
        const std::size_t project = builder.Project(*folderOf[i]);
        if (input.folder.empty()) {
            builder.AddRoot(project, *file);
        }
    }
    builder.FindCompileSets();
    return run;
}

} // namespace zumbrel::cli
