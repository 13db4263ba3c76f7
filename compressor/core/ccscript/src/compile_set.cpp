#include "zumbrel/compile_set.h"

#include "ccs_outline.h"

#include "zumbrel/parallel_work.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace zumbrel {

namespace {

bool IsAbsolute(std::string_view path) {
    return path.starts_with('/') ||
           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
            path[1] == ':');
}

// Reads the tokens that matter for imports: identifiers and strings, with
// comments skipped. Never fails: a string that does not end ends at its
// line, a comment that does not end at the end of the source.
class ImportScanner {
public:
    explicit ImportScanner(std::string_view source) : s_(source) {}

    std::vector<ScriptImport> Scan() {
        std::vector<ScriptImport> imports;
        // Imports stand at the top of a file: past the last "import" in it,
        // and the import it may begin, there is none to find.
        const std::size_t last = LastImportWord();
        if (last == std::string_view::npos) {
            return imports;
        }
        bool afterImport = false;
        std::size_t importLine = 0;
        const std::size_t n = s_.size();
        while (p_ < n && (p_ <= last || afterImport)) {
            const char c = s_[p_];
            if (c == '/' && Next() == '/') {
                p_ = std::min(s_.find('\n', p_), n);
            } else if (c == '/' && Next() == '*') {
                p_ = std::min(s_.find("*/", p_ + 2), n);
                p_ = std::min(p_ + 2, n);
            } else if (c == '"') {
                if (afterImport) {
                    imports.push_back({String(), importLine});
                } else {
                    SkipString();
                }
                afterImport = false;
            } else if (ccs::IsIdentifierStart(c)) {
                const std::size_t from = p_;
                while (p_ < n && ccs::IsIdentifierChar(s_[p_])) {
                    ++p_;
                }
                const std::string_view word = s_.substr(from, p_ - from);
                if (afterImport) {
                    imports.push_back({std::string(word) + ".ccs", importLine});
                    afterImport = false;
                } else if (word == "import") {
                    afterImport = true;
                    importLine = LineAt(from);
                }
            } else {
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    afterImport = false;
                }
                ++p_;
            }
        }
        return imports;
    }

private:
    char Next() const { return p_ + 1 < s_.size() ? s_[p_ + 1] : '\0'; }

    // Where the last "import" in the source begins, or npos.
    std::size_t LastImportWord() const {
        static constexpr std::string_view kWord = "import";
        std::size_t last = std::string_view::npos;
        for (std::size_t at = Find(kWord, 0); at != std::string_view::npos;
             at = Find(kWord, at + 1)) {
            last = at;
        }
        return last;
    }

    // Where `word` ("import") next begins from `from`, or npos. Its "p",
    // the rarest of its letters in text, is looked for first.
    std::size_t Find(std::string_view word, std::size_t from) const {
        constexpr std::size_t kAt = 2;
        const std::size_t n = s_.size();
        for (std::size_t at = from + kAt; at + word.size() - kAt <= n;) {
            const auto* found = static_cast<const char*>(
                std::memchr(s_.data() + at, word[kAt], n - (word.size() - kAt - 1) - at));
            if (found == nullptr) {
                return std::string_view::npos;
            }
            at = static_cast<std::size_t>(found - s_.data());
            if (s_.compare(at - kAt, word.size(), word) == 0) {
                return at - kAt;
            }
            ++at;
        }
        return std::string_view::npos;
    }

    // Lines are counted only where an import needs one, from the last one
    // counted.
    std::size_t LineAt(std::size_t at) {
        line_ += static_cast<std::size_t>(std::count(s_.begin() + static_cast<long>(counted_),
                                                     s_.begin() + static_cast<long>(at), '\n'));
        counted_ = at;
        return line_;
    }

    // The first quote, line break or backslash from `from`, or the end.
    std::size_t StringStop(std::size_t from) const {
        const std::size_t quote = std::min(s_.find('"', from), s_.size());
        const std::string_view inside = s_.substr(from, quote - from);
        return from + std::min({inside.find('\n'), inside.find('\\'), inside.size()});
    }

    // Past a string that is not an import's path.
    void SkipString() {
        ++p_;
        const std::size_t n = s_.size();
        while (p_ < n) {
            p_ = StringStop(p_);
            if (p_ >= n || s_[p_] != '\\') {
                break;
            }
            p_ += p_ + 1 < n && s_[p_ + 1] != '\n' ? 2 : 1;
        }
        if (p_ < n && s_[p_] == '"') {
            ++p_;
        }
    }

    // A string from its opening quote, with the compiler's escapes: \" and
    // \\ keep the character behind the backslash, any other backslash drops
    // itself and that character.
    std::string String() {
        std::string text;
        ++p_;
        while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\n') {
            if (s_[p_] == '\\' && p_ + 1 < s_.size() && s_[p_ + 1] != '\n') {
                const char escaped = s_[p_ + 1];
                if (escaped == '"' || escaped == '\\') {
                    text += escaped;
                }
                p_ += 2;
                continue;
            }
            text += s_[p_++];
        }
        if (p_ < s_.size() && s_[p_] == '"') {
            ++p_;
        }
        return text;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    std::size_t line_ = 1;
    std::size_t counted_ = 0;
};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

} // namespace

std::string_view ModuleNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return last.substr(0, last.find('.'));
}

bool HasCcsExtension(std::string_view path) {
    if (path.size() < 4) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'c' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'c' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 's';
}

std::string ImportTarget(std::string_view file, std::string_view relative) {
    std::string wanted(relative);
    for (char& c : wanted) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::string joined;
    if (IsAbsolute(wanted)) {
        joined = wanted;
    } else {
        const std::size_t slash = file.find_last_of("/\\");
        joined = slash == std::string_view::npos ? wanted
                                                 : std::string(file.substr(0, slash + 1)) + wanted;
    }
    // Resolve "." and ".." parts; a ".." with nothing before it to take back
    // stays.
    std::vector<std::string_view> parts;
    const bool rooted = joined.starts_with('/');
    std::string_view rest = joined;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && rooted) {
            continue;
        }
        parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i > 0 ? "/" : "");
        out += parts[i];
    }
    return out.empty() ? std::string(".") : out;
}

std::vector<ScriptImport> ScriptImports(std::string_view source) {
    return ImportScanner(source).Scan();
}

CompileSet FindCompileSet(const std::vector<std::string>& topFiles,
                          const std::vector<std::string>& extraRoots,
                          const ScriptFileAccess& access) {
    CompileSet set;
    std::unordered_set<std::string> included;
    // Module name -> the file that holds it.
    std::unordered_map<std::string, std::string> modules;
    std::deque<std::size_t> pending;

    const auto add = [&](const std::string& file) {
        if (!included.insert(file).second) {
            return;
        }
        set.files.push_back(file);
        pending.push_back(set.files.size() - 1);
    };
    // A file that the build is given: its module name must be its own.
    const auto root = [&](const std::string& file) {
        if (included.count(file) != 0) {
            return;
        }
        const std::string name(ModuleNameOf(file));
        const auto [at, fresh] = modules.emplace(name, file);
        if (!fresh) {
            set.errors.push_back({file, 1,
                                  "the module name " + Quoted(name) + " is also that of " +
                                      at->second +
                                      "; the compiler refuses two modules of one name"});
            return;
        }
        add(file);
    };
    for (const std::string& file : topFiles) {
        root(file);
    }
    for (const std::string& file : extraRoots) {
        root(file);
    }
    while (!pending.empty()) {
        // The files pending now: read and searched for imports all at once,
        // then taken in turn as one at a time would be.
        const std::vector<std::size_t> batch(pending.begin(), pending.end());
        pending.clear();
        std::vector<std::optional<std::string_view>> texts(batch.size());
        std::vector<std::string> errors(batch.size());
        std::vector<std::vector<ScriptImport>> imports(batch.size());
        ForEachIndexInParallel(batch.size(), [&](std::size_t k) {
            texts[k] = access.read(set.files[batch[k]], errors[k]);
            if (texts[k]) {
                imports[k] = ScriptImports(*texts[k]);
            }
        });
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const std::string file = set.files[batch[k]];
            if (!texts[k]) {
                set.errors.push_back({file, 0, errors[k]});
                continue;
            }
            for (const ScriptImport& import : imports[k]) {
                const std::string name(ModuleNameOf(import.path));
                const std::optional<std::string> found =
                    access.find(ImportTarget(file, import.path));
                const auto known = modules.find(name);
                if (known != modules.end()) {
                    // The compiler takes the module it has already loaded; a
                    // different file of that name here is its error.
                    if (found && *found != known->second) {
                        set.errors.push_back(
                            {file, import.line,
                             "imports " + *found + ", whose module name " + Quoted(name) +
                                 " is also that of " + known->second +
                                 "; the compiler refuses two modules of one name"});
                    }
                    continue;
                }
                if (!found) {
                    // The compiler's library, or a file that is missing.
                    continue;
                }
                if (included.count(*found) != 0) {
                    // The same file under a module name of another spelling.
                    continue;
                }
                modules.emplace(name, *found);
                add(*found);
            }
        }
    }
    return set;
}

bool IsScriptFolderName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "ccscript" || lower.starts_with("ccscript-");
}

std::vector<std::optional<std::string>>
ScriptFoldersOfFiles(const std::vector<std::string>& pathsInFolder) {
    std::vector<std::optional<std::string>> folders(pathsInFolder.size());
    bool any = false;
    for (std::size_t i = 0; i < pathsInFolder.size(); ++i) {
        const std::string& path = pathsInFolder[i];
        // The folders above the file, the nearest first.
        for (std::size_t end = path.rfind('/'); end != std::string::npos && end > 0;
             end = path.rfind('/', end - 1)) {
            const std::size_t start = path.rfind('/', end - 1);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            if (IsScriptFolderName(std::string_view(path).substr(from, end - from))) {
                folders[i] = path.substr(0, end);
                any = true;
                break;
            }
            if (start == std::string::npos) {
                break;
            }
        }
    }
    if (!any) {
        std::fill(folders.begin(), folders.end(), std::string());
    }
    return folders;
}

CompileSet FindFolderCompileSet(std::string_view folder, std::vector<std::string> paths,
                                const std::vector<std::string>& extraRoots,
                                const ScriptFileAccess& access) {
    std::string prefix(folder);
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    std::erase_if(paths, [&](const std::string& path) {
        return !path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos ||
               !HasCcsExtension(path);
    });
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> top;
    for (const std::string& path : paths) {
        if (std::optional<std::string> found = access.find(path)) {
            top.push_back(std::move(*found));
        }
    }
    return FindCompileSet(top, extraRoots, access);
}

} // namespace zumbrel
