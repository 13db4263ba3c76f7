#include "zumbrel/project_run.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/dialogue_runs.h"
#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/engine.h"
#include "zumbrel/optimal.h"
#include "zumbrel/project.h"
#include "zumbrel/tuned_dictionary_file.h"

#include <algorithm>
#include <utility>

namespace zumbrel {

namespace {

bool IsCcsPath(std::string_view path) {
    return path.ends_with(".ccs");
}

std::string Located(const std::string& name, std::size_t line, const std::string& message) {
    return name + ":" + std::to_string(line) + ": " + message;
}

} // namespace

std::string_view DictionaryInUse::PhraseOf(std::uint16_t code) const {
    const PhraseEntry* entry =
        IsGame() ? PhraseDictionary::Game().Find(code) : dictionary->Find(code);
    return entry != nullptr ? std::string_view(entry->phrase) : std::string_view();
}

bool ReadDictionaryInUse(std::string_view text, const std::string& path, DictionaryInUse& into,
                         std::string& error) {
    try {
        const TunedDictionaryFile file = ReadTunedDictionaryFile(text, path);
        // Each phrase once, under the first code that expands to it: the
        // compressors take no phrase twice.
        std::vector<PhraseEntry> entries;
        std::vector<bool> entered(file.phrases.size(), false);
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
    return IsTunedDictionaryFile(text.substr(0, 256));
}

std::string LeftAloneLine(const LeftAloneLabel& label) {
    return label.file + ":" + std::to_string(label.line) + " " + label.label + ": " + label.reason;
}

std::vector<ProjectConversion> CompressProject(std::span<const ProjectSource> sources,
                                               const DictionaryInUse& dictionary, bool optimal,
                                               bool countSizes, std::string* dictionaryReport) {
    std::vector<ProjectFile> files;
    files.reserve(sources.size());
    for (const ProjectSource& source : sources) {
        files.push_back({source.name, source.text});
    }
    const ProjectDialogue project = ReadProject(files);
    const auto compress = [&](std::string_view run) {
        if (!dictionary.IsGame()) {
            return CompressOptimal(run, *dictionary.dictionary);
        }
        return optimal ? CompressOptimal(run) : Compress(run);
    };
    std::vector<ProjectConversion> out(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const FileDialogue& file = project.files[i];
        ProjectConversion& converted = out[i];
        if (file.failed) {
            converted.failed = true;
            converted.errorLine = file.errorLine;
            converted.error = file.error;
            continue;
        }
        FileConversion& conversion = converted.conversion;
        if (dictionary.IsGame()) {
            conversion.result = CompressFile(sources[i].text, file, compress, optimal);
        } else {
            conversion.result = CompressFile(sources[i].text, file, *dictionary.dictionary);
        }
        for (const zumbrel::LabelLeftAlone& label : file.leftAlone) {
            conversion.leftAlone.push_back({file.name, label.line, label.label, label.reason});
        }
        if (countSizes) {
            conversion.before = DialogueGameBytes(sources[i].text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    }
    if (dictionaryReport != nullptr && !dictionary.IsGame()) {
        std::vector<std::string_view> texts;
        for (const ProjectSource& source : sources) {
            texts.push_back(source.text);
        }
        *dictionaryReport = DictionaryReport(
            DialogueRuns(texts, project,
                         [&](std::uint16_t code) { return dictionary.PhraseOf(code); }),
            dictionary.phrases);
    }
    return out;
}

FileConversion ExpandCcsFile(std::string_view text, const DictionaryInUse& dictionary,
                             bool countSizes) {
    FileConversion conversion;
    conversion.result =
        dictionary.IsGame() ? ExpandCcs(text) : ExpandCcs(text, *dictionary.dictionary);
    if (countSizes) {
        conversion.before = DialogueGameBytes(text);
        conversion.after = DialogueGameBytes(conversion.result);
    }
    return conversion;
}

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
                        bool currentNamed, const TuneTarget& target, std::string_view toolVersion) {
    TuneOutcome outcome;
    std::vector<ProjectFile> files;
    std::vector<std::string_view> texts;
    for (const ProjectSource& source : sources) {
        if (IsTunedDictionaryFile(source.text)) {
            continue;
        }
        files.push_back({source.name, source.text});
        texts.push_back(source.text);
    }
    const ProjectDialogue project = ReadProject(files);
    std::size_t codes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileDialogue& file = project.files[i];
        if (file.failed) {
            // Its dialogue could not be counted: a dictionary tuned without
            // it would not be the project's.
            outcome.errors.push_back(Located(files[i].name, file.errorLine, file.error));
        }
        for (const DialogueSegment& segment : file.segments) {
            codes += segment.kind == SegmentKind::DictionaryCode &&
                     !current.PhraseOf(SegmentCode(texts[i], segment)).empty();
        }
    }
    if (!outcome.Ok()) {
        return outcome;
    }
    const std::vector<TextRun> runs =
        DialogueRuns(texts, project, [&](std::uint16_t code) { return current.PhraseOf(code); });
    if (runs.empty()) {
        outcome.errors.push_back("no dialogue to tune a dictionary for in the files given");
        return outcome;
    }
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
    if (!current.IsGame() && !currentNamed && target.inProject && !target.isCurrentDictionary) {
        outcome.errors.push_back(
            "the project already holds the tuned dictionary " + current.path +
            "; a second one would make it unusable: write over that one, or remove it first");
        return outcome;
    }
    const TunedDictionary tuned = TuneDictionary(runs);
    outcome.fileText = WriteTunedDictionaryFile(tuned.phrases, toolVersion);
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

} // namespace

ProjectRunResult RunProject(std::vector<ProjectFileText> files, const ProjectRunOptions& options) {
    ProjectRunResult run;
    std::erase_if(files, [](const ProjectFileText& file) { return !IsCcsPath(file.path); });
    std::sort(files.begin(), files.end(),
              [](const ProjectFileText& a, const ProjectFileText& b) { return a.path < b.path; });
    if (files.empty()) {
        run.errors.push_back("no .ccs file in the project");
        return run;
    }
    using Choice = ProjectRunOptions::Dictionary;
    if (options.dictionary == Choice::Tune && options.expand) {
        run.errors.push_back("a dictionary is tuned for compression, not for expanding");
        return run;
    }
    DictionaryInUse dictionary;
    std::string error;
    if (options.dictionary != Choice::Game && !ProjectDictionary(files, dictionary, error)) {
        run.errors.push_back(error);
        return run;
    }
    std::optional<std::string> newDictionary;
    if (options.dictionary == Choice::Tune) {
        if (!IsCcsPath(options.tuneTarget)) {
            run.errors.push_back("a tuned dictionary is a .ccs file, not " + options.tuneTarget);
            return run;
        }
        std::vector<ProjectSource> sources;
        for (const ProjectFileText& file : files) {
            sources.push_back({file.path, file.text});
        }
        const TuneTarget target{options.tuneTarget, true, dictionary.path == options.tuneTarget};
        TuneOutcome tuned = TuneProject(sources, dictionary, false, target, options.toolVersion);
        if (!tuned.Ok()) {
            run.errors = std::move(tuned.errors);
            return run;
        }
        run.notes.push_back(std::move(tuned.report));
        // The project holds the new file from now on, and is compressed
        // with it, as a second run would find it.
        const auto at = std::find_if(files.begin(), files.end(), [&](const ProjectFileText& f) {
            return f.path == options.tuneTarget;
        });
        if (at == files.end()) {
            files.push_back({options.tuneTarget, {}});
            std::sort(files.begin(), files.end(),
                      [](const auto& a, const auto& b) { return a.path < b.path; });
        }
        newDictionary = std::move(tuned.fileText);
        if (!ReadDictionaryInUse(*newDictionary, options.tuneTarget, dictionary, error)) {
            run.errors.push_back(error);
            return run;
        }
    }
    if (!dictionary.IsGame()) {
        run.notes.push_back("using the tuned dictionary in " + dictionary.path);
    } else if (options.dictionary == Choice::Game || options.expand) {
        run.notes.push_back("using the game's dictionary");
    }

    run.files.resize(files.size());
    std::vector<std::size_t> inProject;
    std::vector<ProjectSource> sources;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ProjectFileOutcome& outcome = run.files[i];
        outcome.path = files[i].path;
        if (newDictionary && files[i].path == options.tuneTarget) {
            outcome.dictionaryFile = true;
            if (*newDictionary != files[i].text) {
                outcome.changed = *newDictionary;
            }
            continue;
        }
        if (IsTunedDictionaryFile(files[i].text)) {
            // The dictionary's own file is code, never dialogue.
            outcome.dictionaryFile = true;
            continue;
        }
        if (!options.expand) {
            inProject.push_back(i);
            sources.push_back({files[i].path, files[i].text});
            continue;
        }
        try {
            const FileConversion expanded = ExpandCcsFile(files[i].text, dictionary, true);
            outcome.before = expanded.before;
            outcome.after = expanded.after;
            if (expanded.result != files[i].text) {
                outcome.changed = expanded.result;
            }
        } catch (const CcsError& bad) {
            run.errors.push_back(Located(files[i].path, bad.line(), bad.what()));
        }
    }
    std::string report;
    std::vector<ProjectConversion> compressed =
        CompressProject(sources, dictionary, options.optimal, true, &report);
    for (std::size_t k = 0; k < inProject.size(); ++k) {
        ProjectFileOutcome& outcome = run.files[inProject[k]];
        ProjectConversion& converted = compressed[k];
        if (converted.failed) {
            run.errors.push_back(Located(outcome.path, converted.errorLine, converted.error));
            continue;
        }
        outcome.before = converted.conversion.before;
        outcome.after = converted.conversion.after;
        outcome.leftAlone = std::move(converted.conversion.leftAlone);
        if (converted.conversion.result != sources[k].text) {
            outcome.changed = std::move(converted.conversion.result);
        }
    }
    if (!report.empty()) {
        run.notes.push_back(std::move(report));
    }
    for (const ProjectFileOutcome& outcome : run.files) {
        run.before += outcome.before;
        run.after += outcome.after;
    }
    return run;
}

} // namespace zumbrel
