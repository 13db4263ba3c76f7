// zumbrel-cli, run as a real program.

#include "file_writer.h"
#include "input_files.h"
#include "quoted_name.h"

#include "reference.h"
#include "zumbrel/engine.h"

#include "process_runner.h"
#include "tuner_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* Program() {
    return ZUMBREL_CLI_PATH;
}

using Outcome = zk_test::ProcessResult;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// What a terminal shows once `output` is written to it: a carriage return
// goes back to the start of the line, a line feed to the start of the next,
// and every other byte takes the next column, over what stood there.
std::string Screen(const std::string& output) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : output) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) {
                line.resize(column + 1, ' ');
            }
            line[column++] = c;
        }
    }
    std::string screen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line;
        if (i + 1 < lines.size()) {
            screen += '\n';
        }
    }
    return screen;
}

// The progress lines drawn in `output`: each text after a carriage return
// that starts like one.
std::vector<std::string> ProgressLines(const std::string& output) {
    std::vector<std::string> found;
    for (std::size_t at = output.find("\rzumbrel-cli: "); at != std::string::npos;
         at = output.find("\rzumbrel-cli: ", at + 1)) {
        const std::size_t end = output.find_first_of("\r\n", at + 1);
        std::string line = output.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        line.erase(line.find_last_not_of(' ') + 1);
        found.push_back(line);
    }
    return found;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zumbrel-cli-test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        work_ = dir_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // How the program is started: its standard streams, a signal waiting for
    // it, a command in front of it.
    struct Launch {
        std::vector<std::string> args;
        std::string input;
        // Standard output: captured when empty, else this path opened with
        // outFlags; closed when closeOut is set. The same for errors.
        std::string outPath;
        int outFlags = O_WRONLY | O_CREAT | O_TRUNC;
        bool closeOut = false;
        std::string errPath;
        bool closeErr = false;
        // Standard error is a terminal, whose output is captured.
        bool errTerminal = false;
        // A signal that the program starts with held back and pending; it
        // arrives as soon as the program lets it through.
        int pendingSignal = 0;
        // Words in front of the program, such as a shell that sets a limit.
        std::vector<std::string> wrapper;
        // RLIMIT_FSIZE for the program in bytes; 0 leaves it as it is.
        std::int64_t fileSizeLimit = 0;
    };

    // Runs the program with the given arguments and standard input, in the
    // working folder work_.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        Launch launch;
        launch.args = args;
        launch.input = input;
        return Run(launch);
    }

    Outcome Run(const Launch& launch) {
        const auto stream = [](bool close, const std::string& path, int flags) {
            if (close) {
                return zk_test::Output::Closed();
            }
            return path.empty() ? zk_test::Output::Captured() : zk_test::Output::To(path, flags);
        };
        zk_test::Command command;
        command.program = Program();
        command.args = launch.args;
        command.wrapper = launch.wrapper;
        command.input = launch.input;
        command.out = stream(launch.closeOut, launch.outPath, launch.outFlags);
        command.err = launch.errTerminal ? zk_test::Output::Terminal()
                                         : stream(launch.closeErr, launch.errPath, O_WRONLY);
        command.workingFolder = work_.string();
        command.pendingSignal = launch.pendingSignal;
        command.fileSizeLimit = launch.fileSizeLimit;
        Outcome outcome = zk_test::RunProcess(command);
        EXPECT_EQ(outcome.startError, "");
        return outcome;
    }

    std::vector<std::string> WorkEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    fs::path work_;
};

const std::string kScript = "@The end... in the town\r\n[03]I'm here.\r\n";

TEST_F(Cli, CompressesStandardInput) {
    const Outcome r = Run({}, kScript);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[15 14][16 74][15 03][15 01][16 68]\r\n[03][16 CF][15 3E]\r\n");
    EXPECT_EQ(r.out, zumbrel::CompressReference(kScript));
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, ConcatenatesFilesAndStandardInputInOrder) {
    WriteFile(work_ / "a.txt", "@The");
    WriteFile(work_ / "b.txt", "end");
    // "@The " spans the end of the first file and standard input.
    const Outcome r = Run({"a.txt", "-", "b.txt"}, " ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[15 14][16 74]");
}

TEST_F(Cli, KeepsEveryByte) {
    const char raw[] = "\xFF\xFE the \x00\x80 in the \xC3(\r\n\r\0\xF0\x9F\x8E\xB5...";
    const std::string binary(raw, sizeof raw - 1);
    const Outcome r = Run({}, binary);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, zumbrel::CompressReference(binary));
    EXPECT_EQ(r.out.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(r.out.find(std::string("\x00\x80", 2)), std::string::npos);

    const Outcome back = Run({"--expand"}, r.out);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, binary);
}

TEST_F(Cli, WritesOutputFileInsteadOfStandardOutput) {
    WriteFile(work_ / "in.txt", kScript);
    WriteFile(work_ / "out.txt", "old content that is longer than the new one .........");
    const Outcome r = Run({"-o", "out.txt", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "out.txt"), zumbrel::Compress(kScript));
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST_F(Cli, StatsInGameBytes) {
    // Before: 23 characters, [03] and 9 characters; after: five codes, [03],
    // two codes. Line breaks count nothing.
    const Outcome r = Run({"--stats"}, kScript);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "before: 33 game bytes\nafter: 15 game bytes\nsaving: 54.5%\n");

    const Outcome empty = Run({"--stats"}, "");
    EXPECT_EQ(empty.err, "before: 0 game bytes\nafter: 0 game bytes\nsaving: 0.0%\n");

    const Outcome expanded = Run({"--stats", "--expand"}, "[15 01]");
    EXPECT_EQ(expanded.out, " in the ");
    EXPECT_EQ(expanded.err, "before: 2 game bytes\nafter: 8 game bytes\nsaving: -300.0%\n");
}

TEST_F(Cli, ExpandsCodesBackToPhrases) {
    WriteFile(work_ / "dump.txt", "[15 14][16 74][15 03][1C 02 05][15 00][15 bd][1501]\r\n");
    const Outcome r = Run({"--expand", "dump.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "@The end...[1C 02 05][15 00] be in the \r\n");
}

TEST_F(Cli, MissingFileIsNamedAndNothingIsWritten) {
    WriteFile(work_ / "out.txt", "keep me");
    WriteFile(work_ / "in.txt", "the");
    const Outcome r = Run({"-o", "out.txt", "in.txt", "no such file.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'no such file.txt'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "out.txt"), "keep me");
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"in.txt", "out.txt"}));

    const Outcome toStdout = Run({"missing.txt"});
    EXPECT_EQ(toStdout.status, 2);
    EXPECT_NE(toStdout.err.find("'missing.txt'"), std::string::npos);
    EXPECT_EQ(toStdout.out, "");

    // A folder cannot be read as a file.
    fs::create_directory(work_ / "folder");
    const Outcome folder = Run({"folder"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("'folder'"), std::string::npos) << folder.err;
}

TEST_F(Cli, FailedOutputLeavesNoFileBehind) {
    // Into a folder that does not exist: nothing is created.
    const Outcome r = Run({"-o", "missing/out.txt"}, "the");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing/out.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work_ / "missing"));
    EXPECT_TRUE(WorkEntries().empty());

    // Onto a folder: the rename fails, the folder and its content stay, and
    // the temporary file is gone.
    fs::create_directory(work_ / "target");
    WriteFile(work_ / "target" / "inside.txt", "x");
    const Outcome onFolder = Run({"-o", "target"}, "the");
    EXPECT_EQ(onFolder.status, 2);
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadFile(work_ / "target" / "inside.txt"), "x");
}

TEST_F(Cli, OutputThroughLinkOrPipeKeepsThem) {
    // A link to a file stays a link; the file it names gets the result.
    WriteFile(work_ / "real.txt", "old");
    fs::create_symlink("real.txt", work_ / "link.txt");
    const Outcome viaLink = Run({"-o", "link.txt"}, "the");
    EXPECT_EQ(viaLink.status, 0) << viaLink.err;
    EXPECT_TRUE(fs::is_symlink(work_ / "link.txt"));
    EXPECT_EQ(ReadFile(work_ / "real.txt"), "[16 47]");
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"link.txt", "real.txt"}));

    // A pipe cannot be replaced by a file: it is written into. This end is
    // open for reading and writing, so that neither side waits.
    const fs::path pipe = work_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const Outcome viaPipe = Run({"-o", "pipe"}, "the");
    EXPECT_EQ(viaPipe.status, 0) << viaPipe.err;
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    char buffer[64] = {};
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "[16 47]");
}

TEST_F(Cli, UsageHelpAndVersion) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: zumbrel-cli", 0), 0u) << help.out;
    for (const char* option : {"-o FILE", "--expand", "--stats", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zumbrel-cli ") + ZUMBREL_EXPECTED_VERSION + "\n");

    for (const char* section : {"Exit status:\n", "Example:\n  zumbrel-cli "}) {
        EXPECT_NE(help.out.find(section), std::string::npos) << section;
    }

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--bogus"}, {"-o"}, {"-o", "a", "-o", "b"}, {"--stats=yes"}}) {
        const Outcome r = Run(bad, "the");
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_EQ(r.out, "") << bad[0];
        EXPECT_NE(r.err.find("zumbrel-cli: "), std::string::npos) << bad[0];
        EXPECT_NE(r.err.find("'zumbrel-cli --help'"), std::string::npos) << bad[0];
    }
    // The examples that rewrite files in place work on a copy of the
    // project, as the README advises, never on the sources themselves.
    const std::size_t copy = help.out.find("\n  cp -r project/ build-project/\n");
    EXPECT_NE(copy, std::string::npos) << help.out;
    std::istringstream lines(help.out);
    std::size_t inPlaceExamples = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  zumbrel-cli ", 0) == 0 && line.find("--in-place") != std::string::npos) {
            ++inPlaceExamples;
            EXPECT_NE(line.find(" build-project/"), std::string::npos) << line;
            EXPECT_LT(copy, help.out.find(line)) << line;
        }
    }
    EXPECT_GE(inPlaceExamples, 1u);

    const Outcome unknown = Run({"--expand", "--bogus", "-x"}, "the");
    EXPECT_EQ(unknown.err.rfind("zumbrel-cli: unknown option '--bogus'\n", 0), 0u) << unknown.err;
    EXPECT_TRUE(WorkEntries().empty());
}

TEST_F(Cli, LongInputThroughPipe) {
    // Several megabytes through a pipe, whose length is not known before
    // the end: the input buffer grows while it is read.
    std::string script;
    while (script.size() < 5'000'000) {
        script += kScript;
    }
    WriteFile(work_ / "long.txt", script);
    Launch launch;
    launch.wrapper = {"/bin/sh", "-c", "cat long.txt | \"$0\" \"$@\""};
    launch.args = {"-o", "out.txt"};
    const Outcome r = Run(launch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(work_ / "out.txt") == zumbrel::Compress(script));
}

TEST_F(Cli, OptionSpellingsAndFileNamesThatAreNotUtf8) {
    // A file name keeps its bytes even where they are not UTF-8.
    const std::string odd = "in\xFF.txt";
    WriteFile(work_ / odd, "the");
    const std::string target = "out\xFE.txt";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", target, odd},
                                                 {"-o" + target, odd},
                                                 {"--output=" + target, odd},
                                                 {"--output", target, odd},
                                                 {odd, "-o", target}}) {
        fs::remove(work_ / target);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(ReadFile(work_ / target), "[16 47]") << args[0];
        EXPECT_EQ(WorkEntries(), (std::vector<std::string>{odd, target})) << args[0];
    }

    // After "--" a name that starts with a dash is a file.
    WriteFile(work_ / "-o", " in the ");
    const Outcome dashed = Run({"--", "-o"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, "[15 01]");
}

TEST_F(Cli, WriteProtectedTargetIsRefused) {
    // Refused by its mode, also for root, which the system itself lets write.
    WriteFile(work_ / "out.txt", "keep me");
    fs::permissions(work_ / "out.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome r = Run({"-o", "out.txt"}, "the");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'out.txt': Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(work_ / "out.txt"), "keep me");
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"out.txt"});
}

TEST_F(Cli, DanglingLinkGetsItsTargetAndLoopIsAnError) {
    fs::create_directory(work_ / "sub");
    fs::create_symlink("sub/new.txt", work_ / "dangling");
    const Outcome r = Run({"-o", "dangling"}, "the");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(work_ / "dangling"));
    EXPECT_EQ(ReadFile(work_ / "sub" / "new.txt"), "[16 47]");

    // A chain of links that is relative to each link's own folder.
    fs::create_symlink("../dangling", work_ / "sub" / "chain");
    fs::remove(work_ / "sub" / "new.txt");
    const Outcome chain = Run({"-o", "sub/chain"}, " in the ");
    EXPECT_EQ(chain.status, 0) << chain.err;
    EXPECT_EQ(ReadFile(work_ / "sub" / "new.txt"), "[15 01]");

    fs::create_symlink("loop-b", work_ / "loop-a");
    fs::create_symlink("loop-a", work_ / "loop-b");
    const Outcome loop = Run({"-o", "loop-a"}, "the");
    EXPECT_EQ(loop.status, 2);
    EXPECT_NE(loop.err.find("'loop-a': Too many levels of symbolic links"), std::string::npos)
        << loop.err;
    EXPECT_TRUE(fs::is_symlink(work_ / "loop-a"));
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"dangling", "loop-a", "loop-b", "sub"}));
}

TEST_F(Cli, LongestFileNamesCanBeWritten) {
    // The temporary file beside the target must fit the same name limit.
    for (const std::size_t length : {248u, 255u}) {
        const std::string name(length, 'n');
        for (const bool exists : {false, true}) {
            const Outcome r = Run({"-o", name}, exists ? " in the " : "the");
            EXPECT_EQ(r.status, 0) << length << ": " << r.err;
            EXPECT_EQ(ReadFile(work_ / name), exists ? "[15 01]" : "[16 47]") << length;
            EXPECT_EQ(WorkEntries(), std::vector<std::string>{name}) << length;
        }
        fs::remove(work_ / name);
    }
}

TEST_F(Cli, InterruptedWriteLeavesNoTemporaryFile) {
    // The signal is held back from the start and arrives once the program
    // lets it through, which it does as soon as the temporary file exists.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        WriteFile(work_ / "out.txt", "keep me");
        Launch launch;
        launch.args = {"-o", "out.txt"};
        launch.input = "the";
        launch.pendingSignal = signal;
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 128 + signal) << signal;
        EXPECT_EQ(ReadFile(work_ / "out.txt"), "keep me") << signal;
        EXPECT_EQ(WorkEntries(), std::vector<std::string>{"out.txt"}) << signal;
    }
}

TEST_F(Cli, StandardOutputByNameIsWrittenWhereItStands) {
    // Standard output is appended to a file: every name for it appends too.
    const fs::path log = dir_ / "log.txt";
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        WriteFile(log, "earlier\n");
        Launch launch;
        launch.args = {"-o", name};
        launch.input = "the";
        launch.outPath = log.string();
        launch.outFlags = O_WRONLY | O_APPEND;
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(ReadFile(log), "earlier\n[16 47]") << name;
    }
    EXPECT_TRUE(WorkEntries().empty());
}

TEST_F(Cli, FailedWriteOfStandardStreamsIsAnError) {
    struct Case {
        std::vector<std::string> args;
        bool fullOut;
        bool closeOut;
        bool fullErr;
    };
    for (const Case& c : std::vector<Case>{{{"--help"}, true, false, false},
                                           {{"--help"}, false, true, false},
                                           {{"--version"}, true, false, false},
                                           {{"--version"}, false, true, false},
                                           {{}, true, false, false},
                                           {{}, false, true, false},
                                           {{"-o", "-"}, true, false, false},
                                           {{"--stats", "-o", "out.txt"}, false, false, true},
                                           {{"--bogus"}, false, false, true}}) {
        Launch launch;
        launch.args = c.args;
        launch.input = "the";
        launch.outPath = c.fullOut ? "/dev/full" : "";
        launch.closeOut = c.closeOut;
        launch.errPath = c.fullErr ? "/dev/full" : "";
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 2) << shown;
        if (!c.fullErr) {
            EXPECT_NE(r.err.find("zumbrel-cli: cannot write standard output: "), std::string::npos)
                << shown << ": " << r.err;
        }
    }
}

TEST_F(Cli, OutOfMemoryExitsWithMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // A sparse input far larger than the limit on the address space.
    WriteFile(work_ / "out.txt", "keep me");
    { std::ofstream big(work_ / "big.txt", std::ios::binary); }
    fs::resize_file(work_ / "big.txt", std::uintmax_t{1} << 30);
    Launch launch;
    launch.wrapper = {"/bin/sh", "-c", "ulimit -v 400000 && exec \"$0\" \"$@\""};
    launch.args = {"-o", "out.txt", "big.txt"};
    const Outcome r = Run(launch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zumbrel-cli: out of memory\n");
    EXPECT_EQ(ReadFile(work_ / "out.txt"), "keep me");
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"big.txt", "out.txt"}));
#endif
}

// A CoilSnake-like project: .ccs files in a folder and a subfolder, one with
// a byte-order mark and CR LF, one without dialogue, and a text file that a
// folder argument does not take.
class CcsProject : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(work_ / "ccscript" / "sub");
        WriteFile(Path("a.ccs"), "l_1:\n  \"@1 in the 2\" next // 1 in the 2\n  \"...\" end\n");
        WriteFile(Path("b.ccs"),
                  "command e(x) \"1 in the 2 {x}\"\nimport \"in the.ccs\"\nimport \"sub/c.ccs\"\n");
        WriteFile(Path("sub/c.ccs"), "\xEF\xBB\xBFl:\r\n  \"3 that 4\" end\r\n");
        WriteFile(Path("notes.txt"), "1 in the 2\n");
        fs::permissions(Path("a.ccs"),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        for (const char* name : {"a.ccs", "b.ccs", "sub/c.ccs", "notes.txt"}) {
            fs::last_write_time(Path(name), kOld);
        }
    }

    fs::path Path(const std::string& name) const { return work_ / "ccscript" / name; }

    static inline const fs::file_time_type kOld =
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
};

TEST_F(CcsProject, CheckInPlaceAndSecondRun) {
    const std::string a = "l_1:\n  \"@1[15 01]2\" next // 1 in the 2\n  \"[15 03]\" end\n";
    const std::string b = ReadFile(Path("b.ccs"));
    const std::string c = "\xEF\xBB\xBFl:\r\n  \"3[15 02]4\" end\r\n";

    const Outcome check = Run({"--check", "ccscript"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out, "ccscript/a.ccs\nccscript/sub/c.ccs\n");
    EXPECT_EQ(fs::last_write_time(Path("a.ccs")), kOld);

    const Outcome inPlace = Run({"--in-place", "--stats", "ccscript"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(inPlace.out, "");
    EXPECT_EQ(ReadFile(Path("a.ccs")), a);
    EXPECT_EQ(ReadFile(Path("b.ccs")), b);
    EXPECT_EQ(ReadFile(Path("sub/c.ccs")), c);
    EXPECT_EQ(ReadFile(Path("notes.txt")), "1 in the 2\n");
    EXPECT_EQ(fs::status(Path("a.ccs")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::last_write_time(Path("b.ccs")), kOld);
    EXPECT_EQ(fs::last_write_time(Path("notes.txt")), kOld);
    EXPECT_EQ(inPlace.err, "ccscript/a.ccs: 14 -> 7 game bytes, saving 50.0%\n"
                           "ccscript/b.ccs: 0 -> 0 game bytes, saving 0.0%\n"
                           "ccscript/sub/c.ccs: 8 -> 4 game bytes, saving 50.0%\n"
                           "total: 22 -> 11 game bytes, saving 50.0%\n");
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"ccscript"});

    // The same command again, and with --optimal: nothing to do.
    for (const char* mode : {"--in-place", "--optimal"}) {
        fs::last_write_time(Path("a.ccs"), kOld);
        const Outcome again = Run({"--in-place", mode, "ccscript"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(ReadFile(Path("a.ccs")), a);
        EXPECT_EQ(fs::last_write_time(Path("a.ccs")), kOld) << mode;
    }
    const Outcome clean = Run({"--check", "ccscript/a.ccs", "ccscript"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");

    // Expanding gives the files back.
    EXPECT_EQ(Run({"--in-place", "--expand", "ccscript"}).status, 0);
    EXPECT_EQ(ReadFile(Path("a.ccs")),
              "l_1:\n  \"@1 in the 2\" next // 1 in the 2\n  \"...\" end\n");
    EXPECT_EQ(ReadFile(Path("sub/c.ccs")), "\xEF\xBB\xBFl:\r\n  \"3 that 4\" end\r\n");
}

// Each progress line is "zumbrel-cli: N% what", N never going back.
void ExpectPercentagesGoForward(const std::vector<std::string>& lines) {
    int last = -1;
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind("zumbrel-cli: ", 0), 0u) << line;
        const std::size_t sign = line.find("% ");
        ASSERT_NE(sign, std::string::npos) << line;
        ASSERT_GT(line.size(), sign + 2) << line;
        const int percent = std::stoi(line.substr(std::string("zumbrel-cli: ").size()));
        EXPECT_GE(percent, last) << line;
        EXPECT_LE(percent, 100) << line;
        last = percent;
    }
}

// On a terminal a run over files shows on standard error how far it has
// come and what it does, redrawn in place, and takes the line away before
// anything else is written: what stays on the screen is what the run writes
// without a terminal, which is all it writes into a file.
TEST_F(CcsProject, ProgressOnATerminalOnly) {
    const std::string stats = "ccscript/a.ccs: 14 -> 7 game bytes, saving 50.0%\n"
                              "ccscript/b.ccs: 0 -> 0 game bytes, saving 0.0%\n"
                              "ccscript/sub/c.ccs: 8 -> 4 game bytes, saving 50.0%\n"
                              "total: 22 -> 11 game bytes, saving 50.0%\n";
    Launch launch;
    launch.errTerminal = true;
    launch.args = {"--check", "ccscript"};
    const Outcome check = Run(launch);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "ccscript/a.ccs\nccscript/sub/c.ccs\n");
    const std::vector<std::string> checking = ProgressLines(check.err);
    EXPECT_NE(std::find(checking.begin(), checking.end(), "zumbrel-cli: 0% reading ccscript/a.ccs"),
              checking.end())
        << check.err;
    EXPECT_NE(
        std::find(checking.begin(), checking.end(), "zumbrel-cli: 88% checking ccscript/sub/c.ccs"),
        checking.end())
        << check.err;
    EXPECT_EQ(Screen(check.err), "");

    launch.args = {"--in-place", "--stats", "ccscript"};
    const Outcome inPlace = Run(launch);
    EXPECT_EQ(inPlace.status, 0);
    const std::vector<std::string> lines = ProgressLines(inPlace.err);
    ASSERT_GE(lines.size(), 3u) << inPlace.err;
    ExpectPercentagesGoForward(lines);
    for (const char* step : {"% reading ccscript/sub/c.ccs", "% compressing ccscript/sub/c.ccs",
                             "% writing ccscript/a.ccs"}) {
        EXPECT_TRUE(std::any_of(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return line.find(step) != std::string::npos; }))
            << step << "\n"
            << inPlace.err;
    }
    EXPECT_EQ(Screen(inPlace.err), stats);

    // Standard input may be the terminal someone types on: no line while it
    // is read.
    launch.args = {"--stats", "-", "ccscript/notes.txt"};
    launch.input = "1 in the 2\n";
    const Outcome typed = Run(launch);
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.err.find("standard input"), std::string::npos) << typed.err;
    EXPECT_NE(typed.err.find("% reading ccscript/notes.txt"), std::string::npos) << typed.err;
    EXPECT_EQ(Screen(typed.err), Run({"--stats", "-", "ccscript/notes.txt"}, launch.input).err);

    // Into a file: the report alone.
    const Outcome toFile = Run({"--in-place", "--expand", "--stats", "ccscript"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "zumbrel-cli: using the game's dictionary\n"
                          "ccscript/a.ccs: 7 -> 14 game bytes, saving -100.0%\n"
                          "ccscript/b.ccs: 0 -> 0 game bytes, saving 0.0%\n"
                          "ccscript/sub/c.ccs: 4 -> 8 game bytes, saving -100.0%\n"
                          "total: 11 -> 22 game bytes, saving -100.0%\n");
}

TEST_F(CcsProject, BadFilesAreNamedAndLeftWhileTheOthersGoOn) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"bad1.ccs", "l:\n  \"1 in the 2\n"},         {"bad2.ccs", "l:\n/* 1 in the 2\n"},
        {"bad3.ccs", "l:\n\n  \"1 in the [10 2\"\n"}, {"bad4.ccs", "l:\n  \"1 in the {2\"\n"},
        {"bad5.ccs", "l:\n  \"1 in the \xFF\"\n"},
    };
    for (const auto& [name, text] : bad) {
        WriteFile(Path(name), text);
        fs::last_write_time(Path(name), kOld);
    }
    const Outcome r = Run({"--in-place", "ccscript"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zumbrel-cli: ccscript/bad1.ccs:2: line break inside a string; left as it is\n"
                     "zumbrel-cli: ccscript/bad2.ccs:2: unterminated comment; left as it is\n"
                     "zumbrel-cli: ccscript/bad3.ccs:3: '[' without ']' in a string; left as it "
                     "is\n"
                     "zumbrel-cli: ccscript/bad4.ccs:2: '{' without '}' in a string; left as it "
                     "is\n"
                     "zumbrel-cli: ccscript/bad5.ccs:2: invalid UTF-8; left as it is\n");
    for (const auto& [name, text] : bad) {
        EXPECT_EQ(ReadFile(Path(name)), text) << name;
        EXPECT_EQ(fs::last_write_time(Path(name)), kOld) << name;
    }
    EXPECT_EQ(ReadFile(Path("sub/c.ccs")), "\xEF\xBB\xBFl:\r\n  \"3[15 02]4\" end\r\n");

    // To standard output: all files are read, and nothing is written.
    const Outcome stream = Run({"ccscript/a.ccs", "ccscript/bad1.ccs"});
    EXPECT_EQ(stream.status, 2);
    EXPECT_EQ(stream.out, "");
}

// A label named raw in one file is left alone in another, and --stats says
// which, why and where the deciding reference stands.
TEST_F(CcsProject, LabelsReadRawAcrossFilesAreLeftAloneAndNamed) {
    WriteFile(Path("main.ccs"), "l_0:\n  ROM[0xC49EA4] = \"[{e(data.flyover)}]\"\n");
    WriteFile(Path("data.ccs"), "flyover:\n  \"1 in the 2\" eob\ntalk:\n  \"1 in the 2\" eob\n");
    const Outcome r =
        Run({"--in-place", "--stats", Path("main.ccs").string(), Path("data.ccs").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("data.ccs")),
              "flyover:\n  \"1 in the 2\" eob\ntalk:\n  \"1[15 01]2\" eob\n");
    const std::string main = Path("main.ccs").string();
    const std::string data = Path("data.ccs").string();
    // The sizes are of the text that compression sees: the flyover's text
    // is not counted.
    EXPECT_EQ(r.err, main + ": 0 -> 0 game bytes, saving 0.0%\n" + data +
                         ": 10 -> 4 game bytes, saving 60.0%\n" + data +
                         ":1 flyover: raw reference at " + main + ":2\n" +
                         "total: 10 -> 4 game bytes, saving 60.0%\n");
}

// A report of thousands of labels left alone (far longer than the pieces it
// is kept in) lists every one of them, in order, once, with the total last.
TEST_F(CcsProject, ALongReportListsEveryLabelInOrder) {
    constexpr int kLabels = 3000;
    std::string chain = "ROM[0xC49EA4] = long chain_label_0\n";
    for (int i = 0; i < kLabels; ++i) {
        chain += "chain_label_" + std::to_string(i) + ": \"1 in the 2\"\n";
    }
    WriteFile(Path("chain.ccs"), chain);
    const std::string file = Path("chain.ccs").string();
    const Outcome r = Run({"--check", "--stats", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected = file + ": 0 -> 0 game bytes, saving 0.0%\n" + file +
                           ":2 chain_label_0: raw reference at " + file + ":1\n";
    for (int i = 1; i < kLabels; ++i) {
        expected += file + ":" + std::to_string(i + 2) + " chain_label_" + std::to_string(i) +
                    ": falls through from chain_label_" + std::to_string(i - 1) +
                    ", raw reference at " + file + ":1\n";
    }
    expected += "total: 0 -> 0 game bytes, saving 0.0%\n";
    ASSERT_GT(expected.size(), 200'000u);
    EXPECT_EQ(r.err, expected);
}

TEST_F(Cli, OptimalCcsAndTheirUsage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "[15 02]ed[15 0C]"},
        {{"--optimal"}, "[15 02][15 33]"},
        {{"--ccs"}, " that ed to "},
    };
    for (const auto& [args, expected] : cases) {
        const Outcome r = Run(args, " that ed to ");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    const std::string source = "l: \" that ed to \" // that\n";
    EXPECT_EQ(Run({"--ccs", "--optimal"}, source).out, "l: \"[15 02][15 33]\" // that\n");
    WriteFile(work_ / "s.ccs", source);
    EXPECT_EQ(Run({"s.ccs"}).out, "l: \"[15 02]ed[15 0C]\" // that\n");

    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"--optimal", "--expand"}, "--optimal and --expand cannot be combined"},
        {{"--in-place", "--check", "s.ccs"}, "--in-place and --check cannot be combined"},
        {{"--in-place", "-o", "x", "s.ccs"}, "--in-place and -o cannot be combined"},
        {{"--check"}, "--check needs files or folders, not standard input"},
        {{"--in-place", "s.ccs", "-"}, "--in-place needs files or folders, not standard input"},
    };
    for (const auto& [args, message] : usage) {
        const Outcome r = Run(args, source);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.err.rfind("zumbrel-cli: " + message + "\n", 0), 0u) << r.err;
    }
    EXPECT_EQ(ReadFile(work_ / "s.ccs"), source);
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"s.ccs"});

    const Outcome help = Run({"--help"});
    for (const char* option : {"--optimal", "--ccs", "--in-place", "--check", "FOLDER"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// --in-place writes a file that has other names, or whose owner this user
// cannot give to a new file, into itself: the other names see the result,
// and owner, group and mode stay.
TEST_F(CcsProject, InPlaceKeepsHardLinksAndOwner) {
    const std::string compressed = "l_1:\n  \"@1[15 01]2\" next // 1 in the 2\n  \"[15 03]\" end\n";
    fs::create_hard_link(Path("a.ccs"), work_ / "other-name.ccs");
    struct stat before {};
    ASSERT_EQ(::stat(Path("a.ccs").c_str(), &before), 0);
    const Outcome r = Run({"--in-place", "ccscript/a.ccs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("a.ccs")), compressed);
    EXPECT_EQ(ReadFile(work_ / "other-name.ccs"), compressed);
    EXPECT_EQ(fs::hard_link_count(Path("a.ccs")), 2u);
    struct stat after {};
    ASSERT_EQ(::stat(Path("a.ccs").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::status(Path("a.ccs")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"ccscript", "other-name.ccs"}));

    // Another user's file that this user may write: only root could give a
    // new file that owner.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start the program as another user";
    }
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(work_ / "ccscript", fs::perms::all);
    const fs::path c = Path("sub/c.ccs");
    fs::permissions(work_ / "ccscript" / "sub", fs::perms::all);
    // The other files of the project are read too.
    fs::permissions(Path("a.ccs"), fs::perms::others_read, fs::perm_options::add);
    ASSERT_EQ(::chown(c.c_str(), 4321, 4322), 0);
    fs::permissions(c, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read | fs::perms::others_write);
    Launch asOther;
    asOther.wrapper = {"/usr/bin/setpriv", "--reuid=1234", "--regid=1234", "--clear-groups"};
    asOther.args = {"--in-place", "ccscript/sub/c.ccs"};
    const Outcome other = Run(asOther);
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadFile(c), "\xEF\xBB\xBFl:\r\n  \"3[15 02]4\" end\r\n");
    struct stat owned {};
    ASSERT_EQ(::stat(c.c_str(), &owned), 0);
    EXPECT_EQ(owned.st_uid, 4321u);
    EXPECT_EQ(owned.st_gid, 4322u);
    EXPECT_EQ(owned.st_mode & 07777, 0646u);
}

// A pipe or a device given to --check or --in-place is refused at once
// instead of holding the run; the other files go on.
TEST_F(CcsProject, FilesThatAreNotRegularAreRefused) {
    ASSERT_EQ(::mkfifo((work_ / "pipe.ccs").c_str(), 0600), 0);
    for (const char* mode : {"--check", "--in-place"}) {
        Launch launch;
        // A run that blocks ends here instead of holding the tests.
        launch.wrapper = {"/usr/bin/timeout", "20"};
        launch.args = {mode, "pipe.ccs", "/dev/null", "ccscript/sub/c.ccs"};
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 2) << mode;
        EXPECT_EQ(r.err, "zumbrel-cli: cannot read 'pipe.ccs': not a regular file\n"
                         "zumbrel-cli: cannot read '/dev/null': not a regular file\n")
            << mode;
    }
    EXPECT_EQ(ReadFile(Path("sub/c.ccs")), "\xEF\xBB\xBFl:\r\n  \"3[15 02]4\" end\r\n");
}

// Names with line breaks, other control characters, quotes or bytes that
// are not UTF-8 are shown quoted, in listings as in messages.
TEST_F(Cli, FileNamesAreQuotedInMessagesAndListings) {
    const std::string source = "l:\n  \"1 in the 2\"\n";
    const std::string broken = "l:\n  \"1 in the 2\n";
    for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>>{
             {"new\nline.ccs", "'new'$'\\n''line.ccs'"},
             {"it's.ccs", "'it'\\''s.ccs'"},
             {"\x1B[31mred.ccs", "$'\\033''[31mred.ccs'"},
         }) {
        WriteFile(work_ / name, source);
        const Outcome check = Run({"--check", "--stats", name});
        EXPECT_EQ(check.status, 1) << shown;
        EXPECT_EQ(check.out, shown + "\n");
        EXPECT_EQ(check.err.substr(0, check.err.find(':')), shown);
        WriteFile(work_ / name, broken);
        const Outcome bad = Run({"--in-place", name});
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err,
                  "zumbrel-cli: " + shown + ":2: line break inside a string; left as it is\n");
        fs::remove(work_ / name);
    }
    const Outcome missing = Run({"tab\there.txt", "-o", "out\n.txt"});
    EXPECT_EQ(missing.err, "zumbrel-cli: cannot open 'tab'$'\\t''here.txt': No such file or "
                           "directory\n");
}

TEST(QuotedName, ShellEscapes) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // name, quoted where needed, always quoted
        {"a.ccs", "a.ccs", "'a.ccs'"},
        {"ccscript/sub-1/x_y+z@1,2:3=4%.ccs", "ccscript/sub-1/x_y+z@1,2:3=4%.ccs",
         "'ccscript/sub-1/x_y+z@1,2:3=4%.ccs'"},
        {"", "''", "''"},
        {"two words", "'two words'", "'two words'"},
        {"caf\xC3\xA9.ccs", "caf\xC3\xA9.ccs", "'caf\xC3\xA9.ccs'"},
        {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
        {"\n", "$'\\n'", "$'\\n'"},
        {"\t\r\x7F"
         "x",
         "$'\\t\\r\\177''x'", "$'\\t\\r\\177''x'"},
        {"'", "\\'", "\\'"},
        {"a'b", "'a'\\''b'", "'a'\\''b'"},
        {"in\xFF.txt", "'in'$'\\377''.txt'", "'in'$'\\377''.txt'"},
        // A control character of two bytes (U+0085) and a line separator.
        {"x\xC2\x85y\xE2\x80\xA8", "'x'$'\\302\\205''y'$'\\342\\200\\250'",
         "'x'$'\\302\\205''y'$'\\342\\200\\250'"},
        {"$HOME `x` \"q\" \\", "'$HOME `x` \"q\" \\'", "'$HOME `x` \"q\" \\'"},
    };
    for (const auto& [name, quoted, always] : cases) {
        EXPECT_EQ(zumbrel::cli::QuotedName(name), quoted) << name;
        EXPECT_EQ(zumbrel::cli::QuotedNameAlways(name), always) << name;
    }
}

// A file that another program changes between the read and the write keeps
// that change, whether it is replaced or written into itself (when it has a
// second name), and the failure names the file.
TEST_F(Cli, WriteRefusesAFileChangedSinceItWasRead) {
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> changes = {
        {"same size", [](const fs::path& p) { WriteFile(p, "THE TEXT"); }},
        {"appended", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"replaced",
         [](const fs::path& p) {
             WriteFile(p.string() + ".new", "the text");
             fs::rename(p.string() + ".new", p);
         }},
        {"mode",
         [](const fs::path& p) {
             fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
         }},
    };
    for (const bool linked : {false, true}) {
        for (const auto& [what, change] : changes) {
            const fs::path file = work_ / "it's.ccs";
            WriteFile(file, "the text");
            if (linked) {
                fs::create_hard_link(file, work_ / "second");
            }
            zumbrel::cli::LargeBuffer text;
            zumbrel::cli::FileStamp stamp;
            std::string error;
            ASSERT_TRUE(zumbrel::cli::ReadRegularFile(file, text, stamp, error)) << error;
            change(file);
            const std::string changed = ReadFile(file);
            zumbrel::cli::FileWriter writer(file);
            writer.ExpectUnchanged(stamp, text.view());
            EXPECT_FALSE(writer.Write("[15 25] text")) << what << linked;
            EXPECT_EQ(writer.Error(), zumbrel::cli::QuotedNameAlways(file.string()) +
                                          " was changed by another program while it was "
                                          "worked on; left as it is")
                << what << linked;
            EXPECT_EQ(ReadFile(file), changed) << what << linked;

            // Unchanged, it is written.
            text.resize(0);
            ASSERT_TRUE(zumbrel::cli::ReadRegularFile(file, text, stamp, error)) << error;
            zumbrel::cli::FileWriter again(file);
            again.ExpectUnchanged(stamp, text.view());
            EXPECT_TRUE(again.Write("[15 25] text")) << again.Error();
            EXPECT_EQ(ReadFile(file), "[15 25] text");
            fs::remove(work_ / "second");
        }
    }
    EXPECT_EQ(WorkEntries(), std::vector<std::string>{"it's.ccs"});
}

// A file read into room that another buffer holds, sized from its length
// when it was listed: what has grown since goes on into memory of its own,
// and nothing is lost either way.
TEST_F(Cli, ReadingIntoRoomOfAKnownSizeKeepsEveryByte) {
    const std::string text = "l: \"Hello\" end\n";
    const fs::path file = work_ / "a.ccs";
    WriteFile(file, text);
    for (const std::size_t room : {text.size() + 8, text.size() + 1, text.size(), std::size_t{4}}) {
        std::string buffer(room, '#');
        zumbrel::cli::FixedRoom into{buffer.data(), room, 0, {}};
        zumbrel::cli::FileStamp stamp;
        std::string error;
        ASSERT_TRUE(zumbrel::cli::ReadRegularFile(file, into, stamp, error)) << error;
        EXPECT_EQ(std::string(into.data, into.size) + into.spill, text) << room;
        EXPECT_EQ(into.spill.empty(), room >= text.size()) << room;
    }
}

// Files written by name under work_, folders made as needed.
class ScriptFolders : public Cli {
protected:
    void Put(const std::string& name, const std::string& text) {
        fs::create_directories((work_ / name).parent_path());
        WriteFile(work_ / name, text);
    }
    std::string Get(const std::string& name) const { return ReadFile(work_ / name); }
};

// A translation keeps two variants of its script side by side with the same
// module names: each folder is its own project, so a raw reference in one
// folder's main file keeps its own folder's label only. A main file named
// main.CCS is compiled and read. A .ccs file that no build compiles is named
// in --stats and left alone. Each way of naming the files gives the same
// result, and a second run has nothing to do.
TEST_F(ScriptFolders, EachScriptFolderIsAProjectOfItsOwn) {
    const std::string data =
        "l_0xe10b9c:\n  \"1 in the 2\" eob\nl_0xe10b9d:\n  \"1 in the 2\" eob\n";
    const std::vector<std::vector<std::string>> runs = {
        {"repo"},
        {"repo/ccscript-EarthBound", "repo/ccscript-Mother"},
        {"repo/ccscript-EarthBound/data_55.ccs", "repo/ccscript-Mother/data_55.ccs"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front());
        fs::remove_all(work_ / "repo");
        Put("repo/ccscript-EarthBound/main.ccs",
            "l_0:\n  ROM[0xC49EA4] = \"[{e(data_55.l_0xe10b9c)}]\"\n");
        Put("repo/ccscript-EarthBound/data_55.ccs", data);
        Put("repo/ccscript-Mother/main.CCS",
            "l_0:\n  ROM[0xC49EA4] = \"[{e(data_55.l_0xe10b9d)}]\"\n");
        Put("repo/ccscript-Mother/data_55.ccs", data);
        Put("repo/tools/notes.ccs", "l:\n  \"1 in the 2\" eob\n");

        std::vector<std::string> inPlace = {"--in-place", "--stats"};
        inPlace.insert(inPlace.end(), args.begin(), args.end());
        const Outcome r = Run(inPlace);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Get("repo/ccscript-EarthBound/data_55.ccs"),
                  "l_0xe10b9c:\n  \"1 in the 2\" eob\nl_0xe10b9d:\n  \"1[15 01]2\" eob\n");
        EXPECT_EQ(Get("repo/ccscript-Mother/data_55.ccs"),
                  "l_0xe10b9c:\n  \"1[15 01]2\" eob\nl_0xe10b9d:\n  \"1 in the 2\" eob\n");
        EXPECT_EQ(Get("repo/tools/notes.ccs"), "l:\n  \"1 in the 2\" eob\n");
        EXPECT_EQ(r.err.find("repo/tools/notes.ccs: not compiled") != std::string::npos,
                  args.size() == 1)
            << r.err;
        EXPECT_NE(r.err.find("repo/ccscript-Mother/data_55.ccs:3 l_0xe10b9d: raw reference at "
                             "repo/ccscript-Mother/main.CCS:2"),
                  std::string::npos)
            << r.err;

        std::vector<std::string> check = {"--check"};
        check.insert(check.end(), args.begin(), args.end());
        const Outcome again = Run(check);
        EXPECT_EQ(again.status, 0) << again.out << again.err;
    }
}

// Imports by path and by name are compiled, relative to the importing file;
// files nothing imports are not. Two modules of one name make a project
// that cannot be built: both files are named with the line, that project is
// left whole, and the other project of the run goes on.
TEST_F(ScriptFolders, ImportsAreFollowedAndAModuleNamedTwiceIsRefused) {
    Put("a/ccscript/main.ccs", "import \"text/more.ccs\"\nl:\n  \"1 in the 2\" eob\n");
    // Found whatever the case of its name, as on Windows.
    Put("a/ccscript/text/more.ccs", "import Deeper\nm:\n  \"1 in the 2\" eob\n");
    Put("a/ccscript/text/deeper.ccs", "d:\n  \"1 in the 2\" eob\n");
    Put("a/ccscript/old/unused.ccs", "u:\n  \"1 in the 2\" eob\n");
    Put("b/ccscript/main.ccs", "l:\n  \"1 in the 2\" eob\n\nimport \"sub/data.ccs\"\n");
    Put("b/ccscript/data.ccs", "d:\n  \"1 in the 2\" eob\n");
    Put("b/ccscript/sub/data.ccs", "s:\n  \"1 in the 2\" eob\n");

    const Outcome r = Run({"--in-place", "a", "b"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zumbrel-cli: b/ccscript/main.ccs:4: imports b/ccscript/sub/data.ccs, whose "
                     "module name \"data\" is also that of b/ccscript/data.ccs; the compiler "
                     "refuses two modules of one name; the files of 'b/ccscript' are left as "
                     "they are\n");
    for (const char* name :
         {"a/ccscript/main.ccs", "a/ccscript/text/more.ccs", "a/ccscript/text/deeper.ccs"}) {
        EXPECT_NE(Get(name).find("\"1[15 01]2\""), std::string::npos) << name;
    }
    for (const char* name : {"a/ccscript/old/unused.ccs", "b/ccscript/main.ccs",
                             "b/ccscript/data.ccs", "b/ccscript/sub/data.ccs"}) {
        EXPECT_NE(Get(name).find("\"1 in the 2\""), std::string::npos) << name;
    }
}

// One file named twice, by a folder and by name, or through a link, is read
// and written once: no "changed by another program", and listed once.
TEST_F(ScriptFolders, TheSameFileTwiceIsWorkedOnOnce) {
    const std::string plain = "l:\n  \"1 in the 2\" eob\n";
    const std::vector<std::vector<std::string>> runs = {
        {"ccscript", "ccscript/main.ccs"},
        {"ccscript/main.ccs", "ccscript/./main.ccs", "link.ccs"},
        {"ccscript/main.ccs", "ccscript/main.ccs"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.back());
        Put("ccscript/main.ccs", plain);
        fs::remove(work_ / "link.ccs");
        fs::create_symlink("ccscript/main.ccs", work_ / "link.ccs");
        std::vector<std::string> check = {"--check"};
        check.insert(check.end(), args.begin(), args.end());
        const Outcome listed = Run(check);
        EXPECT_EQ(listed.status, 1) << listed.err;
        EXPECT_EQ(listed.out, "ccscript/main.ccs\n");

        const Outcome streamed = Run(args);
        EXPECT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_EQ(streamed.out, "l:\n  \"1[15 01]2\" eob\n");

        std::vector<std::string> inPlace = {"--in-place"};
        inPlace.insert(inPlace.end(), args.begin(), args.end());
        const Outcome r = Run(inPlace);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Get("ccscript/main.ccs"), "l:\n  \"1[15 01]2\" eob\n");
    }
}

// Under a file size limit (ulimit -f) a result that does not fit is refused:
// a plain file and a file with a second name both keep their old content
// whole, no temporary file stays, and the exit status is 2 with a message.
TEST_F(Cli, WritesUnderAFileSizeLimitLeaveTheFileWhole) {
    std::string compressed;
    for (int i = 0; i < 45000; ++i) {
        compressed += "[15 01]";
    }
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        fs::remove_all(work_);
        fs::create_directory(work_);
        WriteFile(work_ / "big.txt", compressed);
        if (linked) {
            fs::create_hard_link(work_ / "big.txt", work_ / "other.txt");
        }
        Launch launch;
        launch.args = {"--expand", "--in-place", "big.txt"};
        // Between the old size, 315,000 bytes, and the new, 360,000.
        launch.fileSizeLimit = 330000;
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("'big.txt'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(work_ / "big.txt"), compressed);
        const std::vector<std::string> names = {"big.txt", "other.txt"};
        EXPECT_EQ(WorkEntries(),
                  std::vector<std::string>(names.begin(), names.begin() + 1 + linked));
    }
}

} // namespace

namespace {

// Generated dialogue for a project: English-like, or in a made-up language
// whose letters are bracketed bytes, one or two to a letter.
enum class Language { kEnglishLike, kOneByteLetters, kTwoByteLetters };

std::string GeneratedDialogue(Language language) {
    constexpr std::size_t kBytes = 24 * 1024;
    zumbrel::testing::Rng rng(static_cast<std::uint64_t>(language) + 40);
    if (language == Language::kEnglishLike) {
        return zumbrel::testing::ScriptLikeText(rng, kBytes);
    }
    const auto letters =
        zumbrel::testing::MakeLanguage(rng, language == Language::kTwoByteLetters, 300);
    return zumbrel::testing::TranslatedScriptText(rng, letters, kBytes);
}

} // namespace

// A CoilSnake-like project whose ccscript/text.ccs holds generated dialogue,
// a label to a line, and whose ccscript/main.ccs holds code that is no
// dialogue: a data write and a command whose text stays, and a call.
class TunedProject : public Cli {
protected:
    void MakeProject(Language language) {
        fs::create_directories(work_ / "proj" / "ccscript");
        std::string text;
        std::size_t label = 0;
        const std::string dialogue = GeneratedDialogue(language);
        for (std::size_t from = 0; from < dialogue.size();) {
            std::size_t end = dialogue.find('\n', from);
            end = end == std::string::npos ? dialogue.size() : end;
            std::string line = dialogue.substr(from, end - from);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                text += "t_" + std::to_string(label++) + ":\n    \"" + line + "\" end\n";
            }
            from = end + 1;
        }
        WriteFile(Path("text.ccs"), text);
        WriteFile(Path("main.ccs"), kMain);
    }

    fs::path Path(const std::string& name) const { return work_ / "proj" / "ccscript" / name; }

    static constexpr const char* kMain = "ROM[0xC10000] = \"@The the the the the\"\n"
                                         "command say(x) \"@The the the {x}\"\n"
                                         "m_1:\n    call(text.t_0)\n    end\n";
};

// Tune, compress a project in place, expand it: the dialogue comes back
// byte for byte, code outside dialogue never changes, and a second run has
// nothing to do. Tuning the compressed project reads its codes through the
// dictionary and chooses what tuning the plain text chose.
TEST_F(TunedProject, TuneCompressExpandInEachLanguage) {
    for (const Language language :
         {Language::kEnglishLike, Language::kOneByteLetters, Language::kTwoByteLetters}) {
        SCOPED_TRACE(static_cast<int>(language));
        fs::remove_all(work_ / "proj");
        MakeProject(language);
        const std::string plain = ReadFile(Path("text.ccs"));
        const std::string dictionary = Path("dictionary.ccs").string();

        const Outcome tune = Run({"--tune-dictionary", dictionary, "proj"});
        ASSERT_EQ(tune.status, 0) << tune.err;
        const std::string tuned = ReadFile(dictionary);
        EXPECT_EQ(tuned.rfind("// Zumbrel tuned dictionary", 0), 0u);
        EXPECT_NE(tuned.find("zumbrel-cli " ZUMBREL_EXPECTED_VERSION), std::string::npos);

        const Outcome compress = Run({"--in-place", "--stats", "proj"});
        ASSERT_EQ(compress.status, 0) << compress.err;
        EXPECT_NE(compress.err.find("using the tuned dictionary in proj/ccscript/dictionary.ccs"),
                  std::string::npos)
            << compress.err;
        EXPECT_NE(compress.err.find("net gain against the game's dictionary"), std::string::npos);
        const std::string compressed = ReadFile(Path("text.ccs"));
        EXPECT_NE(compressed, plain);
        EXPECT_EQ(ReadFile(Path("main.ccs")), kMain);
        EXPECT_EQ(ReadFile(dictionary), tuned);

        const Outcome check = Run({"--check", "proj"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const Outcome optimal = Run({"--check", "--optimal", "proj/ccscript/text.ccs"});
        EXPECT_EQ(optimal.status, 0) << optimal.out << optimal.err;

        // Re-tuning the compressed project, into a file outside it.
        const Outcome again = Run({"--tune-dictionary", "again.ccs", "proj"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(ReadFile(work_ / "again.ccs"), tuned);

        // The game's dictionary reads the codes as other phrases; the
        // project's gives the text back.
        const Outcome game = Run({"--expand", "--dictionary", "game", "proj/ccscript/text.ccs"});
        EXPECT_EQ(game.status, 0) << game.err;
        EXPECT_NE(game.err.find("using the game's dictionary"), std::string::npos) << game.err;
        EXPECT_NE(game.out, plain);
        const Outcome expand = Run({"--expand", "proj/ccscript/text.ccs"});
        EXPECT_EQ(expand.status, 0) << expand.err;
        EXPECT_EQ(expand.out, plain);
        EXPECT_EQ(Run({"--expand", "--in-place", "proj"}).status, 0);
        EXPECT_EQ(ReadFile(Path("text.ccs")), plain);
        EXPECT_EQ(ReadFile(Path("main.ccs")), kMain);
        EXPECT_EQ(ReadFile(dictionary), tuned);
    }
}

// Tuning on a terminal shows the files read and the tuner's own steps, and
// leaves on the screen only the summary it writes into a file.
TEST_F(TunedProject, TuningShowsProgressOnATerminal) {
    MakeProject(Language::kEnglishLike);
    Launch launch;
    launch.errTerminal = true;
    launch.args = {"--tune-dictionary", "shown.ccs", "proj"};
    const Outcome shown = Run(launch);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::vector<std::string> lines = ProgressLines(shown.err);
    ExpectPercentagesGoForward(lines);
    ASSERT_FALSE(lines.empty()) << shown.err;
    EXPECT_EQ(lines.front().rfind("zumbrel-cli: 0% reading proj/ccscript/", 0), 0u)
        << lines.front();
    for (const char* step :
         {"% tuning: finding repeated phrases of ", "% tuning: choosing phrases ("}) {
        EXPECT_TRUE(std::any_of(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return line.find(step) != std::string::npos; }))
            << step << "\n"
            << shown.err;
    }

    const Outcome quiet = Run({"--tune-dictionary", "quiet.ccs", "proj"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
    std::string summary = quiet.err;
    summary.replace(summary.find("quiet.ccs"), 9, "shown.ccs");
    EXPECT_EQ(Screen(shown.err), summary);
    EXPECT_EQ(ReadFile(work_ / "shown.ccs"), ReadFile(work_ / "quiet.ccs"));
}

// What a run refuses, with exit status 2 and nothing written: a project with
// two tuned dictionaries, a dictionary file that cannot be used (named with
// its line), a project without dialogue to tune, and a new dictionary for a
// project whose dialogue holds codes of another.
TEST_F(TunedProject, BadDictionariesAndProjectsAreRefused) {
    MakeProject(Language::kEnglishLike);
    const std::string text = ReadFile(Path("text.ccs"));
    ASSERT_EQ(Run({"--tune-dictionary", "good.ccs", "proj"}).status, 0);
    const std::string good = ReadFile(work_ / "good.ccs");
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string edit = good;
        const std::size_t at = edit.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        edit.replace(at, edit.find('\n', at) - at, to);
        return edit;
    };
    const auto lineOf = [](const std::string& file, const std::string& line) {
        const std::size_t at = file.find(line);
        return std::to_string(1 + std::count(file.begin(), file.begin() + at, '\n'));
    };
    const struct {
        std::string from;
        std::string to;
        std::string message;
    } bad[] = {
        {"ROM[0xC8BC2D]", "ROM[0xC8BC2D] = oops", "expected"},
        {"ROM[0xC8BC2D]", "ROM[0xC8BC2D] = \"a[02]b[00]\"", "not made of printed"},
        {"ROM[0xC8BC2D]", "ROM[0xC8BC2D] = \"" + std::string(65, 'a') + "[00]\"", "3 to 64"},
        {"ROMTBL[0xC8CDED, 4, 767]",
         "ROMTBL[0xC8CDED, 4, 767] = long 0xC8BC2D\nROMTBL[0xC8CDED, 4, 768] = long 0xC8BC2D",
         "more than 768 entries"},
        {"ROMTBL[0xC8CDED, 4, 1]", "ROMTBL[0xC8CDED, 4, 1] = long 0x7E0000",
         "outside banks $C0-$FF"},
        // Without wrap-around: the end of this phrase is not below the area.
        {"ROM[0xC8BC2D]", "ROM[0xFFFFFFFF] = \"abc[00]\"", "does not lie in the phrase area"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.to);
        const std::string file = edited(c.from, c.to);
        WriteFile(work_ / "bad.ccs", file);
        std::string line = c.to.substr(0, c.to.find('\n'));
        if (c.message == "more than 768 entries") {
            line = c.to.substr(c.to.find('\n') + 1);
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--dictionary", "bad.ccs", "--in-place", "proj"},
              std::vector<std::string>{"--dictionary", "bad.ccs", "--tune-dictionary", "new.ccs",
                                       "proj"}}) {
            const Outcome r = Run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("bad.ccs:" + lineOf(file, line) + ": "), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        EXPECT_EQ(ReadFile(Path("text.ccs")), text);
        EXPECT_FALSE(fs::exists(work_ / "new.ccs"));
    }

    // A dictionary that cannot be read is named with the system's reason.
    fs::create_directory(work_ / "folder.ccs");
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{"missing.ccs", "No such file or directory"},
          {"folder.ccs", "Is a directory"}}) {
        const Outcome r = Run({"--dictionary", name, "--in-place", "proj"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot read the dictionary '" + name + "': " + reason + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(Path("text.ccs")), text);
    }

    // Two dictionaries in one project.
    WriteFile(Path("one.ccs"), good);
    WriteFile(Path("two.ccs"), good);
    const Outcome two = Run({"--in-place", "proj/ccscript/text.ccs"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("two tuned dictionaries"), std::string::npos) << two.err;
    EXPECT_EQ(ReadFile(Path("text.ccs")), text);
    fs::remove(Path("two.ccs"));
    // Nor does tuning make a second one.
    const Outcome second = Run({"--tune-dictionary", Path("new.ccs").string(), "proj"});
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("already holds the tuned dictionary"), std::string::npos)
        << second.err;
    EXPECT_FALSE(fs::exists(Path("new.ccs")));
    fs::remove(Path("one.ccs"));

    // Dialogue compressed with the game's dictionary cannot take a new one
    // in place: its codes would read as the new phrases.
    ASSERT_EQ(Run({"--in-place", "proj"}).status, 0);
    const Outcome over = Run({"--tune-dictionary", Path("dictionary.ccs").string(), "proj"});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("--expand"), std::string::npos) << over.err;
    EXPECT_FALSE(fs::exists(Path("dictionary.ccs")));

    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"--tune-dictionary", "x.ccs", "--in-place", "proj"},
         "--tune-dictionary and --in-place cannot be combined"},
        {{"--tune-dictionary", "x.ccs"}, "--tune-dictionary needs the project's folder or files"},
        {{"proj", "--dictionary"}, "option --dictionary needs a file name or \"game\""},
        {{"--dictionary", "game", "--dictionary", "game", "proj"},
         "--dictionary given more than once"},
    };
    for (const auto& [args, message] : usage) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.err.rfind("zumbrel-cli: " + message + "\n", 0), 0u) << r.err;
    }
    const Outcome help = Run({"--help"});
    for (const char* words : {"--tune-dictionary=FILE", "--dictionary=FILE",
                              "WARNING: a tuned dictionary replaces the game's"}) {
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
    }

    // A file that cannot be read safely: its dialogue would be missing.
    WriteFile(Path("broken.ccs"), "l:\n    \"unterminated\n");
    const Outcome broken = Run({"--tune-dictionary", "broken.ccs", "proj"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("proj/ccscript/broken.ccs:2: "), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(work_ / "broken.ccs"));
    fs::remove(Path("broken.ccs"));

    // No dialogue at all.
    fs::create_directories(work_ / "empty");
    WriteFile(work_ / "empty" / "main.ccs", kMain);
    const Outcome none = Run({"--tune-dictionary", "none.ccs", "empty"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no dialogue"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(work_ / "none.ccs"));
}

// A tuned dictionary is known by its content, whatever stands above its
// mark; one that the build would not compile is refused; --tune-dictionary
// never replaces a user's module; --dictionary refuses a folder, a pipe or a
// device at once. Each refusal exits 2 and leaves every file as it was.
TEST_F(TunedProject, DictionariesAreKnownByContentAndGuarded) {
    MakeProject(Language::kEnglishLike);
    const std::string text = ReadFile(Path("text.ccs"));
    ASSERT_EQ(Run({"--tune-dictionary", "good.ccs", "proj"}).status, 0);
    const std::string good = ReadFile(work_ / "good.ccs");

    // A comment and blank lines above the mark: still the project's
    // dictionary, used for the project's text.
    WriteFile(Path("dictionary.ccs"), "// Our phrases, tuned on 1 May.\n\n" + good);
    const Outcome used = Run({"--check", "proj"});
    EXPECT_EQ(used.status, 1) << used.err;
    EXPECT_EQ(used.err,
              "zumbrel-cli: using the tuned dictionary in proj/ccscript/dictionary.ccs\n");
    fs::remove(Path("dictionary.ccs"));

    // In a folder that nothing imports: the build would keep the game's.
    fs::create_directories(Path("extra"));
    WriteFile(Path("extra/dictionary.ccs"), good);
    const Outcome uncompiled = Run({"--in-place", "proj"});
    EXPECT_EQ(uncompiled.status, 2);
    EXPECT_EQ(uncompiled.err.rfind("zumbrel-cli: proj/ccscript/extra/dictionary.ccs:1: a tuned "
                                   "dictionary that the build does not compile",
                                   0),
              0u)
        << uncompiled.err;
    EXPECT_EQ(ReadFile(Path("text.ccs")), text);
    // Imported, it is compiled and used.
    WriteFile(Path("main.ccs"), std::string(kMain) + "import \"extra/dictionary.ccs\"\n");
    const Outcome imported = Run({"--check", "proj"});
    EXPECT_EQ(imported.status, 1) << imported.err;
    fs::remove_all(Path("extra"));
    WriteFile(Path("main.ccs"), kMain);

    // A user's module is never replaced by a new dictionary.
    const std::string module = "l:\n  \"my own text\" eob\n";
    WriteFile(work_ / "mine.ccs", module);
    const Outcome replace = Run({"--tune-dictionary", "mine.ccs", "proj"});
    EXPECT_EQ(replace.status, 2);
    EXPECT_EQ(replace.err, "zumbrel-cli: mine.ccs exists and is not a tuned dictionary; it is "
                           "left as it is: name a new file, or remove that one first\n");
    EXPECT_EQ(ReadFile(work_ / "mine.ccs"), module);
    // A tuned dictionary is written over.
    EXPECT_EQ(Run({"--tune-dictionary", "good.ccs", "proj"}).status, 0);
    // A new one where the build would not compile it is not made.
    fs::create_directories(Path("extra"));
    const Outcome nowhere =
        Run({"--tune-dictionary", Path("extra/dictionary.ccs").string(), "proj"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("write it at the top of the script folder"), std::string::npos)
        << nowhere.err;
    EXPECT_FALSE(fs::exists(Path("extra/dictionary.ccs")));

    // Not a regular file: refused at once instead of an abort, a wait for
    // ever or an endless read.
    ASSERT_EQ(::mkfifo((work_ / "pipe.ccs").c_str(), 0600), 0);
    fs::create_directory(work_ / "folder.ccs");
    const std::vector<std::pair<std::string, std::string>> notFiles = {
        {"folder.ccs", "Is a directory"},
        {"pipe.ccs", "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& [name, why] : notFiles) {
        Launch launch;
        launch.wrapper = {"/usr/bin/timeout", "20"};
        launch.args = {"--dictionary", name, "--in-place", "proj"};
        const Outcome r = Run(launch);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(Path("text.ccs")), text);
}

// The real CCScript compiler (named by ZUMBREL_CCSCRIPT_COMPILER) builds the
// plain project, and the project compressed with its tuned dictionary
// together with the dictionary's file: the compressed dialogue, each code
// followed through the compiled pointer table to its phrase, gives exactly
// the bytes of the plain dialogue.
TEST_F(TunedProject, CompiledDialoguePrintsThePlainTextThroughTheCompiledTable) {
    const char* compiler = std::getenv("ZUMBREL_CCSCRIPT_COMPILER");
    if (compiler == nullptr || *compiler == '\0') {
        GTEST_SKIP() << "ZUMBREL_CCSCRIPT_COMPILER does not name the CCScript compiler (ccc)";
    }
    constexpr std::size_t kBank = 0xC00000;
    // Compiles the project's .ccs files into a blank 4 MiB image; the image,
    // and the address and size of the module "text" from the summary.
    const auto compile = [&](const std::string& name) {
        const fs::path image = work_ / (name + ".sfc");
        WriteFile(image, std::string(std::size_t{4} << 20, '\0'));
        std::string command = std::string(compiler) + " -o '" + image.string() +
                              "' -s 0xF00000 -e 0xF7FFFF --summary '" +
                              (work_ / (name + ".txt")).string() + "'";
        for (const auto& entry : fs::directory_iterator(work_ / "proj" / "ccscript")) {
            command += " '" + entry.path().string() + "'";
        }
        command += " > '" + (work_ / (name + ".log")).string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(work_ / (name + ".log"));
        const std::string summary = ReadFile(work_ / (name + ".txt"));
        const std::size_t at = summary.find("\ntext ");
        EXPECT_NE(at, std::string::npos) << summary;
        std::istringstream line(summary.substr(at + 1, summary.find('\n', at + 1) - at));
        std::string module;
        std::string address;
        std::size_t size = 0;
        line >> module >> address >> size;
        const std::size_t begin = std::stoul(address.substr(1), nullptr, 16) - kBank;
        return std::pair{ReadFile(image), std::pair{begin, size}};
    };
    for (const Language language : {Language::kEnglishLike, Language::kTwoByteLetters}) {
        SCOPED_TRACE(static_cast<int>(language));
        fs::remove_all(work_ / "proj");
        MakeProject(language);
        const auto [plainImage, plainText] = compile("plain");
        ASSERT_EQ(Run({"--tune-dictionary", Path("dictionary.ccs").string(), "proj"}).status, 0);
        ASSERT_EQ(Run({"--in-place", "proj"}).status, 0);
        const auto [image, text] = compile("tuned");
        ASSERT_LT(text.second, plainText.second);

        const auto byte = [&](std::size_t offset) {
            return static_cast<unsigned char>(image.at(offset));
        };
        std::string printed;
        for (std::size_t at = text.first; at < text.first + text.second; ++at) {
            // The generated dialogue holds no control code argument from
            // 0x15 to 0x17, so each such byte starts a dictionary code.
            if (byte(at) < 0x15 || byte(at) > 0x17) {
                printed += static_cast<char>(byte(at));
                continue;
            }
            const std::size_t entry =
                (0xC8CDED - kBank) + 4 * (256 * (byte(at) - 0x15) + byte(at + 1));
            const std::size_t phrase =
                (byte(entry) | byte(entry + 1) << 8 | std::size_t{byte(entry + 2)} << 16) - kBank;
            for (std::size_t p = phrase; byte(p) != 0; ++p) {
                printed += static_cast<char>(byte(p));
            }
            ++at;
        }
        EXPECT_TRUE(printed == plainImage.substr(plainText.first, plainText.second));
    }
}
