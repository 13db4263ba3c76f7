// Kestrow's core for the browser page: the name table of a ROM image held in
// memory, and CoilSnake's dont_care_names.yml, bound for JavaScript with
// embind. Every function takes the file's bytes and gives back a plain object
// { ok: true, ... } or { ok: false, error: "file: reason" }, so that no C++
// exception has to cross into JavaScript.

#include "kestrow/ascii_control.h"
#include "kestrow/character_substitutions.h"
#include "kestrow/name_table.h"
#include "kestrow/names_json.h"
#include "kestrow/names_yaml.h"
#include "kestrow/rom_image.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

using emscripten::val;
using namespace kestrow;

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const val& array) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

std::string TextOf(const val& array) {
    const Bytes bytes = BytesOf(array);
    return std::string(bytes.begin(), bytes.end());
}

// A copy in JavaScript's own memory, which stays valid when the module's
// memory grows.
val Uint8ArrayOf(const std::uint8_t* data, std::size_t size) {
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

val StringArray(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts)
        array.call<void>("push", text);
    return array;
}

val Success() {
    val result = val::object();
    result.set("ok", true);
    return result;
}

val Failure(const std::string& error) {
    val result = val::object();
    result.set("ok", false);
    result.set("error", error);
    return result;
}

// Runs `work`, turning the core's errors into a failure object.
template <typename Work> val Guarded(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// A YAML file's fault named by the file it came from, as kestrow-cli words it.
[[noreturn]] void Rethrow(const NamesYamlError& e, const std::string& name) {
    throw NamesYamlError(name, e.line(), e.reason());
}

CharacterSubstitutions SubstitutionsOf(const val& yaml, const std::string& name) {
    if (yaml.isNull() || yaml.isUndefined())
        return {};
    try {
        return CharacterSubstitutions::Parse(TextOf(yaml));
    } catch (const NamesYamlError& e) {
        Rethrow(e, name);
    }
}

// The warnings kestrow-cli gives for an edit, in its words: a hero's name
// that takes six bytes where the game keeps five, and, for each name the
// user typed, the letters that could not be written as typed.
std::vector<std::string> HeroWarnings(const Fields& current, const Fields& wanted,
                                      const Names* names) {
    std::vector<std::string> warnings;
    for (int k = 0; k < kFieldCount; ++k) {
        if (wanted[k] == current[k] || !TooLongForHero(k, wanted[k]))
            continue;
        warnings.push_back("field " + std::to_string(k + 1) + " (" + std::string(GroupName(k)) +
                           "): " + (names ? JsonString((*names)[k]) : std::string("the name")) +
                           " takes six bytes, but the game keeps each hero's name in " +
                           std::to_string(kHeroNameLength));
    }
    return warnings;
}

void AddNameWarnings(std::vector<std::string>& warnings, int field, const std::string& name) {
    std::string cut, uncoded;
    EncodeName(name, &cut, &uncoded);
    const std::string where = "field " + std::to_string(field) + ": ";
    if (!cut.empty())
        warnings.push_back(where + JsonString(name) + " is longer than six characters; cut " +
                           JsonString(cut));
    if (!uncoded.empty())
        warnings.push_back(where +
                           "characters without a code written as 0x00: " + JsonString(uncoded));
}

val TableResult(const NameTable& table) {
    val result = Success();
    result.set("headered", table.layout.headered);
    result.set("titled", table.layout.titled);
    result.set("tableOffset", static_cast<double>(table.layout.tableOffset));
    result.set("names", StringArray({table.names.begin(), table.names.end()}));
    return result;
}

// The 49 names of `image`, with its layout: headered or not, and whether the
// game's title is where one of the layouts puts it.
val ReadNames(const val& image, const std::string& fileName) {
    return Guarded([&] { return TableResult(ReadNameTable(BytesOf(image), fileName)); });
}

// Writes `names` (49 texts, field order) into a copy of `image` as the
// window's Apply does: a field that already reads as its text keeps its
// bytes. Gives the new image, its table and the warnings.
val ApplyNames(const val& image, const std::string& fileName, const val& namesArray) {
    return Guarded([&] {
        const std::vector<std::string> given = emscripten::vecFromJSArray<std::string>(namesArray);
        if (given.size() != static_cast<std::size_t>(kFieldCount))
            return Failure("49 names are needed, not " + std::to_string(given.size()));
        Names names;
        std::copy(given.begin(), given.end(), names.begin());
        Bytes bytes = BytesOf(image);
        std::vector<std::string> warnings;
        Names before;
        UpdateNameTable(bytes, fileName, [&](const NameTable& current) {
            before = current.names;
            const Fields wanted = PlanNames(current, names);
            warnings = HeroWarnings(current.fields, wanted, &names);
            return wanted;
        });
        for (int k = 0; k < kFieldCount; ++k)
            if (names[k] != before[k])
                AddNameWarnings(warnings, k + 1, names[k]);
        val result = TableResult(ReadNameTable(bytes, fileName));
        result.set("image", Uint8ArrayOf(bytes.data(), bytes.size()));
        result.set("warnings", StringArray(warnings));
        return result;
    });
}

// The table of `image` as dont_care_names.yml, byte for byte what
// kestrow-cli export-yaml writes; `substitutions` is the project's
// character_substitutions.yml (bytes) or null.
val ExportYaml(const val& image, const std::string& fileName, const val& substitutions,
               const std::string& substitutionsName) {
    return Guarded([&] {
        const NameTable table = ReadNameTable(BytesOf(image), fileName);
        const CharacterSubstitutions subs = SubstitutionsOf(substitutions, substitutionsName);
        const std::string yaml = NamesToYaml(table.fields, subs);
        val result = Success();
        result.set("yaml",
                   Uint8ArrayOf(reinterpret_cast<const std::uint8_t*>(yaml.data()), yaml.size()));
        return result;
    });
}

// Writes the fields of a dont_care_names.yml (bytes) into a copy of `image`,
// as kestrow-cli import-yaml does, after checking all of the file.
val ImportYaml(const val& image, const std::string& fileName, const val& yaml,
               const std::string& yamlName, const val& substitutions,
               const std::string& substitutionsName) {
    return Guarded([&] {
        const CharacterSubstitutions subs = SubstitutionsOf(substitutions, substitutionsName);
        Fields fields;
        try {
            fields = ParseNamesYaml(TextOf(yaml), subs);
        } catch (const NamesYamlError& e) {
            Rethrow(e, yamlName);
        }
        Bytes bytes = BytesOf(image);
        std::vector<std::string> warnings;
        UpdateNameTable(bytes, fileName, [&](const NameTable& current) {
            warnings = HeroWarnings(current.fields, fields, nullptr);
            return fields;
        });
        val result = TableResult(ReadNameTable(bytes, fileName));
        result.set("image", Uint8ArrayOf(bytes.data(), bytes.size()));
        result.set("warnings", StringArray(warnings));
        return result;
    });
}

// Checks a character_substitutions.yml (bytes) when the user picks it.
val CheckSubstitutions(const val& substitutions, const std::string& substitutionsName) {
    return Guarded([&] {
        SubstitutionsOf(substitutions, substitutionsName);
        return Success();
    });
}

} // namespace

EMSCRIPTEN_BINDINGS(kestrow_core) {
    emscripten::function("readNames", &ReadNames);
    emscripten::function("applyNames", &ApplyNames);
    emscripten::function("exportYaml", &ExportYaml);
    emscripten::function("importYaml", &ImportYaml);
    emscripten::function("checkSubstitutions", &CheckSubstitutions);
}
