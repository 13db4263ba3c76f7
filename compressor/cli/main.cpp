// zumbrel-cli: compresses script text with the phrase dictionary, or expands
// it again, from files or standard input to standard output or a file, or
// CCScript files in place.

#include "descriptor_io.h"
#include "file_writer.h"
#include "input_files.h"
#include "large_buffer.h"
#include "options.h"
#include "pipeline.h"
#include "project_dictionary.h"
#include "quoted_name.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/project_run.h"
#include "zumbrel/tuned_dictionary_file.h"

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
#include <utility>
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
    // For files rewritten in place or checked: the file as it was read.
    zumbrel::cli::FileStamp stamp;
    zumbrel::cli::Conversion conversion;
    // A tuned dictionary file: left as it is, and not in the size report.
    bool dictionaryFile = false;
};

void NameUnreadable(const std::string& path, std::size_t line, const std::string& what) {
    Error(Shown(path) + ":" + std::to_string(line) + ": " + what + "; left as it is");
}

// Where the results of a run go.
enum class Destination {
    // Joined text compressed piece by piece, each piece written to standard
    // output as soon as it is made.
    PiecesToStandardOutput,
    // One result, written whole to standard output or the file of -o.
    OneResult,
    // Each file rewritten whole when its result differs (--in-place).
    InPlace,
    // Each file that would change named on standard output (--check).
    Check,
};

bool EachFileByItself(Destination destination) {
    return destination == Destination::InPlace || destination == Destination::Check;
}

// Reads every input, then converts each. CCScript files to be compressed are
// read together as one project, since a label of one file may be read raw
// through another; every other input is converted by itself. A failure is
// named, with the line for CCScript that cannot be read safely. Files that
// are rewritten in place or checked must be regular files, and their stamp
// lets a change by another program meanwhile be noticed.
std::vector<Converted> ConvertInputs(const zumbrel::cli::Pipeline& pipeline,
                                     const zumbrel::cli::InputList& list, Destination destination,
                                     std::string& dictionaryReport) {
    std::vector<Converted> converted(list.files.size());
    std::vector<std::size_t> inProject;
    zumbrel::cli::LargeBuffer buffer;
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        buffer.resize(0);
        if (EachFileByItself(destination)) {
            std::string error;
            if (!zumbrel::cli::ReadRegularFile(input.path, buffer, converted[i].stamp, error)) {
                Error(error);
                continue;
            }
        } else if (!ReadInput(input.path, buffer)) {
            continue;
        }
        converted[i].text.assign(buffer.view());
        if (input.ccs && zumbrel::IsTunedDictionaryFile(converted[i].text)) {
            // The dictionary's own file is code, never dialogue.
            converted[i].conversion.result = converted[i].text;
            converted[i].ok = true;
            converted[i].dictionaryFile = true;
            continue;
        }
        if (input.ccs && pipeline.ReadsProject()) {
            inProject.push_back(i);
            continue;
        }
        try {
            converted[i].conversion = pipeline.Convert(converted[i].text, input.ccs);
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
        pipeline.ConvertProject(project, pipeline.CountsSizes() ? &dictionaryReport : nullptr);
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

// Writes the result whole to `output` ("-" is standard output), then the
// size report when asked for.
int WriteResult(const zumbrel::cli::Pipeline& pipeline, const std::string& output,
                std::string_view result, const std::string& report) {
    zumbrel::cli::FileWriter writer(output);
    if (!writer.Write(result)) {
        Error(writer.Error());
        return kFailure;
    }
    // A report that cannot be written is a failure as well.
    if (pipeline.CountsSizes() && !Report(report)) {
        return kFailure;
    }
    return 0;
}

// The inputs file by file. In place, each file is rewritten whole when its
// result differs; --check only names it; a file that fails is left as it is
// and the others go on, and a file that another program changes meanwhile
// is left with that change. Otherwise the results follow one another in one
// result, and on any failure nothing is written.
int ProcessEach(const zumbrel::cli::Pipeline& pipeline, const zumbrel::cli::InputList& list,
                Destination destination, const std::string& output) {
    bool failed = !list.errors.empty();
    bool changed = false;
    std::string result;
    SizeTally tally;
    std::string dictionaryReport;
    const std::vector<Converted> converted =
        ConvertInputs(pipeline, list, destination, dictionaryReport);
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        if (!converted[i].ok) {
            failed = true;
            continue;
        }
        const zumbrel::cli::Conversion& conversion = converted[i].conversion;
        const bool differs = conversion.result != converted[i].text;
        if (destination == Destination::Check && differs) {
            changed = true;
            if (PrintOrFail(Shown(input.path) + "\n") != 0) {
                return kFailure;
            }
        } else if (destination == Destination::InPlace && differs) {
            zumbrel::cli::FileWriter writer(input.path);
            writer.ExpectUnchanged(converted[i].stamp, converted[i].text);
            if (!writer.Write(conversion.result)) {
                Error(writer.Error());
                failed = true;
                continue;
            }
        } else if (!EachFileByItself(destination)) {
            result += conversion.result;
        }
        if (!converted[i].dictionaryFile) {
            tally.Add(Shown(input.path), conversion);
        }
    }
    if (!EachFileByItself(destination)) {
        return failed ? kFailure
                      : WriteResult(pipeline, output, result, tally.Report() + dictionaryReport);
    }
    if (pipeline.CountsSizes() && !Report(tally.Report() + dictionaryReport)) {
        return kFailure;
    }
    if (failed) {
        return kFailure;
    }
    return changed ? 1 : 0;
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
bool WriteInPieces(const zumbrel::cli::Pipeline& pipeline, std::string_view text) {
    constexpr std::size_t kPiece = 16 * 1024;
    zumbrel::cli::FileWriter writer("-");
    if (pipeline.ConvertInPieces(text, kPiece,
                                 [&](std::string_view piece) { return writer.Write(piece); })) {
        return true;
    }
    Error(writer.Error());
    return false;
}

// Plain script text: the inputs are joined and worked on as one text.
int ProcessJoined(const zumbrel::cli::Pipeline& pipeline, const zumbrel::cli::InputList& list,
                  Destination destination, const std::string& output) {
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
    if (destination == Destination::PiecesToStandardOutput) {
        return WriteInPieces(pipeline, input) ? 0 : kFailure;
    }
    const bool counts = pipeline.CountsSizes();
    const std::size_t before = counts ? pipeline.GameBytes(input) : 0;
    zumbrel::cli::JoinedResult result;
    pipeline.ConvertJoined(input, result);
    // The input is not needed any more; its memory goes back before the write.
    text = zumbrel::cli::LargeBuffer();

    const std::size_t after = counts ? pipeline.GameBytes(result.text) : 0;
    return WriteResult(pipeline, output, result.text, SizeReport(before, after));
}

// The dictionary of a run, named on standard error whenever its choice
// matters: a tuned one always, the game's when asked for or when CCScript is
// expanded (where a dictionary file gone missing would otherwise go
// unnoticed).
bool ChooseAndName(const Options& options, bool anyCcs, zumbrel::cli::DictionaryInUse& dictionary) {
    std::string error;
    if (!zumbrel::cli::ChooseDictionary(options.dictionary, options.inputs, dictionary, error)) {
        Error(error);
        return false;
    }
    if (!dictionary.IsGame()) {
        return Error("using the tuned dictionary in " + Shown(dictionary.path));
    }
    if (options.dictionary || (options.expand && anyCcs)) {
        return Error("using the game's dictionary");
    }
    return true;
}

// --tune-dictionary: reads the dialogue of the project (its codes through the
// dictionary that it uses now), chooses the phrases and writes the file.
int Tune(const Options& options) {
    const std::string& target = *options.tuneDictionary;
    const zumbrel::cli::InputList list = zumbrel::cli::ListInputs(options.inputs, true);
    for (const std::string& error : list.errors) {
        Error(error);
    }
    if (!list.errors.empty()) {
        return kFailure;
    }
    zumbrel::cli::DictionaryInUse dictionary;
    if (!ChooseAndName(options, true, dictionary)) {
        return kFailure;
    }
    std::vector<std::string> texts;
    std::vector<std::string> names;
    zumbrel::cli::LargeBuffer buffer;
    for (const zumbrel::cli::InputFile& input : list.files) {
        buffer.resize(0);
        if (!ReadInput(input.path, buffer)) {
            return kFailure;
        }
        texts.emplace_back(buffer.view());
        names.push_back(Shown(input.path));
    }
    std::vector<zumbrel::ProjectSource> sources;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sources.push_back({names[i], texts[i]});
    }
    const bool inProject =
        zumbrel::cli::IsCcsName(target) && zumbrel::cli::LiesInProjectOf(target, options.inputs);
    const zumbrel::TuneTarget where{Shown(target), inProject,
                                    !dictionary.IsGame() &&
                                        zumbrel::cli::SameFile(target, dictionary.path)};
    // Messages name the current dictionary's file as the listing does.
    zumbrel::DictionaryInUse current = dictionary;
    if (!current.IsGame()) {
        current.path = Shown(current.path);
    }
    const zumbrel::TuneOutcome tuned = zumbrel::TuneProject(
        sources, current, options.dictionary.has_value(), where, ZUMBREL_VERSION);
    for (const std::string& error : tuned.errors) {
        Error(error);
    }
    if (!tuned.Ok()) {
        return kFailure;
    }
    zumbrel::cli::FileWriter writer(target);
    if (!writer.Write(tuned.fileText)) {
        Error(writer.Error());
        return kFailure;
    }
    return Report(tuned.report) ? 0 : kFailure;
}

// Decides once what the run does, then where its results go.
int Process(const Options& options) {
    if (options.tuneDictionary) {
        return Tune(options);
    }
    const zumbrel::cli::InputList list = zumbrel::cli::ListInputs(options.inputs, options.ccs);
    for (const std::string& error : list.errors) {
        Error(error);
    }
    const bool anyCcs = std::any_of(list.files.begin(), list.files.end(),
                                    [](const zumbrel::cli::InputFile& input) { return input.ccs; });
    zumbrel::cli::DictionaryInUse dictionary;
    if (!ChooseAndName(options, anyCcs, dictionary)) {
        return kFailure;
    }
    const zumbrel::cli::Pipeline pipeline(options, anyCcs, std::move(dictionary));
    const std::string output = options.output.value_or("-");
    Destination destination = Destination::OneResult;
    if (options.inPlace) {
        destination = Destination::InPlace;
    } else if (options.check) {
        destination = Destination::Check;
    } else if (pipeline.MakesPieces() && output == "-") {
        destination = Destination::PiecesToStandardOutput;
    }
    if (pipeline.Form() == zumbrel::cli::Form::Joined) {
        return ProcessJoined(pipeline, list, destination, output);
    }
    return ProcessEach(pipeline, list, destination, output);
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
