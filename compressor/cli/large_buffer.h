#pragma once

#include <cstddef>
#include <string>

namespace zumbrel::cli {

// Gives `buffer` room for `capacity` bytes without filling it. Room of a
// few megabytes is asked of the system in huge pages where it offers them:
// on some machines taking fresh memory page by page costs more than the
// work done on it. Memory that is never written is never taken.
void ReserveLarge(std::string& buffer, std::size_t capacity);

} // namespace zumbrel::cli
