#include "kestrow/ascii_control.h"
#include "kestrow/name_table.h"
#include "kestrow/rom_image.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Field bytes for a name made only of coded characters.
Bytes Encoded(std::string_view name) {
    const auto field = EncodeName(name);
    return Bytes(field.begin(), field.end());
}

// A whole table with a different six-letter name in every field.
Bytes DistinctTable(char first) {
    Bytes table;
    for (int k = 0; k < kFieldCount; ++k) {
        const std::string name =
            std::string(1, static_cast<char>(first + k % 26)) + "x" + std::to_string(10 + k) + "..";
        const Bytes field = Encoded(name.substr(0, 6));
        table.insert(table.end(), field.begin(), field.end());
    }
    return table;
}

Names NamesOf(const Bytes& table) {
    Names names;
    for (int k = 0; k < kFieldCount; ++k) {
        std::array<std::uint8_t, kFieldLength> field{};
        std::copy_n(table.begin() + k * kFieldLength, kFieldLength, field.begin());
        names[k] = DecodeField(field);
    }
    return names;
}

class NameTableTest : public ::testing::Test {
protected:
    TempDir dir_;
};

struct LayoutCase {
    const char* what;
    std::int64_t size;
    std::int64_t titleAt; // -1: no title
    bool headered;
};

const LayoutCase kLayoutCases[] = {
    {"title at 0xFFC0", kUnheaderedSize, kPlainTitle, false},
    {"title at 0x101C0", kHeaderedSize, kHeaderedTitle, true},
    {"no title, whole 32 KiB banks", kUnheaderedSize, -1, false},
    {"no title, banks plus a header", kHeaderedSize, -1, true},
    {"no title, odd size", kUnheaderedSize + 0x100, -1, true},
    {"title at 0x101C0 outweighs a size of whole banks", kUnheaderedSize, kHeaderedTitle, true},
    {"title at 0xFFC0 outweighs a size with a header", kHeaderedSize, kPlainTitle, false},
};

// Both candidate tables hold different names; each access must use the one
// of the file's layout and leave the other alone.
TEST_F(NameTableTest, EveryAccessUsesTheLayoutOfTheFile) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.File("rom.sfc");
        MakeImage(path, c.size, c.titleAt);
        const Bytes plain = DistinctTable('A');
        const Bytes headered = DistinctTable('a');
        Poke(path, kPlainTable, plain);
        Poke(path, kHeaderedTable, headered);
        const Bytes expected = c.headered ? headered : plain;
        const std::int64_t tableAt = c.headered ? kHeaderedTable : kPlainTable;

        const NameTable table = ReadNameTable(path);
        EXPECT_EQ(table.layout.headered, c.headered);
        EXPECT_EQ(table.layout.titled, c.titleAt >= 0);
        EXPECT_EQ(table.layout.tableOffset, tableAt);
        EXPECT_EQ(table.names, NamesOf(expected));

        // Writing every field changes exactly the table's 294 bytes.
        const Bytes before = ReadAll(path);
        Names names;
        names.fill("Zz.9");
        WriteNameTable(path, names);
        Bytes after = ReadAll(path);
        ASSERT_EQ(after.size(), before.size());
        for (int k = 0; k < kFieldCount; ++k)
            EXPECT_EQ(Slice(after, tableAt + 6 * k, 6), Encoded("Zz.9")) << "field " << k + 1;
        std::copy(before.begin() + tableAt, before.begin() + tableAt + kTableLength,
                  after.begin() + tableAt);
        EXPECT_TRUE(after == before) << "bytes outside the table changed";

        // A single field lands at the same place.
        names[1] = "Ness";
        WriteNameTable(path, names);
        const Bytes single = ReadAll(path);
        EXPECT_EQ(Slice(single, tableAt + 6, 6), (Bytes{0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00}));
        EXPECT_EQ(ReadNameTable(path).names[1], "Ness  ");
        EXPECT_EQ(single.size(), before.size());
    }
}

// An image held in memory (the browser page's case) is read and written
// exactly as the same bytes in a file.
TEST_F(NameTableTest, ImagesInMemoryFollowTheRulesOfFiles) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.File("rom.sfc");
        MakeImage(path, c.size, c.titleAt);
        Poke(path, kPlainTable, DistinctTable('A'));
        Poke(path, kHeaderedTable, DistinctTable('a'));
        Bytes image = ReadAll(path);

        const NameTable fromFile = ReadNameTable(path);
        const NameTable inMemory = ReadNameTable(image, "rom.sfc");
        EXPECT_EQ(inMemory.layout.headered, fromFile.layout.headered);
        EXPECT_EQ(inMemory.layout.titled, fromFile.layout.titled);
        EXPECT_EQ(inMemory.layout.tableOffset, fromFile.layout.tableOffset);
        EXPECT_EQ(inMemory.fields, fromFile.fields);
        EXPECT_EQ(inMemory.names, fromFile.names);

        Names names = fromFile.names;
        names[0] = "Ness";
        names[48] = "Zz.9!";
        WriteNameTable(path, names);
        UpdateNameTable(image, "rom.sfc",
                        [&](const NameTable& current) { return PlanNames(current, names); });
        EXPECT_TRUE(image == ReadAll(path)) << "memory and file differ after the same write";

        // A plan that refuses leaves the image as it was.
        const Bytes before = image;
        EXPECT_THROW(UpdateNameTable(image, "rom.sfc",
                                     [](const NameTable&) -> Fields { throw RomError("x", "no"); }),
                     RomError);
        EXPECT_TRUE(image == before);
    }

    for (const std::size_t size :
         {std::size_t(0), std::size_t(100), std::size_t(kPlainTable + kTableLength - 1)}) {
        Bytes image(size);
        try {
            ReadNameTable(image, "short.sfc");
            ADD_FAILURE() << "no error for " << size << " bytes";
        } catch (const RomError& e) {
            EXPECT_EQ(std::string(e.what()), "short.sfc: file too short to hold the name table");
        }
        EXPECT_THROW(
            UpdateNameTable(image, "short.sfc", [](const NameTable& t) { return t.fields; }),
            RomError);
        EXPECT_EQ(image.size(), size);
    }
}

TEST_F(NameTableTest, NessWrittenIntoFieldOneOfAHeaderedImage) {
    const std::string path = dir_.File("rom.smc");
    MakeImage(path, kHeaderedSize, kHeaderedTitle);
    const Bytes before = ReadAll(path);
    Names names = ReadNameTable(path).names;
    names[0] = "Ness";
    WriteNameTable(path, names);
    Bytes after = ReadAll(path);
    // Positions 1439440 to 1439445, 1-based.
    EXPECT_EQ(Slice(after, 1439440 - 1, 6), (Bytes{0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00}));
    std::copy_n(before.begin() + kHeaderedTable, 6, after.begin() + kHeaderedTable);
    EXPECT_TRUE(after == before);
}

TEST_F(NameTableTest, WrittenNamesReadBackAsTheEditorShowsThem) {
    const std::string path = dir_.File("rom.sfc");
    MakeImage(path, kUnheaderedSize, kPlainTitle);
    Names names;
    names.fill("");
    names[0] = "Ness";
    names[1] = "Ho-oh!";
    names[2] = "Paula.Jeff";
    names[3] = "é";
    names[48] = "Bazz";
    WriteNameTable(path, names);
    const NameTable table = ReadNameTable(path);
    EXPECT_EQ(table.names[0], "Ness  ");
    EXPECT_EQ(table.names[1], "Ho oh ");
    EXPECT_EQ(table.names[2], "Paula.");
    EXPECT_EQ(table.names[3], "      ");
    EXPECT_EQ(table.names[4], "      ");
    EXPECT_EQ(table.names[48], "Bazz  ");
}

// Bytes outside the code survive a load and a save; an edited field next to
// them is written as usual.
TEST_F(NameTableTest, UneditedFieldsSurviveARoundTripByteForByte) {
    const std::string path = dir_.File("rom.sfc");
    MakeImage(path, kUnheaderedSize, kPlainTitle);
    std::mt19937 random(7);
    Bytes table(kTableLength);
    for (auto& b : table)
        b = static_cast<std::uint8_t>(random());
    const Bytes odd = {0x71, 0xFF, 0x72, 0x00, 0x00, 0x00};
    std::copy(odd.begin(), odd.end(), table.begin());
    Poke(path, kPlainTable, table);
    // Something either side of the table as well.
    Poke(path, kPlainTable - 1, Bytes{0xFF});
    Poke(path, kPlainTable + kTableLength, Bytes{0x50});
    const Bytes original = ReadAll(path);

    NameTable loaded = ReadNameTable(path);
    EXPECT_EQ(loaded.names[0], "AB   ");
    WriteNameTable(path, loaded.names);
    EXPECT_TRUE(ReadAll(path) == original) << "a save without edits changed the file";

    // The same one field at a time.
    for (int k = 0; k < kFieldCount; ++k) {
        Names one = ReadNameTable(path).names;
        one[k] = loaded.names[k];
        WriteNameTable(path, one);
    }
    EXPECT_TRUE(ReadAll(path) == original);

    loaded.names[1] = "Edit";
    WriteNameTable(path, loaded.names);
    Bytes after = ReadAll(path);
    EXPECT_EQ(Slice(after, kPlainTable, 6), odd);
    EXPECT_EQ(Slice(after, kPlainTable + 6, 6), Encoded("Edit"));
    std::copy_n(original.begin() + kPlainTable + 6, 6, after.begin() + kPlainTable + 6);
    EXPECT_TRUE(after == original) << "more than the edited field changed";

    // An edit that only looks the same in the file is still an edit: the
    // field is rewritten and the uncoded byte goes.
    loaded.names[0] = "AB";
    WriteNameTable(path, loaded.names);
    EXPECT_EQ(Slice(ReadAll(path), kPlainTable, 6), (Bytes{0x71, 0x72, 0, 0, 0, 0}));
}

// The fields as they stand are exposed byte for byte, and an update writes
// only the fields whose bytes change, under an exclusive lock, and never
// grows a file that was cut short meanwhile. The plan runs between the read
// and the write, so it plays the other program here.
TEST_F(NameTableTest, UpdateWritesOnlyChangedFieldsUnderALock) {
    const std::string path = dir_.File("rom.sfc");
    MakeImage(path, kUnheaderedSize, kPlainTitle);
    const Bytes table = DistinctTable('A');
    Poke(path, kPlainTable, table);
    Poke(path, kPlainTable + 6 * 9, Bytes{0x71, 0xFF, 0, 0, 0, 0});

    const NameTable read = ReadNameTable(path);
    EXPECT_EQ(Bytes(read.fields[0].begin(), read.fields[0].end()), Slice(table, 0, 6));
    EXPECT_EQ(Bytes(read.fields[9].begin(), read.fields[9].end()), (Bytes{0x71, 0xFF, 0, 0, 0, 0}));

    const Bytes otherProgram = Encoded("Other");
    UpdateNameTable(path, [&](const NameTable& current) {
        EXPECT_EQ(current.fields, read.fields);
        // Another writer waits for the lock.
        const int fd = ::open(path.c_str(), O_RDWR);
        EXPECT_GE(fd, 0);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        // A program that ignores locks changes field 20, which we keep.
        EXPECT_EQ(::pwrite(fd, otherProgram.data(), 6, kPlainTable + 6 * 19), 6);
        ::close(fd);
        Fields wanted = current.fields;
        wanted[2] = EncodeName("Jeff");
        return wanted;
    });
    const Bytes after = ReadAll(path);
    EXPECT_EQ(Slice(after, kPlainTable + 12, 6), Encoded("Jeff"));
    EXPECT_EQ(Slice(after, kPlainTable + 6 * 19, 6), otherProgram);
    EXPECT_EQ(Slice(after, kPlainTable + 6 * 9, 6), (Bytes{0x71, 0xFF, 0, 0, 0, 0}));

    // A refusing plan writes nothing.
    EXPECT_THROW(UpdateNameTable(path,
                                 [](const NameTable& current) -> Fields {
                                     if (current.fields[0][0] != 0xFF)
                                         throw std::runtime_error("refused");
                                     return current.fields;
                                 }),
                 std::runtime_error);
    EXPECT_TRUE(ReadAll(path) == after);

    // A file cut short between the read and the write stays short.
    const std::int64_t cut = kPlainTable + 6 * 40;
    try {
        UpdateNameTable(path, [&](const NameTable& current) {
            EXPECT_EQ(::truncate(path.c_str(), cut), 0);
            Fields wanted = current.fields;
            wanted[48] = EncodeName("Steak");
            return wanted;
        });
        ADD_FAILURE() << "wrote past the end of a shortened file";
    } catch (const RomError& e) {
        EXPECT_EQ(e.reason(), "file too short to hold the name table");
    }
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(cut));
}

// A write that stops part-way (here at a file size limit that lies inside
// the table, with SIGXFSZ left at its default action of ending the program)
// is undone: the fields before the limit get their old bytes back and the
// error is reported.
TEST_F(NameTableTest, AWriteThatStopsPartWayLeavesTheFileAsItWas) {
    const std::string path = dir_.File("rom.sfc");
    MakeImage(path, kUnheaderedSize, kPlainTitle);
    Poke(path, kPlainTable, DistinctTable('A'));
    const Bytes before = ReadAll(path);
    for (const std::int64_t limit : {kPlainTable + 6 * 10, kPlainTable + 6 * 10 + 3}) {
        SCOPED_TRACE(limit - kPlainTable);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(10);
            Names names;
            names.fill("Zz.9");
            try {
                WriteNameTable(path, names);
            } catch (const RomError& e) {
                ::_exit(e.reason() == "File too large (nothing was changed)" ? 0 : 11);
            }
            ::_exit(12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(ReadAll(path) == before);
    }
}

TEST_F(NameTableTest, ShortFilesAreRefusedAndLeftAlone) {
    const struct {
        const char* what;
        std::int64_t size;
        std::int64_t titleAt;
    } cases[] = {
        {"unheadered, one byte short", kPlainTable + kTableLength - 1, kPlainTitle},
        {"headered positions, one byte short", kHeaderedTable + kTableLength - 1, -1},
        {"empty file", 0, -1},
        {"tiny file", 100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.File("short.sfc");
        MakeImage(path, c.size, c.titleAt);
        const Bytes before = ReadAll(path);
        Names names;
        names.fill("Ness");
        auto expectRefused = [&](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const RomError& e) {
                EXPECT_EQ(e.path(), path);
                EXPECT_EQ(e.reason(), "file too short to hold the name table");
                EXPECT_EQ(std::string(e.what()), path + ": file too short to hold the name table");
            }
        };
        expectRefused([&] { ReadNameTable(path); });
        expectRefused([&] { WriteNameTable(path, names); });
        EXPECT_TRUE(ReadAll(path) == before) << "the file changed";
    }

    // Exactly long enough is fine, and stays that long.
    const std::string path = dir_.File("exact.sfc");
    MakeImage(path, kPlainTable + kTableLength, kPlainTitle);
    Names names;
    names.fill("Ness");
    WriteNameTable(path, names);
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(kPlainTable + kTableLength));
    EXPECT_EQ(ReadNameTable(path).names[48], "Ness  ");
}

// Each routine reports a failure to open as RomError with the system's text,
// and never creates anything.
TEST_F(NameTableTest, PathsThatAreNotARomFileAreRefused) {
    const std::string missing = dir_.File("missing.sfc");
    const std::string folder = dir_.File("folder");
    std::filesystem::create_directory(folder);
    // A named pipe with no writer: opening it for reading would wait forever.
    const std::string pipe = dir_.File("pipe.smc");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {missing, "No such file or directory"},
        {folder, "Is a directory"},
        {folder + "/", "Is a directory"},
        {"", "No such file or directory"},
        {dir_.File("missing/rom.sfc"), "No such file or directory"},
        {"/dev/null", "not a regular file"},
        {pipe, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        Names names;
        names.fill("Ness");
        auto expectRefused = [&](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const RomError& e) {
                EXPECT_EQ(e.path(), c.path);
                EXPECT_EQ(e.reason(), c.reason);
                EXPECT_EQ(std::string(e.what()), c.path + ": " + c.reason);
            }
        };
        expectRefused([&] { ReadNameTable(c.path); });
        expectRefused([&] { WriteNameTable(c.path, names); });
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Runs `body` in a child process without root's rights (permissions do not
// stop root from writing) and returns its exit status.
template <typename Body> int RunWithoutRoot(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(NameTableTest, ReadOnlyFileIsReadButNotWritten) {
    const std::string path = dir_.File("locked.sfc");
    MakeImage(path, kUnheaderedSize, kPlainTitle);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const Bytes before = ReadAll(path);
    // 0: read, both writes refused with "Permission denied"; other values say
    // which step went wrong.
    const int status = RunWithoutRoot([&] {
        Names names;
        try {
            names = ReadNameTable(path).names;
        } catch (const RomError&) {
            return 1;
        }
        names[0] = "Ness";
        try {
            WriteNameTable(path, names);
            return 2;
        } catch (const RomError& e) {
            if (e.reason() != "Permission denied" || e.path() != path)
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ReadAll(path) == before);
}

} // namespace
