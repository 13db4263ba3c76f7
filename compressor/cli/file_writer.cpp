#include "file_writer.h"

#include "descriptor_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zumbrel::cli {

namespace {

// More links in a row than this are taken for a loop, as the system does.
constexpr int kMaxLinks = 40;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that a signal must remove, while there is one.
volatile std::sig_atomic_t gTemporaryExists = 0;
char gTemporaryPath[PATH_MAX];

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (gTemporaryExists != 0) {
        ::unlink(gTemporaryPath);
    }
    // Die of the same signal, so that the caller sees what ended the program.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

sigset_t CleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

// Installs the handler once; a signal that the caller set to be ignored
// stays ignored.
void InstallCleanupHandler() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        action.sa_mask = CleanupSignals();
        ::sigaction(signal, &action, nullptr);
    }
}

// The descriptor that a path names when it is one of the program's own
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1, ...), or -1.
int OwnDescriptor(std::string_view path) {
    if (path == "/dev/stdin") {
        return STDIN_FILENO;
    }
    if (path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view folder :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view("/proc/thread-self/fd/"), std::string_view(ownProc)}) {
        if (!path.starts_with(folder)) {
            continue;
        }
        const std::string_view number = path.substr(folder.size());
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return -1;
        }
        return std::stoi(std::string(number));
    }
    return -1;
}

// The folder part of a path, with its closing slash; empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool FileWriter::Fail(int error) {
    const std::string name = path_ == "-" ? "standard output" : "'" + path_ + "'";
    error_ = "cannot write " + name + ": " + std::strerror(error);
    return false;
}

bool FileWriter::Write(std::string_view data) {
    if (path_ == "-") {
        return WriteDescriptor(STDOUT_FILENO, data);
    }
    std::string target = path_;
    for (int links = 0;; ++links) {
        if (const int fd = OwnDescriptor(target); fd >= 0) {
            return WriteDescriptor(fd, data);
        }
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return Replace(target, data);
            }
            return Fail(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (links == kMaxLinks) {
                return Fail(ELOOP);
            }
            std::string link(PATH_MAX, '\0');
            const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
            if (length < 0) {
                return Fail(errno);
            }
            link.resize(static_cast<std::size_t>(length));
            target = link.starts_with('/') ? link : FolderOf(target) + link;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            return Fail(EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            return WriteInPlace(target, data);
        }
        // Root may write any file; a file without any write permission bit
        // is still taken as protected.
        if ((info.st_mode & 0222) == 0) {
            return Fail(EACCES);
        }
        if (::access(target.c_str(), W_OK) != 0) {
            return Fail(errno);
        }
        return Replace(target, data);
    }
}

bool FileWriter::WriteDescriptor(int fd, std::string_view data) {
    return WriteAll(fd, data) || Fail(errno);
}

bool FileWriter::WriteInPlace(const std::string& target, std::string_view data) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Fail(errno);
    }
    const bool written = WriteAll(fd, data);
    const int failure = errno;
    if (::close(fd) != 0 && written) {
        return Fail(errno);
    }
    return written || Fail(failure);
}

bool FileWriter::Replace(const std::string& target, std::string_view data) {
    // The temporary name is the target's, hidden and with a unique ending,
    // shortened where needed to stay within the file system's name limit.
    constexpr std::string_view kEnding = ".XXXXXX";
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(folder.size());
    long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = NAME_MAX;
    }
    const std::size_t room = static_cast<std::size_t>(nameMax) - 1 - kEnding.size();
    std::string temporary = folder + "." + base.substr(0, room) + std::string(kEnding);
    if (temporary.size() >= sizeof gTemporaryPath) {
        return Fail(ENAMETOOLONG);
    }

    // The file is created and recorded for the signal handler with the
    // signals held back, so that no signal finds it created but unrecorded.
    // From then on they are let through even where the caller held them
    // back: the temporary file must not outlive the program.
    InstallCleanupHandler();
    const sigset_t signals = CleanupSignals();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return Fail(failure);
    }
    std::memcpy(gTemporaryPath, temporary.c_str(), temporary.size() + 1);
    gTemporaryExists = 1;
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);

    // The new file gets the target's owner and permissions, or those of a
    // new file.
    struct stat existing {};
    mode_t mode;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the file stays this user's.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    gTemporaryExists = 0;
    return ok || Fail(failure);
}

} // namespace zumbrel::cli
