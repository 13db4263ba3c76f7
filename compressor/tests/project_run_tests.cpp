// A run over a project held in memory, as the browser edition makes it: the
// files it reads, the dictionary it chooses or tunes, and what it refuses.

#include "zumbrel/ccscript.h"
#include "zumbrel/project_run.h"
#include "zumbrel/tuned_dictionary_file.h"

#include "process_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zumbrel::ProjectRunOptions;

const std::string kTalk =
    "Talk:\n    \"@Is that the meteor in the hills? I think that you know.\" eob\n";
const std::string kMain =
    "ROM[0xC50000] = goto(data.Talk)\nROM[0xC49EA4] = \"[{e(data.Title)}]\"\n";
const std::string kData = kTalk + "Title:\n    \"That is the end of the line\" eob\n";

// Tuning a dictionary into `target`.
ProjectRunOptions Tuning(std::string target, bool expand = false) {
    ProjectRunOptions options;
    options.dictionary = ProjectRunOptions::Dictionary::Tune;
    options.tuneTarget = std::move(target);
    options.expand = expand;
    options.toolVersion = "test";
    return options;
}

std::map<std::string, const zumbrel::ProjectFileOutcome*>
ByPath(const zumbrel::ProjectRunResult& run) {
    std::map<std::string, const zumbrel::ProjectFileOutcome*> out;
    for (const auto& file : run.files) {
        out[file.path] = &file;
    }
    return out;
}

TEST(RunProject, ReadsTheCcsFilesInSortedOrderAndReportsWhatItLeftAlone) {
    const zumbrel::ProjectRunResult run = zumbrel::RunProject(
        {{"p/ccscript/main.ccs", kMain}, {"p/Project.snake", "x"}, {"p/ccscript/data.ccs", kData}},
        {});
    ASSERT_TRUE(run.Ok()) << run.errors.front();
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].path, "p/ccscript/data.ccs");
    EXPECT_EQ(run.files[1].path, "p/ccscript/main.ccs");
    const auto& data = run.files[0];
    ASSERT_TRUE(data.changed.has_value());
    EXPECT_NE(data.changed->find("[15 01]"), std::string::npos) << *data.changed;
    // The title is read raw through the data write: its text stays.
    EXPECT_NE(data.changed->find("\"That is the end of the line\""), std::string::npos);
    ASSERT_EQ(data.leftAlone.size(), 1u);
    EXPECT_EQ(zumbrel::LeftAloneLine(data.path, data.leftAlone[0]),
              "p/ccscript/data.ccs:3 Title: raw reference at p/ccscript/main.ccs:2");
    EXPECT_FALSE(run.files[1].changed.has_value());
    EXPECT_GT(data.before, data.after);
    EXPECT_EQ(run.before, data.before);
}

TEST(RunProject, RefusesWithFileAndLineAndNothingToWrite) {
    const struct {
        const char* what;
        std::vector<zumbrel::ProjectFileText> files;
        ProjectRunOptions options;
        std::string error;
    } cases[] = {
        {"a file the reader refuses",
         {{"p/a.ccs", kData}, {"p/b.ccs", "l:\n\"a\xff\"\n"}},
         {},
         "p/b.ccs:2: "},
        {"no .ccs file", {{"p/x.yml", "a: b"}}, {}, "no .ccs file in the project"},
        {"tuning and expanding at once",
         {{"p/a.ccs", kData}},
         Tuning("p/d.ccs", true),
         "a dictionary is tuned for compression"},
        {"tuning over a module of the project",
         {{"p/a.ccs", kData}, {"p/d.ccs", kTalk}},
         Tuning("p/d.ccs"),
         "p/d.ccs exists and is not a tuned dictionary"},
        {"a tuned dictionary that no build compiles",
         {{"p/ccscript/a.ccs", kData}},
         Tuning("p/ccscript/old/d.ccs"),
         "p/ccscript/old/d.ccs would be a tuned dictionary that the build does not compile"},
    };
    for (const auto& bad : cases) {
        const zumbrel::ProjectRunResult run = zumbrel::RunProject(bad.files, bad.options);
        ASSERT_FALSE(run.Ok()) << bad.what;
        EXPECT_EQ(run.errors.front().rfind(bad.error, 0), 0u)
            << bad.what << ": " << run.errors.front();
    }
}

TEST(RunProject, TunesADictionaryIntoTheProjectAndCompressesWithIt) {
    const std::vector<zumbrel::ProjectFileText> plain = {{"p/ccscript/data.ccs", kData},
                                                         {"p/ccscript/main.ccs", kMain}};
    const ProjectRunOptions tune = Tuning("p/ccscript/dictionary.ccs");
    const zumbrel::ProjectRunResult run = zumbrel::RunProject(plain, tune);
    ASSERT_TRUE(run.Ok()) << run.errors.front();
    const auto files = ByPath(run);
    ASSERT_TRUE(files.contains("p/ccscript/dictionary.ccs"));
    const auto& written = *files.at("p/ccscript/dictionary.ccs");
    ASSERT_TRUE(written.dictionaryFile && written.changed);
    EXPECT_TRUE(zumbrel::IsTunedDictionaryFile(*written.changed));
    EXPECT_NE(std::find(run.notes.begin(), run.notes.end(),
                        "using the tuned dictionary in p/ccscript/dictionary.ccs"),
              run.notes.end());

    // Expanded with that dictionary, the compressed file is the plain one.
    zumbrel::DictionaryInUse dictionary;
    std::string error;
    ASSERT_TRUE(zumbrel::ReadDictionaryInUse(*written.changed, "d.ccs", dictionary, error))
        << error;
    const auto& data = *files.at("p/ccscript/data.ccs");
    ASSERT_TRUE(data.changed);
    EXPECT_EQ(zumbrel::ExpandCcsFile(*data.changed, dictionary, false).result, kData);

    // Tuned again, a project with its own dictionary gets the new one in
    // its place, not a second one.
    std::vector<zumbrel::ProjectFileText> withOwn = plain;
    withOwn.push_back({"p/ccscript/tuned.ccs", *written.changed});
    const zumbrel::ProjectRunResult again = zumbrel::RunProject(withOwn, tune);
    ASSERT_TRUE(again.Ok()) << again.errors.front();
    EXPECT_FALSE(ByPath(again).contains("p/ccscript/dictionary.ccs"));
    EXPECT_TRUE(ByPath(again).at("p/ccscript/tuned.ccs")->dictionaryFile);

    // Two dictionaries in one project cannot be told apart.
    withOwn.push_back({"p/ccscript/other.ccs", *written.changed});
    const zumbrel::ProjectRunResult two = zumbrel::RunProject(withOwn, {});
    ASSERT_FALSE(two.Ok());
    EXPECT_EQ(two.errors.front(), "two tuned dictionaries in one project, p/ccscript/other.ccs "
                                  "and p/ccscript/tuned.ccs; keep one");
}

// The lines of `text` that hold `part`, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A folder with two script folders whose modules share their names, files
// that no build compiles, and a project that cannot be read (two modules
// named "data"): the page's run and zumbrel-cli --in-place leave every file
// with the same bytes and name the same files as not compiled.
TEST(RunProject, GroupsAFolderIntoProjectsAsTheCommandLineDoes) {
    const std::string kEnglishData =
        "Talk:\n    \"@Is that the meteor on the hill? I think you know it.\" eob\n"
        "Title:\n    \"That is the end of the line\" eob\n";
    const std::vector<zumbrel::ProjectFileText> files = {
        {"proj/ccscript/data.ccs", kData},
        {"proj/ccscript/main.ccs", kMain},
        // In the script folder, but below its top and imported by no file.
        {"proj/ccscript/old/unused.ccs", kTalk},
        {"proj/CCScript-en/data.ccs", kEnglishData},
        {"proj/CCScript-en/main.ccs", kMain},
        // Outside every script folder of the folder given.
        {"proj/notes.ccs", kTalk},
        {"proj/ccscript-bad/data.ccs", kData},
        {"proj/ccscript-bad/main.ccs", "import \"sub/data.ccs\"\n" + kMain},
        {"proj/ccscript-bad/sub/data.ccs", kTalk},
    };
    const zumbrel::ProjectRunResult run = zumbrel::RunProject(files, {});
    ASSERT_TRUE(run.Ok()) << run.errors.front();
    const auto outcome = ByPath(run);
    ASSERT_EQ(outcome.size(), files.size());
    std::string notes;
    for (const std::string& note : run.notes) {
        notes += note + (note.ends_with('\n') ? "" : "\n");
    }
    for (const char* path : {"proj/ccscript/old/unused.ccs", "proj/notes.ccs"}) {
        EXPECT_TRUE(outcome.at(path)->notCompiled) << path;
        EXPECT_FALSE(outcome.at(path)->changed) << path;
    }
    for (const char* path : {"proj/ccscript/data.ccs", "proj/CCScript-en/data.ccs"}) {
        EXPECT_FALSE(outcome.at(path)->notCompiled) << path;
        EXPECT_TRUE(outcome.at(path)->changed) << path;
    }
    for (const char* path : {"proj/ccscript-bad/data.ccs", "proj/ccscript-bad/sub/data.ccs"}) {
        EXPECT_FALSE(outcome.at(path)->changed) << path;
    }
    EXPECT_EQ(LinesWith(notes, "are left as they are").size(), 1u) << notes;

    // The same folder on disk, through the command line.
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zumbrel-project-run.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const auto& file : files) {
        fs::create_directories((dir / file.path).parent_path());
        std::ofstream(dir / file.path, std::ios::binary) << file.text;
    }
    zk_test::Command command;
    command.program = ZUMBREL_CLI_PATH;
    command.args = {"--in-place", "--stats", "proj"};
    command.workingFolder = dir.string();
    const zk_test::ProcessResult cli = zk_test::RunProcess(command);
    // Exit status 2: the project that cannot be read.
    EXPECT_EQ(cli.status, 2) << cli.err;
    for (const auto& file : files) {
        std::ifstream in(dir / file.path, std::ios::binary);
        const std::string onDisk{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
        const auto& page = *outcome.at(file.path);
        EXPECT_EQ(onDisk, page.changed.value_or(file.text)) << file.path;
    }
    EXPECT_EQ(LinesWith(notes, "not compiled"), LinesWith(cli.err, "not compiled")) << cli.err;
    // The command line names its errors after itself.
    std::vector<std::string> unreadable = LinesWith(notes, "are left as they are");
    for (std::string& line : unreadable) {
        line.insert(0, "zumbrel-cli: ");
    }
    EXPECT_EQ(unreadable, LinesWith(cli.err, "are left as they are")) << cli.err;
    fs::remove_all(dir);
}

} // namespace
