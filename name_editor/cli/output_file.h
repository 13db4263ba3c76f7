#pragma once

// Where export-yaml -o FILE puts its text, the way a careful tool treats
// the file a user names for its output:
//
// - /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the
//   program's own descriptors and are written where they stand;
// - symbolic links are followed (and stay links); a loop of them is refused;
// - a device, a pipe or a socket is written in place, never replaced;
// - a regular file is replaced whole or not at all: the text goes to a
//   temporary file beside it, which takes the name once complete and keeps
//   the old file's permissions; the temporary file is removed when the write
//   fails or the program is ended by SIGINT, SIGTERM or SIGHUP;
// - a file without write permission is refused by its mode, also for root,
//   as is a folder.

#include <string>
#include <string_view>

namespace kestrow::cli {

// Writes `text` to `path` as above. Throws RomError naming `path`.
void WriteOutputFile(const std::string& path, std::string_view text);

} // namespace kestrow::cli
