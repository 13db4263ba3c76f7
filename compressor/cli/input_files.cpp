/*
 * Turns the command-line arguments into a list of inputs, and reads a regular file whole for
 * checking or rewriting. ListInputs expands each folder into its sorted .ccs files and drops any
 * regular file already listed by device and inode, keeping each file's identity and its length as
 * stat measured it. ReadRegularFile opens a path, refuses anything that is not a regular file,
 * reads it to the length fstat reports, and returns that fstat's stamp for a later unchanged-file
 * check.
 */
#include "input_files.h"

#include "descriptor_io.h"
#include "quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zumbrel::cli {

namespace fs = std::filesystem;

bool IsCcsName(std::string_view path) {
    // At least four characters with a dot fourth from the end: "a.ccs" passes, "ccs" fails.
    if (path.size() < 4 || path[path.size() - 4] != '.') {
        return false;
    }
    for (std::size_t i = path.size() - 3; i < path.size(); ++i) {
        // OR-ing 0x20 folds an ASCII capital to lower case, so 'C' (0x43) becomes 'c' (0x63) and
        // "X.CcS" matches.
        const char lower = static_cast<char>(path[i] | 0x20);
        if (lower != (i == path.size() - 1 ? 's' : 'c')) {
            return false;
        }
    }
    return true;
}

InputList ListInputs(const std::vector<std::string>& arguments, bool ccs) {
    InputList list;
    // Regular files already listed, by device and inode.
    std::set<std::pair<dev_t, ino_t>> listed;
    std::optional<std::pair<dev_t, ino_t>> identity;
    off_t length = 0;
    // Clears identity and length on each call, so a path that is not a regular file leaves them
    // empty. Returns true for such a path, and for a regular file only when its device and inode
    // are first seen.
    const auto firstTime = [&](const std::string& path) {
        identity.reset();
        length = 0;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return true;
        }
        identity.emplace(info.st_dev, info.st_ino);
        length = info.st_size;
        return listed.insert(*identity).second;
    };
    for (const std::string& argument : arguments) {
        std::error_code error;
        // "-" is never stat'ed or deduplicated. An argument whose directory check fails is listed
        // as a plain file.
        if (argument == "-" || !fs::is_directory(argument, error)) {
            if (argument == "-" || firstTime(argument)) {
                list.files.push_back({argument, ccs || IsCcsName(argument), {}, identity, length});
            }
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(argument, error);
        // Incrementing with an error code stops at the first unreadable entry instead of throwing,
        // and the whole folder is then reported.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            // An entry whose type cannot be read counts as not a regular file and is skipped.
            if (it->is_regular_file(typeError) && IsCcsName(it->path().native())) {
                found.push_back(it->path().native());
            }
        }
        if (error) {
            list.errors.push_back("cannot read folder " + QuotedNameAlways(argument) + ": " +
                                  error.message());
            continue;
        }
        if (found.empty()) {
            list.errors.push_back("no .ccs file in folder " + QuotedNameAlways(argument));
            continue;
        }
        // Sorted by path, so the order does not follow the order in which the folder lists its
        // entries.
        std::sort(found.begin(), found.end());
        for (std::string& path : found) {
            if (firstTime(path)) {
                list.files.push_back({std::move(path), true, argument, identity, length});
            }
        }
    }
    return list;
}

namespace {

template <typename Text>
bool ReadRegularFileInto(const std::string& path, Text& text, FileStamp& stamp, std::string& error,
                         std::string_view what) {
    // "cannot open 'x': ...", or with `what` "cannot read the dictionary 'x': ...".
    const auto fail = [&](std::string_view verb, std::string_view reason) {
        error = what.empty() ? std::string(verb) + " " + QuotedNameAlways(path)
                             : "cannot read " + std::string(what) + " " + QuotedNameAlways(path);
        error += ": ";
        error += reason;
        return false;
    };
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return fail("cannot open", std::strerror(errno));
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    int failure = errno;
    if (ok && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("cannot read", S_ISDIR(info.st_mode) ? "Is a directory" : "not a regular file");
    }
    // A regular file is read whole; O_NONBLOCK, there for what is not one,
    // does not bear on reading it.
    ok = ok && ReadAll(fd, text, info.st_size);
    failure = ok ? 0 : errno;
    ::close(fd);
    if (!ok) {
        return fail("cannot read", std::strerror(failure));
    }
    // The stamp is from the fstat taken before the read, so a change made during the read shows
    // later as a differing stamp.
    stamp = FileStamp::Of(info);
    return true;
}

} // namespace

bool ReadRegularFile(const std::string& path, LargeBuffer& text, FileStamp& stamp,
                     std::string& error, std::string_view what) {
    return ReadRegularFileInto(path, text, stamp, error, what);
}

bool ReadRegularFile(const std::string& path, std::string& text, FileStamp& stamp,
                     std::string& error, std::string_view what) {
    return ReadRegularFileInto(path, text, stamp, error, what);
}

bool ReadRegularFile(const std::string& path, FixedRoom& text, FileStamp& stamp, std::string& error,
                     std::string_view what) {
    return ReadRegularFileInto(path, text, stamp, error, what);
}

} // namespace zumbrel::cli
