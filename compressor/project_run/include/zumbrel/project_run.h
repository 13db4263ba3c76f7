#pragma once

// A run over a CoilSnake project's CCScript files held in memory: which
// dictionary it uses, compressing or expanding every file, and tuning a
// dictionary to the project's dialogue. Nothing here touches a file: the
// command line reads and writes the files, the browser edition hands over
// what the user chose, and both get the same results.

#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/project.h"
#include "zumbrel/text_token.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// The phrase dictionary a run works with: the game's own, or a tuned
// dictionary file's.
struct DictionaryInUse {
    // The tuned dictionary file, as named; empty for the game's.
    std::string path;
    // The file's phrases, in the order it defines them.
    std::vector<Phrase> phrases;
    // The phrases for the compressors, each under the first code that
    // expands to it; nullptr for the game's dictionary.
    std::shared_ptr<const PhraseDictionary> dictionary;

    bool IsGame() const { return dictionary == nullptr; }
    // The phrase that a code stands for, as CCScript spells it; empty when
    // it has none.
    std::string_view PhraseOf(std::uint16_t code) const;
};

// Reads the text of a tuned dictionary file named `path`. False with `error`
// set ("FILE:LINE: message") when it cannot be used.
bool ReadDictionaryInUse(std::string_view text, const std::string& path, DictionaryInUse& into,
                         std::string& error);

// Whether a file is one that WriteTunedDictionaryFile() wrote, known by its
// content: a comment or blank lines above its first line do not hide it.
bool StartsLikeTunedDictionary(std::string_view text);

// A label whose text stays as it is: where it stands in its file and why,
// as the project reader gives it (a project may leave hundreds of thousands
// alone, so the file is named once, by the file's result).
using LeftAloneLabel = LabelLeftAlone;

// "file:line label: reason", as the size report lists it.
std::string LeftAloneLine(std::string_view file, const LeftAloneLabel& label);

// The result of one CCScript file and its dialogue's size in game bytes
// before and after.
struct FileConversion {
    std::string result;
    std::size_t before = 0;
    std::size_t after = 0;
    // The labels left alone.
    std::vector<LeftAloneLabel> leftAlone;
};

// One CCScript file of a project: how it is shown, and its text.
struct ProjectSource {
    std::string name;
    std::string_view text;
};

// A file of a project as converted, or why it is left as it is.
struct ProjectConversion {
    bool failed = false;
    std::size_t errorLine = 0;
    std::string error;
    FileConversion conversion;
};

// The game bytes of the text that the project reader finds in each file of
// a project, read together: the bytes that compression works on. A file
// that cannot be read counts none.
std::vector<std::size_t> PrintedGameBytes(std::span<const ProjectSource> sources);

// Compresses the CCScript files of a project together: a label's text
// changes only when no file reads it raw. With the game's dictionary
// `optimal` chooses the fewest game bytes over the table order; a tuned
// dictionary always takes the fewest. `countSizes` fills before and after,
// and the labels left alone, as the size report lists them.
// With a tuned dictionary and `dictionaryReport`, what the dictionary costs
// and gains is added to that. `converting`, when given, is told the index of
// each source as its dialogue is about to be compressed.
std::vector<ProjectConversion>
CompressProject(std::span<const ProjectSource> sources, const DictionaryInUse& dictionary,
                bool optimal, bool countSizes, std::string* dictionaryReport = nullptr,
                const std::function<void(std::size_t)>& converting = {});

// Expands the dictionary codes in one CCScript file's dialogue. Throws
// zumbrel::CcsError for CCScript that cannot be read safely.
FileConversion ExpandCcsFile(std::string_view text, const DictionaryInUse& dictionary,
                             bool countSizes);

// What a tuned dictionary does for dialogue of `runs`, against the game's,
// both with the fewest-bytes parse: the dialogue's game bytes and the
// phrases' own bytes with each, and the net gain, one line each.
std::string DictionaryReport(std::span<const TextRun> runs, std::span<const Phrase> phrases);

// Where a dictionary tuned to a project is to go, as the checks before
// tuning need to know.
struct TuneTarget {
    // As shown in messages.
    std::string name;
    // A .ccs file inside the project: the project would read it as its
    // dictionary from then on.
    bool inProject = false;
    // The file of the dictionary in use now.
    bool isCurrentDictionary = false;
};

// The outcome of tuning: the file's text and its summary, or the reasons
// why no dictionary is made.
struct TuneOutcome {
    std::vector<std::string> errors;
    std::string fileText;
    // "<target>: N phrases ..." and the DictionaryReport().
    std::string report;

    bool Ok() const { return errors.empty(); }
};

// Tunes a dictionary to the dialogue of `sources` (tuned dictionary files
// among them are skipped), whose codes are read through `current`.
// `currentNamed`: the current dictionary was named by the user rather than
// found in the project. Refused when a file cannot be read, there is no
// dialogue, or the new file would make the project unusable. `progress`,
// when given, is told how far the whole of it has come, as TuneDictionary()
// tells its own part.
TuneOutcome TuneProject(std::span<const ProjectSource> sources, const DictionaryInUse& current,
                        bool currentNamed, const TuneTarget& target, std::string_view toolVersion,
                        const TuningProgress& progress = {});

// The same for several projects at once, each read by itself.
TuneOutcome TuneProjects(std::span<const std::vector<ProjectSource>> projects,
                         const DictionaryInUse& current, bool currentNamed,
                         const TuneTarget& target, std::string_view toolVersion,
                         const TuningProgress& progress = {});

// A whole run on a project held in memory, as zumbrel-cli does it on a
// folder with --in-place (and --tune-dictionary before it).
struct ProjectRunOptions {
    enum class Dictionary {
        // The tuned dictionary file of the project, else the game's.
        Project,
        // The game's, whatever the project holds.
        Game,
        // A dictionary tuned to the project first, written over the
        // project's tuned dictionary, or to `tuneTarget` inside it when it
        // has none, then used.
        Tune,
    };
    bool optimal = false;
    bool expand = false;
    Dictionary dictionary = Dictionary::Project;
    // The path of the tuned dictionary file to write, for Dictionary::Tune.
    std::string tuneTarget;
    std::string toolVersion;
};

struct ProjectFileText {
    std::string path;
    std::string text;
};

struct ProjectFileOutcome {
    std::string path;
    // The new text, where it differs from the file's (also a new file).
    std::optional<std::string> changed;
    std::size_t before = 0;
    std::size_t after = 0;
    std::vector<LeftAloneLabel> leftAlone;
    // A tuned dictionary file: left as it is, not counted.
    bool dictionaryFile = false;
    // A file that no project's build compiles (no file of its project
    // imports it): left as it is, not counted.
    bool notCompiled = false;
};

struct ProjectRunResult {
    // "file:line: message" or a message of its own, for every file that
    // cannot be read and every reason to stop. Any error: nothing is to be
    // written.
    std::vector<std::string> errors;
    // What the command line says on standard error apart from errors: the
    // dictionary used, the tuning summary, the dictionary report.
    std::vector<std::string> notes;
    // The .ccs files in sorted order, and a new dictionary file.
    std::vector<ProjectFileOutcome> files;
    std::size_t before = 0;
    std::size_t after = 0;

    bool Ok() const { return errors.empty(); }
};

// `files`: every file of the project, paths relative to where the project's
// folder lies ("project/ccscript/main.ccs"), as the command line would be
// given "project". Files not named .ccs are not read. The files are grouped
// into projects as the command line groups a folder given: one per script
// folder ("ccscript" or "ccscript-..." in any case) inside it, or the folder
// itself when it is one or holds none; each project compiles the .ccs files
// at its top and what they import. A file that no project compiles is left
// as it is and named in the notes ("...: not compiled (...); left as it is");
// a project that cannot be read (two modules of one name) is left whole,
// named in the notes, while the others go on.
ProjectRunResult RunProject(std::vector<ProjectFileText> files, const ProjectRunOptions& options);

} // namespace zumbrel
