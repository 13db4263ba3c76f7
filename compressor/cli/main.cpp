// zumbrel-cli: compresses script text with the phrase dictionary, or expands
// it again, from files or standard input to standard output or a file.

#include "descriptor_io.h"
#include "file_writer.h"
#include "options.h"

#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

#ifndef ZUMBREL_VERSION
#define ZUMBREL_VERSION "unknown"
#endif

namespace {

using zumbrel::cli::Options;

constexpr int kFailure = 2;

// Writes "zumbrel-cli: <message>" to standard error without allocating, so
// that it also works when memory has run out. False when it cannot be
// written.
bool Error(std::string_view message) {
    constexpr std::string_view kPrefix = "zumbrel-cli: ";
    iovec parts[] = {{const_cast<char*>(kPrefix.data()), kPrefix.size()},
                     {const_cast<char*>(message.data()), message.size()},
                     {const_cast<char*>("\n"), 1}};
    const std::size_t total = kPrefix.size() + message.size() + 1;
    ssize_t put;
    do {
        put = ::writev(STDERR_FILENO, parts, 3);
    } while (put < 0 && errno == EINTR);
    return put == static_cast<ssize_t>(total);
}

// Writes text that the user asked for to standard output; a failure is
// reported and gives exit status 2.
int PrintOrFail(std::string_view text) {
    if (zumbrel::cli::WriteAll(STDOUT_FILENO, text)) {
        return 0;
    }
    Error(std::string("cannot write standard output: ") + std::strerror(errno));
    return kFailure;
}

// A standard descriptor that the caller left closed is taken by a
// placeholder opened in the wrong direction: no file that the program opens
// gets its number, and reading or writing it still fails as it would have.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

// Reads one input ("-" is standard input) and appends it.
bool ReadInput(const std::string& name, std::string& text) {
    if (name == "-") {
        if (!zumbrel::cli::ReadAll(STDIN_FILENO, text)) {
            Error(std::string("cannot read standard input: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Error("cannot open '" + name + "': " + std::strerror(errno));
        return false;
    }
    const bool ok = zumbrel::cli::ReadAll(fd, text);
    const int readErrno = errno;
    ::close(fd);
    if (!ok) {
        Error("cannot read '" + name + "': " + std::strerror(readErrno));
        return false;
    }
    return true;
}

std::string Percent(std::size_t before, std::size_t after) {
    if (before == 0) {
        return "0.0";
    }
    const double saving = 100.0 * (static_cast<double>(before) - static_cast<double>(after)) /
                          static_cast<double>(before);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", saving);
    return buffer;
}

int Process(const Options& options) {
    std::string text;
    for (const std::string& input : options.inputs) {
        if (!ReadInput(input, text)) {
            return kFailure;
        }
    }
    const std::size_t before = options.stats ? zumbrel::GameByteCount(text) : 0;
    const std::string result = options.expand ? zumbrel::Expand(text) : zumbrel::Compress(text);
    // The input is not needed any more; its memory goes back before the write.
    std::string().swap(text);

    zumbrel::cli::FileWriter writer(options.output.value_or("-"));
    if (!writer.Write(result)) {
        Error(writer.Error());
        return kFailure;
    }
    if (options.stats) {
        const std::size_t after = zumbrel::GameByteCount(result);
        const std::string report = "before: " + std::to_string(before) +
                                   " game bytes\nafter: " + std::to_string(after) +
                                   " game bytes\nsaving: " + Percent(before, after) + "%\n";
        // A report that cannot be written is a failure as well.
        if (!zumbrel::cli::WriteAll(STDERR_FILENO, report)) {
            return kFailure;
        }
    }
    return 0;
}

int Run(int argc, char** argv) {
    const zumbrel::cli::ParseResult parsed = zumbrel::cli::ParseOptions(argc, argv);
    if (const auto* usage = std::get_if<zumbrel::cli::UsageError>(&parsed)) {
        Error(usage->message);
        Error("try 'zumbrel-cli --help' for more information");
        return kFailure;
    }
    if (std::holds_alternative<zumbrel::cli::ShowHelp>(parsed)) {
        return PrintOrFail(zumbrel::cli::HelpText());
    }
    if (std::holds_alternative<zumbrel::cli::ShowVersion>(parsed)) {
        return PrintOrFail("zumbrel-cli " ZUMBREL_VERSION "\n");
    }
    return Process(std::get<Options>(parsed));
}

} // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Error("out of memory");
        return kFailure;
    }
}
