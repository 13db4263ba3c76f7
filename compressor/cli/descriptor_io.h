#pragma once

#include "large_buffer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zumbrel::cli {

// Appends all that can be read from the descriptor to `text`, read straight
// into the buffer: a regular file in one piece, sized from its length,
// anything else in doubling steps. False with errno set on failure.
bool ReadAll(int fd, LargeBuffer& text);

// The same for a regular file at its start whose length is known: no
// further look at the descriptor is needed to size the buffer, nor a read
// to find the end once that many bytes are read.
bool ReadAll(int fd, LargeBuffer& text, off_t length);
bool ReadAll(int fd, std::string& text, off_t length);

// Room of a fixed size that another buffer holds: what does not fit goes on
// into `spill`.
struct FixedRoom {
    char* data = nullptr;
    std::size_t room = 0;
    std::size_t size = 0;
    std::string spill;
};
bool ReadAll(int fd, FixedRoom& text, off_t length);

// Writes all of `data`, resuming after short writes and interruptions.
// False with errno set on failure.
bool WriteAll(int fd, std::string_view data);

// Writes all of `data` at the offset `at`, leaving the descriptor's own
// offset alone. False with errno set on failure.
bool WriteAllAt(int fd, std::string_view data, off_t at);

} // namespace zumbrel::cli
