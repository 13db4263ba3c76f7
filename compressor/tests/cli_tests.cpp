// zumbrel-cli, run as a real program.

#include "zumbrel/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* Program() {
    return ZUMBREL_CLI_PATH;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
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

    // Runs the program with the given arguments and standard input, in the
    // working folder work_.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        const fs::path in = dir_ / "stdin";
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        WriteFile(in, input);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());

        std::vector<std::string> all = {Program()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        Outcome outcome;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, Program(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << "cannot start " << Program();
        if (spawned != 0) {
            return outcome;
        }
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        outcome.out = ReadFile(out);
        outcome.err = ReadFile(err);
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
    WriteFile(work_ / "dump.txt", "[15 14][16 74][15 03][1C 02 05][15 00][15 bd]\r\n");
    const Outcome r = Run({"--expand", "dump.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "@The end...[1C 02 05][15 00][15 bd]\r\n");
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

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--bogus"}, {"-o"}, {"-o", "a", "-o", "b"}}) {
        const Outcome r = Run(bad, "the");
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_EQ(r.out, "") << bad[0];
        EXPECT_NE(r.err.find("zumbrel-cli: "), std::string::npos) << bad[0];
    }
    EXPECT_TRUE(WorkEntries().empty());
}

} // namespace
