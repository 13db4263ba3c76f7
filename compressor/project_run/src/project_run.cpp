/*
 * Runs compression, expansion and dictionary tuning over CCScript files held in memory, without
 * touching any file. Files are read together through ReadProject so that names resolve across a
 * project. CompressProject converts files in parallel and measures sizes by reading the results
 * again, while TuneProjects gathers dialogue runs from every project and hands them to the tuner.
 * RunProject ties these together: it keeps the .ccs files in sorted order, groups them into the
 * projects a build compiles, picks or tunes the dictionary, then compresses or expands each
 * project into per-file outcomes, notes and errors.
 */
#include "zumbrel/project_run.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/compile_set.h"
#include "zumbrel/dialogue_runs.h"
#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/engine.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/parallel_work.h"
#include "zumbrel/project.h"
#include "zumbrel/tuned_dictionary_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <utility>

namespace zumbrel {

namespace {

bool IsCcsPath(std::string_view path) {
    return HasCcsExtension(path);
}

// Builds the location prefix that errors use; for example, Located("a.ccs", 12, "bad") gives
// "a.ccs:12: bad".
std::string Located(const std::string& name, std::size_t line, const std::string& message) {
    return name + ":" + std::to_string(line) + ": " + message;
}

} // namespace

// With no tuned dictionary the lookup goes to the game's table; a code that neither table holds
// gives an empty view.
std::string_view DictionaryInUse::PhraseOf(std::uint16_t code) const {
    const PhraseEntry* entry =
        IsGame() ? PhraseDictionary::Game().Find(code) : dictionary->Find(code);
    return entry != nullptr ? std::string_view(entry->phrase) : std::string_view();
}

// `into` is assigned only after the new dictionary has been built, so on failure it keeps what it
// held before. File errors already carry their location, while dictionary errors get the path put
// in front.
bool ReadDictionaryInUse(std::string_view text, const std::string& path, DictionaryInUse& into,
                         std::string& error) {
    try {
        const TunedDictionaryFile file = ReadTunedDictionaryFile(text, path);
        // Each phrase once, under the first code that expands to it: the
        // compressors take no phrase twice.
        std::vector<PhraseEntry> entries;
        std::vector<bool> entered(file.phrases.size(), false);
        // slots maps each code, counted from kFirstCode, to a phrase index. For example, slots {2,
        // 0, 2} enter phrase 2 under kFirstCode and phrase 0 under kFirstCode+1, and skip
        // kFirstCode+2 because phrase 2 is already in.
        for (std::size_t slot = 0; slot < file.slots.size(); ++slot) {
            const std::size_t phrase = file.slots[slot];
            if (!entered[phrase]) {
                entered[phrase] = true;
                entries.push_back({static_cast<std::uint16_t>(PhraseDictionary::kFirstCode + slot),
                                   PhraseSpelling(file.phrases[phrase])});
            }
        }
        into.dictionary = std::make_shared<const PhraseDictionary>(std::move(entries));
        into.phrases = file.phrases;
        into.path = path;
    } catch (const DictionaryFileError& bad) {
        error = bad.what();
        return false;
    } catch (const DictionaryError& bad) {
        error = path + ": " + bad.what();
        return false;
    }
    return true;
}

bool StartsLikeTunedDictionary(std::string_view text) {
    return IsTunedDictionaryFile(text);
}

namespace {

// The game bytes of the segments the reader found in a file.
std::size_t PrintedBytes(std::string_view source, const FileDialogue& file) {
    std::size_t total = 0;
    for (const DialogueSegment& segment : file.segments) {
        total += GameByteCount(source.substr(segment.begin, segment.end - segment.begin));
    }
    return total;
}

} // namespace

// All sources are read as one project so that references between files resolve. The result lines
// up index by index with `sources`, and a file the reader failed on counts 0.
std::vector<std::size_t> PrintedGameBytes(std::span<const ProjectSource> sources) {
    std::vector<ProjectFile> files;
    files.reserve(sources.size());
    for (const ProjectSource& source : sources) {
        files.push_back({source.name, source.text});
    }
    const ProjectDialogue project = ReadProject(files, {.listLeftAlone = false});
    std::vector<std::size_t> bytes(sources.size(), 0);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!project.files[i].failed) {
            bytes[i] = PrintedBytes(sources[i].text, project.files[i]);
        }
    }
    return bytes;
}

std::string LeftAloneLine(std::string_view file, const LeftAloneLabel& label) {
    return std::string(file) + ":" + std::to_string(label.line) + " " + label.label + ": " +
           label.reason;
}

std::vector<ProjectConversion> CompressProject(std::span<const ProjectSource> sources,
                                               const DictionaryInUse& dictionary, bool optimal,
                                               bool countSizes, std::string* dictionaryReport,
                                               const std::function<void(std::size_t)>& converting) {
    std::vector<ProjectFile> files;
    files.reserve(sources.size());
    for (const ProjectSource& source : sources) {
        files.push_back({source.name, source.text});
    }
    // The left-alone labels are collected only when sizes are counted, since only the size report
    // lists them.
    ProjectDialogue project = ReadProject(files, {.listLeftAlone = countSizes});
    // A tuned dictionary always uses the fewest-bytes parse. The game's follows `optimal`, and
    // only this path passes the lambda to CompressFile.
    const auto compress = [&](std::string_view run) {
        if (!dictionary.IsGame()) {
            return CompressOptimal(run, *dictionary.dictionary);
        }
        return optimal ? CompressOptimal(run) : Compress(run);
    };
    std::vector<ProjectConversion> out(sources.size());
    // Segments are kept only for the dictionary report, which builds its runs from the project's
    // segments after conversion.
    const bool keepSegments = dictionaryReport != nullptr && !dictionary.IsGame();
    // The files one by one, spread over the cores; the progress is told on
    // this thread.
    const auto convert = [&](std::size_t i) {
        FileDialogue& file = project.files[i];
        ProjectConversion& converted = out[i];
        // A file the reader failed on keeps its error and line and gets no result, so its slot in
        // `out` has an empty conversion.
        if (file.failed) {
            converted.failed = true;
            converted.errorLine = file.errorLine;
            converted.error = file.error;
            return;
        }
        FileConversion& conversion = converted.conversion;
        if (dictionary.IsGame()) {
            conversion.result = CompressFile(sources[i].text, file, compress, optimal);
        } else {
            conversion.result = CompressFile(sources[i].text, file, *dictionary.dictionary);
        }
        conversion.leftAlone = std::move(file.leftAlone);
        if (countSizes) {
            // Through the project reader: the bytes that compression sees.
            conversion.before = PrintedBytes(sources[i].text, file);
        }
        if (!keepSegments) {
            // Not needed again: the project read again for the sizes after
            // need not share the memory with them.
            std::vector<DialogueSegment>().swap(file.segments);
        }
    };
    // Each index is converted once. The second callback passes the progress on only for files that
    // could be read.
    ForEachIndexInParallel(sources.size(), convert, [&](std::size_t i) {
        if (converting && !project.files[i].failed) {
            converting(i);
        }
    });
    // The results are read again as a whole project, so sizes after compression count what the
    // reader would find. A failed file keeps its original text so that the others still resolve
    // against it; the views point into `out`, which outlives them.
    if (countSizes) {
        std::vector<ProjectSource> results(sources.begin(), sources.end());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!out[i].failed) {
                results[i].text = out[i].conversion.result;
            }
        }
        const std::vector<std::size_t> after = PrintedGameBytes(results);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!out[i].failed) {
                out[i].conversion.after = after[i];
            }
        }
    }
    // The report is built from the original texts, with their codes read through the dictionary in
    // use, and is appended so that several projects can share one string.
    if (dictionaryReport != nullptr && !dictionary.IsGame()) {
        std::vector<std::string_view> texts;
        for (const ProjectSource& source : sources) {
            texts.push_back(source.text);
        }
        *dictionaryReport += DictionaryReport(
            DialogueRuns(texts, project,
                         [&](std::uint16_t code) { return dictionary.PhraseOf(code); }),
            dictionary.phrases);
    }
    return out;
}

// Sizes are measured by reading the text before and after as two separate one-file projects with
// no name; front() is their only entry.
FileConversion ExpandCcsFile(std::string_view text, const DictionaryInUse& dictionary,
                             bool countSizes) {
    FileConversion conversion;
    conversion.result =
        dictionary.IsGame() ? ExpandCcs(text) : ExpandCcs(text, *dictionary.dictionary);
    if (countSizes) {
        const ProjectSource before[] = {{"", text}};
        const ProjectSource after[] = {{"", conversion.result}};
        conversion.before = PrintedGameBytes(before).front();
        conversion.after = PrintedGameBytes(after).front();
    }
    return conversion;
}

// Scores the same runs under both dictionaries and reports the game's total minus the tuned total.
// signedBytes avoids unsigned wraparound: a game total of 1000 against a tuned 900 gives "100",
// and against 1100 gives "-100".
std::string DictionaryReport(std::span<const TextRun> runs, std::span<const Phrase> phrases) {
    const DictionaryScore tuned = ScoreDictionary(runs, phrases);
    const DictionaryScore game = ScoreDictionary(runs, GameDictionaryPhrases());
    const auto signedBytes = [](std::size_t a, std::size_t b) {
        std::string difference = std::to_string(a >= b ? a - b : b - a);
        if (a < b) {
            difference.insert(0, 1, '-');
        }
        return difference;
    };
    return "printed text with the tuned dictionary: " + std::to_string(tuned.dialogueBytes) +
           " game bytes, its phrases " + std::to_string(tuned.dictionaryBytes) + " bytes\n" +
           "printed text with the game's dictionary: " + std::to_string(game.dialogueBytes) +
           " game bytes, its phrases " + std::to_string(game.dictionaryBytes) + " bytes\n" +
           "net gain against the game's dictionary: " + signedBytes(game.Total(), tuned.Total()) +
           " bytes\n";
}

TuneOutcome TuneProject(std::span<const ProjectSource> sources, const DictionaryInUse& current,
                        bool currentNamed, const TuneTarget& target, std::string_view toolVersion,
                        const TuningProgress& progress) {
    // The sources are copied into one vector because TuneProjects takes whole projects as vectors.
    const std::vector<ProjectSource> one(sources.begin(), sources.end());
    return TuneProjects(std::span(&one, 1), current, currentNamed, target, toolVersion, progress);
}

TuneOutcome TuneProjects(std::span<const std::vector<ProjectSource>> projects,
                         const DictionaryInUse& current, bool currentNamed,
                         const TuneTarget& target, std::string_view toolVersion,
                         const TuningProgress& progress) {
    // Finding the dialogue takes about the first tenth, comparing the result
    // with the game's dictionary the last twentieth; the tuner the rest.
    constexpr double kFindingShare = 0.1;
    constexpr double kComparingShare = 0.05;
    // Calls without a progress callback are simply dropped.
    const auto report = [&](double done, std::string_view doing) {
        if (progress) {
            progress(done, doing);
        }
    };
    TuneOutcome outcome;
    std::size_t codes = 0;
    std::vector<TextRun> runs;
    std::size_t fileCount = 0;
    for (const std::vector<ProjectSource>& sources : projects) {
        fileCount += sources.size();
    }
    report(0, "finding the dialogue in " + std::to_string(fileCount) + " files");
    // Each project read by itself: a name never resolves across them.
    for (const std::vector<ProjectSource>& sources : projects) {
        std::vector<ProjectFile> files;
        std::vector<std::string_view> texts;
        for (const ProjectSource& source : sources) {
            if (IsTunedDictionaryFile(source.text)) {
                continue;
            }
            files.push_back({source.name, source.text});
            texts.push_back(source.text);
        }
        const ProjectDialogue project = ReadProject(files, {.listLeftAlone = false});
        for (std::size_t i = 0; i < files.size(); ++i) {
            const FileDialogue& file = project.files[i];
            // Reading goes on after a failure, so every unreadable file of every project is
            // reported at once.
            if (file.failed) {
                // Its dialogue could not be counted: a dictionary tuned
                // without it would not be the project's.
                outcome.errors.push_back(Located(files[i].name, file.errorLine, file.error));
            }
            for (const DialogueSegment& segment : file.segments) {
                // Adds 1 for each dictionary-code segment whose code the current dictionary knows;
                // these are the codes a new dictionary would misread.
                codes += segment.kind == SegmentKind::DictionaryCode &&
                         !current.PhraseOf(SegmentCode(texts[i], segment)).empty();
            }
        }
        // The runs use this project's texts, with its codes expanded through the current
        // dictionary, and are moved onto those of earlier projects.
        std::vector<TextRun> more = DialogueRuns(
            texts, project, [&](std::uint16_t code) { return current.PhraseOf(code); });
        runs.insert(runs.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    }
    // The checks run in this order: unreadable files, no dialogue at all, leftover codes when the
    // target is inside the project, and then a second dictionary inside the project.
    if (!outcome.Ok()) {
        return outcome;
    }
    if (runs.empty()) {
        outcome.errors.push_back("no dialogue to tune a dictionary for in the files given");
        return outcome;
    }
    // Leftover codes matter only for a target inside the project; a file written outside it is
    // never read as the project's dictionary.
    if (codes > 0 && target.inProject) {
        outcome.errors.push_back(
            "the dialogue holds " + std::to_string(codes) + " codes of " +
            (current.IsGame() ? std::string("the game's dictionary")
                              : "the tuned dictionary in " + current.path) +
            ", which a new dictionary in the project would read as its own phrases: expand "
            "the project first (zumbrel-cli --expand --in-place), or write " +
            target.name + " outside it");
        return outcome;
    }
    // Refused only when the current tuned dictionary was found in the project rather than named,
    // and the new file would sit beside it instead of replacing it.
    if (!current.IsGame() && !currentNamed && target.inProject && !target.isCurrentDictionary) {
        outcome.errors.push_back(
            "the project already holds the tuned dictionary " + current.path +
            "; a second one would make it unusable: write over that one, or remove it first");
        return outcome;
    }
    // Without a progress callback the tuner gets none. With one, the tuner's fraction d maps to
    // 0.1 + 0.85 d; for example, 0.5 reports 0.525.
    TuningProgress tuning;
    if (progress) {
        tuning = [&](double done, std::string_view doing) {
            progress(kFindingShare + (1 - kFindingShare - kComparingShare) * done,
                     "tuning: " + std::string(doing));
        };
    }
    const TunedDictionary tuned = TuneDictionary(runs, TuningMethod::kTuned, tuning);
    report(1 - kComparingShare, "comparing with the game's dictionary");
    outcome.fileText = WriteTunedDictionaryFile(tuned.phrases, toolVersion);
    // The summary names the target and phrase count, adds a note when the tuner kept the game's
    // own dictionary, and ends with DictionaryReport.
    outcome.report = target.name + ": " + std::to_string(tuned.phrases.size()) + " phrases" +
                     (tuned.isGameDictionary ? " (the game's own served best)" : "") + "\n" +
                     DictionaryReport(runs, tuned.phrases);
    return outcome;
}

namespace {

// The project's own tuned dictionary, else the game's; as the command line
// finds it in a folder given.
bool ProjectDictionary(const std::vector<ProjectFileText>& files, DictionaryInUse& into,
                       std::string& error) {
    std::vector<const ProjectFileText*> found;
    for (const ProjectFileText& file : files) {
        if (StartsLikeTunedDictionary(file.text)) {
            found.push_back(&file);
        }
    }
    if (found.size() > 1) {
        error = "two tuned dictionaries in one project, " + found[0]->path + " and " +
                found[1]->path + "; keep one";
        return false;
    }
    into = DictionaryInUse();
    return found.empty() ||
           ReadDictionaryInUse(found.front()->text, found.front()->path, into, error);
}

// The projects that the build of a folder compiles, as zumbrel-cli groups
// the files of a folder given: `files` are the .ccs files, in sorted order.
struct ProjectGroups {
    struct Group {
        // The script folder, as the paths name it.
        std::string folder;
        // Indices into the files, in compile order.
        std::vector<std::size_t> files;
        std::vector<std::string> errors;
    };
    std::vector<Group> projects;
    std::vector<bool> compiled;
};

// Expects at least one file, since it reads the first path. For "proj/ccscript/main.ccs" and
// "proj/ccscript/a.ccs" the root is "proj/"; if any path did not start with it, or the first path
// had no slash, the root would stay empty.
ProjectGroups GroupProjects(const std::vector<ProjectFileText>& files) {
    ProjectGroups groups;
    groups.compiled.assign(files.size(), false);
    // The folder given: the first part of the paths when they all share it,
    // as a browser names the files of a folder chosen; else the paths are
    // inside it.
    std::string root;
    if (const std::size_t slash = files.front().path.find('/'); slash != std::string::npos) {
        root = files.front().path.substr(0, slash + 1);
        for (const ProjectFileText& file : files) {
            if (!file.path.starts_with(root)) {
                root.clear();
                break;
            }
        }
    }
    std::vector<std::string> inside;
    std::vector<std::string> paths;
    std::map<std::string, std::size_t> byPath;
    for (std::size_t i = 0; i < files.size(); ++i) {
        inside.push_back(files[i].path.substr(root.size()));
        paths.push_back(files[i].path);
        byPath.emplace(files[i].path, i);
    }
    // Drops the trailing slash, so "proj/" names the folder "proj".
    const std::string rootName = root.empty() ? root : root.substr(0, root.size() - 1);
    std::vector<std::optional<std::string>> folders;
    // When the given folder is itself a script folder, every file belongs to one project with an
    // empty inner folder. Otherwise ScriptFoldersOfFiles decides per file, and a file in no script
    // folder gets no value.
    if (!rootName.empty() && IsScriptFolderName(rootName)) {
        folders.assign(files.size(), std::string());
    } else {
        folders = ScriptFoldersOfFiles(inside);
    }
    std::vector<std::string> projectFolders;
    // Distinct folders in first-seen order; since the files are sorted, the projects follow path
    // order.
    for (const std::optional<std::string>& folder : folders) {
        if (folder && std::find(projectFolders.begin(), projectFolders.end(), *folder) ==
                          projectFolders.end()) {
            projectFolders.push_back(*folder);
        }
    }
    const auto lower = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    ScriptFileAccess access;
    // An exact path wins. Otherwise the last part of the name is matched without case among the
    // files directly in the same folder, whose part is compared exactly; for example,
    // "proj/ccscript/Main.ccs" finds "proj/ccscript/main.ccs". The first match in sorted order is
    // taken.
    access.find = [&](const std::string& path) -> std::optional<std::string> {
        if (byPath.count(path) != 0) {
            return path;
        }
        // Windows, where these projects are built, finds a file whatever the
        // case of its name.
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string name = lower(path.substr(folder.size()));
        for (const ProjectFileText& file : files) {
            if (file.path.size() > folder.size() && file.path.starts_with(folder) &&
                file.path.find('/', folder.size()) == std::string::npos &&
                lower(file.path.substr(folder.size())) == name) {
                return file.path;
            }
        }
        return std::nullopt;
    };
    // Returns a view into `files`, so the texts must outlive the compile set built from them.
    access.read = [&](const std::string& path, std::string&) -> std::optional<std::string_view> {
        return std::string_view(files[byPath.at(path)].text);
    };
    for (const std::string& inFolder : projectFolders) {
        ProjectGroups::Group group;
        // For example, root "proj/" with inner folder "ccscript" gives "proj/ccscript"; an empty
        // inner folder means the root folder itself.
        group.folder = inFolder.empty() ? rootName : root + inFolder;
        const std::string listed = inFolder.empty() ? rootName : group.folder;
        const CompileSet set = FindFolderCompileSet(listed, paths, {}, access);
        for (const std::string& path : set.files) {
            const std::size_t file = byPath.at(path);
            groups.compiled[file] = true;
            group.files.push_back(file);
        }
        for (const CompileSetError& bad : set.errors) {
            group.errors.push_back(bad.line == 0 ? bad.message
                                                 : Located(bad.file, bad.line, bad.message));
        }
        groups.projects.push_back(std::move(group));
    }
    return groups;
}

// Each line ends in a newline so that all of them can be joined into one note.
std::string NotCompiledLine(const std::string& path) {
    return path + ": not compiled (no file of its project imports it); left as it is\n";
}

} // namespace

// Dictionary choice and tuning come first, then each project is converted by itself, and the
// outcomes line up with the sorted .ccs files. Errors found while converting do not stop the run,
// but any error leaves Ok() false.
ProjectRunResult RunProject(std::vector<ProjectFileText> files, const ProjectRunOptions& options) {
    ProjectRunResult run;
    // Non-.ccs files are dropped before sorting. Sorted paths give stable indices for the groups
    // and a fixed order for the files named in errors.
    std::erase_if(files, [](const ProjectFileText& file) { return !IsCcsPath(file.path); });
    const auto byPath = [](const ProjectFileText& a, const ProjectFileText& b) {
        return a.path < b.path;
    };
    std::sort(files.begin(), files.end(), byPath);
    if (files.empty()) {
        run.errors.push_back("no .ccs file in the project");
        return run;
    }
    using Choice = ProjectRunOptions::Dictionary;
    if (options.dictionary == Choice::Tune && options.expand) {
        run.errors.push_back("a dictionary is tuned for compression, not for expanding");
        return run;
    }
    ProjectGroups groups = GroupProjects(files);
    // A tuned dictionary that no build compiles would leave the game with
    // its own while the text is compressed with that one.
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Every such file is reported before returning, not only the first.
        if (!groups.compiled[i] && IsTunedDictionaryFile(files[i].text)) {
            run.errors.push_back(
                files[i].path +
                ":1: a tuned dictionary that the build does not compile, since no file of its "
                "project imports it: the game would keep its own dictionary; move it to the top "
                "of the script folder or import it, or remove it");
        }
    }
    if (!run.Ok()) {
        return run;
    }
    DictionaryInUse dictionary;
    std::string error;
    // With the game's dictionary chosen, the project's file is never read, so `dictionary` stays
    // the game's.
    if (options.dictionary != Choice::Game && !ProjectDictionary(files, dictionary, error)) {
        run.errors.push_back(error);
        return run;
    }
    std::optional<std::string> newDictionary;
    // A project that has a tuned dictionary gets the new one in its place.
    const std::string tuneTarget = dictionary.IsGame() ? options.tuneTarget : dictionary.path;
    if (options.dictionary == Choice::Tune) {
        if (!IsCcsPath(tuneTarget)) {
            run.errors.push_back("a tuned dictionary is a .ccs file, not " + tuneTarget);
            return run;
        }
        // Each project's files as its build compiles them, read by itself.
        std::vector<std::vector<ProjectSource>> projects;
        for (const ProjectGroups::Group& group : groups.projects) {
            // Compile-set errors of any project stop tuning, since its dialogue could not be read
            // as its build reads it.
            run.errors.insert(run.errors.end(), group.errors.begin(), group.errors.end());
            std::vector<ProjectSource> sources;
            for (const std::size_t file : group.files) {
                sources.push_back({files[file].path, files[file].text});
            }
            projects.push_back(std::move(sources));
        }
        if (!run.Ok()) {
            return run;
        }
        // The target is always inside the project, and not named by the user. It is the current
        // dictionary exactly when the project's own file is being replaced.
        const TuneTarget target{tuneTarget, true, dictionary.path == tuneTarget};
        TuneOutcome tuned = TuneProjects(projects, dictionary, false, target, options.toolVersion);
        if (!tuned.Ok()) {
            run.errors = std::move(tuned.errors);
            return run;
        }
        // The project holds the new file from now on, and is compressed
        // with it, as a second run would find it.
        const auto at = std::find_if(files.begin(), files.end(), [&](const ProjectFileText& f) {
            return f.path == tuneTarget;
        });
        // An existing file at the target is replaced only when it is empty or is already a tuned
        // dictionary.
        if (at != files.end() && !at->text.empty() && !IsTunedDictionaryFile(at->text)) {
            // A module of the user's, never written over.
            run.errors.push_back(tuneTarget +
                                 " exists and is not a tuned dictionary; it is left as it is: "
                                 "name a new file, or remove that one first");
            return run;
        }
        if (at == files.end()) {
            // The new file starts empty and the list is sorted again, which shifts indices; the
            // groups are therefore rebuilt below.
            files.push_back({tuneTarget, {}});
            std::sort(files.begin(), files.end(), byPath);
        }
        newDictionary = std::move(tuned.fileText);
        const auto placed = std::find_if(files.begin(), files.end(),
                                         [&](const auto& f) { return f.path == tuneTarget; });
        // The new text is put in place only while the groups are rebuilt, so the check sees the
        // file as it will be. Restoring the old text afterwards lets the final pass compare the
        // two and set `changed` only if they differ.
        const std::string before = std::exchange(placed->text, *newDictionary);
        groups = GroupProjects(files);
        if (!groups.compiled[static_cast<std::size_t>(placed - files.begin())]) {
            run.errors.push_back(tuneTarget +
                                 " would be a tuned dictionary that the build does not compile, "
                                 "since no file of its project imports it: write it at the top "
                                 "of the script folder");
            return run;
        }
        placed->text = before;
        run.notes.push_back(std::move(tuned.report));
        // From here on, the project is compressed with the new dictionary, read from its text as a
        // later run would read it.
        if (!ReadDictionaryInUse(*newDictionary, tuneTarget, dictionary, error)) {
            run.errors.push_back(error);
            return run;
        }
    }
    // A run that keeps the project default and finds no tuned dictionary adds no note about the
    // dictionary.
    if (!dictionary.IsGame()) {
        run.notes.push_back("using the tuned dictionary in " + dictionary.path);
    } else if (options.dictionary == Choice::Game || options.expand) {
        run.notes.push_back("using the game's dictionary");
    }

    run.files.resize(files.size());
    std::vector<bool> converted(files.size(), false);
    std::vector<bool> refused(files.size(), false);
    std::string report;
    // The tuning target counts as a dictionary file even while `files` holds its old or empty
    // text.
    const auto isDictionaryFile = [&](std::size_t i) {
        return (newDictionary && files[i].path == tuneTarget) ||
               IsTunedDictionaryFile(files[i].text);
    };
    for (const ProjectGroups::Group& group : groups.projects) {
        // Each error becomes a note rather than an error, so the rest of the run can still
        // succeed.
        if (!group.errors.empty()) {
            // The project cannot be read as its build reads it: its files
            // stay as they are, and the other projects go on.
            for (const std::string& bad : group.errors) {
                run.notes.push_back(bad + "; the files of '" + group.folder +
                                    "' are left as they are");
            }
            for (const std::size_t file : group.files) {
                refused[file] = true;
            }
            continue;
        }
        std::vector<std::size_t> inProject;
        std::vector<ProjectSource> sources;
        // inProject maps each source index k back to its file index, so outcomes can be placed in
        // run.files.
        for (const std::size_t file : group.files) {
            if (!isDictionaryFile(file)) {
                inProject.push_back(file);
                sources.push_back({files[file].path, files[file].text});
            }
        }
        std::vector<ProjectFileOutcome> outcomes(inProject.size());
        // Each file is expanded alone. A CcsError is recorded as an error, and that file's outcome
        // stays empty, with no change and zero sizes.
        if (options.expand) {
            for (std::size_t k = 0; k < inProject.size(); ++k) {
                try {
                    const FileConversion expanded =
                        ExpandCcsFile(sources[k].text, dictionary, true);
                    outcomes[k].before = expanded.before;
                    outcomes[k].after = expanded.after;
                    if (expanded.result != sources[k].text) {
                        outcomes[k].changed = expanded.result;
                    }
                } catch (const CcsError& bad) {
                    run.errors.push_back(Located(sources[k].name, bad.line(), bad.what()));
                }
            }
        } else {
            // Sizes are always counted here. `report` gains one section per project when a tuned
            // dictionary is in use.
            std::vector<ProjectConversion> compressed =
                CompressProject(sources, dictionary, options.optimal, true, &report);
            for (std::size_t k = 0; k < inProject.size(); ++k) {
                ProjectConversion& conversion = compressed[k];
                if (conversion.failed) {
                    run.errors.push_back(
                        Located(sources[k].name, conversion.errorLine, conversion.error));
                    continue;
                }
                outcomes[k].before = conversion.conversion.before;
                outcomes[k].after = conversion.conversion.after;
                outcomes[k].leftAlone = std::move(conversion.conversion.leftAlone);
                if (conversion.conversion.result != sources[k].text) {
                    outcomes[k].changed = std::move(conversion.conversion.result);
                }
            }
        }
        // A file compiled by several projects keeps the first project's outcome. If a later
        // project would change it differently, comparing the optional texts, it is refused; two
        // results that both leave it unchanged agree.
        for (std::size_t k = 0; k < inProject.size(); ++k) {
            const std::size_t file = inProject[k];
            if (!converted[file]) {
                converted[file] = true;
                run.files[file] = std::move(outcomes[k]);
            } else if (run.files[file].changed != outcomes[k].changed) {
                run.notes.push_back(files[file].path +
                                    ": compiled by two projects that read it differently; left "
                                    "as it is");
                refused[file] = true;
            }
        }
    }
    std::string notCompiled;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ProjectFileOutcome& outcome = run.files[i];
        // A refused file gets an empty outcome: unchanged and counted as 0 bytes.
        if (refused[i]) {
            outcome = ProjectFileOutcome();
        }
        outcome.path = files[i].path;
        // `changed` is set only when the new dictionary text differs from what the file held,
        // which a newly created, empty file always does.
        if (isDictionaryFile(i)) {
            // The dictionary's own file is code, never dialogue.
            outcome.dictionaryFile = true;
            if (newDictionary && files[i].path == tuneTarget && *newDictionary != files[i].text) {
                outcome.changed = *newDictionary;
            }
        } else if (!groups.compiled[i]) {
            outcome.notCompiled = true;
            notCompiled += NotCompiledLine(files[i].path);
        }
    }
    if (!notCompiled.empty()) {
        run.notes.push_back(std::move(notCompiled));
    }
    if (!report.empty()) {
        run.notes.push_back(std::move(report));
    }
    // Dictionary, refused and uncompiled files hold 0 in both sizes, so the totals count only
    // converted dialogue.
    for (const ProjectFileOutcome& outcome : run.files) {
        run.before += outcome.before;
        run.after += outcome.after;
    }
    return run;
}

} // namespace zumbrel
