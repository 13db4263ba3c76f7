#include "output_file.h"

#include "console.h"

#include "kestrow/name_table.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrow::cli {

namespace {

constexpr int kLinkLimit = 40; // as the system counts a loop of links
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that an ending signal removes, while one exists.
volatile std::sig_atomic_t g_temporaryLive = 0;
char g_temporary[PATH_MAX];

extern "C" void RemoveTemporaryThenEnd(int signal) {
    if (g_temporaryLive != 0)
        ::unlink(g_temporary);
    // End by the same signal, so that the caller sees what ended us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        sigaddset(&set, signal);
    return set;
}

void CatchEndingSignals() {
    for (const int signal : kEndingSignals) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        if (now.sa_handler == SIG_IGN)
            continue; // ignored by whoever started us: stays so
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryThenEnd;
        action.sa_mask = EndingSignals();
        ::sigaction(signal, &action, nullptr);
    }
}

[[noreturn]] void Fail(const std::string& path, int error) {
    throw RomError(path, std::generic_category().message(error));
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The descriptor a path names when it is one of our own, or -1.
int OwnDescriptor(const std::string& path) {
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder))
            continue;
        const std::string number = path.substr(folder.size());
        if (number.empty() || number.size() > 6 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(number);
    }
    return -1;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void WriteInPlace(const std::string& shown, const std::string& target, std::string_view text) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        Fail(shown, errno);
    const bool written = WriteAll(fd, text);
    const int error = errno;
    if (::close(fd) != 0 && written)
        Fail(shown, errno);
    if (!written)
        Fail(shown, error);
}

// Replaces (or creates) the regular file `target` through a temporary file
// in its folder.
void ReplaceWhole(const std::string& shown, const std::string& target, std::string_view text) {
    const std::string folder = FolderOf(target);
    std::string base = target.substr(folder.size());
    long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const std::size_t room =
        static_cast<std::size_t>(nameMax) - std::string_view(".~XXXXXX").size();
    std::string temporary = folder + "." + base.substr(0, room) + "~XXXXXX";
    if (temporary.size() >= sizeof g_temporary)
        Fail(shown, ENAMETOOLONG);

    // Created and recorded with the ending signals held back, so that none
    // finds the file created but not yet recorded.
    CatchEndingSignals();
    const sigset_t ending = EndingSignals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        Fail(shown, error);
    }
    std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
    g_temporaryLive = 1;
    ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);

    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        // Only root may give a file to another owner; otherwise it stays ours.
        [[maybe_unused]] const int given = ::fchown(fd, old.st_uid, old.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    g_temporaryLive = 0;
    if (!ok)
        Fail(shown, error);
}

} // namespace

void WriteOutputFile(const std::string& path, std::string_view text) {
    std::string target = path;
    for (int links = 0;; ++links) {
        if (const int fd = OwnDescriptor(target); fd >= 0) {
            if (fd == STDOUT_FILENO) {
                Console::Out(text); // in order with anything else printed
                return;
            }
            if (!WriteAll(fd, text))
                Fail(path, errno);
            return;
        }
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return ReplaceWhole(path, target, text);
            Fail(path, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kLinkLimit)
                Fail(path, ELOOP);
            std::string link(PATH_MAX, '\0');
            const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
            if (length < 0)
                Fail(path, errno);
            link.resize(static_cast<std::size_t>(length));
            target = link.starts_with('/') ? link : FolderOf(target) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            Fail(path, EISDIR);
        if (!S_ISREG(st.st_mode))
            return WriteInPlace(path, target, text);
        // Root may write any file, but a file that nobody may write is meant
        // to stay as it is.
        if ((st.st_mode & 0222) == 0)
            Fail(path, EACCES);
        if (::access(target.c_str(), W_OK) != 0)
            Fail(path, errno);
        return ReplaceWhole(path, target, text);
    }
}

} // namespace kestrow::cli
