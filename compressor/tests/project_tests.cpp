// A whole CoilSnake project read as the game reads it: only labels that the
// text interpreter reaches, and in them only the bytes it prints, change.

#include "realistic_project.h"
#include "test_texts.h"

#include "one_file_compression.h"
#include "zumbrel/ccscript.h"
#include "zumbrel/dialogue_runs.h"
#include "zumbrel/engine.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/project.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using zumbrel::testing::Rng;
using zumbrel::testing::Visible;

namespace {

using Sources = std::map<std::string, std::string>;

// Bundles what CompressProject returns, so that one call gives a test both the compressed files
// and the report of what the reader kept raw.
struct Outcome {
    // Keyed by file name in a std::map, so iterating it visits files in name order, e.g. "m11.ccs"
    // before "m3.ccs".
    Sources results;
    // "file:line label: reason" for every label left alone, and
    // "file:line cannot be read: why" for a file left alone.
    std::vector<std::string> leftAlone;
};

// Reads every file as one project before compressing any, so a reference in one file to a label in
// another (an _asmptr or a data write naming b.title) is known when that other file is compressed.
// The optimal flag chooses CompressOptimal over table-order Compress for each run, and is also
// passed on to CompressFile.
Outcome CompressProject(const Sources& sources, bool optimal = false) {
    // Built from the map, so files are listed, read and reported in name order; the order of the
    // leftAlone lines in the tests follows from this.
    std::vector<zumbrel::ProjectFile> files;
    for (const auto& [name, source] : sources) {
        files.push_back({name, source});
    }
    // One ReadProject call over all files; a file that fails to read does not stop the others, and
    // names in it still mark their targets raw.
    const zumbrel::ProjectDialogue project = zumbrel::ReadProject(files);
    Outcome outcome;
    // Indexes project.files by the same position as files, so it relies on ReadProject giving one
    // FileDialogue per input file in input order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const zumbrel::FileDialogue& file = project.files[i];
        // A failed file is reported before its labels, as "a.ccs:1 cannot be read: '[' without ']'
        // in a string", and is still passed to CompressFile below; the tests expect its text to
        // come back unchanged.
        if (file.failed) {
            outcome.leftAlone.push_back(file.name + ":" + std::to_string(file.errorLine) +
                                        " cannot be read: " + file.error);
        }
        // Stored under the name the reader gives the file, which the tests look up by the source's
        // key.
        outcome.results[file.name] = zumbrel::CompressFile(
            files[i].source, file,
            [&](std::string_view run) {
                return optimal ? zumbrel::CompressOptimal(run) : zumbrel::Compress(run);
            },
            optimal);
        // Each kept label becomes "file:line label: reason", e.g. "data.ccs:1 Flyover1: raw
        // reference at main.ccs:1"; within a file, labels follow the order the reader lists them
        // in.
        for (const zumbrel::LabelLeftAlone& label : file.leftAlone) {
            outcome.leftAlone.push_back(file.name + ":" + std::to_string(label.line) + " " +
                                        label.label + ": " + label.reason);
        }
    }
    // Results hold every file, changed or not, so a second CompressProject can be run on them
    // directly.
    return outcome;
}

// One case of the form table: a description shown on failure, the input files, the expected text
// of only the files worth checking (a file not listed, like main.ccs in the import cases, is not
// compared), and the exact ordered list of labels left alone.
struct Form {
    const char* form;
    Sources sources;
    Sources expected;
    std::vector<std::string> leftAlone;
};

// " in the " is [15 01], " that " [15 02] and "..." [15 03] in table order.
TEST(ReadProject, EachFormOfTextThatIsNotReadByTheInterpreter) {
    // Every case compresses " in the " to [15 01] where text changes, so "1 in the 2" staying as
    // written versus becoming "1[15 01]2" shows whether the reader took that label as printed
    // text.
    const std::vector<Form> forms = {
        {"flyover text named by a data write stays; the label that talks changes",
         {{"main.ccs", "ROM[0xC49EA4] = \"[{e(data.Flyover1)}]\"\n"},
          {"data.ccs", "Flyover1:\n\"1 in the 2\" eob\nTalk:\n\"1 in the 2\" eob\n"}},
         {{"main.ccs", "ROM[0xC49EA4] = \"[{e(data.Flyover1)}]\"\n"},
          {"data.ccs", "Flyover1:\n\"1 in the 2\" eob\nTalk:\n\"1[15 01]2\" eob\n"}},
         {"data.ccs:1 Flyover1: raw reference at main.ccs:1"}},
        {"text handed to assembly stays",
         {{"a.ccs", "_asmptr(0xC49DBD, coffee)\ncoffee: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "_asmptr(0xC49DBD, coffee)\ncoffee: \"1 in the 2\" eob\n"}},
         {"a.ccs:2 coffee: raw reference at a.ccs:1"}},
        {"menu options loaded with [19 02] stay up to their [02]",
         {{"a.ccs", "l: \"1?[19 02]Deposit in the bank[02][19 02]No...[02] in the 2\"\n"}},
         {{"a.ccs", "l: \"1?[19 02]Deposit in the bank[02][19 02]No...[02][15 01]2\"\n"}},
         {}},
        {"a window title through a pointer of a code the table lacks stays",
         {{"a.ccs", "command title(w, t) \"[18 0C {byte w} {long t}]\"\n"
                    "l: title(1, name1) \"[18 0C 01 {e(name2)}]...\" eob\n"
                    "name1: \"Escargo in the Express\" eob\nname2: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "command title(w, t) \"[18 0C {byte w} {long t}]\"\n"
                    "l: title(1, name1) \"[18 0C 01 {e(name2)}][15 03]\" eob\n"
                    "name1: \"Escargo in the Express\" eob\nname2: \"1 in the 2\" eob\n"}},
         {"a.ccs:3 name1: raw reference at a.ccs:2", "a.ccs:4 name2: raw reference at a.ccs:2"}},
        {"a padded table and a zero-ended string stay",
         {{"a.ccs",
           "debug:\n\"Teleport in the[00 00]\"\n\"Escargo in the[00]\"\nl: \"1 in the 2\"\n"}},
         {{"a.ccs",
           "debug:\n\"Teleport in the[00 00]\"\n\"Escargo in the[00]\"\nl: \"1[15 01]2\"\n"}},
         {"a.ccs:1 debug: zero-ended or padded string at a.ccs:2"}},
        {"a label below a raw one stays unless the one above ends",
         {{"a.ccs", "ROMTBL[0xC10000, 4, 0] = a\na: \"1 in the 2\"\nb: \"3 in the 4[02]\"\n"
                    "c: \"5 in the 6\" goto(a)\nd: \"7 in the 8\"\n"}},
         {{"a.ccs", "ROMTBL[0xC10000, 4, 0] = a\na: \"1 in the 2\"\nb: \"3 in the 4[02]\"\n"
                    "c: \"5[15 01]6\" goto(a)\nd: \"7[15 01]8\"\n"}},
         {"a.ccs:2 a: raw reference at a.ccs:1",
          "a.ccs:3 b: falls through from a, raw reference at a.ccs:1"}},
        {"a translation's own letters are text; a code's argument never is",
         {{"a.ccs", "l: \"[91 A3] in the [91]\" \"[1C 02]x in the y\" \"[1C 02] in the y\"\n"}},
         // The space behind [1C 02] is its argument: " the " is found, " in the " not.
         {{"a.ccs", "l: \"[91 A3][15 01][91]\" \"[1C 02]x[15 01]y\" \"[1C 02] in[15 18]y\"\n"}},
         {}},
        {"labels reached by goto, call, a menu or nothing change; a text pointer of a code too",
         {{"a.ccs", "l: menu { \"Yes\": goto(b.y) \"No\": n } call(b.c) \"[06 01 00 {e(b.j)}]\"\n"
                    "n: \"1 in the 2\"\nfree: \"3 in the 4\"\n"},
          {"b.ccs", "y: \"1 in the 2\"\nc: \"1 in the 2\"\nj: \"1 in the 2\"\n"}},
         {{"a.ccs", "l: menu { \"Yes\": goto(b.y) \"No\": n } call(b.c) \"[06 01 00 {e(b.j)}]\"\n"
                    "n: \"1[15 01]2\"\nfree: \"3[15 01]4\"\n"},
          {"b.ccs", "y: \"1[15 01]2\"\nc: \"1[15 01]2\"\nj: \"1[15 01]2\"\n"}},
         {}},
        {"a label of an imported module written into the flyover table stays",
         {{"main.ccs", "import titles\nROM[0xC49EA4] = long my_title\n"},
          {"titles.ccs", "my_title: \"1 in the 2\" eob\ntalk: \"1 in the 2\" eob\n"}},
         {{"titles.ccs", "my_title: \"1 in the 2\" eob\ntalk: \"1[15 01]2\" eob\n"}},
         {"titles.ccs:1 my_title: raw reference at main.ccs:2"}},
        {"the same through import of a file name and CoilSnake's e(..)",
         {{"main.ccs", "import \"text/titles.ccs\"\ncommand e(label) \"{long label}\"\n"
                       "ROM[0xC49EA4] = \"{e(my_title)}\"\n"},
          {"text/titles.ccs", "my_title: \"1 in the 2\" eob\ntalk: \"1 in the 2\" eob\n"}},
         {{"text/titles.ccs", "my_title: \"1 in the 2\" eob\ntalk: \"1[15 01]2\" eob\n"}},
         {"text/titles.ccs:1 my_title: raw reference at main.ccs:3"}},
        {"_asmptr into the coffee scene stays, newgame_startup changes",
         {{"main.ccs", "import titles\n_asmptr(0xC49DBD, coffee)\nnewgame_startup(intro)\n"},
          {"titles.ccs", "coffee: \"1 in the 2\" eob\nintro: \"1 in the 2\" eob\n"}},
         {{"titles.ccs", "coffee: \"1 in the 2\" eob\nintro: \"1[15 01]2\" eob\n"}},
         {"titles.ccs:1 coffee: raw reference at main.ccs:2"}},
        {"two commands of one name are each their own module's",
         {{"a.ccs", "command jump(t) goto(t)\nl: jump(y)\ny: \"1 in the 2\" eob\n"},
          {"b.ccs", "command jump(t) \"{long t}\"\nROM[0xC49EA4] = jump(x)\n"
                    "x: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "command jump(t) goto(t)\nl: jump(y)\ny: \"1[15 01]2\" eob\n"},
          {"b.ccs", "command jump(t) \"{long t}\"\nROM[0xC49EA4] = jump(x)\n"
                    "x: \"1 in the 2\" eob\n"}},
         {"b.ccs:3 x: raw reference at b.ccs:2"}},
        {"a file with one unreadable string keeps what it names raw",
         {{"a.ccs", "l: \"@Oops [1C 02\"\nm: \"[18 0C 05 {e(b.title)}]\"\n"},
          {"b.ccs", "title: \"1 in the 2\" eob\ntalk: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "l: \"@Oops [1C 02\"\nm: \"[18 0C 05 {e(b.title)}]\"\n"},
          {"b.ccs", "title: \"1 in the 2\" eob\ntalk: \"1[15 01]2\" eob\n"}},
         {"a.ccs:1 cannot be read: '[' without ']' in a string",
          "b.ccs:1 title: raw reference at a.ccs:2"}},
        {"a define and a label of one name: the name stands for the define",
         {{"a.ccs", "define ShyGuy = flag 984\nl: if ShyGuy { \"1 in the 2\" } eob\n"
                    "ShyGuy: \"3 in the 4\" eob\n"}},
         {{"a.ccs", "define ShyGuy = flag 984\nl: if ShyGuy { \"1[15 01]2\" } eob\n"
                    "ShyGuy: \"3[15 01]4\" eob\n"}},
         {}},
        {"a command's jump code, a menu's pointers and a sprite's text change",
         {{"a.ccs", "command goto_if_true(target) \"[1B 03 {long target}]\"\n"
                    "sprite_link(5, hello)\n"
                    "l: \"1?\" goto_if_true(yes) \"[19 02]Yes in the[02][19 02]No[02]"
                    "[1C 07 02][11][12][09 02 {long l1} {long l2}]\" eob\n"
                    "yes: \"1 in the 2\" eob\nl1: \"3 in the 4\" eob\nl2: \"5 in the 6\" eob\n"
                    "hello: \"7 in the 8\" eob\n"}},
         {{"a.ccs", "command goto_if_true(target) \"[1B 03 {long target}]\"\n"
                    "sprite_link(5, hello)\n"
                    "l: \"1?\" goto_if_true(yes) \"[19 02]Yes in the[02][19 02]No[02]"
                    "[1C 07 02][11][12][09 02 {long l1} {long l2}]\" eob\n"
                    "yes: \"1[15 01]2\" eob\nl1: \"3[15 01]4\" eob\nl2: \"5[15 01]6\" eob\n"
                    "hello: \"7[15 01]8\" eob\n"}},
         {}},
        {"a string a command prints changes, in every use; option text stays up to its [02]",
         {{"a.ccs", "command say(text) { text next }\ncommand choice(text) { \"[19 02]\" text "
                    "\"[02]\" }\nl: say(\"1 in the 2\") choice(\"Yes in the\") eob\n"
                    "m: say(\"3 in the 4\") choice(\"No in the 5\") eob\n"}},
         {{"a.ccs", "command say(text) { text next }\ncommand choice(text) { \"[19 02]\" text "
                    "\"[02]\" }\nl: say(\"1[15 01]2\") choice(\"Yes in the\") eob\n"
                    "m: say(\"3[15 01]4\") choice(\"No in the 5\") eob\n"}},
         {}},
        {"a command that uses itself is followed to a limit: what it is given stays",
         {{"a.ccs", "command loop(t) { loop(t) loop(t) }\nl: loop(x)\nx: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "command loop(t) { loop(t) loop(t) }\nl: loop(x)\nx: \"1 in the 2\" eob\n"}},
         {"a.ccs:3 x: raw reference at a.ccs:2"}},
        {"a name the reader cannot resolve keeps every label of that name",
         {{"a.ccs", "ROM[0xC10000] = long elsewhere\n"},
          {"b.ccs", "elsewhere: \"1 in the 2\" eob\n"}},
         {{"b.ccs", "elsewhere: \"1 in the 2\" eob\n"}},
         {"b.ccs:1 elsewhere: name the reader cannot resolve at a.ccs:1"}},
        {"a backslash before CR LF continues the string",
         {{"a.ccs", "l: \"1 in the \\\r\n2\" eob\r\nm: \"1 in the 2\"\r\n"}},
         {{"a.ccs", "l: \"1 in the \\\r\n2\" eob\r\nm: \"1[15 01]2\"\r\n"}},
         {}},
        {"writes of one command's use are each read at their own address",
         {{"a.ccs", "command ptr(t) \"{long t}\"\ncommand hop(t) goto(t)\n"
                    "ROM[0xC3FD8D] = ptr(p1)\nROM[0xC49EA4] = ptr(p2)\n"
                    "ROM[0xC49EA4] = hop(h1)\nROM[0xC3FD8D] = hop(h2)\n"
                    "p1: \"1 in the 2\" eob\np2: \"1 in the 2\" eob\n"
                    "h1: \"1 in the 2\" eob\nh2: \"1 in the 2\" eob\n"}},
         {{"a.ccs", "command ptr(t) \"{long t}\"\ncommand hop(t) goto(t)\n"
                    "ROM[0xC3FD8D] = ptr(p1)\nROM[0xC49EA4] = ptr(p2)\n"
                    "ROM[0xC49EA4] = hop(h1)\nROM[0xC3FD8D] = hop(h2)\n"
                    "p1: \"1[15 01]2\" eob\np2: \"1 in the 2\" eob\n"
                    "h1: \"1[15 01]2\" eob\nh2: \"1[15 01]2\" eob\n"}},
         {"a.ccs:8 p2: raw reference at a.ccs:4"}},
        {"a comment above a label decides for it",
         {{"a.ccs", "_asmptr(0xC49DBD, coffee)\n// zumbrel: text\ncoffee: \"1 in the 2\"\n"
                    "// zumbrel: raw\nmine: \"1 in the 2\"\n"}},
         {{"a.ccs", "_asmptr(0xC49DBD, coffee)\n// zumbrel: text\ncoffee: \"1[15 01]2\"\n"
                    "// zumbrel: raw\nmine: \"1 in the 2\"\n"}},
         {"a.ccs:5 mine: marked raw by a comment"}},
    };
    // Each form is checked three ways: the expected text, the round trip through ExpandCcs, and
    // that compressing the result again changes nothing.
    for (const Form& form : forms) {
        const Outcome once = CompressProject(form.sources);
        for (const auto& [name, expected] : form.expected) {
            EXPECT_EQ(Visible(once.results.at(name)), Visible(expected)) << form.form;
            // Expanding gives the source back (a file left alone is the
            // source), and a second run changes nothing.
            if (once.results.at(name) != form.sources.at(name)) {
                // Only changed files are expanded; without a dictionary argument ExpandCcs undoes
                // the table-order codes, so the result must equal the source byte for byte, CR LF
                // and escapes included.
                EXPECT_EQ(Visible(zumbrel::ExpandCcs(once.results.at(name))),
                          Visible(form.sources.at(name)))
                    << form.form;
            }
        }
        // Compared as a vector, so order counts: files in name order, a file's "cannot be read"
        // line before its own labels.
        EXPECT_EQ(once.leftAlone, form.leftAlone) << form.form;
        // Compressing the compressed project again must be a no-op: codes already present are read
        // as their phrases, and raw labels are still found raw.
        EXPECT_EQ(CompressProject(once.results).results, once.results) << form.form;
    }
}

// A module that imports many others (as the one of a project's pointer
// writes does) resolves names as one that imports a few: each name in the
// module that defines it, a name two of them define in none.
TEST(ReadProject, AModuleOfManyImportsResolvesNamesAsOneOfFew) {
    // 20 modules of 4 labels give 80 labels t0 to t79, numbered m * 4 + l, so module 3's third
    // label (l = 2) is t14.
    constexpr int kModules = 20;
    constexpr int kLabelsEach = 4;
    Sources sources;
    Sources expected;
    std::string main;
    // main imports every module, making name lookup in main search all twenty.
    for (int m = 0; m < kModules; ++m) {
        main += "import m" + std::to_string(m) + "\n";
        std::string text;
        std::string compressed;
        for (int l = 0; l < kLabelsEach; ++l) {
            const std::string name = "t" + std::to_string(m * kLabelsEach + l);
            text += name + ": \"1 in the 2\" eob\n";
            compressed += name + ": \"1[15 01]2\" eob\n";
        }
        if (m == 3 || m == 11) {
            text += "dup: \"1 in the 2\" eob\n";
            compressed += "dup: \"1 in the 2\" eob\n";
        }
        sources["m" + std::to_string(m) + ".ccs"] = text;
        expected["m" + std::to_string(m) + ".ccs"] = compressed;
    }
    // Every label is jumped to, by a name looked up in all the imports;
    // the name two modules define is read raw last.
    for (int t = 0; t < kModules * kLabelsEach; ++t) {
        // Every goto writes to one address; only the name lookup across the imports differs from
        // label to label, and each t name is defined in exactly one module.
        main += "ROM[0xC10000] = goto(t" + std::to_string(t) + ")\n";
    }
    // A raw write of a name that two modules define resolves to neither, so both definitions are
    // kept and reported.
    main += "ROM[0xC49EA4] = long dup\n";
    sources["main.ccs"] = main;
    // main holds no printed text of its own, so it is expected unchanged.
    expected["main.ccs"] = main;
    const Outcome outcome = CompressProject(sources);
    EXPECT_EQ(outcome.results, expected);
    const std::string at = "main.ccs:" + std::to_string(kModules + kModules * kLabelsEach + 1);
    // m11.ccs comes before m3.ccs because the map sorts names as strings and '1' sorts before '3'.
    EXPECT_EQ(outcome.leftAlone,
              (std::vector<std::string>{"m11.ccs:5 dup: name the reader cannot resolve at " + at,
                                        "m3.ccs:5 dup: name the reader cannot resolve at " + at}));
}

// What the game prints of a compressed project, file by file: its segments
// in order, and the labels left alone (without the reasons, whose lines
// differ between the two forms of a project).
struct Printed {
    // Per file, the printed segments in order: segments that touch are joined directly, and a "|"
    // marks a gap between them.
    std::map<std::string, std::string> text;
    // "file label" strings in a set, so neither the order nor the reason with its line numbers is
    // compared.
    std::set<std::string> leftAlone;
    // Defaulted equality compares both members, which lets the tests compare two projects in one
    // expression.
    bool operator==(const Printed&) const = default;
};

// Compresses the project, then reads the compressed files again and takes their segments, so two
// forms of a project compare by what their compressed text prints rather than by source layout.
Printed PrintedText(const Sources& sources) {
    const Outcome once = CompressProject(sources);
    std::vector<zumbrel::ProjectFile> files;
    for (const auto& [name, source] : once.results) {
        files.push_back({name, source});
    }
    const zumbrel::ProjectDialogue project = zumbrel::ReadProject(files);
    Printed printed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // operator[] creates the entry even for a file with no segments, so both forms list the
        // same files.
        std::string& text = printed.text[files[i].name];
        // Starting at 0, a first segment at offset 0 gets no "|" while one further in is preceded
        // by one; segments [4,10) and [10,15) join plainly, and a following [20,25) gets a "|".
        std::size_t end = 0;
        for (const zumbrel::DialogueSegment& segment : project.files[i].segments) {
            text += segment.begin == end ? "" : "|";
            text += files[i].source.substr(segment.begin, segment.end - segment.begin);
            end = segment.end;
        }
        for (const zumbrel::LabelLeftAlone& label : project.files[i].leftAlone) {
            printed.leftAlone.insert(files[i].name + " " + label.label);
        }
    }
    return printed;
}

// A project and the same project with every command use written out as the
// command's body compress to the same printed text and leave the same
// labels alone.
TEST(ReadProject, ACommandUseReadsAsItsBodyWrittenOut) {
    // Each pair is one project twice: once through commands (npc, title_of, ask, say) and once
    // with each use replaced by the body, e.g. npc(3, talk.hi) as a ROMTBL write and say's next
    // spelled "[03 00]".
    const std::vector<std::pair<Sources, Sources>> pairs = {
        {{{"main.ccs", "import lib\nimport talk\nnpc(3, talk.hi)\ntitle_of(talk.title)\n"},
          {"lib.ccs", "command npc(n, t) sprite_link(n, t)\ncommand title_of(t) \"{long t}\"\n"
                      "command ask(y, n) \"[19 02]Yes[02][19 02]No[02][1C 07 02][11][12]"
                      "[09 02 {long y} {long n}]\"\ncommand say(t) { t next }\n"},
          {"talk.ccs", "import lib\nhi: say(\"Hello in the town\") ask(yes, no) eob\n"
                       "yes: \"1 in the 2\" eob\nno: \"3 in the 4\" eob\n"
                       "title: \"The Bus in the Town\" eob\n"}},
         {{"main.ccs", "import lib\nimport talk\nROMTBL[0xCF898E, 0x11, 3] = talk.hi\n"
                       "\"{long talk.title}\"\n"},
          {"lib.ccs", "command npc(n, t) sprite_link(n, t)\ncommand title_of(t) \"{long t}\"\n"
                      "command ask(y, n) \"[19 02]Yes[02][19 02]No[02][1C 07 02][11][12]"
                      "[09 02 {long y} {long n}]\"\ncommand say(t) { t next }\n"},
          {"talk.ccs", "import lib\nhi: \"Hello in the town\" \"[03 00]\" \"[19 02]Yes[02]"
                       "[19 02]No[02][1C 07 02][11][12][09 02 {long yes} {long no}]\" eob\n"
                       "yes: \"1 in the 2\" eob\nno: \"3 in the 4\" eob\n"
                       "title: \"The Bus in the Town\" eob\n"}}},
    };
    // Only title is kept in both forms, because title_of and the written-out "{long talk.title}"
    // both write it raw.
    for (const auto& [called, writtenOut] : pairs) {
        const Printed printed = PrintedText(called);
        EXPECT_EQ(printed.leftAlone, std::set<std::string>{"talk.ccs title"});
        EXPECT_EQ(printed, PrintedText(writtenOut));
    }
    // Two generated projects per seed, identical except for whether commands are used or written
    // out, so any difference comes from how command uses are read.
    for (const std::uint64_t seed : {1u, 2u}) {
        const auto generate = [&](zumbrel::testing::CommandUses uses) {
            const zumbrel::testing::ProjectFiles files =
                zumbrel::testing::GenerateRealisticProject(seed, 120000, uses);
            // Copied into a std::map so the generated project sorts and compresses like the
            // hand-written ones.
            return Sources(files.begin(), files.end());
        };
        const Printed called = PrintedText(generate(zumbrel::testing::CommandUses::Called));
        const Printed writtenOut = PrintedText(generate(zumbrel::testing::CommandUses::WrittenOut));
        EXPECT_EQ(called.leftAlone, writtenOut.leftAlone) << seed;
        // Looked up with at(), so a file present in only one form fails the test by throwing
        // rather than passing silently.
        for (const auto& [name, text] : called.text) {
            EXPECT_EQ(text, writtenOut.text.at(name)) << seed << " " << name;
        }
    }
}

// One token per printed character or bracketed group, keeping both the spelling as written and the
// bytes behind it.
TEST(ReadProject, TokensOfPrintedText) {
    // A plain letter, a two-byte UTF-8 character and a bracketed group; the UTF-8 pair must come
    // out as one token, not two.
    const std::string source = "l: \"a\xC3\xA9[91 A3]\"";
    const zumbrel::ProjectDialogue project = zumbrel::ReadProject({{"a.ccs", source}});
    std::vector<std::string> spelling;
    std::vector<std::string> bytes;
    for (const auto& segment : project.files[0].segments) {
        for (const auto& token : zumbrel::SegmentTokens(source, segment)) {
            spelling.emplace_back(token.spelling);
            bytes.push_back(Visible(token.bytes));
        }
    }
    EXPECT_EQ(spelling, (std::vector<std::string>{"a", "\xC3\xA9", "[91 A3]"}));
    EXPECT_EQ(bytes, (std::vector<std::string>{"\\x91", "\\xF3\\xD9", "\\x91\\xA3"}));
}

// The tuner's runs: touching segments make one run, a code is read as the
// phrase the dictionary in use gives it, and a code without one or a
// control code ends the run.
TEST(DialogueRuns, CodesAreReadThroughTheDictionaryInUse) {
    // l mixes letters, a printed group, a dictionary code with a phrase ([15 00]), a control code
    // ([10 05]) and a dictionary code without one ([15 01]); m spells its code without a space.
    const std::string source = "l: \"ab[91 A3][15 00]c[10 05]de[15 01]f\"\n"
                               "m: \"[1500]\"";
    const zumbrel::ProjectDialogue project = zumbrel::ReadProject({{"a.ccs", source}});
    // Only 0x1500 has a phrase; an empty view stands for "no phrase", which ends the run like a
    // control code.
    const auto phraseOf = [](std::uint16_t code) {
        return code == 0x1500 ? std::string_view("t[A0]e") : std::string_view();
    };
    std::vector<std::string> runs;
    // Takes the sources by position, matching project.files, and the phrase lookup for codes
    // already in the text.
    for (const zumbrel::TextRun& run : zumbrel::DialogueRuns({source}, project, phraseOf)) {
        std::string spelling;
        for (const zumbrel::TextToken& token : run) {
            spelling += "<" + token.spelling + ">";
        }
        runs.push_back(spelling);
    }
    // Traced: "ab[91 A3]" then [15 00] read as t,[A0],e then c, until [10 05] ends the run; "de"
    // until [15 01] without a phrase; "f"; and m's "[1500]" read as 0x1500.
    EXPECT_EQ(runs, (std::vector<std::string>{"<a><b><[91 A3]><t><[A0]><e><c>", "<d><e>", "<f>",
                                              "<t><[A0]><e>"}));
}

// With a dictionary given at run time, phrases holding printed groups match
// by spelling across the groups of the text, codes already there are read
// through that dictionary, and expanding gives the plain source back.
TEST(CompressFile, ADictionaryGivenAtRunTimeJoinsPrintedGroups) {
    // Phrases that themselves contain printed groups, so a match has to span from a group into
    // letters.
    const zumbrel::PhraseDictionary dictionary({{0x1500, "[91 A3]ab"}, {0x1501, "[A0][A1] x"}});
    // In l, the "[91 a3]ab" after [1C 02 01] is spelled differently and stays as written in the
    // compressed form below.
    const std::string plain = "l: \"@[91 A3]ab[A0][A1] x[1C 02 01][91 a3]ab\"\n"
                              "m: \"[91 A3]ab[A0][A1] x\"\n";
    const std::string compressed = "l: \"@[15 00][15 01][1C 02 01][91 a3]ab\"\n"
                                   "m: \"[15 00][15 01]\"\n";
    // The plain source and the already-compressed one must give the same output, which holds only
    // if existing codes are read back through this dictionary.
    for (const std::string& source : {plain, compressed}) {
        const zumbrel::ProjectDialogue project = zumbrel::ReadProject({{"a.ccs", source}});
        EXPECT_EQ(zumbrel::CompressFile(source, project.files[0], dictionary), compressed);
    }
    // Expanding with the same dictionary restores each phrase's spelling, so the plain text comes
    // back exactly, the lower-case group included.
    EXPECT_EQ(zumbrel::ExpandCcs(compressed, dictionary), plain);
}

// A file that cannot be read is named and left alone; what it names of other
// files still counts as read raw.
TEST(ReadProject, AFileThatCannotBeReadIsNamedAndTheOthersGoOn) {
    const zumbrel::ProjectDialogue project =
        zumbrel::ReadProject({{"bad.ccs", "_asmptr(0xC49DBD, good.coffee)\nl:\n\"\\\\\nx\""},
                              {"good.ccs", "coffee: \"1 in the 2\" eob\nl: \"1 in the 2\""}});
    EXPECT_TRUE(project.files[0].failed);
    EXPECT_EQ(project.files[0].errorLine, 3u);
    ASSERT_FALSE(project.files[1].failed);
    // coffee is kept raw, so good.ccs has exactly one segment, l's string.
    ASSERT_EQ(project.files[1].segments.size(), 1u);
    EXPECT_EQ(project.files[1].segments[0].line, 2u);
    ASSERT_EQ(project.files[1].leftAlone.size(), 1u);
    EXPECT_EQ(project.files[1].leftAlone[0].reason, "raw reference at bad.ccs:1");
}

// Compressing in table order and then with --optimal reaches what --optimal
// reaches from the plain text.
TEST(ReadProject, OptimalOverCompressedDialogue) {
    // Fixed seed, so the 50 sources are the same on every run.
    Rng rng(15);
    for (int round = 0; round < 50; ++round) {
        std::string source = "l: \"";
        for (int k = 0; k < 12; ++k) {
            source += zumbrel::testing::UnbrokenPiece(rng);
            if (rng.OneIn(5)) {
                // Occasional printed groups or slashes between pieces, so runs hold more than
                // letters.
                source += rng.OneIn(2) ? "[91 A3]" : "/";
            }
        }
        source += "\"\n";
        const Sources plain = {{"a.ccs", source}};
        // fewest is --optimal from plain text; again is table order first, then --optimal over
        // that output; they must be equal.
        const Sources fewest = CompressProject(plain, true).results;
        const Sources again = CompressProject(CompressProject(plain).results, true).results;
        ASSERT_EQ(again, fewest) << source;
    }
}

// A generated project of labels reached by goto, call and menus, and of
// labels nobody names: the result is exactly that of compressing each file's
// dialogue as a whole, as before the reader knew how labels are reached.
TEST(ReadProject, InterpreterReachedLabelsCompressAsBefore) {
    // Fixed seed for 40 generated three-module projects.
    Rng rng(2026);
    // Pieces dropped among the text by the generator below, one in four on average.
    static const char* const barriers[] = {"[10 0F]", "[1C 02 01]",       "{name(1)}", "/",
                                           "|",       "[1C 05 {byte 4}]", "[1F 02 40]"};
    // Returns 0 to 9 pieces; zero gives an empty string, so empty strings and menu options occur
    // too.
    const auto text = [&] {
        std::string out;
        for (std::size_t k = rng.Below(10); k > 0; --k) {
            out += rng.OneIn(4) ? barriers[rng.Below(std::size(barriers))]
                                : zumbrel::testing::UnbrokenPiece(rng);
        }
        return out;
    };
    for (int round = 0; round < 40; ++round) {
        Sources sources;
        for (const char* module : {"m0", "m1", "m2"}) {
            std::string source;
            // Twelve labels l0 to l11 per module, one per line group, each reached or named in one
            // of five ways.
            for (int l = 0; l < 12; ++l) {
                // Appended piece by piece: GCC 12 at -O3 flags a literal plus
                // a temporary string with a false -Wrestrict.
                source.append("l").append(std::to_string(l)).append(":\n");
                // Any of the 36 labels of m0 to m2, the label's own module or itself included.
                const auto target = [&] {
                    std::string name = "m";
                    name.append(std::to_string(rng.Below(3))).append(".l");
                    name.append(std::to_string(rng.Below(12)));
                    return name;
                };
                // Five forms chosen evenly: text then goto, call then text, a menu, text with a
                // [0A] code pointing at a label, and plain text ending in eob.
                switch (rng.Below(5)) {
                case 0:
                    source.append("\"").append(text()).append("\" goto(").append(target());
                    source.append(")\n");
                    break;
                case 1:
                    source.append("call(").append(target()).append(") \"").append(text());
                    source.append("\"\n");
                    break;
                case 2:
                    source.append("menu { \"").append(text()).append("\": goto(").append(target());
                    source.append(")\n \"No\": \"").append(text()).append("\" }\n");
                    break;
                case 3:
                    source.append("\"").append(text()).append("[0A {e(").append(target());
                    source.append(")}]\"\n");
                    break;
                default:
                    source.append("\"").append(text()).append("\" \"").append(text());
                    source.append("\" eob\n");
                    break;
                }
            }
            sources[std::string(module) + ".ccs"] = source;
        }
        // Checked for both modes, since CompressProject passes the flag to both the run compressor
        // and CompressFile.
        for (const bool optimal : {false, true}) {
            const Outcome outcome = CompressProject(sources, optimal);
            for (const auto& [name, source] : sources) {
                // The baseline compresses each file's dialogue as a whole, with no knowledge of
                // how labels are reached; since nothing here writes a label raw, the per-label
                // reading must give the same bytes.
                const std::string before = zumbrel::CompressCcs(source, [&](std::string_view run) {
                    return optimal ? zumbrel::CompressOptimal(run) : zumbrel::Compress(run);
                });
                ASSERT_EQ(Visible(outcome.results.at(name)), Visible(before)) << source;
            }
            // No data write, _asmptr or raw pointer appears, so no label may be kept.
            ASSERT_TRUE(outcome.leftAlone.empty());
        }
    }
}

} // namespace
