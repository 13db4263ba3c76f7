/*
 * Tests the JSON form of the name table: JsonString escapes one name, NamesToJson prints a header
 * flag with every name, and ParseNamesJson reads that object back into Names. Sample() gives the
 * names "N1" onward and Array() prints the same names as JSON text. Tests can swap in the first
 * element or change the count. Parse tests cover accepted layouts and escapes, rejected inputs
 * matched by part of what(), and the line and column that prefix each error.
 */
#include "kestrow/names_json.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrow;

namespace {

// Field k holds "N" followed by k + 1, so field 0 is "N1"; this matches what Array() prints with
// its defaults.
Names Sample() {
    Names names;
    for (int k = 0; k < kFieldCount; ++k)
        names[k] = 'N' + std::to_string(k + 1);
    return names;
}

// The names array of Sample() with `first` in place of the first string.
std::string Array(const std::string& first = "\"N1\"", int count = kFieldCount) {
    // `first` is pasted in raw, so it can be a bare literal such as 1 or null as well as a quoted
    // string; with count 3 and the default, the result is ["N1","N2","N3"].
    std::string out = "[";
    for (int k = 0; k < count; ++k) {
        // A comma goes before every element but the first, so no trailing comma is produced.
        if (k)
            out += ",";
        out += k == 0 ? first : "\"N" + std::to_string(k + 1) + "\"";
    }
    return out + "]";
}

TEST(NamesJson, JsonStringEscapes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Ness  ", "\"Ness  \""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\n\r", "\"\\t\\n\\r\""},
        {std::string("\x01\0\x1F", 3), "\"\\u0001\\u0000\\u001F\""},
        {"é", "\"é\""},
        {"A\xFF", "\"A\xEF\xBF\xBD\""}, // not UTF-8: U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.in), c.out);
}

// The names include a NUL, a tab, quotes and a four-byte UTF-8 character, so printing and parsing
// must keep every byte. The printed object starts with "header" and uses ": " and ", " as
// separators.
TEST(NamesJson, PrintedObjectReadsBack) {
    Names names = Sample();
    names[0] = "Ness  ";
    names[1] = "q\"\\\t";
    names[2] = "é😀";
    names[3] = std::string("\0x", 2);
    const std::string json = NamesToJson(true, names);
    EXPECT_EQ(json.rfind("{\"header\": true, \"names\": [\"Ness  \", ", 0), 0u) << json;
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(ParseNamesJson(json), names);
    EXPECT_EQ(NamesToJson(false, names).rfind("{\"header\": false, ", 0), 0u);
}

TEST(NamesJson, AcceptsTheFormWithAnyLayoutAndEscapes) {
    Names expected = Sample();
    EXPECT_EQ(ParseNamesJson("{\"names\":" + Array() + "}"), expected);
    // Any JSON whitespace, members in either order and a header of false are accepted; the
    // "header" member may also be left out, as the line before shows.
    EXPECT_EQ(ParseNamesJson(" \r\n{ \"names\" :\n" + Array() + " ,\t\"header\": false }\n"),
              expected);

    const struct {
        std::string literal, value;
    } escapes[] = {
        {"\"\\u00e9\\u00C9\"", "éÉ"},
        {"\"\\ud83d\\ude00\"", "😀"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"Ho-oh \"", "Ho-oh "},
    };
    for (const auto& e : escapes) {
        // Only the first name changes for each escape; the rest of `expected` stays as Sample()
        // made it.
        expected[0] = e.value;
        EXPECT_EQ(ParseNamesJson("{\"header\": true, \"names\": " + Array(e.literal) + "}"),
                  expected)
            << e.literal;
    }
}

TEST(NamesJson, RejectsEverythingElse) {
    const std::string names = "\"names\": " + Array();
    const struct {
        std::string json;
        // The message is matched as a substring because what() also carries a line and column
        // prefix.
        std::string message; // a part of what() that must appear
    } cases[] = {
        {"", "expected '{'"},
        {"[]", "expected '{'"},
        {"{}", "\"names\" is missing"},
        {"{\"header\": true}", "\"names\" is missing"},
        {"{\"names\": " + Array("\"N1\"", 48) + "}", "holds 48 strings"},
        {"{\"names\": " + Array("\"N1\"", 50) + "}", "holds 50 strings"},
        {"{\"names\": []}", "holds 0 strings"},
        {"{\"names\": " + Array("1") + "}", "expected a string"},
        {"{\"names\": " + Array("null") + "}", "expected a string"},
        {"{\"names\": \"N1\"}", "expected '['"},
        {"{" + names + ", \"extra\": 1}", "unexpected member \"extra\""},
        {"{" + names + ", " + names + "}", "\"names\" appears twice"},
        {"{\"header\": true, \"header\": true, " + names + "}", "\"header\" appears twice"},
        {"{\"header\": 1, " + names + "}", "expected true or false"},
        {"{\"header\": null, " + names + "}", "expected true or false"},
        {"{\"header\": \"true\", " + names + "}", "expected true or false"},
        {"{" + names + "} x", "unexpected text after the object"},
        {"{" + names + "}{}", "unexpected text after the object"},
        {"{" + names + ",}", "expected '\"'"},
        {"{\"names\": [\"N1\",]}", "expected a string"},
        {"{" + names, "unexpected end of text"},
        {"{\"names\": " + Array("\"\\ud83d\"") + "}", "high surrogate"},
        {"{\"names\": " + Array("\"\\ud83dx\"") + "}", "high surrogate"},
        {"{\"names\": " + Array("\"\\ud83d\\u0041\"") + "}", "high surrogate"},
        {"{\"names\": " + Array("\"\\ude00\"") + "}", "low surrogate"},
        {"{\"names\": " + Array("\"\\u12G4\"") + "}", "hexadecimal"},
        {"{\"names\": " + Array("\"\\x41\"") + "}", "invalid escape"},
        {"{\"names\": " + Array("\"a\tb\"") + "}", "control character"},
        {"{\"names\": " + Array("\"\xC3\"") + "}", "invalid UTF-8"},
        {"{\"names\": " + Array("\"\xED\xA0\x80\"") + "}", "invalid UTF-8"},
        {"{\"names\": [\"N1", "unexpected end of text"},
        {"{'names': " + Array() + "}", "expected '\"'"},
    };
    for (const auto& c : cases) {
        try {
            ParseNamesJson(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const NamesJsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << "\n  gave: " << e.what();
        }
    }
}

// In the second line, two spaces, "names": [ and "a" and a space take columns 1 to 16, so the
// unexpected "b" begins at column 17.
TEST(NamesJson, ErrorsSayWhere) {
    try {
        ParseNamesJson("{\n  \"names\": [\"a\" \"b\"]\n}");
        FAIL() << "accepted";
    } catch (const NamesJsonError& e) {
        EXPECT_EQ(std::string(e.what()), "line 2, column 17: expected ',' or ']'");
    }
    // Problems of the shape, not of the syntax, are placed too.
    const struct {
        std::string json, what;
    } cases[] = {
        {"{\"header\": true,\n  \"header\": false}",
         "line 2, column 3: the member \"header\" appears twice"},
        {"{\"names\": [\n\"a\"\n]}", "line 3, column 1: \"names\" holds 1 strings"},
        {"{\"names\": [\"a\",\n 7]}", "line 2, column 2: expected a string"},
    };
    for (const auto& c : cases) {
        try {
            ParseNamesJson(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const NamesJsonError& e) {
            // rfind with position 0 returns 0 only when what() begins with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.what, 0), 0u) << e.what();
        }
    }
}

} // namespace
