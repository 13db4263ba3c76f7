#include "kestrow/names_yaml.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kestrow;

namespace {

using Field = std::array<std::uint8_t, 6>;
using Fields = std::array<Field, 49>;

// A field holding `text` in CoilSnake's encoding (each character's code plus
// 0x30), padded with 0x00, with the bytes given in `at` put in afterwards.
Field T(std::string_view text, std::initializer_list<std::pair<int, int>> at = {}) {
    Field field{};
    for (std::size_t i = 0; i < text.size(); ++i)
        field.at(i) = static_cast<std::uint8_t>(text[i] + 0x30);
    for (const auto& [i, byte] : at)
        field.at(i) = static_cast<std::uint8_t>(byte);
    return field;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Hex(const Fields& fields) {
    std::string out;
    char byte[3];
    for (const Field& field : fields)
        for (std::uint8_t b : field) {
            std::snprintf(byte, sizeof byte, "%02x", b);
            out += byte;
        }
    return out;
}

// Random tables that favour the bytes that need care: padding, interior
// 0x00, the space (0x50), printable characters and everything else.
Fields RandomTable(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 9), any(0, 255), printable(0x50, 0xAE);
    Fields fields{};
    for (Field& field : fields) {
        for (std::uint8_t& b : field) {
            const int k = kind(random);
            b = static_cast<std::uint8_t>(k < 3   ? 0
                                          : k < 4 ? 0x50
                                          : k < 8 ? printable(random)
                                                  : any(random));
        }
    }
    return fields;
}

// The fields of the fixture, as the file spells them.
Fields FixtureFields() {
    return {
        // 0
        T("Ness"),
        T("Yes"),
        T("off"),
        T("Ninten"),
        T("8"),
        T("yes"),
        T("~"),
        // 1
        T("Paula"),
        T("Null"),
        T("1:20"),
        T("?Ana", {{0, 0xC2}}),
        T("A?B", {{1, 0x00}}),
        T("0.5"),
        T(""),
        // 2
        T("Jeff"),
        T(" Tony"),
        T("Bud "),
        T("Kid??", {{3, 0xC2}, {4, 0x03}}),
        T("ON"),
        T("O'Neil"),
        T("??]", {{0, 0x8B}, {1, 0xA8}}),
        // 3
        T("Poo"),
        T("Master"),
        T("FALSE"),
        T("-1"),
        T("1e3"),
        T("@home"),
        T("n"),
        // 4
        T("King"),
        T("true"),
        T("31"),
        T("Bubby"),
        T("Mr. Ed"),
        T("*Star"),
        T("??", {{0, 0x01}, {1, 0xFF}}),
        // 5
        T("Steak"),
        T("Yogurt"),
        T("!Pizza"),
        T("%Soup"),
        T("&Tea"),
        T("|Pie|"),
        T(">Rice"),
        // 6
        T("Rockin"),
        T("{Love"),
        T("\"Hi\""),
        T("Boxing"),
        T("No"),
        T(".inf"),
        T("Off"),
    };
}

TEST(NamesYaml, ReadsAHandWrittenFile) {
    const std::string file = ReadFile(KESTROW_TEST_DATA "/dont_care_names.yml");
    const Fields fields = ParseNamesYaml(file);
    const Fields expected = FixtureFields();
    for (int k = 0; k < 49; ++k)
        EXPECT_EQ(fields[k], expected[k]) << "group " << k / 7 << ", Name " << k % 7 + 1;

    // The same file as a Windows editor may save it: a byte order mark and
    // CR LF line ends.
    std::string windows = "\xEF\xBB\xBF";
    for (char c : file)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ParseNamesYaml(windows), expected);
}

TEST(NamesYaml, WritesEachByteAsCoilSnakeText) {
    const struct {
        Field field;
        std::string line; // as written for Name 1 of group 0
    } cases[] = {
        {T("Ness"), "Name 1: Ness"},
        {T("Ninten"), "Name 1: Ninten"},
        {T("Mr. Ed"), "Name 1: Mr. Ed"},
        {T("O'Neil"), "Name 1: O'Neil"},
        {T(""), "Name 1: ''"},
        {T("A?A", {{1, 0x00}}), "Name 1: A[00]A"},              // interior 0x00
        {T("A", {{5, 0x01}}), "Name 1: A[00][00][00][00][01]"}, // only trailing 0x00 is padding
        {T("a[b"), "Name 1: a[8B]b"},                           // "[" would open a code
        {T("a]b"), "Name 1: a]b"},
        {T("??~?", {{0, 0x2F}, {1, 0xAF}, {3, 0xFF}}), "Name 1: '[2F][AF]~[FF]'"},
        // YAML 1.1 would read these as something other than text.
        {T("Yes"), "Name 1: 'Yes'"},
        {T("nO"), "Name 1: 'nO'"},
        {T("oN"), "Name 1: 'oN'"},
        {T("OFF"), "Name 1: 'OFF'"},
        {T("TrUe"), "Name 1: 'TrUe'"},
        {T("false"), "Name 1: 'false'"},
        {T("nulL"), "Name 1: 'nulL'"},
        {T("~"), "Name 1: '~'"},
        {T("y"), "Name 1: 'y'"},
        {T("N"), "Name 1: 'N'"},
        {T("1"), "Name 1: '1'"},
        {T("0.5"), "Name 1: '0.5'"},
        {T("010"), "Name 1: '010'"},
        {T("1:20"), "Name 1: '1:20'"},
        {T(".NaN"), "Name 1: '.NaN'"},
        {T("-1"), "Name 1: '-1'"},
        {T("="), "Name 1: '='"},
        {T("<<"), "Name 1: '<<'"},
        // Indicators at the start, spaces at either end, ": " and " #".
        {T("?x", {{0, 0x8B}}), "Name 1: '[8B]x'"},
        {T("{a"), "Name 1: '{a'"},
        {T("*a"), "Name 1: '*a'"},
        {T("&a"), "Name 1: '&a'"},
        {T("!a"), "Name 1: '!a'"},
        {T("|a"), "Name 1: '|a'"},
        {T(">a"), "Name 1: '>a'"},
        {T("%a"), "Name 1: '%a'"},
        {T("@a"), "Name 1: '@a'"},
        {T("'a'"), "Name 1: '''a'''"},
        {T("\"a"), "Name 1: '\"a'"},
        {T("#a"), "Name 1: '#a'"},
        {T(" a"), "Name 1: ' a'"},
        {T("a "), "Name 1: 'a '"},
        {T("a: b"), "Name 1: 'a: b'"},
        {T("a #b"), "Name 1: 'a #b'"},
        {T("a:"), "Name 1: 'a:'"},
    };
    for (const auto& c : cases) {
        Fields fields{};
        fields[0] = c.field;
        const std::string yaml = NamesToYaml(fields);
        EXPECT_EQ(yaml.rfind("0:\n  " + c.line + "\n  Name 2: ''\n", 0), 0u) << yaml;
        EXPECT_EQ(ParseNamesYaml(yaml), fields) << c.line;
    }
}

TEST(NamesYaml, WritesTheGroupsAndKeysInTableOrder) {
    Fields fields{};
    for (int k = 0; k < 49; ++k)
        fields[k] = T('N' + std::to_string(k + 1));
    const std::string yaml = NamesToYaml(fields);
    std::string expected;
    for (int g = 0; g < 7; ++g) {
        expected += std::to_string(g) + ":\n";
        for (int n = 1; n <= 7; ++n)
            expected += "  Name " + std::to_string(n) + ": N" + std::to_string(7 * g + n) + "\n";
    }
    EXPECT_EQ(yaml, expected);
}

TEST(NamesYaml, ExportThenImportGivesBackEveryByte) {
    EXPECT_EQ(ParseNamesYaml(NamesToYaml(FixtureFields())), FixtureFields());
    std::mt19937 random(20261213);
    for (int round = 0; round < 300; ++round) {
        const Fields fields = RandomTable(random);
        const std::string yaml = NamesToYaml(fields);
        ASSERT_EQ(ParseNamesYaml(yaml), fields) << yaml;
    }
}

// CoilSnake reads the file with PyYAML, a YAML 1.1 reader. Every exported
// name must come back from it as text that stands for the same bytes.
TEST(NamesYaml, AYaml11ReaderReadsTheExportAsTheSameBytes) {
    static const char* const kReader = R"(
import sys, yaml
loader = getattr(yaml, 'CSafeLoader', yaml.SafeLoader)
for path in sys.argv[1:]:
    with open(path, encoding='utf-8') as f:
        table = yaml.load(f, Loader=loader)
    out = []
    for g in range(7):
        for n in range(1, 8):
            text = table[g]['Name %d' % n]
            if not isinstance(text, str):
                sys.exit('%s: group %d, Name %d read as %r' % (path, g, n, text))
            data, i = [], 0
            while i < len(text):
                if text[i] == '[':
                    end = text.index(']', i)
                    data += [int(b, 16) for b in text[i + 1:end].split()]
                    i = end + 1
                else:
                    data.append(ord(text[i]) + 0x30)
                    i += 1
            out.append(bytes(data).ljust(6, b'\0').hex())
    print(''.join(out))
)";
    kestrow::testing::TempDir dir;
    std::vector<Fields> tables = {FixtureFields()};
    std::mt19937 random(7);
    for (int k = 0; k < 40; ++k)
        tables.push_back(RandomTable(random));
    std::string command = "python3 -c \"$KESTROW_YAML_READER\"";
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const std::string path = dir.File("names" + std::to_string(k) + ".yml");
        std::ofstream(path) << NamesToYaml(tables[k]);
        command += " " + path;
    }
    ::setenv("KESTROW_YAML_READER", kReader, 1);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << "python3 with the yaml module is needed";
    std::istringstream lines(output);
    std::string line;
    for (const Fields& table : tables) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, Hex(table));
    }
}

// A valid file, one name per line, that the refusal cases change: group g's
// key is on line 1 + 8g and its Name n on line 1 + 8g + n.
std::vector<std::string> ValidLines() {
    std::vector<std::string> lines;
    for (int g = 0; g < 7; ++g) {
        lines.push_back(std::to_string(g) + ":");
        for (int n = 1; n <= 7; ++n)
            lines.push_back("  Name " + std::to_string(n) + ": Abc");
    }
    return lines;
}

TEST(NamesYaml, RefusesAnyFaultNamingItsLine) {
    const struct {
        int line;            // 1-based line to replace; 0 appends
        std::string text;    // the new line ("" removes it)
        std::string message; // what() must start with this
    } cases[] = {
        {10, "  Name 1: ~", "line 10: group 1, Name 1 has no text"},
        {10, "  Name 1: null", "line 10: group 1, Name 1 has no text"},
        {10, "  Name 1:", "line 10: group 1, Name 1 has no text"},
        {10, "  Name 1: {a: b}", "line 10: group 1, Name 1 is a mapping, not a text"},
        {10, "  Name 1: [a, b]", "line 10: group 1, Name 1 is a list, not a text"},
        {10, "  Name 1: Abcdefg", "line 10: group 1, Name 1, \"Abcdefg\", is 7 bytes long"},
        {10, "  Name 1: '[C2]Ninten'", "line 10: group 1, Name 1, \"[C2]Ninten\", is 7 bytes"},
        {10, "  Name 1: '[C2 03 04 05 06 07 08]'", "line 10: group 1, Name 1, \"[C2 03"},
        {10, "  Name 1: '[C]x'", "line 10: group 1, Name 1, \"[C]x\": bad bracketed code \"C\""},
        {10, "  Name 1: '[C2x]'", "line 10: group 1, Name 1, \"[C2x]\": bad bracketed code"},
        {10, "  Name 1: '[GG]'", "line 10: group 1, Name 1, \"[GG]\": bad bracketed code"},
        {10, "  Name 1: '[+F]'", "line 10: group 1, Name 1, \"[+F]\": bad bracketed code"},
        {10, "  Name 1: '[C2'", "line 10: group 1, Name 1, \"[C2\": \"[\" without a closing"},
        {10, "  Name 1: Né", "line 10: group 1, Name 1, \"Né\": the character \"é\" stands for"},
        {10, "  Name 8: Abc", "line 10: group 1 has the unexpected key \"Name 8\""},
        {10, "  name 1: Abc", "line 10: group 1 has the unexpected key \"name 1\""},
        {11, "  Name 1: Abc", "line 11: group 1 has the key \"Name 1\" twice"},
        {0, "  Name 7: Abc", "line 57: group 6 has the key \"Name 7\" twice"},
        {16, "", "line 9: group 1 lacks \"Name 7\""},
        {9, "1: Abc", "line 10: not readable as YAML"},
        {0, "7:", "line 57: unexpected key \"7\" (the groups are the numbers 0 to 6)"},
        {0, "-1: x", "line 57: unexpected key \"-1\""},
        {9, "'1':", "line 9: unexpected key \"1\""},
        {9, "1.0:", "line 9: unexpected key \"1.0\""},
        {9, "true:", "line 9: unexpected key \"true\""},
        {9, "0x0:", "line 9: the file has group 0 twice"},
        {9, "0:", "line 9: the file has the key \"0\" twice"},
        {0, "? [a]\n: b", "line 57: the file has a key that is not a plain text or number"},
        {0, "---\n0: {}", "line 58: a second YAML document"},
        {10, "  Name 1: 'Abc", "line 10: group 1, Name 1: the quoted text has no closing quote"},
        {10, "  Name 1: \"Abc\\\"", "line 10: group 1, Name 1: the quoted text has no closing"},
        {56, "  Name 7: 'Abc", "line 56: group 6, Name 7: the quoted text has no closing quote"},
        {10, "\tName 1: Abc", "line 10: not readable as YAML"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = ValidLines();
        if (c.line == 0)
            lines.push_back(c.text);
        else if (c.text.empty())
            lines.erase(lines.begin() + (c.line - 1));
        else
            lines[c.line - 1] = c.text;
        std::string yaml;
        for (const std::string& line : lines)
            yaml += line + "\n";
        try {
            ParseNamesYaml(yaml);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }

    // Whole-file faults: no groups, a missing group, not a mapping at all.
    const struct {
        std::string yaml, message;
    } files[] = {
        {"", "line 1: the file is empty"},
        {"# nothing\n", "line 1: the file is empty"},
        {"- a\n- b\n", "line 1: the file is not a mapping of the groups 0 to 6"},
        {"Ness\n", "line 1: the file is not a mapping"},
        {"0: {}\n", "line 1: group 0 lacks \"Name 1\""},
    };
    for (const auto& f : files) {
        try {
            ParseNamesYaml(f.yaml);
            ADD_FAILURE() << "accepted: " << f.message;
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(f.message, 0), 0u) << e.what();
        }
    }
    // Group 6 cut off after its key, and missing altogether.
    for (const auto& [last, message] :
         {std::pair<std::string, std::string>{"6:", "line 49: group 6 is not a mapping"},
          {"6: Abc", "line 49: group 6 is not a mapping"},
          {"", "line 1: group 6 is missing"}}) {
        std::vector<std::string> lines = ValidLines();
        lines.resize(48);
        lines.push_back(last);
        std::string yaml;
        for (const std::string& line : lines)
            yaml += line + "\n";
        try {
            ParseNamesYaml(yaml);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
            EXPECT_EQ(e.line(), std::stoi(message.substr(5)));
        }
    }
}

// The file as a YAML 1.1 reader such as CoilSnake's types it: quoted names
// and names tagged !!str are their text; a plain integer in any of YAML
// 1.1's forms is its decimal text, as CoilSnake writes it; a plain boolean,
// float or date is refused with its line.
TEST(NamesYaml, TypesPlainScalarsAsYaml11Does) {
    const struct {
        std::string value; // group 1, Name 1 (line 10)
        std::string text;  // the name it reads as, or
        std::string error; // the start of the refusal
    } cases[] = {
        {"007", "7", ""},
        {"010", "8", ""},
        {"0x1F", "31", ""},
        {"0x_1_f", "31", ""},
        {"-0x1F", "-31", ""},
        {"0b1010", "10", ""},
        {"+0b1_010", "10", ""},
        {"1_000", "1000", ""},
        {"+12", "12", ""},
        {"-0", "0", ""},
        {"-000", "0", ""},
        {"0_", "0", ""},
        {"1:30", "90", ""},
        {"1:20", "80", ""},
        {"-1:0:5", "-3605", ""},
        {"0xFFFFF", "1048575", "line 10: group 1, Name 1, \"1048575\", is 7 bytes long"},
        {"0x" + std::string(60, 'F'), "", "line 10: group 1, Name 1, \"1766847064778384"},
        {"0b_", "", "line 10: group 1, Name 1, \"0b_\", is a number it cannot read"},
        {"0x_", "", "line 10: group 1, Name 1, \"0x_\", is a number it cannot read"},
        // Not numbers to a YAML 1.1 reader: text as written.
        {"08", "08", ""},
        {"1e3", "1e3", ""},
        {"0o17", "0o17", ""},
        {"1:60", "1:60", ""},
        {"0:30", "0:30", ""},
        {"y", "y", ""},
        {"N", "N", ""},
        {"yES", "yES", ""},
        // Quoted or tagged !!str: the text.
        {"'007'", "007", ""},
        {"\"Yes\"", "Yes", ""},
        {"!!str 0x1F", "0x1F", ""},
        {"!!str Off", "Off", ""},
        {"&a 010", "8", ""},
        {"'it''s'", "it's", ""},
        {"\"\\t\"", "\t", ""},
        // Not text to a YAML 1.1 reader.
        {"Yes", "", "line 10: group 1, Name 1, \"Yes\", is the boolean true to a YAML 1.1 reader"},
        {"no", "", "line 10: group 1, Name 1, \"no\", is the boolean false"},
        {"On", "", "line 10: group 1, Name 1, \"On\", is the boolean true"},
        {"OFF", "", "line 10: group 1, Name 1, \"OFF\", is the boolean false"},
        {"TRUE", "", "line 10: group 1, Name 1, \"TRUE\", is the boolean true"},
        {"false", "", "line 10: group 1, Name 1, \"false\", is the boolean false"},
        {"1.5", "", "line 10: group 1, Name 1, \"1.5\", is a floating-point number"},
        {".5", "", "line 10: group 1, Name 1, \".5\", is a floating-point number"},
        {"-.inf", "", "line 10: group 1, Name 1, \"-.inf\", is a floating-point number"},
        {".NaN", "", "line 10: group 1, Name 1, \".NaN\", is a floating-point number"},
        {"1.0e+3", "", "line 10: group 1, Name 1, \"1.0e+3\", is a floating-point number"},
        {"1:30.5", "", "line 10: group 1, Name 1, \"1:30.5\", is a floating-point number"},
        {"2001-12-14", "", "line 10: group 1, Name 1, \"2001-12-14\", is a date"},
        {"=", "", "line 10: group 1, Name 1, \"=\", is a key of its own"},
        {"~", "", "line 10: group 1, Name 1 has no text"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = ValidLines();
        lines[9] = "  Name 1: " + c.value;
        std::string yaml;
        for (const std::string& line : lines)
            yaml += line + "\n";
        try {
            const Fields fields = ParseNamesYaml(yaml);
            EXPECT_EQ(c.error, "") << c.value << " accepted";
            EXPECT_EQ(fields[7], T(c.text)) << c.value;
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            EXPECT_NE(c.error, "") << c.value;
        }
    }
}

// PyYAML, the reader CoilSnake uses, types every one of these plain scalars
// as the reading here does: a number becomes CoilSnake's text of it, text
// stays as written, and anything else is refused. (CoilSnake itself would
// write a boolean as "True" or "False", Python's text for it; that is never
// what a name such as No or On meant, so it is refused instead.)
TEST(NamesYaml, PlainScalarsAreTypedAsPyYamlTypesThem) {
    static const char* const kReader = R"(
import sys, yaml
loader = getattr(yaml, 'CSafeLoader', yaml.SafeLoader)
for path in sys.argv[1:]:
    try:
        with open(path, encoding='utf-8') as f:
            name = yaml.load(f, Loader=loader)[1]['Name 1']
    except (yaml.YAMLError, ValueError):
        name = None
    if isinstance(name, int) and not isinstance(name, bool):
        name = str(name)
    print(name if isinstance(name, str) else '!refused')
)";
    const std::vector<std::string> values = {
        "7",    "007",   "010",        "08",       "0x1F",   "0X1F",   "0x1f_", "-0x1F", "+0b101",
        "0b2",  "1_000", "_1",         "1__",      "-0",     "+0",     "0_",    "00",    "1:30",
        "1:5",  "1:60",  "0:30",       "10:0:1",   "-1:0:5", "1:30.5", "1.5",   ".5",    "._",
        "5.",   "1e3",   "1.0e3",      "1.0e+3",   "1E-2",   ".inf",   "-.Inf", ".NAN",  ".nan_",
        "yes",  "Yes",   "YES",        "yEs",      "y",      "Y",      "n",     "no",    "NO",
        "on",   "On",    "oN",         "off",      "OFF",    "true",   "True",  "tRUE",  "false",
        "null", "Null",  "NULL",       "nULL",     "~",      "=",      "0o7",   "0b_",   "0x_",
        "12:3", "1_2:3", "2001-12-14", "2001-1-1", "Ness",   "-",      "+",     "-a",    "0.1.2",
    };
    kestrow::testing::TempDir dir;
    std::string command = "python3 -c \"$KESTROW_YAML_READER\"";
    std::vector<std::string> files;
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::vector<std::string> lines = ValidLines();
        lines[9] = "  Name 1: " + values[k];
        std::string yaml;
        for (const std::string& line : lines)
            yaml += line + "\n";
        files.push_back(yaml);
        const std::string path = dir.File("value" + std::to_string(k) + ".yml");
        std::ofstream(path) << yaml;
        command += " " + path;
    }
    ::setenv("KESTROW_YAML_READER", kReader, 1);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << "python3 with the yaml module is needed";
    std::istringstream lines(output);
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        std::string got;
        try {
            const Field field = ParseNamesYaml(files[k])[7];
            for (const std::uint8_t b : field)
                if (b != 0)
                    got.push_back(static_cast<char>(b - 0x30));
        } catch (const NamesYamlError&) {
            got = "!refused";
        }
        if (expected.size() > 6)
            expected = "!refused"; // too long for a name
        EXPECT_EQ(got, expected) << values[k];
    }
}

// Where yaml-cpp (YAML 1.2) and a YAML 1.1 reader such as PyYAML, which
// CoilSnake uses, would read a name differently, the name reads as YAML 1.1
// documents it: line breaks in quoted text fold to a space, NEL is a line
// break, "\N" and "\_" are U+0085 and U+00A0, control characters are not
// allowed, and an explicit tag is refused rather than read past.
TEST(NamesYaml, ReadsNamesAsAYaml11ReaderDoes) {
    const struct {
        const char* what;
        std::string before; // put before the file
        std::string name;   // group 1, Name 1 (line 10 of the file)
        Field field;        // what it reads as, or
        std::string error;  // the start of the refusal
    } cases[] = {
        {"line break in double quotes", "", "\"Ne\n    ss\"", T("Ne ss"), ""},
        {"line break in single quotes", "", "'Ne\n    ss'", T("Ne ss"), ""},
        {"CR LF in double quotes", "", "\"Ne\r\n    ss\"", T("Ne ss"), ""},
        {"NEL in double quotes", "", "\"Ne\xC2\x85ss\"", T("Ne ss"), ""},
        {"NEL in single quotes", "", "'Ne\xC2\x85  ss'", T("Ne ss"), ""},
        {"escaped NEL and no-break space", "", "\"\\N\\_\"", Field{0xB5, 0xD0}, ""},
        {"U+0001", "", "Ne\x01ss", {}, "line 10: the control character U+0001 is not allowed"},
        {"DEL", "", "'Ne\x7Fss'", {}, "line 10: the control character U+007F"},
        {"C1 control", "", "\"Ne\xC2\x9Bss\"", {}, "line 10: the control character U+009B"},
        {"not UTF-8", "", "Ne\xFFss", {}, "line 10: the file is not valid UTF-8"},
        {"!!binary", "", "!!binary aGk=", {}, "line 10: the explicit tag \"!!binary\""},
        {"!!int", "", "!!int 5", {}, "line 10: the explicit tag \"!!int\""},
        {"!!null", "", "!!null ''", {}, "line 10: the explicit tag \"!!null\""},
        {"%TAG shorthand",
         "%TAG !e! tag:yaml.org,2002:\n---\n",
         "!e!int 5",
         {},
         "line 12: the explicit tag \"!!int\""},
        {"!!str", "", "!!str 12", T("12"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = ValidLines();
        lines[9] = "  Name 1: " + c.name;
        std::string yaml = c.before;
        for (const std::string& line : lines)
            yaml += line + "\n";
        try {
            const Fields fields = ParseNamesYaml(yaml);
            EXPECT_EQ(c.error, "") << "accepted";
            EXPECT_EQ(fields[7], c.field);
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            EXPECT_NE(c.error, "");
        }
    }

    // A file with CR line ends (old Mac editors) reads like the same with LF,
    // with the lines counted alike.
    std::string lf, cr;
    for (const std::string& line : ValidLines()) {
        lf += line + "\n";
        cr += line + "\r";
    }
    EXPECT_EQ(ParseNamesYaml(cr), ParseNamesYaml(lf));
    try {
        ParseNamesYaml(cr + "7: x\r");
        ADD_FAILURE() << "accepted a group 7";
    } catch (const NamesYamlError& e) {
        EXPECT_EQ(e.line(), 57);
    }
}

const char* const kSubstitutions = "# Cyrillic letters of the project's font\n"
                                   "'я': '[B0]'\n"
                                   "'ж': '[B1 B2]'\n"
                                   "'ю': U\n"
                                   "'э': '[C0]'\n"
                                   "'ё': '[C0]'\n"
                                   "'ш': 'щ'\n"
                                   "'щ': '[C3]'\n";

// A project's substitutions apply to every name read, one after the other in
// file order as CoilSnake applies them, and writing the names uses a
// substituted letter where it alone stands for bytes that would otherwise be
// a bracketed code, so that the file reads back as the same bytes.
TEST(NamesYaml, CharacterSubstitutionsWorkBothWays) {
    const CharacterSubstitutions substitutions = CharacterSubstitutions::Parse(kSubstitutions);
    EXPECT_EQ(substitutions.Apply("шяA"), "[C3][B0]A");

    std::vector<std::string> lines = ValidLines();
    lines[9] = "  Name 1: яжюA";
    lines[10] = "  Name 2: эёшщ";
    std::string yaml;
    for (const std::string& line : lines)
        yaml += line + "\n";
    const Fields fields = ParseNamesYaml(yaml, substitutions);
    EXPECT_EQ(fields[7], (Field{0xB0, 0xB1, 0xB2, 0x85, 0x71, 0x00}));
    EXPECT_EQ(fields[8], (Field{0xC0, 0xC0, 0xC3, 0xC3, 0x00, 0x00}));
    // Without them the letters stand for no byte.
    EXPECT_THROW(ParseNamesYaml(yaml, {}), NamesYamlError);

    // "я", "ж" and "ю" alone stand for their bytes, "ю" also where the game
    // has its own "U"; [C0] and [C3] stand for two letters each, so those
    // stay as they read.
    const std::string written = NamesToYaml(fields, substitutions);
    EXPECT_NE(written.find("  Name 1: яжюA\n"), std::string::npos) << written;
    EXPECT_NE(written.find("  Name 2: '[C0][C0][C3][C3]'\n"), std::string::npos) << written;
    EXPECT_EQ(ParseNamesYaml(written, substitutions), fields);

    std::mt19937 random(5);
    for (int k = 0; k < 50; ++k) {
        Fields table = RandomTable(random);
        table[k % 49] = Field{0xB1, 0xB2, 0xB0, 0x00, 0xB0, 0x00};
        const std::string text = NamesToYaml(table, substitutions);
        ASSERT_EQ(ParseNamesYaml(text, substitutions), table) << text;
    }
}

// A translation's letters share bytes with the game's own: with a Russian
// project's "Н" for 0x7F, the game's "O", the export writes the project's
// letters, so that import then export gives the file back.
TEST(NamesYaml, SubstitutedLettersWinOverTheGamesOnExport) {
    const CharacterSubstitutions russian =
        CharacterSubstitutions::Parse("'Н': '[7F]'\n'е': '[96]'\n'с': '[A3]'\n'П': '[80]'\n");
    const struct {
        std::string name;    // group 0, Name 1, as read
        Field field;         // the bytes it stands for
        std::string written; // as the export writes it
    } cases[] = {
        {"Несс", Field{0x7F, 0x96, 0xA3, 0xA3, 0x00, 0x00}, "Несс"},
        {"Пес", Field{0x80, 0x96, 0xA3, 0x00, 0x00, 0x00}, "Пес"},
        {"Нx[C2]", Field{0x7F, 0xA8, 0xC2, 0x00, 0x00, 0x00}, "Нx[C2]"},
        {"Ofss", Field{0x7F, 0x96, 0xA3, 0xA3, 0x00, 0x00}, "Несс"},
        // "N" and "e" are not the project's; "s" is its "с".
        {"Ness", T("Ness"), "Neсс"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = ValidLines();
        lines[1] = "  Name 1: " + c.name;
        std::string yaml;
        for (const std::string& line : lines)
            yaml += line + "\n";
        const Fields fields = ParseNamesYaml(yaml, russian);
        EXPECT_EQ(fields[0], c.field) << c.name;
        const std::string written = NamesToYaml(fields, russian);
        EXPECT_NE(written.find("  Name 1: " + c.written + "\n"), std::string::npos) << written;
        EXPECT_EQ(ParseNamesYaml(written, russian), fields);
        EXPECT_EQ(NamesToYaml(ParseNamesYaml(written, russian), russian), written);
    }
}

TEST(NamesYaml, RefusesSubstitutionsThatCannotBeUndone) {
    const struct {
        std::string yaml, error;
    } cases[] = {
        {"'я': '[B0]'\n'ab': '[B1]'\n", "line 2: the key \"ab\" is not one character"},
        {"'я': '[B0]'\n'я': '[B1]'\n", "line 2: the character \"я\" is ambiguous: it is given on "
                                       "line 1 as well"},
        {"'[': '[B0]'\n", "line 1: the character \"[\" is ambiguous: bracketed codes"},
        {"'C': 'x'\n", "line 1: the character \"C\" is ambiguous"},
        {"'я': '[B0 B1 B2 B3 B4 B5 B6]'\n", "line 1: the character \"я\" stands for 7 bytes"},
        {"'я': 'é'\n", "line 1: the character \"я\" stands for \"é\": the character \"é\" stands "
                       "for no byte"},
        {"'я': '[B0'\n", "line 1: the character \"я\" stands for \"[B0\": \"[\" without"},
        {"'я': ''\n", "line 1: the character \"я\" stands for no bytes"},
        {"'я': 5\n", "line 1: the text for \"я\" \"5\" is not text to a YAML 1.1 reader"},
        {"'я': [a]\n", "line 1: the text for \"я\" is a list"},
        {"'я':\n", "line 1: the text for \"я\" is empty"},
        {"'я': !!binary aGk=\n", "line 1: the explicit tag \"!!binary\""},
        {"- я\n", "line 1: the file is not a mapping"},
    };
    for (const auto& c : cases) {
        try {
            CharacterSubstitutions::Parse(c.yaml);
            ADD_FAILURE() << "accepted: " << c.yaml;
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    // CoilSnake's own file, comments only, holds none.
    EXPECT_TRUE(CharacterSubstitutions::Parse("# List all text characters\n").empty());
}

// Nine lines of ten aliases each stand for a billion values: the file is
// refused at the alias that takes it past a few values per byte, before
// anything walks it, in a names file as in a substitutions file.
std::string AliasBomb(const std::string& key) {
    std::string yaml =
        key + ": &a [\"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\"]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        const std::string previous(1, static_cast<char>(level - 1));
        yaml += "'" + std::string(1, level) + "': &" + std::string(1, level) + " [";
        for (int k = 0; k < 10; ++k)
            yaml += (k ? ", *" : "*") + previous;
        yaml += "]\n";
    }
    return yaml;
}

TEST(NamesYaml, AliasExpansionIsBounded) {
    std::string names;
    for (const std::string& line : ValidLines())
        names += line + "\n";
    const std::string bomb = AliasBomb("'x'");
    ASSERT_EQ(bomb.size(), 451u);
    const struct {
        const char* what;
        std::string yaml;
        bool substitutions;
        std::string error;
    } cases[] = {
        // At 4 values a byte of the 451-byte file, lines 1 to 3 (1236
        // values) pass and the first alias on line 4 (1111 more) does not.
        {"substitutions file", bomb, true, "line 4: the aliases expand the file past 1804 values"},
        {"names file, bomb after the groups", names + bomb, false, "line 60: the aliases expand"},
        {"names file, bomb first", bomb + names, false, "line 4: the aliases expand"},
        {"names file, bomb as a name",
         [&] {
             std::vector<std::string> lines = ValidLines();
             std::string yaml;
             for (const std::string& line : lines)
                 yaml += line + "\n";
             return yaml + "7: &z [*z]\n";
         }(),
         false, "line 57: an alias inside the value its anchor names"},
        {"substitutions file, an alias inside its own value", "'я': &a {x: *a}\n", true,
         "line 1: an alias inside the value its anchor names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            if (c.substitutions)
                CharacterSubstitutions::Parse(c.yaml);
            else
                ParseNamesYaml(c.yaml);
            ADD_FAILURE() << "accepted";
        } catch (const NamesYamlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }

    // Aliases that stand for a few values each are read as before.
    std::vector<std::string> lines = ValidLines();
    lines[1] = "  Name 1: &ness Ness";
    lines[9] = "  Name 1: *ness";
    lines[10] = "  Name 2: &n '[C2]'";
    lines[11] = "  Name 3: *n";
    std::string yaml;
    for (const std::string& line : lines)
        yaml += line + "\n";
    const Fields fields = ParseNamesYaml(yaml);
    EXPECT_EQ(fields[0], T("Ness"));
    EXPECT_EQ(fields[7], T("Ness"));
    EXPECT_EQ(fields[9], T("", {{0, 0xC2}}));
    EXPECT_EQ(CharacterSubstitutions::Parse("'я': &b '[B0]'\n'ю': *b\n").Apply("яю"), "[B0][B0]");
}

} // namespace
