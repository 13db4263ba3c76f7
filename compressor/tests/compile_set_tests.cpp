// Which files a CoilSnake build compiles, on folders held in memory.

#include "zumbrel/compile_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

// Builds a ScriptFileAccess over an in-memory map. Both lambdas capture `files` by reference, and
// read returns views into the map's strings, so the map must outlive both the returned access and
// any result that still holds those views.
zumbrel::ScriptFileAccess AccessTo(const Files& files) {
    zumbrel::ScriptFileAccess access;
    // A path is found only if it is a key exactly as written. Nothing is normalised here, so the
    // keys must already be in the form ImportTarget produces, such as "p/sub/more.ccs".
    access.find = [&files](const std::string& path) -> std::optional<std::string> {
        if (files.count(path) != 0) {
            return path;
        }
        return std::nullopt;
    };
    access.read = [&files](const std::string& file,
                           std::string& error) -> std::optional<std::string_view> {
        const auto it = files.find(file);
        if (it == files.end()) {
            error = "cannot read " + file;
            return std::nullopt;
        }
        return std::string_view(it->second);
    };
    return access;
}

// Formats each error as "file:line: message", for example "p/main.ccs:3: imports ...", so that a
// whole error can be compared as one string.
std::vector<std::string> Messages(const zumbrel::CompileSet& set) {
    std::vector<std::string> out;
    for (const auto& error : set.errors) {
        out.push_back(error.file + ":" + std::to_string(error.line) + ": " + error.message);
    }
    return out;
}

// `top` lists the files compiled first, and `roots` lists extra files that are compiled with what
// they import. `expected` is the exact list FindCompileSet returns; a root that is already in
// `top` (p/main.ccs in the fourth case) appears only once.
TEST(CompileSet, ReachesWhatTheBuildCompiles) {
    struct Case {
        const char* what;
        Files files;
        std::vector<std::string> top;
        std::vector<std::string> roots;
        std::vector<std::string> expected;
    };
    // The third case shows that a cycle between two files ends the walk, that "import std" adds no
    // file, and that an import of a file that cannot be found ("gone") is skipped without an
    // error.
    const std::vector<Case> cases = {
        {"imports by name and by path, transitively, relative to the importing file",
         {{"p/main.ccs", "import titles\nimport \"sub/items.ccs\"\nl: \"Hi\""},
          {"p/titles.ccs", "t: \"Title\""},
          {"p/sub/items.ccs", "import more // found beside items.ccs\n"},
          {"p/sub/more.ccs", "m: \"More\""},
          {"p/more.ccs", "// not imported: another folder"},
          {"p/sub/unused.ccs", "u: \"never compiled\""}},
         {"p/main.ccs", "p/titles.ccs"},
         {},
         {"p/main.ccs", "p/titles.ccs", "p/sub/items.ccs", "p/sub/more.ccs"}},
        {"comments and strings hide no import and make none",
         {{"p/main.ccs", "/* import a */ // import b\n\"import c\" import /* x */ d\n"
                         "import \"q\\\"x.ccs\"\n"},
          {"p/a.ccs", ""},
          {"p/b.ccs", ""},
          {"p/c.ccs", ""},
          {"p/d.ccs", ""},
          {"p/q\"x.ccs", ""}},
         {"p/main.ccs"},
         {},
         {"p/main.ccs", "p/d.ccs", "p/q\"x.ccs"}},
        {"parent folders, a cycle, the compiler's library and a missing file",
         {{"p/ccscript/main.ccs", "import \"../shared/common.ccs\"\nimport std\nimport gone"},
          {"p/shared/common.ccs", "import \"../ccscript/main.ccs\""}},
         {"p/ccscript/main.ccs"},
         {},
         {"p/ccscript/main.ccs", "p/shared/common.ccs"}},
        {"a file named on its own is compiled with what it imports",
         {{"p/main.ccs", ""}, {"p/sub/one.ccs", "import two"}, {"p/sub/two.ccs", ""}},
         {"p/main.ccs"},
         {"p/sub/one.ccs", "p/main.ccs"},
         {"p/main.ccs", "p/sub/one.ccs", "p/sub/two.ccs"}},
        {"an unterminated string ends at its line; the import below is still read",
         {{"p/main.ccs", "l: \"open\nimport next"}, {"p/next.ccs", ""}},
         {"p/main.ccs"},
         {},
         {"p/main.ccs", "p/next.ccs"}},
        {"imports below the dialogue, the last with its name lines away",
         {{"p/main.ccs", "l: \"Hi\" end\nimport late\nm: \"we import\" /* import never */\n"
                         "import\n\n  last\n"},
          {"p/late.ccs", ""},
          {"p/last.ccs", ""},
          {"p/never.ccs", ""}},
         {"p/main.ccs"},
         {},
         {"p/main.ccs", "p/late.ccs", "p/last.ccs"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own access over its own map, so no state carries over between cases.
        const zumbrel::CompileSet set = zumbrel::FindCompileSet(c.top, c.roots, AccessTo(c.files));
        EXPECT_EQ(set.files, c.expected) << c.what;
        // The streamed message is evaluated only when the check fails, that is, when `errors` is
        // non-empty, so front() always has an element.
        EXPECT_TRUE(set.errors.empty()) << c.what << ": " << Messages(set).front();
    }
}

TEST(CompileSet, TwoModulesOfOneNameAreRefusedNamingBothFiles) {
    struct Case {
        const char* what;
        Files files;
        std::vector<std::string> top;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"two top-level files, one name up to the first dot",
         {{"p/data.ccs", ""}, {"p/data.old.ccs", ""}},
         {"p/data.ccs", "p/data.old.ccs"},
         "p/data.old.ccs:1: the module name \"data\" is also that of p/data.ccs; the compiler "
         "refuses two modules of one name"},
        {"an import whose module name a top-level file already has",
         {{"p/main.ccs", "\n\nimport \"sub/text.ccs\""},
          {"p/text.ccs", ""},
          {"p/sub/text.ccs", ""}},
         {"p/main.ccs", "p/text.ccs"},
         "p/main.ccs:3: imports p/sub/text.ccs, whose module name \"text\" is also that of "
         "p/text.ccs; the compiler refuses two modules of one name"},
    };
    for (const Case& c : cases) {
        const zumbrel::CompileSet set = zumbrel::FindCompileSet(c.top, {}, AccessTo(c.files));
        // The ASSERT ends the case before front() can be called on an empty list.
        ASSERT_EQ(Messages(set).size(), 1u) << c.what;
        EXPECT_EQ(Messages(set).front(), c.expected) << c.what;
    }
}

TEST(CompileSet, AFileThatCannotBeReadIsAnError) {
    const Files files = {{"p/main.ccs", "import lost"}, {"p/lost.ccs", ""}};
    zumbrel::ScriptFileAccess access = AccessTo(files);
    access.read = [](const std::string& file, std::string& error) {
        error = file + ": Permission denied";
        return std::optional<std::string_view>();
    };
    const zumbrel::CompileSet set = zumbrel::FindCompileSet({"p/main.ccs"}, {}, access);
    EXPECT_EQ(Messages(set),
              std::vector<std::string>{"p/main.ccs:0: p/main.ccs: Permission denied"});
}

// ModuleNameOf accepts either slash and drops everything from the first dot onward.
// HasCcsExtension ignores case and accepts a bare ".ccs" name.
TEST(CompileSet, NamesAndPaths) {
    EXPECT_EQ(zumbrel::ModuleNameOf("a/b/data_55.ccs"), "data_55");
    EXPECT_EQ(zumbrel::ModuleNameOf("a\\b\\main.CCS"), "main");
    EXPECT_EQ(zumbrel::ModuleNameOf("x.y.ccs"), "x");
    for (const char* name : {"main.ccs", "main.CCS", "main.Ccs", "a/.ccs"}) {
        EXPECT_TRUE(zumbrel::HasCcsExtension(name)) << name;
    }
    for (const char* name : {"main.cs", "mainccs", "main.ccs~", "ccs"}) {
        EXPECT_FALSE(zumbrel::HasCcsExtension(name)) << name;
    }
    // ImportTarget resolves the import against the importing file's folder, turns backslashes into
    // slashes, and collapses "." and "..". On a relative path, a ".." that cannot be undone is
    // kept; on an absolute path it stops at the root. An absolute import is returned unchanged.
    const std::vector<std::tuple<std::string, std::string, std::string>> targets = {
        {"p/main.ccs", "titles.ccs", "p/titles.ccs"},
        {"main.ccs", "titles.ccs", "titles.ccs"},
        {"p/q/main.ccs", "../x/./y.ccs", "p/x/y.ccs"},
        {"p/main.ccs", "sub\\y.ccs", "p/sub/y.ccs"},
        {"main.ccs", "../up.ccs", "../up.ccs"},
        {"/r/p/main.ccs", "../../../z.ccs", "/z.ccs"},
        {"p/main.ccs", "/abs/lib.ccs", "/abs/lib.ccs"},
    };
    for (const auto& [file, relative, expected] : targets) {
        EXPECT_EQ(zumbrel::ImportTarget(file, relative), expected) << file << " " << relative;
    }
}

// If no file lies in a script folder, each file gets an empty string. Otherwise each file gets its
// nearest enclosing folder named "ccscript" or "ccscript-…", in any case, and a file outside all
// of them gets nullopt. "ccscripts" does not count.
TEST(CompileSet, ScriptFoldersOfAFolderGiven) {
    using Folders = std::vector<std::optional<std::string>>;
    const struct {
        const char* what;
        std::vector<std::string> files;
        Folders folders;
    } cases[] = {
        {"no script folder: the folder given is the project",
         {"a.ccs", "sub/b.ccs"},
         {std::string(), std::string()}},
        {"the nearest script folder, in any case; a file outside all is in none",
         {"CCScript/a.ccs", "ccscript-EN/x/ccscript/b.ccs", "ccscript-en/c.ccs", "notes.ccs",
          "ccscripts/d.ccs"},
         {"CCScript", "ccscript-EN/x/ccscript", "ccscript-en", std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zumbrel::ScriptFoldersOfFiles(c.files), c.folders) << c.what;
    }
}

// Only files directly in the folder with a .ccs extension, in any case, are compiled. Subfolders,
// notes.txt and the sibling p/ccscript.ccs are left out. The result is in byte order, so "C.CCS"
// sorts before "a.ccs", and b's import of a does not add a second copy.
TEST(CompileSet, AFolderCompilesItsTopLevelFilesInNameOrder) {
    const Files files = {{"p/ccscript/b.ccs", "import a\n"}, {"p/ccscript/a.ccs", ""},
                         {"p/ccscript/C.CCS", ""},           {"p/ccscript/old/d.ccs", ""},
                         {"p/ccscript/notes.txt", ""},       {"p/ccscript.ccs", ""}};
    std::vector<std::string> paths;
    for (const auto& [path, text] : files) {
        paths.push_back(path);
    }
    const zumbrel::CompileSet set =
        zumbrel::FindFolderCompileSet("p/ccscript", paths, {}, AccessTo(files));
    EXPECT_TRUE(set.errors.empty());
    EXPECT_EQ(set.files, (std::vector<std::string>{"p/ccscript/C.CCS", "p/ccscript/a.ccs",
                                                   "p/ccscript/b.ccs"}));
}

} // namespace
