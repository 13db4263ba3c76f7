#pragma once

#include <string>
#include <string_view>

namespace zumbrel::cli {

// Appends all that can be read from the descriptor to `text`, read straight
// into the string's own storage: a regular file in one piece, sized from
// its length, anything else in doubling steps. False with errno set on
// failure.
bool ReadAll(int fd, std::string& text);

// Writes all of `data`, resuming after short writes and interruptions.
// False with errno set on failure.
bool WriteAll(int fd, std::string_view data);

} // namespace zumbrel::cli
