/*
 * Builds a synthetic CCScript project as a map from path to source: a command library, flag
 * defines, dialogue files spread over the areas, three scene files and a main.ccs that points each
 * game address at its label. Generator::Run first lays out every dialogue file in files_ (module
 * name, label count, first address), and only then writes sources, because LabelName and Target
 * index files_ for any file, not only the current one. Every command use goes through Use, which
 * writes it either as a call or expanded into its body from kBodies, according to CommandUses. All
 * randomness comes from the one rng_, drawn in a fixed order along this single pass.
 */
#include "realistic_project.h"

#include "test_texts.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace zumbrel::testing {

namespace {

// What each command that the project uses compiles to, written as source:
// $0, $1 ... stand for the arguments as written at the use. Nested commands
// are written out all the way down.
struct CommandBody {
    // The command's name as the script calls it; body is the source it compiles to, with $0, $1
    // ... replaced by Use.
    std::string_view name;
    std::string_view body;
};

// Looked up by name with a linear search, and the first entry with that name wins. Bodies of the
// project's own commands repeat the standard bodies they call, so "jump" expands exactly like
// "goto". "talk" and "reward" contain fixed arguments written directly, so they use fewer
// placeholders than they have parameters.
constexpr std::array kBodies{
    // The compiler's standard library.
    CommandBody{"next", R"("[03 00]")"},
    CommandBody{"end", R"("[13 02]")"},
    CommandBody{"eob", R"("[02]")"},
    CommandBody{"linebreak", R"("[00]")"},
    CommandBody{"newline", R"("[01]")"},
    CommandBody{"wait", R"("[13]")"},
    CommandBody{"prompt", R"("[14]")"},
    CommandBody{"goto", R"("[0A {long $0}]")"},
    CommandBody{"call", R"("[08 {long $0}]")"},
    CommandBody{"pause", R"("[10 {byte $0}]")"},
    CommandBody{"set", R"("[04 {short $0}]")"},
    CommandBody{"unset", R"("[05 {short $0}]")"},
    CommandBody{"isset", R"("[07 {short $0}]")"},
    CommandBody{"name", R"("[1C 02 {byte $0}]")"},
    CommandBody{"itemname", R"("[1C 05 {byte $0}]")"},
    CommandBody{"number", R"("[1C 0A {long $0}]")"},
    CommandBody{"sound", R"("[1F 02 {byte $0}]")"},
    CommandBody{"music", R"("[1F 00 00 {byte $0}]")"},
    CommandBody{"window_open", R"("[18 01 {byte $0}]")"},
    CommandBody{"window_closeall", R"("[18 04]")"},
    CommandBody{"give", R"("[1D 00 {byte $0} {byte $1}]")"},
    CommandBody{"hotspot_on", R"("[1F 66 {byte $0} {byte $1} {long $2}]")"},
    CommandBody{"sprite_link", "ROMTBL[0xCF898E, 0x11, $0] = $1"},
    CommandBody{"newgame_startup", "ROMTBL[0xC1FEA4, 1, 1] = short [0] $0\n"
                                   "ROMTBL[0xC1FEA4, 6, 1] = short [1] $0"},
    CommandBody{"on_check", "ROMTBL[0xC13BE9, 1, 1] = short [0] $0\n"
                            "ROMTBL[0xC13BE9, 6, 1] = short [1] $0"},
    CommandBody{"_asmptr", "ROMTBL[$0, 1, 1] = short [0] $1\nROMTBL[$0, 6, 1] = short [1] $1"},
    // The project's own library (lib/commands.ccs below).
    CommandBody{"jump", R"("[0A {long $0}]")"},
    CommandBody{"chat", R"("[08 {long $0}]")"},
    CommandBody{"goto_if_true", R"("[1B 03 {long $0}]")"},
    CommandBody{"goto_if_false", R"("[1B 02 {long $0}]")"},
    CommandBody{"flag_jump", R"("[07 {short $0}]" "[1B 03 {long $1}]")"},
    CommandBody{"yes_no",
                R"("[19 02]Yes[02][19 02]No[02][1C 07 02][11][12][09 02 {long $0} {long $1}]")"},
    CommandBody{"choice", R"("[19 02]" $0 "[02]")"},
    CommandBody{"pick2", R"("[1C 07 02][11][12][09 02 {long $0} {long $1}]")"},
    CommandBody{"say", R"($0 "[03 00]")"},
    CommandBody{"talk", R"("[18 01 {byte $0}]" "[1F 04 {byte 1}]")"},
    CommandBody{"reward", R"("[1D 00 {byte 1} {byte $0}]" "[1F 02 {byte SND_GIFTOPEN}]")"},
    CommandBody{"e", R"("{long $0}")"},
    CommandBody{"window_title", R"("[18 0C 05 {long $0}]")"},
    CommandBody{"npc_text", "ROMTBL[0xCF898E, 0x11, $0] = $1"},
    CommandBody{"coffee_text", "ROMTBL[0xC49DBD, 1, 1] = short [0] $0\n"
                               "ROMTBL[0xC49DBD, 6, 1] = short [1] $0"},
};

// Written out as lib/commands.ccs. Each command here has its expansion in the second half of
// kBodies, so a project written with calls and one written with expanded bodies compile to the
// same bytes.
constexpr std::string_view kCommandLibrary = R"(// Commands used all over the script.

// Jumps and calls under names of our own.
command jump(target) goto(target)
command chat(target) call(target)

// Conditional jumps on the result of the last check.
command goto_if_true(target) "[1B 03 {long target}]"
command goto_if_false(target) "[1B 02 {long target}]"

command flag_jump(f, target) {
    isset(f)
    goto_if_true(target)
}

// A two-way menu: the answer jumps to one of the two labels.
command yes_no(yes, no) "[19 02]Yes[02][19 02]No[02][1C 07 02][11][12][09 02 {long yes} {long no}]"

// Menus with options of our own: choice("..") choice("..") pick2(a, b).
command choice(text) {
    "[19 02]" text "[02]"
}
command pick2(a, b) "[1C 07 02][11][12][09 02 {long a} {long b}]"

command say(text) {
    text
    next
}

command talk(window) {
    window_open(window)
    text_blips(1)
}

command reward(item) {
    give(1, item)
    sound(SND_GIFTOPEN)
}

// Pointers handed on as data.
command e(label) "{long label}"
command window_title(label) "[18 0C 05 {long label}]"
command npc_text(n, label) sprite_link(n, label)
command coffee_text(label) _asmptr(0xC49DBD, label)
)";

// An unknown name gives an empty body, so Use expands it to an empty string.
std::string_view BodyOf(std::string_view name) {
    for (const CommandBody& command : kBodies) {
        if (command.name == name) {
            return command.body;
        }
    }
    return {};
}

// folder is the directory under the project root, prefix starts each module name, and files is how
// many dialogue files the area gets.
struct Area {
    std::string_view folder;
    std::string_view prefix;
    std::size_t files;
};

// The order fixes each file's index, and with it its addresses, its label naming (index % 7) and
// whether it redefines e (index % 5). The counts add up to 192 files, and entry 0 yields onett_01,
// the file the startup scene jumps into.
constexpr std::array kAreas{
    Area{"towns/onett", "onett", 14},
    Area{"towns/twoson", "twoson", 13},
    Area{"towns/threed", "threed", 12},
    Area{"towns/fourside", "fourside", 14},
    Area{"towns/summers", "summers", 11},
    Area{"towns/scaraba", "scaraba", 10},
    Area{"towns/dalaam", "dalaam", 8},
    Area{"towns/winters", "winters", 10},
    Area{"towns/saturn_valley", "saturn", 9},
    Area{"towns/deep_darkness", "darkness", 9},
    Area{"towns/tenda", "tenda", 8},
    Area{"towns/moonside", "moonside", 8},
    Area{"towns/magicant", "magicant", 9},
    Area{"events", "event", 24},
    Area{"shops", "shop", 14},
    Area{"battle", "battle", 10},
    Area{"npcs/phone", "phone", 4},
    Area{"npcs/misc", "misc", 5},
};

// Flag draws below kFlags and lib/flags.ccs defines FLG_0 up to FLG_(kFlags-1), so every flag a
// label uses is defined.
constexpr std::size_t kFlags = 400;
// NPC numbers for the "who says what" lines are drawn from 1 up to kNpcs - 1.
constexpr std::size_t kNpcs = 1584;

// module is the file name without folder or extension and qualifies its labels from other files;
// label k of the file sits at firstAddress + k * 0x2F.
struct DialogueFile {
    std::string path;
    std::string module;
    std::size_t labels = 0;
    std::size_t firstAddress = 0;
};

// One use per project. Run must be called once, since it appends to files_ and derives everything
// else from it.
class Generator {
public:
    Generator(std::uint64_t seed, std::size_t approxBytes, CommandUses uses)
        : rng_(seed), approxBytes_(approxBytes), uses_(uses) {}

    ProjectFiles Run();

private:
    // A use of a command as the variant writes it.
    std::string Use(std::string_view name, std::initializer_list<std::string> arguments = {});
    // One line of speech with a capitalised first word and a closing punctuation mark.
    std::string Sentence();
    std::string Flag() { return "FLG_" + std::to_string(rng_.Below(kFlags)); }
    // Pure given files_: the same file and label always give the same name, so a label's
    // definition and every jump to it agree.
    std::string LabelName(std::size_t file, std::size_t label) const;
    // A label for a jump or a call from `file`: mostly of the same file (a
    // bare name), sometimes of another one (module.label).
    std::string Target(std::size_t file);
    std::string Label(std::size_t file, std::size_t label);
    std::string DialogueSource(std::size_t file);

    Rng rng_;
    // Rough size of the whole project in bytes, used only to choose the number of labels per file.
    std::size_t approxBytes_;
    CommandUses uses_;
    // Filled completely in Run before any source is written.
    std::vector<DialogueFile> files_;
};

// Called mode gives the bare name, or the name with its arguments joined by ", "; Use("give",
// {"1", "7"}) gives "give(1, 7)". Expanded mode copies the body and replaces each $N by the N-th
// argument: Use("pause", {"20"}) gives "[10 {byte 20}]" in quotes. The caller must pass at least
// as many arguments as the highest index used.
std::string Generator::Use(std::string_view name, std::initializer_list<std::string> arguments) {
    if (uses_ == CommandUses::Called) {
        if (arguments.size() == 0) {
            return std::string(name);
        }
        std::string use(name);
        use += '(';
        bool first = true;
        for (const std::string& argument : arguments) {
            use += first ? "" : ", ";
            use += argument;
            first = false;
        }
        return use + ')';
    }
    const std::string_view body = BodyOf(name);
    std::string written;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A '$' that ends the body has no digit after it and is copied as is.
        if (body[i] == '$' && i + 1 < body.size()) {
            // Only one digit is read, so placeholders run from $0 to $9.
            const std::size_t index = static_cast<std::size_t>(body[i + 1] - '0');
            written += *(arguments.begin() + index);
            ++i;
        } else {
            written += body[i];
        }
    }
    return written;
}

std::string Generator::Sentence() {
    static const char* const words[] = {
        "the",      "you",     "I",      "a",      "to",     "it",        "is",        "and",
        "of",       "that",    "this",   "Ness",   "Paula",  "Jeff",      "Poo",       "King",
        "Onett",    "Twoson",  "Threed", "money",  "monkey", "something", "really",    "going",
        "think",    "know",    "want",   "here",   "there",  "town",      "friend",    "strange",
        "attack",   "power",   "PSI",    "Giygas", "Brick",  "Road",      "hamburger", "Mr.",
        "anything", "someone", "return", "pretty", "better", "buy",       "mom",       "bus"};
    std::string text;
    // Four words plus a draw below 12.
    const std::size_t count = 4 + rng_.Below(12);
    for (std::size_t w = 0; w < count; ++w) {
        if (w > 0) {
            text += ' ';
        }
        // About one word in three is replaced by a dictionary phrase. Quotes, backslashes,
        // brackets, braces, line breaks, slashes and bars are removed so the phrase cannot end the
        // literal or open a code or an expression. It is then trimmed of spaces so words stay
        // single-spaced, and a phrase left empty becomes "so".
        if (rng_.OneIn(3)) {
            std::string phrase(RandomPhrase(rng_));
            std::erase_if(phrase, [](char c) {
                return c == '"' || c == '\\' || c == '[' || c == ']' || c == '{' || c == '}' ||
                       c == '\r' || c == '\n' || c == '/' || c == '|';
            });
            while (!phrase.empty() && phrase.front() == ' ') {
                phrase.erase(0, 1);
            }
            while (!phrase.empty() && phrase.back() == ' ') {
                phrase.pop_back();
            }
            text += phrase.empty() ? std::string("so") : phrase;
        } else {
            std::string word = words[rng_.Below(std::size(words))];
            // Only a lowercase first letter is raised; words such as "I" or "Ness" are kept as
            // they are.
            if (w == 0 && word[0] >= 'a' && word[0] <= 'z') {
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            }
            text += word;
        }
    }
    // The draws are nested, so "!" is drawn only when "..." was not chosen, and "." is what is
    // left when no draw succeeds.
    text += rng_.OneIn(4) ? "..." : rng_.OneIn(5) ? "!" : rng_.OneIn(6) ? "?" : ".";
    return text;
}

// Files whose index % 7 is 3 get names like "onett_04_talk_2". Every other file names a label by
// its address as six lowercase hex digits, keeping the low 24 bits. With firstAddress 0xC51B12,
// label 2 is at 0xC51B12 + 0x5E = 0xC51B70 and is named "l_0xc51b70".
std::string Generator::LabelName(std::size_t file, std::size_t label) const {
    // Decompiled labels are named by their address in the game; a few files
    // were written by hand.
    if (file % 7 == 3) {
        return files_[file].module + "_talk_" + std::to_string(label);
    }
    static const char digits[] = "0123456789abcdef";
    std::size_t address = files_[file].firstAddress + label * 0x2F;
    std::string hex;
    for (int shift = 20; shift >= 0; shift -= 4) {
        hex += digits[(address >> shift) & 15];
    }
    return "l_0x" + hex;
}

std::string Generator::Target(std::size_t file) {
    // The other file is drawn from all files and may be this one; its label is still written with
    // the module prefix.
    if (rng_.OneIn(4)) {
        const std::size_t other = rng_.Below(files_.size());
        return files_[other].module + "." + LabelName(other, rng_.Below(files_[other].labels));
    }
    return LabelName(file, rng_.Below(files_[file].labels));
}

// Writes the label line and then one of sixteen draws: 0 and 1 give a yes/no menu, 2 to 10 one
// scene each, and 11 to 15 fall to plain talk.
std::string Generator::Label(std::size_t file, std::size_t label) {
    std::string s = LabelName(file, label) + ":\n";
    // One statement line from its parts, joined by spaces. The parts of a
    // braced list are made in order, so the generator draws its numbers in
    // the same order with every compiler.
    const auto line = [&](std::initializer_list<std::string> parts) {
        // Three spaces plus the space before each part indent a statement by four. Parts given as
        // "   " indent the body of an if/else further.
        s += "   ";
        for (const std::string& part : parts) {
            s += " " + part;
        }
        s += "\n";
    };
    // Always returns one closed literal starting with "@". When a name is spliced in, the literal
    // is closed before the name command and reopened after it, giving for example "@Hi." name(2)
    // "!".
    const auto dialogue = [&] {
        std::string text = "\"@" + Sentence();
        if (rng_.OneIn(3)) {
            text += "\" " + Use("name", {std::to_string(1 + rng_.Below(4))}) + " \"";
            text += rng_.OneIn(2) ? ", " + Sentence() : "!";
        }
        if (rng_.OneIn(3)) {
            text += " " + Sentence();
        }
        return text + "\"";
    };
    // The "?" follows the sentence's own ending, so the result can read "...?" or ".?".
    const auto question = [&] { return "\"@" + Sentence() + "?\""; };
    switch (rng_.Below(16)) {
    case 0:
    case 1: // A yes/no question through the library's menu.
        line({Use("talk", {std::to_string(1 + rng_.Below(2))})});
        line({dialogue(), Use("next")});
        line({question(), Use("yes_no", {Target(file), Target(file)})});
        line({dialogue(), Use("end")});
        break;
    case 2: // A flag decides.
        line({Use("flag_jump", {Flag(), Target(file)})});
        line({dialogue(), Use("next")});
        line({Use("set", {Flag()})});
        line({dialogue(), Use("end")});
        break;
    case 3: // if/else of the language around a std check.
        line({"if", Use("isset", {Flag()}), "{"});
        line({"   ", dialogue(), Use("next")});
        line({"   ", Use("jump", {Target(file)})});
        line({"} else {"});
        line({"   ", dialogue(), Use("end")});
        line({"}"});
        break;
    case 4: // The result of a check, then a conditional jump.
        line({Use("isset", {Flag()}), Use("goto_if_false", {Target(file)})});
        line({dialogue(), Use("wait")});
        // The argument is already a quoted literal, so the expanded form is that literal followed
        // by the "[03 00]" literal.
        line({Use("say", {"\"@" + Sentence() + "\""})});
        line({Use("goto", {Target(file)})});
        break;
    case 5: // A menu of options written with the library.
        line({question(), Use("next")});
        line({Use("choice", {rng_.OneIn(2) ? "\"Deposit\"" : "\"Onett\""}),
              Use("choice", {rng_.OneIn(2) ? "\"Withdraw\"" : "\"Twoson\""}),
              Use("pick2", {Target(file), Target(file)})});
        line({Use("eob")});
        break;
    case 6: // A menu of the language.
        line({dialogue(), Use("next")});
        line({"menu {"});
        line({"    \"Yes\":", Use("goto", {Target(file)})});
        line({"    \"No\": {", dialogue(), Use("end"), "}"});
        line({"}"});
        break;
    case 7: { // A present.
        // Drawn once so the present given and the item name shown are the same item.
        const std::string item = std::to_string(1 + rng_.Below(250));
        line({dialogue(), Use("next")});
        line({Use("reward", {item})});
        line(
            {"\"@" + Sentence() + " You got the \"", Use("itemname", {item}), "\"!\"", Use("end")});
        break;
    }
    case 8: // A call of a shared text, then more.
        line({dialogue(), Use("linebreak")});
        line({Use(rng_.OneIn(2) ? "chat" : "call", {Target(file)})});
        line({dialogue(), Use("pause", {std::to_string(5 + rng_.Below(40))}), Use("end")});
        break;
    case 9: // Sound, music and a window title read raw.
        line({Use("sound", {rng_.OneIn(2) ? "SND_DOOROPEN" : "SND_KACHING"}),
              Use("music", {std::to_string(rng_.Below(190))})});
        if (rng_.OneIn(4)) {
            // Label 0 of this file, written bare and passed as data, not jumped to.
            line({Use("window_title", {LabelName(file, 0)})});
        }
        line({dialogue(), Use("prompt")});
        line({dialogue(), Use("end")});
        break;
    case 10: // Money and numbers.
        // This "$" is text inside a literal that never goes through Use, so it is not treated as a
        // placeholder.
        line({"\"@It costs $\"", Use("number", {std::to_string(rng_.Below(5000))}),
              "\". " + Sentence() + "\"", Use("next")});
        // The flag is qualified with "flags", the name of the lib/flags.ccs module.
        line({Use("unset", {"flags." + Flag()}), Use("window_closeall")});
        line({dialogue(), Use("end")});
        break;
    // Draws 11 to 15 end here. The label closes with goto, jump or end, or with a dialogue
    // followed by eob on its own line.
    default: // Plain talk, ending in one of the usual ways.
        line({dialogue(), Use("next")});
        if (rng_.OneIn(2)) {
            line({dialogue(), Use("next")});
        }
        switch (rng_.Below(4)) {
        case 0:
            line({dialogue(), Use("goto", {Target(file)})});
            break;
        case 1:
            line({dialogue(), Use("jump", {Target(file)})});
            break;
        case 2:
            line({dialogue(), Use("end")});
            break;
        default:
            line({dialogue()});
            line({Use("eob")});
            break;
        }
    }
    // A blank line separates labels.
    return s + "\n";
}

std::string Generator::DialogueSource(std::size_t file) {
    const DialogueFile& f = files_[file];
    // One "../" per folder level: "towns/onett/onett_01.ccs" has two slashes and imports
    // "../../lib/commands.ccs".
    const std::size_t depth =
        static_cast<std::size_t>(std::count(f.path.begin(), f.path.end(), '/'));
    std::string up;
    for (std::size_t i = 0; i < depth; ++i) {
        up += "../";
    }
    std::string s = "// " + f.module + ": dialogue\n\nimport \"" + up +
                    "lib/commands.ccs\"\nimport \"" + up + "lib/flags.ccs\"\n\n";
    // Files whose index is a multiple of five carry their own copy of e, written the same way as
    // in the library and in main.ccs.
    if (file % 5 == 0) {
        // The decompiler's own helper, once per file as it writes it.
        s += "command e(label) \"{long label}\"\n\n";
    }
    for (std::size_t label = 0; label < f.labels; ++label) {
        s += Label(file, label);
    }
    return s;
}

// The sources are written in a fixed order (layout, library, flags, dialogue files, scenes, main),
// so the random draws are consumed in that order too.
ProjectFiles Generator::Run() {
    std::size_t fileCount = 0;
    for (const Area& area : kAreas) {
        fileCount += area.files;
    }
    // About 300 bytes a label, main.ccs's line for it included.
    constexpr std::size_t kLabelBytes = 300;
    // With approxBytes 2,000,000 and 192 files this gives 2,000,000 / 300 / 192 = 34 labels per
    // file, and never fewer than 4.
    const std::size_t labelsPerFile =
        std::max<std::size_t>(4, approxBytes_ / kLabelBytes / fileCount);
    // Each file starts 0x100 after the end of the previous file's labels, so addresses rise file
    // by file and no two labels share one.
    std::size_t address = 0xC51B12;
    for (const Area& area : kAreas) {
        for (std::size_t i = 0; i < area.files; ++i) {
            DialogueFile f;
            // Two digits with a leading zero: i = 0 gives "01" and i = 9 gives "10".
            const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
            f.module = std::string(area.prefix) + "_" + number;
            f.path = std::string(area.folder) + "/" + f.module + ".ccs";
            // Varies the size of each file: half of labelsPerFile plus a draw below labelsPerFile
            // + 1.
            f.labels = labelsPerFile / 2 + rng_.Below(labelsPerFile + 1);
            f.firstAddress = address;
            address += f.labels * 0x2F + 0x100;
            files_.push_back(f);
        }
    }

    ProjectFiles project;
    project["lib/commands.ccs"] = std::string(kCommandLibrary);

    std::string flags = "// Event flags and other numbers by name.\n\n";
    for (std::size_t i = 0; i < kFlags; ++i) {
        // FLG_i is defined as flag 10 + 3i, so FLG_2 is flag 16.
        flags += "define FLG_" + std::to_string(i) + " = flag " + std::to_string(10 + i * 3) + "\n";
    }
    flags += "\ndefine SHOP_WINDOW = 5\ndefine PARTY_NESS = 1\ndefine PARTY_PAULA = 2\n";
    project["lib/flags.ccs"] = flags;

    for (std::size_t file = 0; file < files_.size(); ++file) {
        project[files_[file].path] = DialogueSource(file);
    }

    // Written without imports and with raw codes; main.ccs reaches these labels only as pointers.
    project["scenes/flyover.ccs"] =
        "// The flyover texts: read by the flyover routine, not the interpreter.\n\n"
        "intro_1:\n    \"[08 01]The year is 199X...[09][00]\"\n"
        "intro_2:\n    \"[08 02]Onett, a small town in Eagleland...[09][00]\"\n"
        "intro_3:\n    \"[08 03]Ness's house...[09][00]\"\n";
    project["scenes/coffee.ccs"] =
        "// The coffee and tea scenes print their own text format.\n\n"
        "coffee:\n    \"Hey, kids! It's me, the friendly coffee voice.[01][00]\"\n"
        "tea:\n    \"Take a break for tea... Some things never change.[01][00]\"\n";
    // begin sets FLG_1, closes all windows and jumps to label 0 of onett_01. File index 0 always
    // gets a hex name, because 0 % 7 is not 3. nothing_here is what on_check points to.
    project["scenes/startup.ccs"] =
        "import \"../lib/commands.ccs\"\nimport \"../lib/flags.ccs\"\n\n"
        "begin:\n    " +
        Use("set", {"FLG_1"}) + " " + Use("window_closeall") + "\n    " +
        Use("goto", {"onett_01." + LabelName(0, 0)}) +
        "\n\nnothing_here:\n    \"@No problem here.\" " + Use("end") + "\n";

    // Imports every file, so each qualified label used below is visible here.
    std::string main = "// The memory overwrites that send each of the game's texts to its new "
                       "place, and the\n// special pointers.\n\n"
                       "import \"lib/commands.ccs\"\nimport \"lib/flags.ccs\"\n"
                       "import \"scenes/flyover.ccs\"\nimport \"scenes/coffee.ccs\"\n"
                       "import \"scenes/startup.ccs\"\n";
    for (const DialogueFile& f : files_) {
        main += "import \"" + f.path + "\"\n";
    }
    main += "\ncommand e(label) \"{long label}\"\n\n" + Use("newgame_startup", {"startup.begin"}) +
            "\n" + Use("on_check", {"startup.nothing_here"}) + "\n\n";
    // One overwrite per label, at the address LabelName spells for hex-named labels, jumping to
    // the label by its qualified name.
    for (std::size_t file = 0; file < files_.size(); ++file) {
        main += "// Memory Overwriting: " + files_[file].path + "\n";
        for (std::size_t label = 0; label < files_[file].labels; ++label) {
            const std::size_t at = files_[file].firstAddress + label * 0x2F;
            // The same six-digit lowercase hex that LabelName writes.
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            for (int shift = 20; shift >= 0; shift -= 4) {
                hex += digits[(at >> shift) & 15];
            }
            main += "ROM[0x" + hex +
                    "] = " + Use("goto", {files_[file].module + "." + LabelName(file, label)}) +
                    "\n";
        }
    }
    main += "\n// Who says what.\n";
    // 120 links from an NPC to a random label of a random file. About one in three goes through
    // the library's npc_text, the rest through sprite_link directly.
    for (std::size_t n = 0; n < 120; ++n) {
        const std::size_t npc = 1 + rng_.Below(kNpcs - 1);
        const std::size_t file = rng_.Below(files_.size());
        const std::string target =
            files_[file].module + "." + LabelName(file, rng_.Below(files_[file].labels));
        main +=
            Use(rng_.OneIn(3) ? "npc_text" : "sprite_link", {std::to_string(npc), target}) + "\n";
    }
    // Points the same kind of data in different ways: through e inside a string expression,
    // through Use("e"), as a raw long, through _asmptr with an explicit address, and through the
    // coffee_text wrapper.
    main += "\n// Special pointers.\n"
            "ROM[0xC49EA4] = \"[{e(flyover.intro_1)}]\"\n"
            "ROM[0xC49EA8] = " +
            Use("e", {"flyover.intro_2"}) +
            "\n"
            "ROM[0xC49EAC] = long flyover.intro_3\n" +
            Use("_asmptr", {"0xC49DC9", "coffee.tea"}) + "\n" +
            Use("coffee_text", {"coffee.coffee"}) + "\n";
    project["main.ccs"] = main;
    return project;
}

} // namespace

// A fresh Generator for each call, so files_ always starts empty.
ProjectFiles GenerateRealisticProject(std::uint64_t seed, std::size_t approxBytes,
                                      CommandUses uses) {
    return Generator(seed, approxBytes, uses).Run();
}

} // namespace zumbrel::testing
