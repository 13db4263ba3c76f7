#include "descriptor_io.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zumbrel::cli {

namespace {

// The room a buffer has to be read into: a LargeBuffer's is its capacity,
// beyond its size; a string's is its size, its bytes made ahead.
std::size_t Room(const LargeBuffer& text) {
    return text.capacity();
}
std::size_t Room(const std::string& text) {
    return text.size();
}
void MakeRoom(LargeBuffer& text, std::size_t used, std::size_t room) {
    text.resize(used);
    text.reserve(room);
}
void MakeRoom(std::string& text, std::size_t /*used*/, std::size_t room) {
    text.resize(room);
}

// Reads into `text` with `room` bytes of space to start with; `text` holds
// just what it held and what was read after.
template <typename Text> bool ReadInto(int fd, Text& text, std::size_t room) {
    std::size_t used = text.size();
    MakeRoom(text, used, used + room);
    while (true) {
        if (used == Room(text)) {
            MakeRoom(text, used, Room(text) * 2);
        }
        const ssize_t got = ::read(fd, text.data() + used, Room(text) - used);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            text.resize(used);
            return false;
        }
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return true;
}

} // namespace

bool ReadAll(int fd, LargeBuffer& text) {
    // One byte more than the file holds, so that the read that finds its
    // end needs no more room.
    std::size_t room = 64 * 1024;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        room =
            static_cast<std::size_t>(std::max<off_t>(info.st_size - std::max<off_t>(at, 0), 0)) + 1;
    }
    return ReadInto(fd, text, room);
}

bool ReadAll(int fd, LargeBuffer& text, off_t length) {
    return ReadInto(fd, text, static_cast<std::size_t>(std::max<off_t>(length, 0)) + 1);
}

bool ReadAll(int fd, std::string& text, off_t length) {
    return ReadInto(fd, text, static_cast<std::size_t>(std::max<off_t>(length, 0)) + 1);
}

bool ReadAll(int fd, FixedRoom& text, off_t length) {
    while (text.size < text.room) {
        const ssize_t got = ::read(fd, text.data + text.size, text.room - text.size);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.size += static_cast<std::size_t>(got);
    }
    // Longer than the room: it has grown since it was measured.
    return ReadInto(fd, text.spill, static_cast<std::size_t>(std::max<off_t>(length, 0)) + 1);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteAllAt(int fd, std::string_view data, off_t at) {
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), at);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
        at += put;
    }
    return true;
}

} // namespace zumbrel::cli
