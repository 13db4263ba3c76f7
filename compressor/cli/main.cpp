// zumbrel-cli: compresses script text with the phrase dictionary, or expands
// it again, from files or standard input to standard output or a file.

#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef ZUMBREL_VERSION
#define ZUMBREL_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kProgram = "zumbrel-cli";

constexpr std::string_view kUsage =
    "Usage: zumbrel-cli [OPTION]... [FILE]...\n"
    "Compress script text with the phrase dictionary: every dictionary phrase\n"
    "becomes its bracketed two-byte code, such as [15 01].\n"
    "\n"
    "Reads the FILEs one after the other, or standard input when there is no\n"
    "FILE or a FILE is -, and writes the result to standard output.\n"
    "\n"
    "  -o FILE     write the result to FILE instead (replaced as a whole; on\n"
    "              failure FILE is left as it was)\n"
    "  --expand    do the reverse: every dictionary code becomes its phrase;\n"
    "              other bracketed codes stay as they are\n"
    "  --stats     print the size in game bytes before and after, and the\n"
    "              saving in per cent, to standard error\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Bytes are kept exactly: text that is not UTF-8 passes through unchanged.\n"
    "Exit status: 0 on success, 2 on bad usage or when a file cannot be read\n"
    "or written.\n";

constexpr int kFailure = 2;

void Error(const std::string& message) {
    const std::string line = std::string(kProgram) + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(const std::string& message) {
    Error(message);
    Error("try 'zumbrel-cli --help' for more information");
    return kFailure;
}

// Reads a whole file descriptor; false with errno set on failure.
bool ReadAll(int fd, std::string& out) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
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

// Reads one input ("-" is standard input) and appends it.
bool ReadInput(const std::string& name, std::string& text) {
    if (name == "-") {
        if (!ReadAll(STDIN_FILENO, text)) {
            Error("cannot read standard input: " + std::string(std::strerror(errno)));
            return false;
        }
        return true;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Error("cannot open '" + name + "': " + std::strerror(errno));
        return false;
    }
    const bool ok = ReadAll(fd, text);
    const int readErrno = errno;
    ::close(fd);
    if (!ok) {
        Error("cannot read '" + name + "': " + std::strerror(readErrno));
        return false;
    }
    return true;
}

// Writes the result to `path` through a temporary file in the same folder
// and a rename, so that the target is either replaced whole or untouched.
// Messages name the file as the user gave it (`shown`).
bool WriteFileAtomically(const std::string& path, const std::string& shown, std::string_view data) {
    const std::size_t slash = path.rfind('/');
    const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    std::string temporary = path.substr(0, baseStart) + "." + path.substr(baseStart) + ".XXXXXX";

    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Error("cannot write '" + shown + "': " + std::strerror(errno));
        return false;
    }
    // The new file gets the target's permissions, or those of a new file.
    struct stat existing {};
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        Error("cannot write '" + shown + "': " + std::strerror(failure));
    }
    return ok;
}

// Writes the result to the file named by -o. A regular file (also one
// reached through a symbolic link, which stays a link) is replaced whole; a
// device, pipe or socket cannot be replaced and is written in place.
bool WriteOutput(const std::string& path, std::string_view data) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && WriteAll(fd, data);
        int failure = ok ? 0 : errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            failure = errno;
        }
        if (!ok) {
            Error("cannot write '" + path + "': " + std::strerror(failure));
        }
        return ok;
    }
    std::string target = path;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return WriteFileAtomically(target, path, data);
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string outputPath;
    bool haveOutput = false;
    bool expand = false;
    bool stats = false;
    bool onlyFiles = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", kProgram.data(), ZUMBREL_VERSION);
            return 0;
        } else if (arg == "--expand") {
            expand = true;
        } else if (arg == "--stats") {
            stats = true;
        } else if (arg.rfind("-o", 0) == 0 || arg.rfind("--output=", 0) == 0) {
            if (haveOutput) {
                return UsageError("-o given more than once");
            }
            if (arg == "-o") {
                if (i + 1 >= argc) {
                    return UsageError("option -o needs a file name");
                }
                outputPath = argv[++i];
            } else {
                outputPath = arg.substr(arg[1] == 'o' ? 2 : std::string_view("--output=").size());
            }
            if (outputPath.empty()) {
                return UsageError("option -o needs a file name");
            }
            haveOutput = true;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (inputs.empty()) {
        inputs.push_back("-");
    }

    std::string text;
    for (const std::string& input : inputs) {
        if (!ReadInput(input, text)) {
            return kFailure;
        }
    }

    const std::string result = expand ? zumbrel::Expand(text) : zumbrel::Compress(text);

    if (haveOutput) {
        if (!WriteOutput(outputPath, result)) {
            return kFailure;
        }
    } else if (!WriteAll(STDOUT_FILENO, result)) {
        Error(std::string("cannot write standard output: ") + std::strerror(errno));
        return kFailure;
    }

    if (stats) {
        const std::size_t before = zumbrel::GameByteCount(text);
        const std::size_t after = zumbrel::GameByteCount(result);
        const std::string report = "before: " + std::to_string(before) +
                                   " game bytes\nafter: " + std::to_string(after) +
                                   " game bytes\nsaving: " + Percent(before, after) + "%\n";
        std::fwrite(report.data(), 1, report.size(), stderr);
    }
    return 0;
}
