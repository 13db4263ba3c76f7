#pragma once

#include "file_stamp.h"

#include <optional>
#include <string>
#include <string_view>

namespace zumbrel::cli {

// Writes a result to the file that the user named, whole or not at all.
//
// - "-", /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the
//   program's own descriptors and are written where they stand, so that
//   output appended to a file is appended there too.
// - Symbolic links are followed to the file they name, which is created when
//   it does not exist yet; the links stay as they are. A loop of links is an
//   error.
// - A device, a pipe or a socket is written in place.
// - A regular file is replaced by a temporary file beside it, renamed over
//   it once complete; it keeps its owner, group and permissions. A file
//   that nobody may write (no write permission bit set, or no write access
//   for this user) is refused, as a shell's `>` refuses it for a user
//   without root's rights. The temporary file is removed when the write
//   fails or the program is ended by SIGINT, SIGTERM or SIGHUP.
// - A result larger than the file size limit (ulimit -f) is refused, and a
//   write that meets the limit fails with the file left as it was, instead
//   of the program being ended halfway by SIGXFSZ.
// - A regular file that a new file cannot stand in for is written into
//   itself instead: one with more than one name (hard links), whose other
//   names would keep the old text, and one whose owner or group this user
//   cannot give to a new file. Room for the result is taken before the first
//   byte changes, the signals above wait until the write is done, and a
//   write that still fails puts the old content back.
class FileWriter {
public:
    explicit FileWriter(std::string path) : path_(std::move(path)) {}

    // Write() then replaces the file only while it is still the one that was
    // read, with the same stamp and the same content; otherwise it fails and
    // leaves the file as the other program left it. `content` must stay
    // valid until Write() returns.
    void ExpectUnchanged(const FileStamp& stamp, std::string_view content);

    // False on failure; Error() then says why, naming the file.
    bool Write(std::string_view data);

    const std::string& Error() const { return error_; }

private:
    bool Fail(int error);
    bool WriteDescriptor(int fd, std::string_view data);
    bool WriteInPlace(const std::string& target, std::string_view data);
    bool Replace(const std::string& target, std::string_view data);
    bool WriteIntoItself(const std::string& target, std::string_view data);
    // True when the open file is still as it was read, or nothing was
    // expected; otherwise false with the error set.
    bool StillAsRead(int fd);

    std::string path_;
    std::string error_;
    std::optional<FileStamp> expectedStamp_;
    std::string_view expectedContent_;
};

} // namespace zumbrel::cli
