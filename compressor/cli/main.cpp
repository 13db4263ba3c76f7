// zumbrel-cli: compresses script text with the phrase dictionary, or expands
// it again, from files or standard input to standard output or a file, or
// CCScript files in place.

#include "conversion.h"
#include "descriptor_io.h"
#include "file_writer.h"
#include "input_files.h"
#include "large_buffer.h"
#include "options.h"
#include "quoted_name.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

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
bool ReadInput(const std::string& name, zumbrel::cli::LargeBuffer& text) {
    if (name == "-") {
        if (!zumbrel::cli::ReadAll(STDIN_FILENO, text)) {
            Error(std::string("cannot read standard input: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        Error("cannot open " + zumbrel::cli::QuotedNameAlways(name) + ": " +
              std::strerror(failure));
        return false;
    }
    const bool ok = zumbrel::cli::ReadAll(fd, text);
    const int readErrno = errno;
    ::close(fd);
    if (!ok) {
        Error("cannot read " + zumbrel::cli::QuotedNameAlways(name) + ": " +
              std::strerror(readErrno));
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

// Writes the size report to standard error; false when it cannot be written.
bool Report(const std::string& report) {
    return zumbrel::cli::WriteAll(STDERR_FILENO, report);
}

// One line of the size report of a run over several files.
std::string StatsLine(const std::string& name, std::size_t before, std::size_t after) {
    return name + ": " + std::to_string(before) + " -> " + std::to_string(after) +
           " game bytes, saving " + Percent(before, after) + "%\n";
}

// A file's name as messages and listings show it.
std::string Shown(const std::string& path) {
    return path == "-" ? "standard input" : zumbrel::cli::QuotedName(path);
}

// The size report of a run over several files: a line per file, then the total.
struct SizeTally {
    std::size_t before = 0;
    std::size_t after = 0;
    std::string lines;

    void Add(const std::string& name, const zumbrel::cli::Conversion& conversion) {
        before += conversion.before;
        after += conversion.after;
        lines += StatsLine(name, conversion.before, conversion.after);
        // The labels of a CCScript file left alone, each with its reason.
        for (const std::string& label : conversion.leftAlone) {
            lines += label + "\n";
        }
    }
    std::string Report() const { return lines + StatsLine("total", before, after); }
};

// One input as read and converted; `ok` is false for one that failed (and
// was named).
struct Converted {
    bool ok = false;
    std::string text;
    // For files rewritten in place: the file as it was read.
    zumbrel::cli::FileStamp stamp;
    zumbrel::cli::Conversion conversion;
};

void NameUnreadable(const std::string& path, std::size_t line, const std::string& what) {
    Error(Shown(path) + ":" + std::to_string(line) + ": " + what + "; left as it is");
}

// Reads every input, then converts each. CCScript files to be compressed are
// read together as one project, since a label of one file may be read raw
// through another; every other input is converted by itself. A failure is
// named, with the line for CCScript that cannot be read safely.
std::vector<Converted> ConvertInputs(const zumbrel::cli::InputList& list, const Options& options) {
    std::vector<Converted> converted(list.files.size());
    std::vector<std::size_t> inProject;
    zumbrel::cli::LargeBuffer buffer;
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        buffer.resize(0);
        if (options.inPlace || options.check) {
            // Only regular files are rewritten or checked, and the stamp
            // lets a change by another program meanwhile be noticed.
            std::string error;
            if (!zumbrel::cli::ReadRegularFile(input.path, buffer, converted[i].stamp, error)) {
                Error(error);
                continue;
            }
        } else if (!ReadInput(input.path, buffer)) {
            continue;
        }
        converted[i].text.assign(buffer.view());
        if (input.ccs && !options.expand) {
            inProject.push_back(i);
            continue;
        }
        try {
            converted[i].conversion = zumbrel::cli::Convert(converted[i].text, input.ccs, options);
            converted[i].ok = true;
        } catch (const zumbrel::CcsError& error) {
            NameUnreadable(input.path, error.line(), error.what());
        }
    }
    if (inProject.empty()) {
        return converted;
    }
    std::vector<zumbrel::cli::ProjectInput> project;
    for (const std::size_t i : inProject) {
        project.push_back({Shown(list.files[i].path), converted[i].text});
    }
    std::vector<zumbrel::cli::ProjectConversion> results =
        zumbrel::cli::ConvertProject(project, options);
    for (std::size_t k = 0; k < inProject.size(); ++k) {
        Converted& into = converted[inProject[k]];
        if (results[k].failed) {
            NameUnreadable(list.files[inProject[k]].path, results[k].errorLine, results[k].error);
            continue;
        }
        into.conversion = std::move(results[k].conversion);
        into.ok = true;
    }
    return converted;
}

// The files one by one: each is rewritten whole when its result differs
// (--in-place), or only named (--check); a file that fails is left as it is
// and the others go on. Only regular files are read, and a file that
// another program changes meanwhile is left with that change.
int ProcessFiles(const Options& options, const zumbrel::cli::InputList& list) {
    bool failed = !list.errors.empty();
    bool changed = false;
    SizeTally tally;
    const std::vector<Converted> converted = ConvertInputs(list, options);
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        if (!converted[i].ok) {
            failed = true;
            continue;
        }
        const zumbrel::cli::Conversion& conversion = converted[i].conversion;
        if (conversion.result != converted[i].text) {
            if (options.check) {
                changed = true;
                if (PrintOrFail(Shown(input.path) + "\n") != 0) {
                    return kFailure;
                }
            } else {
                zumbrel::cli::FileWriter writer(input.path);
                writer.ExpectUnchanged(converted[i].stamp, converted[i].text);
                if (!writer.Write(conversion.result)) {
                    Error(writer.Error());
                    failed = true;
                    continue;
                }
            }
        }
        tally.Add(Shown(input.path), conversion);
    }
    if (options.stats && !Report(tally.Report())) {
        return kFailure;
    }
    if (failed) {
        return kFailure;
    }
    return changed ? 1 : 0;
}

// Writes the result, then the size report when asked for.
int WriteResult(const Options& options, std::string_view result, const std::string& report) {
    zumbrel::cli::FileWriter writer(options.output.value_or("-"));
    if (!writer.Write(result)) {
        Error(writer.Error());
        return kFailure;
    }
    // A report that cannot be written is a failure as well.
    if (options.stats && !Report(report)) {
        return kFailure;
    }
    return 0;
}

// CCScript among the inputs: each input is worked on by itself, and the
// results follow one another. On any failure nothing is written.
int ProcessEachByItself(const Options& options, const zumbrel::cli::InputList& list) {
    bool failed = !list.errors.empty();
    std::string result;
    SizeTally tally;
    const std::vector<Converted> converted = ConvertInputs(list, options);
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        if (!converted[i].ok) {
            failed = true;
            continue;
        }
        result += converted[i].conversion.result;
        tally.Add(Shown(list.files[i].path), converted[i].conversion);
    }
    if (failed) {
        return kFailure;
    }
    return WriteResult(options, result, tally.Report());
}

// The size report of a run on joined text.
std::string SizeReport(std::size_t before, std::size_t after) {
    return "before: " + std::to_string(before) + " game bytes\nafter: " + std::to_string(after) +
           " game bytes\nsaving: " + Percent(before, after) + "%\n";
}

// Compresses the text piece by piece through one small buffer and writes
// each piece to standard output as soon as it is made. The result is never
// held whole: fresh memory costs more on some machines than compressing the
// bytes put in it.
bool WriteCompressedInPieces(std::string_view text) {
    constexpr std::size_t kPiece = 16 * 1024;
    zumbrel::cli::FileWriter writer("-");
    if (zumbrel::CompressInPieces(text, kPiece,
                                  [&](std::string_view piece) { return writer.Write(piece); })) {
        return true;
    }
    Error(writer.Error());
    return false;
}

// Plain script text: the inputs are joined and worked on as one text.
int ProcessJoined(const Options& options, const zumbrel::cli::InputList& list) {
    if (!list.errors.empty()) {
        return kFailure;
    }
    zumbrel::cli::LargeBuffer text;
    for (const zumbrel::cli::InputFile& input : list.files) {
        if (!ReadInput(input.path, text)) {
            return kFailure;
        }
    }
    const std::string_view input = text.view();
    const std::size_t before = options.stats ? zumbrel::GameByteCount(input) : 0;
    std::string converted;
    zumbrel::cli::LargeBuffer compressed;
    std::string_view result;
    if (options.expand || options.optimal) {
        converted = options.expand ? zumbrel::Expand(input) : zumbrel::CompressOptimal(input);
        result = converted;
    } else if (!options.stats && (!options.output || *options.output == "-")) {
        // Counting the result's game bytes needs it whole; without --stats
        // it is written as it is made.
        return WriteCompressedInPieces(input) ? 0 : kFailure;
    } else {
        // Room for the longest possible result: memory that stays unwritten
        // is never taken, and the result is never moved while it grows.
        compressed = zumbrel::cli::LargeBuffer(zumbrel::CompressRoom(input.size()));
        compressed.resize(zumbrel::CompressTo(input, compressed.data()));
        result = compressed.view();
    }
    // The input is not needed any more; its memory goes back before the write.
    text = zumbrel::cli::LargeBuffer();

    const std::size_t after = options.stats ? zumbrel::GameByteCount(result) : 0;
    return WriteResult(options, result, SizeReport(before, after));
}

int Process(const Options& options) {
    const zumbrel::cli::InputList list = zumbrel::cli::ListInputs(options.inputs, options.ccs);
    for (const std::string& error : list.errors) {
        Error(error);
    }
    if (options.inPlace || options.check) {
        return ProcessFiles(options, list);
    }
    const bool anyCcs = std::any_of(list.files.begin(), list.files.end(),
                                    [](const zumbrel::cli::InputFile& input) { return input.ccs; });
    return anyCcs ? ProcessEachByItself(options, list) : ProcessJoined(options, list);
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
