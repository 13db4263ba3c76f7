// Runs kestrow-cli, whose path is the first argument, on generated images.

#include "kestrow/ascii_control.h"
#include "kestrow/name_table.h"
#include "kestrow/names_json.h"
#include "kestrow/names_yaml.h"

#include "process_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

std::string g_cli;

using Result = zk_test::ProcessResult;

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class CliTest : public ::testing::Test {
protected:
    // Where the program's standard output or error goes: a file the test
    // reads, a full device, or nowhere (the descriptor closed).
    enum class Stdout { File, Full, Closed };

    Result Run(const std::vector<std::string>& args, Stdout to = Stdout::File,
               Stdout errorsTo = Stdout::File) {
        const auto direct = [](Stdout where) {
            switch (where) {
            case Stdout::Full:
                return zk_test::Output::To("/dev/full");
            case Stdout::Closed:
                return zk_test::Output::Closed();
            case Stdout::File:
                break;
            }
            return zk_test::Output::Captured();
        };
        zk_test::Command command;
        command.program = g_cli;
        command.args = args;
        command.inputPath = stdin_;
        command.out = direct(to);
        command.err = direct(errorsTo);
        // The program inherits a file size limit; ours goes back afterwards.
        command.fileSizeLimit = fileSizeLimit_;
        Result result = zk_test::RunProcess(command);
        EXPECT_EQ(result.startError, "") << g_cli;
        return result;
    }

    // An unheadered image whose first fields hold names and whose field 1
    // holds a byte outside the code.
    std::string MakeRom(const char* name = "rom.sfc") {
        const std::string path = dir_.File(name);
        MakeImage(path, kUnheaderedSize, kPlainTitle);
        Poke(path, kPlainTable, Bytes{0x71, 0xFF, 0x72, 0x00, 0x00, 0x00});
        Poke(path, kPlainTable + 6, Bytes{0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00});
        Poke(path, kPlainTable + 48 * 6, Bytes{0x80, 0x9F, 0x9F, 0x00, 0x00, 0x5E});
        return path;
    }

    TempDir dir_;
    std::string stdin_ = "/dev/null"; // what the program reads as standard input
    std::int64_t fileSizeLimit_ = 0;  // RLIMIT_FSIZE for the program, 0 for none
};

TEST_F(CliTest, ListShowsTheNamesUnderTheirLabels) {
    const std::string rom = MakeRom();
    const Result r = Run({"list", rom});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    ASSERT_EQ(all.size(), 2u + 7) << r.out;
    EXPECT_EQ(all[0], "ROM: " + rom);
    EXPECT_EQ(all[1], "Copier header: no (name table at 0x15F4CF)");
    const std::string blank = "\"      \"";
    EXPECT_EQ(all[2], "Ness:            1-7   \"AB   \"  \"Ness  \"  " + blank + "  " + blank +
                          "  " + blank + "  " + blank + "  " + blank);
    EXPECT_EQ(all[3].substr(0, 24), "Paula:           8-14  \"");
    EXPECT_EQ(all[8], "Favorite Thing: 43-49  " + blank + "  " + blank + "  " + blank + "  " +
                          blank + "  " + blank + "  " + blank + "  \"Poo  .\"");
    for (int g = 0; g < 7; ++g)
        EXPECT_EQ(all[2 + g].rfind(kGroupLabels[g], 0), 0u) << all[2 + g];

    const std::string headered = dir_.File("headered.smc");
    MakeImage(headered, kHeaderedSize, kHeaderedTitle);
    const Result h = Run({"list", headered});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("Copier header: yes (name table at 0x15F6CF)\n"), std::string::npos);
}

TEST_F(CliTest, ListJsonPrintsOneObjectOfTheFieldsAsTheyRead) {
    const std::string rom = MakeRom();
    const Result r = Run({"list", "--json", rom});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "more than one line";
    EXPECT_EQ(r.out.rfind("{\"header\": false, \"names\": [\"AB   \", \"Ness  \", ", 0), 0u);
    EXPECT_EQ(ParseNamesJson(r.out), ReadNameTable(rom).names);
    // The option may follow the file as well.
    EXPECT_EQ(Run({"list", rom, "--json"}).out, r.out);
}

TEST_F(CliTest, SetWritesOneFieldAndWarnsAboutWhatItCouldNotWrite) {
    const std::string rom = MakeRom();
    const Bytes before = ReadAll(rom);

    Result r = Run({"set", rom, "3", "Jeff"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Slice(ReadAll(rom), kPlainTable + 12, 6),
              (Bytes{0x7A, 0x95, 0x96, 0x96, 0x00, 0x00}));

    r = Run({"set", rom, "3", "Ho-é!xyz"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("warning: field 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cut \"yz\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("written as 0x00: \"-é!\""), std::string::npos) << r.err;
    Bytes after = ReadAll(rom);
    EXPECT_EQ(Slice(after, kPlainTable + 12, 6), (Bytes{0x78, 0x9F, 0x00, 0x00, 0x00, 0xA8}));
    // Nothing but field 3 changed.
    std::copy_n(before.begin() + kPlainTable + 12, 6, after.begin() + kPlainTable + 12);
    EXPECT_TRUE(after == before);

    // Setting a field to what it reads as leaves its odd byte alone.
    r = Run({"set", rom, "1", "AB   "});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Slice(ReadAll(rom), kPlainTable, 6), (Bytes{0x71, 0xFF, 0x72, 0x00, 0x00, 0x00}));
}

TEST_F(CliTest, ImportWritesAllNamesLosslessly) {
    const std::string rom = MakeRom();
    const std::string copy = MakeRom("copy.sfc");
    const Bytes before = ReadAll(rom);

    // list --json followed by import changes nothing.
    const std::string exported = dir_.File("names.json");
    { std::ofstream(exported) << Run({"list", "--json", rom}).out; }
    Result r = Run({"import", rom, exported});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadAll(rom) == before);

    Names names = ReadNameTable(rom).names;
    names[1] = "Paula";
    names[48] = "Ho-oh\\u00e9xx";
    std::string json = NamesToJson(true, names);
    // A \u escape is read as its character.
    const std::string escaped = "Ho-oh\\\\u00e9xx";
    json.replace(json.find(escaped), escaped.size(), "Ho-oh\\u00e9xx");
    { std::ofstream(exported) << json; }
    r = Run({"import", rom, exported});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("field 49"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cut \"xx\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("written as 0x00: \"-é\""), std::string::npos) << r.err;
    const NameTable table = ReadNameTable(rom);
    EXPECT_EQ(table.names[1], "Paula ");
    EXPECT_EQ(table.names[48], "Ho oh ");
    const Bytes after = ReadAll(rom);
    EXPECT_EQ(Slice(after, kPlainTable, 6), Slice(before, kPlainTable, 6));
    EXPECT_EQ(Slice(after, kPlainTable + 12, 6 * 46), Slice(before, kPlainTable + 12, 6 * 46));
}

// The names may come through a pipe, as from another command's output.
TEST_F(CliTest, ImportReadsTheNamesFromAPipe) {
    const std::string rom = MakeRom();
    Names names = ReadNameTable(rom).names;
    names[6] = "Poo";
    const std::string json = NamesToJson(false, names);
    const std::string pipe = dir_.File("names.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        // Waits for the reader, then hands over the names in one go.
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        const bool whole =
            fd >= 0 && ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
        ::_exit(whole ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    const Result r = Run({"import", rom, pipe});
    ::kill(writer, SIGKILL); // still waiting only if the program never opened the pipe
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadNameTable(rom).names[6], "Poo   ");
}

TEST_F(CliTest, ErrorsExitWithStatusTwoAndLeaveTheFileAsItWas) {
    const std::string rom = MakeRom();
    const std::string missing = dir_.File("missing.sfc");
    const std::string folder = dir_.File("folder");
    std::filesystem::create_directory(folder);
    const std::string shortRom = dir_.File("short.sfc");
    MakeImage(shortRom, kPlainTable + kTableLength - 1, kPlainTitle);
    const std::string badJson = dir_.File("bad.json");
    { std::ofstream(badJson) << "{\"names\": [\"one\"]}"; }
    const Bytes romBefore = ReadAll(rom);
    const Bytes shortBefore = ReadAll(shortRom);

    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"list", missing}, missing + ": No such file or directory"},
        {{"list", "--json", folder}, folder + ": Is a directory"},
        {{"list", shortRom}, shortRom + ": file too short to hold the name table"},
        {{"set", missing, "1", "Ness"}, missing + ": No such file or directory"},
        {{"set", folder, "1", "Ness"}, folder + ": Is a directory"},
        {{"set", shortRom, "1", "Ness"}, shortRom + ": file too short to hold the name table"},
        {{"set", rom, "0", "Ness"}, "FIELD must be a number from 1 to 49, not \"0\""},
        {{"set", rom, "50", "Ness"}, "FIELD must be a number from 1 to 49, not \"50\""},
        {{"set", rom, "1x", "Ness"}, "FIELD must be a number from 1 to 49"},
        {{"set", rom, "", "Ness"}, "FIELD must be a number from 1 to 49"},
        {{"set", rom, "1"}, "set takes ROM, FIELD and NAME"},
        {{"import", rom, badJson}, badJson + ": not a names file: "},
        {{"import", rom, missing}, missing + ": No such file or directory"},
        {{"import", rom, folder}, folder + ": Is a directory"},
        {{"import", shortRom, badJson}, badJson + ": not a names file"},
        {{}, "no command given"},
        {{"lst", rom}, "unknown command \"lst\""},
        {{"list"}, "list takes one ROM"},
        {{"list", rom, rom}, "list takes one ROM"},
        {{"list", "--jsn", rom}, "unknown option \"--jsn\""},
        {{"set", "--strct", rom, "1", "Ness"},
         "unknown option \"--strct\" for set; see kestrow-cli --help"},
        {{"--frob"}, "unknown option \"--frob\"; see kestrow-cli --help"},
        {{"import", "--strict", rom}, "import takes ROM and FILE"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += " " + a;
        SCOPED_TRACE("kestrow-cli" + line);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("kestrow-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(ReadAll(rom) == romBefore);
    EXPECT_TRUE(ReadAll(shortRom) == shortBefore);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(CliTest, HelpAndVersion) {
    Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: kestrow-cli list [--json] ROM\n", 0), 0u) << r.out;
    for (const char* part :
         {"\n  or:  kestrow-cli set [--strict] [--force] ROM FIELD NAME\n",
          "\n  or:  kestrow-cli import [--strict] [--force] ROM FILE\n",
          "\n  or:  kestrow-cli import-yaml [--strict] [--substitutions FILE] "
          "[--force] ROM FILE\n",
          "\n  or:  kestrow-cli export-yaml [-o FILE] [--substitutions FILE] "
          "ROM\n",
          "\n  --force\n", "\n  --json\n", "\n  --strict\n", "\n  -h, --help\n", "\n  --version\n",
          "\nExit status:\n  0  ", "\n  2  ", "\nExample:\n  kestrow-cli "})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_EQ(Run({"-h"}).out, r.out);

    r = Run({"set", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: kestrow-cli set [--strict] [--force] ROM FIELD NAME\n", 0), 0u)
        << r.out;

    r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kestrow-cli " KESTROW_VERSION "\n");
}

// Output that cannot be written is an error, whatever printed it; a closed
// standard output never lets the output land in the ROM opened after it.
TEST_F(CliTest, LostOutputExitsWithStatusTwo) {
    const std::string rom = MakeRom();
    const Bytes before = ReadAll(rom);
    const std::vector<std::string> calls[] = {
        {"list", rom}, {"list", "--json", rom}, {"--help"}, {"--version"}, {"set", "--help"}};
    for (const auto& args : calls) {
        for (const Stdout to : {Stdout::Full, Stdout::Closed}) {
            SCOPED_TRACE(args[0] + " " + args.back() +
                         (to == Stdout::Full ? " > /dev/full" : " >&-"));
            const Result r = Run(args, to);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("kestrow-cli: cannot write standard output: "), std::string::npos)
                << r.err;
        }
    }
    EXPECT_TRUE(ReadAll(rom) == before);

    // A warning that cannot be written fails the run as well.
    for (const Stdout to : {Stdout::Full, Stdout::Closed})
        EXPECT_EQ(Run({"set", rom, "3", "Ho-oh"}, Stdout::File, to).status, 2);
    EXPECT_EQ(Run({"set", rom, "3", "Jeff"}, Stdout::File, Stdout::Full).status, 0);
}

// Paths and names reach the files and the table as the bytes given, UTF-8
// or not.
TEST_F(CliTest, ArgumentsKeepTheirBytes) {
    const std::string rom = MakeRom("r\xE9.sfc");
    Result r = Run({"set", rom, "3",
                    "A\xFF"
                    "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("written as 0x00: \"\xEF\xBF\xBD\""), std::string::npos) << r.err;
    EXPECT_EQ(Slice(ReadAll(rom), kPlainTable + 12, 6), (Bytes{0x71, 0x00, 0x72, 0, 0, 0}));
    r = Run({"list", rom});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("ROM: " + rom + "\n", 0), 0u);
}

// The heroes' fields (1 to 28) hold five bytes in the game: a longer name is
// written with a warning, or refused as a whole with --strict. Other groups
// take six, and a field left as it is gives no warning.
TEST_F(CliTest, SixByteHeroNamesWarnOrAreRefused) {
    const std::string rom = MakeRom();
    const Bytes jeffry = {0x7A, 0x95, 0x96, 0x96, 0xA2, 0xA9};

    Result r = Run({"set", rom, "3", "Jeffry"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "kestrow-cli: warning: field 3 (Ness): \"Jeffry\" takes six bytes, but the "
                     "game keeps each hero's name in 5\n");
    EXPECT_EQ(Slice(ReadAll(rom), kPlainTable + 12, 6), jeffry);

    const struct {
        std::vector<std::string> args;
        int status;
        std::string err; // a part of standard error, or "" for none at all
    } cases[] = {
        {{"set", rom, "3", "Jeffry"}, 0, ""},                            // unchanged
        {{"set", rom, "29", "Kingyy"}, 0, ""},                           // not a hero
        {{"set", rom, "28", "Jeff"}, 0, ""},                             // five letters
        {{"set", rom, "28", "Jeff A"}, 0, "field 28 (Poo): \"Jeff A\""}, // a space inside counts
        {{"set", "--strict", rom, "22", "Poo   "}, 0, ""},
        {{"set", rom, "--strict", "8", "Paulaa"}, 2, "field 8 (Paula): \"Paulaa\" takes six bytes"},
        {{"set", "--strict", rom, "15", "Jeffry"}, 2, "nothing written (--strict)"},
        {{"set", "--strict", rom, "49", "Bonesy"}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += " " + a;
        SCOPED_TRACE("kestrow-cli" + line);
        const Bytes before = ReadAll(rom);
        r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        if (c.status != 0) {
            EXPECT_TRUE(ReadAll(rom) == before);
        }
    }

    // import: every hero field named, and with --strict nothing at all written.
    Names names = ReadNameTable(rom).names;
    names[0] = "Ninten";
    names[20] = "Jeffyy";
    names[40] = "Steaks";
    const std::string json = dir_.File("names.json");
    { std::ofstream(json) << NamesToJson(false, names); }
    const Bytes before = ReadAll(rom);
    r = Run({"import", "--strict", rom, json});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("field 1 (Ness)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("field 21 (Jeff)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("field 41"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadAll(rom) == before);
    r = Run({"import", rom, json});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("warning: field 1 (Ness)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: field 21 (Jeff)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadNameTable(rom).names, names);
}

Bytes TableBytes(const std::string& rom) {
    return Slice(ReadAll(rom), kPlainTable, kTableLength);
}

// Every byte of the table survives export-yaml then import-yaml, whatever it
// is; standard output and -o give the same file.
TEST_F(CliTest, YamlExportThenImportGivesBackTheTable) {
    const std::string rom = MakeRom();
    std::mt19937 random(11);
    Bytes table(kTableLength);
    for (auto& b : table)
        b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
    Poke(rom, kPlainTable, table);
    const Bytes romBefore = ReadAll(rom);

    const std::string yaml = dir_.File("dont_care_names.yml");
    Result r = Run({"export-yaml", rom, "-o", yaml});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Text(ReadAll(yaml)), Run({"export-yaml", rom}).out);
    EXPECT_EQ(Run({"export-yaml", "-o", "-", rom}).out, Text(ReadAll(yaml)));

    const std::string blank = MakeRom("blank.sfc");
    r = Run({"import-yaml", blank, yaml});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TableBytes(blank), table);
    // Importing it again, or into the ROM it came from, changes nothing.
    EXPECT_EQ(Run({"import-yaml", rom, yaml}).status, 0);
    EXPECT_TRUE(ReadAll(rom) == romBefore);
}

// A file written by hand, with quoted YAML 1.1 words, bracketed codes and
// six-byte names: the fields as the codec reads them, and a warning for each
// six-byte hero name.
TEST_F(CliTest, YamlImportOfAHandWrittenFile) {
    const std::string rom = MakeRom();
    const std::string file = KESTROW_TEST_DATA "/dont_care_names.yml";
    const Result r = Run({"import-yaml", rom, file});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string rule = " takes six bytes, but the game keeps each hero's name in 5\n";
    EXPECT_EQ(r.err, "kestrow-cli: warning: field 4 (Ness): the name" + rule +
                         "kestrow-cli: warning: field 20 (Jeff): the name" + rule +
                         "kestrow-cli: warning: field 23 (Poo): the name" + rule);
    const Bytes table = TableBytes(rom);
    EXPECT_EQ(Slice(table, 0, 6), (Bytes{0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00}));      // Ness
    EXPECT_EQ(Slice(table, 6, 6), (Bytes{0x89, 0x95, 0xA3, 0x00, 0x00, 0x00}));      // 'Yes'
    EXPECT_EQ(Slice(table, 6 * 10, 6), (Bytes{0xC2, 0x71, 0x9E, 0x91, 0x00, 0x00})); // [C2]Ana
    EXPECT_EQ(Slice(table, 6 * 11, 6), (Bytes{0x71, 0x00, 0x72, 0x00, 0x00, 0x00})); // A[00]B
    const auto expected = ParseNamesYaml(Text(ReadAll(file)));
    for (int k = 0; k < kFieldCount; ++k)
        EXPECT_EQ(Slice(table, 6 * k, 6), Bytes(expected[k].begin(), expected[k].end()))
            << "field " << k + 1;
}

// Any fault in the file, a six-byte hero name with --strict or a missing
// file: exit 2, a message naming the file (and its line), the ROM as it was.
TEST_F(CliTest, YamlImportIsAllOrNothing) {
    const std::string rom = MakeRom();
    const std::string good = dir_.File("good.yml");
    ASSERT_EQ(Run({"export-yaml", rom, "-o", good}).status, 0);
    const std::string text = Text(ReadAll(good));
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string out = text;
        const std::size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? out : out.replace(at, from.size(), to);
    };
    const Bytes before = ReadAll(rom);

    const struct {
        const char* what;
        std::string yaml;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"a name over six bytes", edited("  Name 2: Ness", "  Name 2: Nessie1"), {}, ": line 3: "},
        {"a bad bracketed code", edited("  Name 2: Ness", "  Name 2: [G1]"), {}, ": line 3: "},
        {"a missing group", text.substr(0, text.find("6:")), {}, ": line "},
        {"a key twice", edited("  Name 3:", "  Name 2: Jeff\n  Name 3:"), {}, ": line 4: "},
        {"a value that is not text",
         edited("  Name 2: Ness", "  Name 2: [1, 2]"),
         {},
         ": line 3: "},
        {"not YAML", "0: [\n", {}, ": line "},
        {"a hero's six-byte name with --strict",
         edited("  Name 2: Ness", "  Name 2: Nessie"),
         {"--strict"},
         "field 2 (Ness): the name takes six bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string yaml = dir_.File("bad.yml");
        { std::ofstream(yaml, std::ios::binary | std::ios::trunc) << c.yaml; }
        std::vector<std::string> args = {"import-yaml"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {rom, yaml});
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        const std::string named = c.options.empty() ? yaml + c.message : c.message;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_TRUE(ReadAll(rom) == before);
    }

    // An export that cannot be written leaves nothing behind.
    const std::string nowhere = dir_.File("missing/names.yml");
    const Result r = Run({"export-yaml", rom, "-o", nowhere});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("kestrow-cli: " + nowhere + ": "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

// A project's character substitutions apply to import-yaml and export-yaml:
// the project's own file beside the names file (said on standard error), or
// the one given. Import then export gives the file back byte for byte.
TEST_F(CliTest, YamlUsesTheProjectsCharacterSubstitutions) {
    const std::string rom = MakeRom();
    const std::filesystem::path project = dir_.path() / "project";
    std::filesystem::create_directories(project / "Fonts");
    const std::string substitutions = (project / "Fonts/character_substitutions.yml").string();
    { std::ofstream(substitutions) << "'я': '[B0]'\n'ж': '[B1 B2]'\n"; }
    const std::string names = (project / "dont_care_names.yml").string();
    ASSERT_EQ(Run({"export-yaml", rom, "-o", names}).status, 0);
    std::string text = Text(ReadAll(names));
    text.replace(text.find("  Name 2: Ness"), 14, "  Name 2: Gяжя");
    text.replace(text.find("  Name 3: ''"), 12, "  Name 3: ж.я");
    { std::ofstream(names, std::ios::trunc) << text; }
    // Without the project's file the letters stand for no byte.
    const std::string elsewhere = dir_.File("names.yml");
    { std::ofstream(elsewhere) << text; }
    Result r = Run({"import-yaml", rom, elsewhere});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(elsewhere + ": line 3: "), std::string::npos) << r.err;

    r = Run({"import-yaml", rom, names});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "kestrow-cli: character substitutions from " + substitutions + "\n");
    const Bytes table = TableBytes(rom);
    EXPECT_EQ(Slice(table, 6, 6), (Bytes{0x77, 0xB0, 0xB1, 0xB2, 0xB0, 0x00})) << "Gяжя";
    EXPECT_EQ(Slice(table, 12, 6), (Bytes{0xB1, 0xB2, 0x5E, 0xB0, 0x00, 0x00})) << "ж.я";

    // Exported again, the file is what it was.
    const std::string expected = text;
    r = Run({"export-yaml", rom, "-o", names});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Text(ReadAll(names)), expected);
    r = Run({"export-yaml", "--substitutions", substitutions, rom});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // A substitution that cannot be undone is refused with its file and line.
    { std::ofstream(substitutions, std::ios::app) << "'я': '[B1]'\n"; }
    const Bytes before = ReadAll(rom);
    r = Run({"import-yaml", rom, names});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(substitutions + ": line 3: the character \"я\" is ambiguous"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadAll(rom) == before);
}

// A write that meets a file size limit part-way is undone by every command
// that writes, and reported.
TEST_F(CliTest, AWriteCutShortLeavesTheRomAsItWas) {
    const std::string rom = MakeRom();
    const std::string yaml = dir_.File("names.yml");
    const std::string json = dir_.File("names.json");
    Names names;
    names.fill("Zz.9");
    { std::ofstream(json) << NamesToJson(false, names); }
    Fields fields{};
    for (Field& field : fields)
        field = EncodeName("Qq");
    { std::ofstream(yaml) << NamesToYaml(fields); }
    const Bytes before = ReadAll(rom);
    fileSizeLimit_ = kPlainTable + 6 * 10;
    for (const auto& args : {std::vector<std::string>{"import", rom, json},
                             std::vector<std::string>{"import-yaml", rom, yaml}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(rom + ": File too large (nothing was changed)"), std::string::npos)
            << r.err;
        EXPECT_TRUE(ReadAll(rom) == before);
    }
    // A single field past the limit.
    const Result r = Run({"set", rom, "49", "Bone"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(ReadAll(rom) == before);
}

// -o FILE as a careful tool treats the file it is given.
TEST_F(CliTest, ExportYamlOutputFiles) {
    const std::string rom = MakeRom();
    const std::string yaml = Run({"export-yaml", rom}).out;
    ASSERT_FALSE(yaml.empty());

    // A regular file is replaced and keeps its mode; a link is followed and
    // stays a link.
    const std::string kept = dir_.File("kept.yml");
    { std::ofstream(kept) << "old"; }
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    const std::string link = dir_.File("link.yml");
    std::filesystem::create_symlink("kept.yml", link);
    Result r = Run({"export-yaml", rom, "-o", link});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Text(ReadAll(kept)), yaml);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A file nobody may write is refused by its mode, also for root, and
    // stays as it was.
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    { std::ofstream(dir_.File("other.yml")) << "x"; }
    r = Run({"export-yaml", rom, "-o", kept});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kestrow-cli: " + kept + ": Permission denied\n");
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // /dev/stdout and a pipe are written in place.
    r = Run({"export-yaml", rom, "-o", "/dev/stdout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, yaml);
    const std::string pipe = dir_.File("names.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string received = dir_.File("received");
    const pid_t reader = ::fork();
    if (reader == 0) {
        const int in = ::open(pipe.c_str(), O_RDONLY);
        const int out = ::open(received.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char buffer[4096];
        for (ssize_t n; in >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0;)
            if (::write(out, buffer, static_cast<std::size_t>(n)) != n)
                ::_exit(1);
        ::_exit(0);
    }
    ASSERT_GT(reader, 0);
    r = Run({"export-yaml", rom, "-o", pipe});
    ::waitpid(reader, nullptr, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Text(ReadAll(received)), yaml);
    struct stat fifo {};
    ASSERT_EQ(::lstat(pipe.c_str(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));

    // Nothing is left beside a file that could not be written.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
}

// export-yaml never writes its YAML over the image it reads, whatever name
// the output has for it: the same path, a symbolic or a hard link, or
// standard output appended to it. Nothing is written and the status is 2.
TEST_F(CliTest, ExportYamlNeverWritesOverTheRomItReads) {
    const std::string rom = MakeRom();
    const Bytes before = ReadAll(rom);
    const std::string symlink = dir_.File("link.sfc");
    std::filesystem::create_symlink("rom.sfc", symlink);
    const std::string hardlink = dir_.File("hard.sfc");
    std::filesystem::create_hard_link(rom, hardlink);
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool appendStdoutToRom; // standard output opened on the ROM for appending
        std::string named;      // the output as the message names it
    } cases[] = {
        {"the same path", {"export-yaml", "-o", rom, rom}, false, rom},
        {"another spelling",
         {"export-yaml", rom, "-o", dir_.File("./rom.sfc")},
         false,
         dir_.File("./rom.sfc")},
        {"a symbolic link", {"export-yaml", rom, "-o", symlink}, false, symlink},
        {"the ROM read through a link", {"export-yaml", symlink, "-o", rom}, false, rom},
        {"a hard link", {"export-yaml", rom, "-o", hardlink}, false, hardlink},
        {"/dev/stdout on the ROM", {"export-yaml", rom, "-o", "/dev/stdout"}, true, "/dev/stdout"},
        {"standard output on the ROM", {"export-yaml", rom}, true, "standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zk_test::Command command;
        command.program = g_cli;
        command.args = c.args;
        command.inputPath = "/dev/null";
        command.out = c.appendStdoutToRom ? zk_test::Output::To(rom, O_WRONLY | O_APPEND)
                                          : zk_test::Output::Captured();
        const Result r = zk_test::RunProcess(command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kestrow-cli: " + c.named + ": is the ROM image being read (" +
                             c.args[c.args[1] == "-o" ? 3 : 1] +
                             "); nothing written (the names would replace it)\n");
        EXPECT_TRUE(ReadAll(rom) == before);
        EXPECT_TRUE(std::filesystem::is_symlink(symlink));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    // Another file is written as before.
    const Result r = Run({"export-yaml", rom, "-o", dir_.File("names.yml")});
    EXPECT_EQ(r.status, 0) << r.err;
}

// import-yaml types plain names as CoilSnake's YAML 1.1 reader does, and
// refuses an alias bomb in the names or the substitutions file at once,
// naming the file and the line; the ROM is left as it was.
TEST_F(CliTest, YamlImportReadsPlainScalarsAndAliasesAsCoilSnake) {
    const std::string rom = MakeRom();
    std::string valid;
    for (int g = 0; g < 7; ++g) {
        valid += std::to_string(g) + ":\n";
        for (int n = 1; n <= 7; ++n)
            valid +=
                "  Name " + std::to_string(n) + ": " + (g == 0 && n == 1 ? "007" : "Abc") + "\n";
    }
    std::string bomb = "'x': &a [x, x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        bomb += std::string("'") + level + "': &" + level + " [";
        for (int k = 0; k < 10; ++k)
            bomb += std::string(k ? ", *" : "*") + static_cast<char>(level - 1);
        bomb += "]\n";
    }
    const std::string names = dir_.File("names.yml");
    const std::string substitutions = dir_.File("substitutions.yml");
    const Bytes before = ReadAll(rom);
    const struct {
        const char* what;
        std::string names, substitutions; // "" for no substitutions file
        std::string error;                // "" when accepted
    } cases[] = {
        {"a plain boolean",
         [&] {
             std::string text = valid;
             text.replace(text.find("Name 2: Abc"), 11, "Name 2: No");
             return text;
         }(),
         "", names + ": line 3: group 0, Name 2, \"No\", is the boolean false"},
        {"an alias bomb of names", bomb + valid, "", names + ": line 4: the aliases expand"},
        {"an alias bomb of substitutions", valid, bomb,
         substitutions + ": line 4: the aliases expand"},
        {"a plain number", valid, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(names, std::ios::trunc) << c.names; }
        std::vector<std::string> args = {"import-yaml", rom, names};
        if (!c.substitutions.empty()) {
            std::ofstream(substitutions, std::ios::trunc) << c.substitutions;
            args.insert(args.begin() + 1, {"--substitutions", substitutions});
        }
        const Result r = Run(args);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Slice(TableBytes(rom), 0, 6), (Bytes{0x67, 0x00, 0x00, 0x00, 0x00, 0x00}));
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.rfind("kestrow-cli: " + c.error, 0), 0u) << r.err;
            EXPECT_TRUE(ReadAll(rom) == before);
        }
    }
}

// Names that are not UTF-8 stay apart and are created as given; "-" is
// standard input, so that one image's names can be piped into another.
TEST_F(CliTest, PathsAreBytesAndDashIsStandardInput) {
    const std::string rom = MakeRom("\xFF.sfc");
    const std::string yaml = dir_.File("\xFE.sfc");
    const std::string out = dir_.File("\xFD.yml");
    Result r = Run({"export-yaml", rom, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Text(ReadAll(out)), Run({"export-yaml", rom}).out);

    const std::string other = MakeRom("other.sfc");
    Poke(other, kPlainTable, Bytes{0x7A, 0x95, 0x96, 0x96, 0, 0});
    { std::ofstream(yaml) << Run({"export-yaml", other}).out; }
    const Bytes yamlBefore = ReadAll(yaml);
    r = Run({"import-yaml", rom, yaml});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TableBytes(rom), TableBytes(other));
    EXPECT_TRUE(ReadAll(yaml) == yamlBefore);

    const std::string third = MakeRom("third.sfc");
    stdin_ = yaml;
    r = Run({"import-yaml", third, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TableBytes(third), TableBytes(other));
    stdin_ = dir_.File("names.json");
    { std::ofstream(stdin_) << "{\"names\": []}"; }
    r = Run({"import", third, "-"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard input: not a names file"), std::string::npos) << r.err;
}

// A file without the game's title is read as before but written only with
// --force; the refusal names the file and writes nothing.
TEST_F(CliTest, FilesWithoutTheTitleAreWrittenOnlyWithForce) {
    const std::string blank = dir_.File("blank.bin");
    MakeImage(blank, kUnheaderedSize);
    const std::string json = dir_.File("names.json");
    Names names;
    names.fill("Ness");
    { std::ofstream(json) << NamesToJson(false, names); }
    const std::string yaml = dir_.File("names.yml");
    { std::ofstream(yaml) << NamesToYaml(Fields{}); }
    EXPECT_EQ(Run({"list", blank}).status, 0);
    for (const auto& args : {std::vector<std::string>{"set", blank, "1", "Ness"},
                             std::vector<std::string>{"import", blank, json}}) {
        SCOPED_TRACE(args[0]);
        const Bytes unwritten = ReadAll(blank);
        Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(blank + ": does not look like an EarthBound ROM image"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(ReadAll(blank) == unwritten);
        std::vector<std::string> forced = args;
        forced.insert(forced.begin() + 1, "--force");
        r = Run(forced);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadNameTable(blank).names[0], "Ness  ");
    }
    Poke(blank, kPlainTable, Bytes{0x71, 0, 0, 0, 0, 0});
    const Bytes written = ReadAll(blank);
    EXPECT_EQ(Run({"import-yaml", blank, yaml}).status, 2);
    EXPECT_TRUE(ReadAll(blank) == written);
    EXPECT_EQ(Run({"import-yaml", "--force", blank, yaml}).status, 0);
    EXPECT_EQ(TableBytes(blank), Bytes(kTableLength, 0));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: kestrow_cli_tests PATH-TO-KESTROW-CLI\n";
        return 2;
    }
    g_cli = argv[1];
    return RUN_ALL_TESTS();
}
