// zumbrel-cli: compresses script text with the phrase dictionary, or expands
// it again, from files or standard input to standard output or a file, or
// CCScript files in place.

#include "descriptor_io.h"
#include "file_writer.h"
#include "input_files.h"
#include "large_buffer.h"
#include "options.h"
#include "pipeline.h"
#include "progress_line.h"
#include "project_dictionary.h"
#include "quoted_name.h"
#include "script_projects.h"

#include "zumbrel/project_run.h"
#include "zumbrel/tuned_dictionary_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

// The run's progress on standard error, when that is a terminal; cleared
// before anything else is written to either standard stream.
zumbrel::cli::ProgressLine& Progress() {
    static zumbrel::cli::ProgressLine line(STDERR_FILENO);
    return line;
}

// A file's name as messages and listings show it.
std::string Shown(const std::string& path) {
    return path == "-" ? "standard input" : zumbrel::cli::QuotedName(path);
}

// The steps of a run over files, for its progress line: reading each file,
// converting it, and writing or checking it. All `total` steps take the
// part `share` of the whole run, from its start.
class Steps {
public:
    explicit Steps(std::size_t total, double share = 1.0)
        : total_(std::max<std::size_t>(total, 1)), share_(share) {}

    // The step "<verb> <name>" begins; the steps before it are done.
    void Begin(std::string_view verb, std::string_view name) {
        if (Progress().Enabled()) {
            Progress().Show(Done(), std::string(verb) + " " + std::string(name));
        }
        ++done_;
    }

    // Reading the file `path` begins. Standard input is read without a
    // line: it may be the same terminal, where someone is typing.
    void BeginReading(const std::string& path) {
        if (path == "-") {
            Progress().Clear();
            ++done_;
        } else {
            Begin("reading", Shown(path));
        }
    }

    // `what` is under way as part of the step begun last.
    void Show(const std::string& what) { Progress().Show(Done(), what); }

private:
    double Done() const {
        return share_ * static_cast<double>(done_) / static_cast<double>(total_);
    }

    std::size_t total_;
    double share_;
    std::size_t done_ = 0;
};

// Writes "zumbrel-cli: <message>" to standard error without allocating, so
// that it also works when memory has run out. False when it cannot be
// written.
bool Error(std::string_view message) {
    Progress().Clear();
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
    Progress().Clear();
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
    Progress().Clear();
    return zumbrel::cli::WriteAll(STDERR_FILENO, report);
}

// A report in pieces, one after the other, each let go once written.
bool Report(std::vector<std::string> pieces) {
    Progress().Clear();
    for (std::string& piece : pieces) {
        if (!zumbrel::cli::WriteAll(STDERR_FILENO, piece)) {
            return false;
        }
        std::string().swap(piece);
    }
    return true;
}

// One line of the size report of a run over several files.
std::string StatsLine(const std::string& name, std::size_t before, std::size_t after) {
    return name + ": " + std::to_string(before) + " -> " + std::to_string(after) +
           " game bytes, saving " + Percent(before, after) + "%\n";
}

// The size report of a run over several files: a line per file, then the total.
struct SizeTally {
    std::size_t before = 0;
    std::size_t after = 0;
    // The report so far, in pieces of about kPiece bytes: a project may
    // leave hundreds of thousands of labels alone, and pieces of that size
    // take up the memory of the labels let go as they are listed, where
    // one text would hold both, and more while it grows.
    std::vector<std::string> pieces;
    static constexpr std::size_t kPiece = 32 * 1024;

    // Takes the conversion's labels left alone.
    void Add(const std::string& name, zumbrel::cli::Conversion& conversion) {
        before += conversion.before;
        after += conversion.after;
        Append(StatsLine(name, conversion.before, conversion.after));
        // The labels of a CCScript file left alone, each with its reason,
        // let go as soon as it is listed.
        for (zumbrel::LeftAloneLabel& label : conversion.leftAlone) {
            std::string& piece = Piece();
            piece += name;
            piece += ':';
            piece += std::to_string(label.line);
            piece += ' ';
            piece += label.label;
            piece += ": ";
            piece += label.reason;
            piece += '\n';
            label = {};
        }
        std::vector<zumbrel::LeftAloneLabel>().swap(conversion.leftAlone);
    }
    // A file that no project's build compiles.
    void AddNotCompiled(const std::string& name) {
        Append(name + ": not compiled (no file of its project imports it); left as it is\n");
    }
    // The report, once all files are added, with `more` (the dictionary's
    // report) behind the total.
    std::vector<std::string> TakeReport(std::string_view more) {
        Append(StatsLine("total", before, after));
        Append(more);
        return std::move(pieces);
    }

private:
    // The piece to write on: the last, or a new one when it is full.
    std::string& Piece() {
        if (pieces.empty() || pieces.back().size() >= kPiece) {
            pieces.emplace_back().reserve(kPiece + 512);
        }
        return pieces.back();
    }
    void Append(std::string_view text) { Piece() += text; }
};

// One input as read and converted; `ok` is false for one that failed (and
// was named).
struct Converted {
    bool ok = false;
    // The input as read: a project's file where the run keeps it, any other
    // input in `owned`.
    std::string_view text;
    std::unique_ptr<std::string> owned;
    // For files rewritten in place or checked: the file as it was read.
    zumbrel::cli::FileStamp stamp;
    zumbrel::cli::Conversion conversion;
    // A tuned dictionary file: left as it is, and not in the size report.
    bool dictionaryFile = false;
    // A CCScript file that no build compiles: left as it is.
    bool notCompiled = false;
};

// The CCScript files of a run, in their projects, and which of them are the
// tuned dictionary in use.
struct Scripts {
    zumbrel::cli::ScriptRun run;
    std::set<std::size_t> dictionaryFiles;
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

// Converts the projects' files, each project read as its build reads it,
// into `outcome` by file of the run. A project that cannot be read is named
// and left whole; a file that two projects compile differently is left too.
void ConvertProjects(const zumbrel::cli::Pipeline& pipeline, const Scripts& scripts,
                     std::vector<std::optional<zumbrel::cli::ProjectConversion>>& outcome,
                     std::vector<bool>& refused, std::string& dictionaryReport, Steps& steps) {
    const std::string_view verb =
        pipeline.Operation() == zumbrel::cli::Operation::Expand ? "expanding" : "compressing";
    const zumbrel::cli::ScriptRun& run = scripts.run;
    outcome.assign(run.files.size(), std::nullopt);
    refused.assign(run.files.size(), false);
    for (const zumbrel::cli::ScriptProject& project : run.projects) {
        if (!project.errors.empty()) {
            for (const std::string& error : project.errors) {
                Error(error + "; the files of " + zumbrel::cli::QuotedNameAlways(project.folder) +
                      " are left as they are");
            }
            for (const std::size_t file : project.files) {
                refused[file] = true;
            }
            continue;
        }
        std::vector<zumbrel::cli::ProjectInput> inputs;
        std::vector<std::size_t> fileOf;
        for (const std::size_t file : project.files) {
            if (scripts.dictionaryFiles.count(file) == 0) {
                inputs.push_back({Shown(run.files[file].path), run.files[file].text});
                fileOf.push_back(file);
            }
        }
        steps.Show("finding the dialogue in " + std::to_string(inputs.size()) + " files");
        std::vector<zumbrel::cli::ProjectConversion> results = pipeline.ConvertProject(
            inputs, pipeline.CountsSizes() ? &dictionaryReport : nullptr, [&](std::size_t k) {
                if (run.files[fileOf[k]].input) {
                    steps.Begin(verb, inputs[k].name);
                }
            });
        for (std::size_t k = 0; k < results.size(); ++k) {
            const std::size_t file = fileOf[k];
            if (!run.files[file].input) {
                continue;
            }
            if (!outcome[file]) {
                outcome[file] = std::move(results[k]);
            } else if (outcome[file]->failed != results[k].failed ||
                       outcome[file]->conversion.result != results[k].conversion.result) {
                Error(Shown(run.files[file].path) +
                      ": compiled by two projects that read it differently; left as it is");
                refused[file] = true;
            }
        }
    }
}

// Reads the inputs that belong to projects, each once, with a step of the
// progress line each. Gives which inputs could not be read; each is named.
std::vector<bool> ReadProjectInputs(const zumbrel::cli::InputList& list, Scripts& scripts,
                                    Steps& steps) {
    std::vector<bool> unread(list.files.size(), false);
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        if (const std::optional<std::size_t> at = scripts.run.inputs[i]) {
            steps.BeginReading(list.files[i].path);
            std::string error;
            if (!zumbrel::cli::ReadScriptFile(scripts.run.files[*at], error)) {
                Error(error);
                unread[i] = true;
            }
        }
    }
    return unread;
}

// Reads every input, then converts each. CCScript files are read by
// project, as the build compiles them, since a label of one file may be read
// raw through another; every other input is converted by itself. A failure
// is named, with the line for CCScript that cannot be read safely. Files
// that are rewritten in place or checked must be regular files, and their
// stamp lets a change by another program meanwhile be noticed.
std::vector<Converted> ConvertInputs(const zumbrel::cli::Pipeline& pipeline,
                                     const zumbrel::cli::InputList& list, Scripts& scripts,
                                     Destination destination, std::string& dictionaryReport,
                                     Steps& steps) {
    std::vector<Converted> converted(list.files.size());
    // The projects' files first, then their projects.
    const std::vector<bool> unread = ReadProjectInputs(list, scripts, steps);
    std::vector<std::optional<zumbrel::cli::ProjectConversion>> outcome;
    std::vector<bool> refused;
    ConvertProjects(pipeline, scripts, outcome, refused, dictionaryReport, steps);
    zumbrel::cli::LargeBuffer buffer;
    const std::string_view verb =
        pipeline.Operation() == zumbrel::cli::Operation::Expand ? "expanding" : "compressing";
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        Converted& into = converted[i];
        if (const std::optional<std::size_t> at = scripts.run.inputs[i]) {
            if (unread[i]) {
                continue;
            }
            const zumbrel::cli::ScriptFile& file = scripts.run.files[*at];
            into.text = file.text;
            into.stamp = file.stamp;
            if (scripts.dictionaryFiles.count(*at) != 0) {
                // The dictionary's own file is code, never dialogue.
                into.conversion.result = into.text;
                into.ok = into.dictionaryFile = true;
            } else if (refused[*at]) {
                continue;
            } else if (!file.compiled) {
                into.conversion.result = into.text;
                into.ok = into.notCompiled = true;
            } else if (outcome[*at] && outcome[*at]->failed) {
                NameUnreadable(input.path, outcome[*at]->errorLine, outcome[*at]->error);
            } else if (outcome[*at]) {
                into.conversion = std::move(outcome[*at]->conversion);
                into.ok = true;
            }
            continue;
        }
        steps.BeginReading(input.path);
        buffer.resize(0);
        if (EachFileByItself(destination)) {
            std::string error;
            if (!zumbrel::cli::ReadRegularFile(input.path, buffer, into.stamp, error)) {
                Error(error);
                continue;
            }
        } else if (!ReadInput(input.path, buffer)) {
            continue;
        }
        into.owned = std::make_unique<std::string>(buffer.view());
        into.text = *into.owned;
        if (!input.ccs) {
            steps.Begin(verb, Shown(input.path));
            into.conversion = pipeline.Convert(into.text);
            into.ok = true;
            continue;
        }
        if (zumbrel::IsTunedDictionaryFile(into.text)) {
            into.conversion.result = into.text;
            into.ok = into.dictionaryFile = true;
            continue;
        }
        // Standard input or a pipe read as CCScript: a project of its own.
        steps.Begin(verb, Shown(input.path));
        std::vector<zumbrel::cli::ProjectConversion> results = pipeline.ConvertProject(
            {{Shown(input.path), into.text}}, pipeline.CountsSizes() ? &dictionaryReport : nullptr);
        if (results[0].failed) {
            NameUnreadable(input.path, results[0].errorLine, results[0].error);
            continue;
        }
        into.conversion = std::move(results[0].conversion);
        into.ok = true;
    }
    return converted;
}

// Writes the results one after the other to `output` ("-" is standard
// output), then the size report when asked for: to standard output each as
// it stands, to a file joined, since the file is replaced as a whole.
int WriteResults(const zumbrel::cli::Pipeline& pipeline, const std::string& output,
                 const std::vector<std::string_view>& results, std::vector<std::string> report) {
    std::string joined;
    std::vector<std::string_view> pieces = results;
    if (output != "-" && results.size() != 1) {
        for (const std::string_view result : results) {
            joined += result;
        }
        pieces = {joined};
    }
    zumbrel::cli::FileWriter writer(output);
    for (const std::string_view piece : pieces) {
        if (!writer.Write(piece)) {
            Error(writer.Error());
            return kFailure;
        }
    }
    // A report that cannot be written is a failure as well.
    if (pipeline.CountsSizes() && !Report(std::move(report))) {
        return kFailure;
    }
    return 0;
}

int WriteResult(const zumbrel::cli::Pipeline& pipeline, const std::string& output,
                std::string_view result, std::string report) {
    std::vector<std::string> pieces;
    pieces.push_back(std::move(report));
    return WriteResults(pipeline, output, {result}, std::move(pieces));
}

// The inputs file by file. In place, each file is rewritten whole when its
// result differs; --check only names it; a file that fails is left as it is
// and the others go on, and a file that another program changes meanwhile
// is left with that change. Otherwise the results follow one another in one
// result, and on any failure nothing is written.
int ProcessEach(const zumbrel::cli::Pipeline& pipeline, const zumbrel::cli::InputList& list,
                Scripts& scripts, Destination destination, const std::string& output) {
    bool failed = !list.errors.empty();
    bool changed = false;
    // The results in order, each where its conversion keeps it; and with
    // --check, the names of the files that would change.
    std::vector<std::string_view> results;
    std::string changing;
    SizeTally tally;
    std::string dictionaryReport;
    // Each file is read, converted, and (in place or checked) written or
    // looked at.
    const std::size_t n = list.files.size();
    Steps steps(EachFileByItself(destination) ? 3 * n : 2 * n);
    std::vector<Converted> converted =
        ConvertInputs(pipeline, list, scripts, destination, dictionaryReport, steps);
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        const zumbrel::cli::InputFile& input = list.files[i];
        if (!converted[i].ok) {
            failed = true;
            continue;
        }
        if (EachFileByItself(destination)) {
            steps.Begin(destination == Destination::Check ? "checking" : "writing",
                        Shown(input.path));
        }
        zumbrel::cli::Conversion& conversion = converted[i].conversion;
        const bool differs = conversion.result != converted[i].text;
        if (destination == Destination::Check && differs) {
            changed = true;
            changing += Shown(input.path);
            changing += '\n';
        } else if (destination == Destination::InPlace && differs) {
            zumbrel::cli::FileWriter writer(input.path);
            writer.ExpectUnchanged(converted[i].stamp, converted[i].text);
            if (!writer.Write(conversion.result)) {
                Error(writer.Error());
                failed = true;
                continue;
            }
        } else if (!EachFileByItself(destination)) {
            results.push_back(conversion.result);
        }
        if (converted[i].notCompiled) {
            tally.AddNotCompiled(Shown(input.path));
        } else if (!converted[i].dictionaryFile) {
            tally.Add(Shown(input.path), conversion);
        }
        // Done with: a file's result needs no memory while the next ones
        // are written.
        if (EachFileByItself(destination)) {
            std::string().swap(conversion.result);
        }
    }
    Progress().Clear();
    if (!EachFileByItself(destination)) {
        return failed ? kFailure
                      : WriteResults(pipeline, output, results, tally.TakeReport(dictionaryReport));
    }
    if (!changing.empty() && PrintOrFail(changing) != 0) {
        return kFailure;
    }
    if (pipeline.CountsSizes() && !Report(tally.TakeReport(dictionaryReport))) {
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
    Steps steps(list.files.size() + 1);
    for (const zumbrel::cli::InputFile& input : list.files) {
        steps.BeginReading(input.path);
        if (!ReadInput(input.path, text)) {
            return kFailure;
        }
    }
    const std::string_view input = text.view();
    // Pieces go to standard output, which may be the same terminal, as they
    // are made; the work is too quick to want a line of its own.
    Progress().Clear();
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

// The tuned dictionaries among the projects' files, known by their content.
// One that the build does not compile is refused: the game would keep its
// own dictionary while the project's text is compressed with that one. The
// compiled ones are marked as such in `scripts`.
bool FindTunedDictionaries(Scripts& scripts, std::vector<std::string>& compiled) {
    bool ok = true;
    for (std::size_t i = 0; i < scripts.run.files.size(); ++i) {
        zumbrel::cli::ScriptFile& file = scripts.run.files[i];
        std::string error;
        if (!zumbrel::cli::ReadScriptFile(file, error) ||
            !zumbrel::IsTunedDictionaryFile(file.text)) {
            continue;
        }
        if (!file.compiled) {
            ok = Error(Shown(file.path) +
                       ":1: a tuned dictionary that the build does not compile, since no file "
                       "of its project imports it: the game would keep its own dictionary; "
                       "move it to the top of the script folder or import it, or remove it") &&
                 false;
            continue;
        }
        scripts.dictionaryFiles.insert(i);
        compiled.push_back(file.path);
    }
    return ok;
}

// The dictionary of a run, named on standard error whenever its choice
// matters: a tuned one always, the game's when asked for or when CCScript is
// expanded (where a dictionary file gone missing would otherwise go
// unnoticed).
bool ChooseAndName(const Options& options, bool anyCcs, Scripts& scripts,
                   zumbrel::cli::DictionaryInUse& dictionary) {
    std::vector<std::string> found;
    if (!FindTunedDictionaries(scripts, found)) {
        return false;
    }
    std::string error;
    if (!zumbrel::cli::ChooseDictionary(options.dictionary, found, dictionary, error)) {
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

// Whether --tune-dictionary may write `target`: a regular file there must be
// a tuned dictionary (or empty), never a module of the user's.
bool MayReplace(const std::string& target) {
    struct stat info {};
    if (target == "-" || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size == 0) {
        return true;
    }
    zumbrel::cli::LargeBuffer text;
    zumbrel::cli::FileStamp stamp;
    std::string error;
    if (!zumbrel::cli::ReadRegularFile(target, text, stamp, error)) {
        return Error(error) && false;
    }
    if (zumbrel::IsTunedDictionaryFile(text.view())) {
        return true;
    }
    return Error(Shown(target) +
                 " exists and is not a tuned dictionary; it is left as it is: name a new file, "
                 "or remove that one first") &&
           false;
}

// Whether the build of one of the run's projects compiles `target`, a .ccs
// file that --tune-dictionary is to write: one at the top of a script
// folder, or one that the compile set reaches already.
bool CompiledByAProject(const std::string& target, const Scripts& scripts) {
    struct stat file {};
    if (::stat(target.c_str(), &file) == 0) {
        for (const zumbrel::cli::ScriptFile& known : scripts.run.files) {
            struct stat info {};
            if (known.compiled && ::stat(known.path.c_str(), &info) == 0 &&
                info.st_dev == file.st_dev && info.st_ino == file.st_ino) {
                return true;
            }
        }
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    struct stat holder {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) {
        return false;
    }
    for (const zumbrel::cli::ScriptProject& project : scripts.run.projects) {
        struct stat info {};
        if (::stat(project.folder.c_str(), &info) == 0 && info.st_dev == holder.st_dev &&
            info.st_ino == holder.st_ino) {
            return true;
        }
    }
    return false;
}

// --tune-dictionary: reads the dialogue of the projects (its codes through
// the dictionary that they use now), each as its build compiles it, chooses
// the phrases and writes the file.
int Tune(const Options& options) {
    const std::string& target = *options.tuneDictionary;
    const zumbrel::cli::InputList list = zumbrel::cli::ListInputs(options.inputs, true);
    for (const std::string& error : list.errors) {
        Error(error);
    }
    if (!list.errors.empty()) {
        return kFailure;
    }
    Scripts scripts;
    scripts.run = zumbrel::cli::FindScriptProjects(list.files);
    zumbrel::cli::DictionaryInUse dictionary;
    if (!ChooseAndName(options, true, scripts, dictionary)) {
        return kFailure;
    }
    // The progress line: reading the files takes the first 5 per cent,
    // finding their dialogue and tuning the rest.
    constexpr double kReadingShare = 0.05;
    Steps steps(list.files.size(), kReadingShare);
    const std::vector<bool> unread = ReadProjectInputs(list, scripts, steps);
    if (std::find(unread.begin(), unread.end(), true) != unread.end()) {
        return kFailure;
    }
    // Each project's files as its build compiles them; an input that is no
    // regular file is a project of its own.
    std::vector<std::vector<zumbrel::ProjectSource>> projects;
    bool unreadable = false;
    for (const zumbrel::cli::ScriptProject& project : scripts.run.projects) {
        for (const std::string& error : project.errors) {
            Error(error);
            unreadable = true;
        }
        std::vector<zumbrel::ProjectSource> sources;
        for (const std::size_t f : project.files) {
            if (scripts.dictionaryFiles.count(f) == 0) {
                sources.push_back({Shown(scripts.run.files[f].path), scripts.run.files[f].text});
            }
        }
        projects.push_back(std::move(sources));
    }
    if (unreadable) {
        return kFailure;
    }
    std::vector<std::string> standalone;
    zumbrel::cli::LargeBuffer buffer;
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        if (!scripts.run.inputs[i]) {
            steps.BeginReading(list.files[i].path);
            buffer.resize(0);
            if (!ReadInput(list.files[i].path, buffer)) {
                return kFailure;
            }
            standalone.emplace_back(buffer.view());
        }
    }
    for (std::size_t i = 0, k = 0; i < list.files.size(); ++i) {
        if (!scripts.run.inputs[i]) {
            projects.push_back({{Shown(list.files[i].path), standalone[k++]}});
        }
    }
    const bool inProject =
        zumbrel::cli::IsCcsName(target) && zumbrel::cli::LiesInProjectOf(target, options.inputs);
    if (inProject && !CompiledByAProject(target, scripts)) {
        Error(Shown(target) +
              " would be a tuned dictionary that the build does not compile, since no file of "
              "its project imports it: write it at the top of the script folder");
        return kFailure;
    }
    const zumbrel::TuneTarget where{Shown(target), inProject,
                                    !dictionary.IsGame() &&
                                        zumbrel::cli::SameFile(target, dictionary.path)};
    // Messages name the current dictionary's file as the listing does.
    zumbrel::DictionaryInUse current = dictionary;
    if (!current.IsGame()) {
        current.path = Shown(current.path);
    }
    zumbrel::TuningProgress tuning;
    if (Progress().Enabled()) {
        tuning = [](double done, std::string_view doing) {
            Progress().Show(kReadingShare + (1 - kReadingShare) * done, std::string(doing));
        };
    }
    const zumbrel::TuneOutcome tuned = zumbrel::TuneProjects(
        projects, current, options.dictionary.has_value(), where, ZUMBREL_VERSION, tuning);
    for (const std::string& error : tuned.errors) {
        Error(error);
    }
    if (!tuned.Ok()) {
        return kFailure;
    }
    if (!MayReplace(target)) {
        return kFailure;
    }
    // The file may be standard output, on the same terminal.
    Progress().Clear();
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
    Scripts scripts;
    scripts.run = zumbrel::cli::FindScriptProjects(list.files);
    zumbrel::cli::DictionaryInUse dictionary;
    if (!ChooseAndName(options, anyCcs, scripts, dictionary)) {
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
    return ProcessEach(pipeline, list, scripts, destination, output);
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
    zumbrel::cli::PreferHugePagesForTheHeap();
    HoldClosedStandardDescriptors();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Error("out of memory");
        return kFailure;
    }
}
