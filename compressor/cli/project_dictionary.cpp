#include "project_dictionary.h"

#include "quoted_name.h"

#include "zumbrel/tuned_dictionary_file.h"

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
    std::ifstream in(path, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return IsTunedDictionaryFile(head);
}

} // namespace

std::string_view DictionaryInUse::PhraseOf(std::uint16_t code) const {
    const PhraseEntry* entry =
        IsGame() ? PhraseDictionary::Game().Find(code) : dictionary->Find(code);
    return entry != nullptr ? std::string_view(entry->phrase) : std::string_view();
}

std::optional<std::string> ProjectFolderOf(const std::string& input) {
    std::error_code error;
    if (input == "-") {
        return std::nullopt;
    }
    if (fs::is_directory(input, error)) {
        return input;
    }
    if (!IsCcs(input)) {
        return std::nullopt;
    }
    // As given, so that the files found are named as the user would.
    fs::path folder = fs::path(input).parent_path();
    if (folder.filename() == "ccscript") {
        folder = folder.parent_path();
    }
    return folder.empty() ? std::string(".") : folder.string();
}

bool LiesInProjectOf(const std::string& path, const std::vector<std::string>& inputs) {
    std::error_code error;
    const fs::path file = fs::weakly_canonical(path, error);
    for (const std::string& input : inputs) {
        const std::optional<std::string> folder = ProjectFolderOf(input);
        if (!folder) {
            continue;
        }
        const fs::path root = fs::weakly_canonical(*folder, error);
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

std::vector<std::string> TunedDictionaryFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && IsCcs(it->path()) &&
            StartsLikeTunedDictionary(it->path())) {
            found.push_back(it->path().string());
        }
    }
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
    try {
        const TunedDictionaryFile file = ReadTunedDictionaryFile(text, path);
        // Each phrase once, under the first code that expands to it: the
        // compressors take no phrase twice.
        std::vector<PhraseEntry> entries;
        std::vector<bool> entered(file.phrases.size(), false);
        for (std::size_t slot = 0; slot < file.slots.size(); ++slot) {
            const std::size_t phrase = file.slots[slot];
            if (!entered[phrase]) {
                entered[phrase] = true;
                entries.push_back({static_cast<std::uint16_t>(PhraseDictionary::kFirstCode + slot),
                                   PhraseSpelling(file.phrases[phrase])});
            }
        }
        into.dictionary = std::make_shared<const PhraseDictionary>(std::move(entries));
        into.phrases = file.phrases;
        into.path = path;
    } catch (const DictionaryFileError& bad) {
        error = bad.what();
        return false;
    } catch (const DictionaryError& bad) {
        error = path + ": " + bad.what();
        return false;
    }
    return true;
}

bool ChooseDictionary(const std::optional<std::string>& option,
                      const std::vector<std::string>& inputs, DictionaryInUse& into,
                      std::string& error) {
    into = DictionaryInUse();
    if (option == "game") {
        return true;
    }
    if (option) {
        return LoadTunedDictionary(*option, into, error);
    }
    std::set<std::string> folders;
    for (const std::string& input : inputs) {
        if (const std::optional<std::string> folder = ProjectFolderOf(input)) {
            folders.insert(*folder);
        }
    }
    std::vector<std::string> found;
    std::set<fs::path> seen;
    for (const std::string& folder : folders) {
        for (const std::string& file : TunedDictionaryFilesIn(folder)) {
            std::error_code failed;
            const fs::path canonical = fs::weakly_canonical(file, failed);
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
