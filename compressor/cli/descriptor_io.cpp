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

// A regular file read, with room to spare, up to the length it was
// measured at is read whole: a read gives less than asked only at the end.
// (Had it grown after it was measured, its length when the result is
// written tells, and it is refused then.) So the read that would only find
// the end is saved.
constexpr std::size_t kLengthUnknown = static_cast<std::size_t>(-1);

// Reads into `text` with `room` bytes of space to start with; `text` holds
// just what it held and what was read after. `end` is where a regular
// file's length puts its end in `text`, or kLengthUnknown.
template <typename Text>
bool ReadInto(int fd, Text& text, std::size_t room, std::size_t end = kLengthUnknown) {
    std::size_t used = text.size();
    MakeRoom(text, used, used + room);
    while (true) {
        if (used == Room(text)) {
            MakeRoom(text, used, Room(text) * 2);
        }
        const std::size_t asked = Room(text) - used;
        const ssize_t got = ::read(fd, text.data() + used, asked);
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
        if (used == end && static_cast<std::size_t>(got) < asked) {
            break;
        }
    }
    text.resize(used);
    return true;
}

} // namespace

bool ReadAll(int fd, LargeBuffer& text) {
    // One byte more than the file holds, so that the read that finds its
    // end needs no more room.
    std::size_t room = 64 * 1024;
    std::size_t end = kLengthUnknown;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const auto left =
            static_cast<std::size_t>(std::max<off_t>(info.st_size - std::max<off_t>(at, 0), 0));
        room = left + 1;
        end = text.size() + left;
    }
    return ReadInto(fd, text, room, end);
}

bool ReadAll(int fd, LargeBuffer& text, off_t length) {
    const auto bytes = static_cast<std::size_t>(std::max<off_t>(length, 0));
    return ReadInto(fd, text, bytes + 1, text.size() + bytes);
}

bool ReadAll(int fd, std::string& text, off_t length) {
    const auto bytes = static_cast<std::size_t>(std::max<off_t>(length, 0));
    return ReadInto(fd, text, bytes + 1, text.size() + bytes);
}

bool ReadAll(int fd, FixedRoom& text, off_t length) {
    const auto end = static_cast<std::size_t>(std::max<off_t>(length, 0));
    while (text.size < text.room) {
        const std::size_t asked = text.room - text.size;
        const ssize_t got = ::read(fd, text.data + text.size, asked);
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
        if (text.size == end && static_cast<std::size_t>(got) < asked) {
            return true;
        }
    }
    // Longer than the room: it has grown since it was measured.
    return ReadInto(fd, text.spill, end + 1);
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
