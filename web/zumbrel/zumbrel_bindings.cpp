// What Zumbrel's page calls in the core: the main window's compression and
// a run over a project's files. Plain conversions between JavaScript values
// and the libraries' own types; the work is all theirs.

#include "zumbrel/project_run.h"
#include "zumbrel/run.h"
#include "zumbrel/text_field.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#ifndef ZUMBREL_VERSION
// Used for the reported version when the build defines none.
#define ZUMBREL_VERSION "unknown"
#endif

namespace {

using emscripten::val;

// The page shows the bar and plays the chime itself, when the result is
// back from the worker.
class QuietBar : public zumbrel::ProgressBar {
public:
    // Keeps the last value set, so the core can read back the progress it reported; nothing is
    // shown.
    float Value() const override { return value_; }
    void SetValue(float value) override { value_ = value; }

private:
    float value_ = 0.0f;
};

// Ignores the file name and the play request, so no sound is made in the worker.
class QuietPlayer : public zumbrel::MediaPlayer {
public:
    void SetFileName(std::string_view) override {}
    void Play() override {}
};

// Carries only an error key, which is how the page tells a failure from a result.
val Failure(const char* what) {
    val out = val::object();
    out.set("error", std::string(what));
    return out;
}

// Compress, as the main window runs it: table order, the text written back
// whole only when it changed. {text, changed}, or {error}.
val CompressLikeTheWindow(std::string text) {
    try {
        // Kept because text is moved into target; changed compares the result against this copy.
        const std::string before = text;
        zumbrel::StringField target(std::move(text));
        zumbrel::StringField scratch;
        QuietBar bar;
        QuietPlayer player;
        zumbrel::RunCompression(target, scratch, bar, player);
        val out = val::object();
        out.set("changed", target.Text() != before);
        out.set("text", target.Text());
        return out;
    } catch (const std::bad_alloc&) {
        return Failure("out of memory");
    } catch (const std::exception& error) {
        return Failure(error.what());
    }
}

// The view points into module memory, and the Uint8Array built from it is a copy, so the result
// outlives the string.
val Bytes(const std::string& bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(),
                                            reinterpret_cast<const unsigned char*>(bytes.data())));
}

// Fills the array index by index, converting each item with convert.
template <typename T> val Array(const std::vector<T>& items, val (*convert)(const T&)) {
    val array = val::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        array.set(i, convert(items[i]));
    }
    return array;
}

val Text(const std::string& text) {
    return val(text);
}

val LeftAlone(const std::string& file, const zumbrel::LeftAloneLabel& label) {
    val out = val::object();
    out.set("file", file);
    // Numbers cross into JavaScript as doubles.
    out.set("line", static_cast<double>(label.line));
    out.set("label", label.label);
    out.set("reason", label.reason);
    return out;
}

val FileOutcome(const zumbrel::ProjectFileOutcome& file) {
    val out = val::object();
    out.set("path", file.path);
    // The bytes key is set only when the file's text changed.
    out.set("changed", file.changed.has_value());
    if (file.changed) {
        out.set("bytes", Bytes(*file.changed));
    }
    out.set("before", static_cast<double>(file.before));
    out.set("after", static_cast<double>(file.after));
    out.set("dictionaryFile", file.dictionaryFile);
    out.set("notCompiled", file.notCompiled);
    val leftAlone = val::array();
    for (std::size_t i = 0; i < file.leftAlone.size(); ++i) {
        leftAlone.set(i, LeftAlone(file.path, file.leftAlone[i]));
    }
    out.set("leftAlone", leftAlone);
    return out;
}

// files: [{path, bytes: Uint8Array}], options: {optimal, expand,
// dictionary: "project" | "game" | "tune", tuneTarget}.
val RunProjectOrFail(val files, val options);

// Separates the catch from the work so that every exception from conversion or from the run
// becomes an error object.
val RunProject(val files, val options) {
    try {
        return RunProjectOrFail(files, options);
    } catch (const std::bad_alloc&) {
        return Failure("out of memory");
    } catch (const std::exception& error) {
        return Failure(error.what());
    }
}

val RunProjectOrFail(val files, val options) {
    std::vector<zumbrel::ProjectFileText> texts;
    // Read once, so files can be any array-like value with a length and indexed entries.
    const unsigned count = files["length"].as<unsigned>();
    texts.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const val file = files[i];
        // A Uint8Array comes over byte for byte.
        texts.push_back({file["path"].as<std::string>(), file["bytes"].as<std::string>()});
    }
    zumbrel::ProjectRunOptions run;
    run.optimal = options["optimal"].as<bool>();
    run.expand = options["expand"].as<bool>();
    const std::string dictionary = options["dictionary"].as<std::string>();
    using Choice = zumbrel::ProjectRunOptions::Dictionary;
    // Any string other than "game" or "tune" selects the project's dictionary.
    run.dictionary = dictionary == "game"   ? Choice::Game
                     : dictionary == "tune" ? Choice::Tune
                                            : Choice::Project;
    // Without a string tuneTarget, the option keeps its default.
    if (options["tuneTarget"].isString()) {
        run.tuneTarget = options["tuneTarget"].as<std::string>();
    }
    run.toolVersion = ZUMBREL_VERSION;

    // The texts are moved in, since they are not used again here.
    const zumbrel::ProjectRunResult result = zumbrel::RunProject(std::move(texts), run);
    val out = val::object();
    out.set("ok", result.Ok());
    out.set("errors", Array(result.errors, &Text));
    out.set("notes", Array(result.notes, &Text));
    out.set("files", Array(result.files, &FileOutcome));
    out.set("before", static_cast<double>(result.before));
    out.set("after", static_cast<double>(result.after));
    return out;
}

std::string Version() {
    return ZUMBREL_VERSION;
}

} // namespace

// Exposes the three functions to JavaScript under these names.
EMSCRIPTEN_BINDINGS(zumbrel) {
    emscripten::function("compressLikeTheWindow", &CompressLikeTheWindow);
    emscripten::function("runProject", &RunProject);
    emscripten::function("version", &Version);
}
