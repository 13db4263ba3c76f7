#include "console.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kestrow::cli::Console {

namespace {

int g_outError = 0; // errno of the first failed write of standard output
bool g_errFailed = false;

void Write(std::FILE* stream, std::string_view text, bool& failed, int& error) {
    if (text.empty() || failed)
        return;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        failed = true;
        error = errno != 0 ? errno : EIO;
    }
}

} // namespace

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is `fd` itself. Opened the wrong way
        // round, every write to it fails with "Bad file descriptor".
        if (::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC) != fd)
            std::_Exit(2);
    }
}

void Out(std::string_view text) {
    bool failed = g_outError != 0;
    Write(stdout, text, failed, g_outError);
}

void Err(std::string_view text) {
    int ignored = 0;
    Write(stderr, text, g_errFailed, ignored);
    if (!g_errFailed && std::fflush(stderr) != 0)
        g_errFailed = true;
}

void Error(std::string_view message) {
    Err("kestrow-cli: " + std::string(message) + "\n");
}

void Warning(std::string_view message) {
    Error("warning: " + std::string(message));
}

bool Finish() {
    if (g_outError == 0 && std::fflush(stdout) != 0)
        g_outError = errno != 0 ? errno : EIO;
    if (g_outError != 0)
        Error("cannot write standard output: " + std::generic_category().message(g_outError));
    return g_outError == 0 && !g_errFailed;
}

} // namespace kestrow::cli::Console
