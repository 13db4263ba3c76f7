#include "rom_file.h"

#include "rom_layout.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kestrow::detail {

namespace {

// The system's text for an errno value ("Permission denied", ...).
std::string SystemText(int error) {
    return std::generic_category().message(error);
}

// While it lives, SIGXFSZ is ignored: a write that meets a file size limit
// then fails with EFBIG and is undone, where the signal's default action
// would end the program with the table half written.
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

RomFile::RomFile(std::string path, Mode mode) : path_(std::move(path)) {
    // Never O_CREAT: a path where no file exists is refused, not created.
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, so
    // that it reaches the regular-file check below; it changes nothing for a
    // regular file.
    const int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    do {
        fd_ = ::open(path_.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        Fail(errno);

    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        Fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        // Opening a directory for reading succeeds on Linux; refuse it here.
        ::close(fd_);
        fd_ = -1;
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR);
        throw RomError(path_, "not a regular file");
    }
    // Lock before the size and the layout are read: they must hold until the
    // last write.
    int locked;
    do {
        locked = ::flock(fd_, mode == Mode::Read ? LOCK_SH : LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        Fail(error);
    }
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        Fail(error);
    }
    size_ = st.st_size;

    auto title = [this](std::int64_t offset) {
        std::string text(kTitle.size(), '\0');
        if (offset + static_cast<std::int64_t>(text.size()) > size_)
            return std::string();
        ReadAt(offset, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
        return text;
    };
    try {
        layout_ = DecideLayout(size_, title(kTitleOffsetPlain), title(kTitleOffsetHeadered));
    } catch (...) {
        // The destructor does not run when the constructor throws.
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

RomFile::~RomFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RomFile::Fail(int error) const {
    throw RomError(path_, SystemText(error));
}

void RomFile::RequireTable() const {
    if (size_ < layout_.tableOffset + kTableLength)
        throw RomError(path_, "file too short to hold the name table");
}

void RomFile::RequireRange(std::int64_t offset, std::int64_t count) const {
    if (offset < 0)
        throw RomError(path_, "position lies before the start of the file");
    if (size_ < offset + count)
        throw RomError(path_, "file too short to hold the field");
}

void RomFile::ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, data + done, count - done, offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            throw RomError(path_, "unexpected end of file");
        done += static_cast<std::size_t>(n);
    }
}

std::size_t RomFile::WriteSome(std::int64_t offset, const std::uint8_t* data, std::size_t count,
                               int& error) {
    std::size_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, count - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void RomFile::ReplaceAt(std::int64_t offset, const std::uint8_t* data, const std::uint8_t* previous,
                        std::size_t count) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    if (st.st_size < offset + static_cast<std::int64_t>(count))
        throw RomError(path_, "file too short to hold the name table");
    const FileSizeSignalIgnored ignored;
    int error = 0;
    const std::size_t written = WriteSome(offset, data, count, error);
    if (written == count)
        return;
    // The bytes that did reach the file lie below the point where writing
    // stopped, so writing them back meets no limit that the first write met.
    int restoreError = 0;
    if (WriteSome(offset, previous, written, restoreError) != written)
        throw RomError(path_, SystemText(error) + "; the " + std::to_string(written) +
                                  " bytes written could not be put back either (" +
                                  SystemText(restoreError) + ")");
    throw RomError(path_, SystemText(error) + " (nothing was changed)");
}

void RomFile::Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

} // namespace kestrow::detail
