/*
 * Reads whole inputs for the command line, where "-" means standard input, which is never closed.
 */
#include "whole_file.h"

#include "kestrow/name_table.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace kestrow::cli {

std::string InputName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::string ReadWholeFile(const std::string& path) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw RomError(path, std::generic_category().message(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved first because close may overwrite it.
            const int error = errno;
            if (!standardInput)
                ::close(fd);
            throw RomError(InputName(path), std::generic_category().message(error));
        }
        // A read of 0 bytes marks the end of a file or of a pipe's writers.
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (!standardInput)
        ::close(fd);
    return text;
}

} // namespace kestrow::cli
