#include "file_writer.h"

#include "descriptor_io.h"
#include "large_buffer.h"
#include "quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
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
    const std::string name = path_ == "-" ? "standard output" : QuotedNameAlways(path_);
    error_ = "cannot write " + name + ": " + std::strerror(error);
    return false;
}

void FileWriter::ExpectUnchanged(const FileStamp& stamp, std::string_view content) {
    expectedStamp_ = stamp;
    expectedContent_ = content;
}

bool FileWriter::StillAsRead(int fd) {
    if (!expectedStamp_) {
        return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Fail(errno);
    }
    // The stamp alone misses a change of the same size within the clock's
    // granularity; the content is read back as well.
    bool same = FileStamp::Of(info) == *expectedStamp_;
    std::string piece(64 * 1024, '\0');
    for (std::size_t at = 0; same;) {
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno);
        }
        const auto length = static_cast<std::size_t>(got);
        if (length == 0) {
            same = at == expectedContent_.size();
            break;
        }
        same = expectedContent_.substr(std::min(at, expectedContent_.size()), length) ==
               std::string_view(piece.data(), length);
        at += length;
    }
    if (!same) {
        error_ = QuotedNameAlways(path_) +
                 " was changed by another program while it was worked on; left as it is";
    }
    return same;
}

namespace {

// While it lives, SIGXFSZ is ignored: a write that meets a file size limit
// then fails with EFBIG and is undone, where the signal's default action
// would end the program halfway, with a temporary file left or a file half
// rewritten.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

} // namespace

bool FileWriter::Write(std::string_view data) {
    const FileSizeSignalIgnored ignored;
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
            if (errno == ENOENT && !expectedStamp_) {
                return Replace(target, data);
            }
            if (errno == ENOENT) {
                error_ = QuotedNameAlways(path_) +
                         " was removed by another program while it was worked on";
                return false;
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
    // A new file cannot take the place of every name of a file with several.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && existing.st_nlink > 1) {
        return WriteIntoItself(target, data);
    }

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

    // The new file gets the target's owner, group and permissions, or those
    // of a new file. Only root may give a file away, and only to a group of
    // its own; where that fails, the file is written into itself instead.
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
        struct stat made {};
        if (::fstat(fd, &made) != 0 ||
            ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
             ::fchown(fd, existing.st_uid, existing.st_gid) != 0)) {
            ::close(fd);
            ::unlink(temporary.c_str());
            gTemporaryExists = 0;
            return WriteIntoItself(target, data);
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
    // The file must still be the one that was read, right before it is
    // replaced.
    if (ok && expectedStamp_) {
        const int current = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (current < 0) {
            ok = false;
            failure = errno;
        } else {
            const bool unchanged = StillAsRead(current);
            ::close(current);
            if (!unchanged) {
                ::unlink(temporary.c_str());
                gTemporaryExists = 0;
                return false;
            }
        }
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

bool FileWriter::WriteIntoItself(const std::string& target, std::string_view data) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !StillAsRead(fd)) {
        const int failure = errno;
        ::close(fd);
        return error_.empty() ? Fail(failure) : false;
    }
    // The old content, to be put back when the write fails halfway.
    LargeBuffer kept;
    std::string_view old = expectedContent_;
    if (!expectedStamp_) {
        if (!ReadAll(fd, kept)) {
            const int failure = errno;
            ::close(fd);
            return Fail(failure);
        }
        old = kept.view();
    }

    // From the first changed byte to the last, no signal ends the program.
    const sigset_t signals = CleanupSignals();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
    int failure = 0;
    // The room is taken first, so that a full disk refuses the write before
    // any byte changes. A file system that cannot reserve room is written
    // all the same. A result beyond the file size limit is refused at once.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        data.size() > limit.rlim_cur) {
        failure = EFBIG;
    } else if (data.size() > static_cast<std::size_t>(info.st_size) &&
               ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        failure = errno;
    } else if (!WriteAllAt(fd, data, 0) || ::ftruncate(fd, static_cast<off_t>(data.size())) != 0 ||
               ::fsync(fd) != 0) {
        failure = errno;
        if (WriteAllAt(fd, old, 0)) {
            if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0 || ::fsync(fd) != 0) {
                // Nothing more can be done; the first failure is reported.
            }
        }
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return failure == 0 || Fail(failure);
}

} // namespace zumbrel::cli
