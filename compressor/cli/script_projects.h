#pragma once

// The CCScript files of a run, grouped into the projects that CoilSnake
// builds: each script folder (a folder named "ccscript" or "ccscript-...",
// else the folder that a run is given or that holds a file given) with the
// files its build compiles.

#include "file_stamp.h"
#include "input_files.h"
#include "large_buffer.h"

#include "zumbrel/compile_set.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel::cli {

// A CCScript file that the run reads: one of the inputs, or a file that an
// input's build compiles with it. Each file is here once, however many
// names lead to it.
struct ScriptFile {
    std::string path;
    // Listed by the arguments: converted, and written or named.
    bool input = false;
    // Reached by a project's compile set.
    bool compiled = false;
    // Read whole, with what it was like when read: its bytes lie in the
    // run's store or in `owned`.
    bool read = false;
    std::string_view text;
    std::unique_ptr<std::string> owned;
    FileStamp stamp;
};

struct ScriptProject {
    // The script folder, as shown.
    std::string folder;
    // Indices into ScriptRun::files, in compile order.
    std::vector<std::size_t> files;
    // "FILE:LINE: message" of what keeps the project from being read as its
    // build reads it; then none of its files is changed.
    std::vector<std::string> errors;
};

struct ScriptRun {
    // The files of the inputs, of the projects' compile sets, and the other
    // .ccs files in the projects' folders.
    std::vector<ScriptFile> files;
    // For each input given, its file; nothing when it is no regular file
    // (any more).
    std::vector<std::optional<std::size_t>> inputs;
    std::vector<ScriptProject> projects;
    // The bytes of the files given, read together into one buffer.
    LargeBuffer store;
};

// The projects of CCScript inputs that are regular files. A file given on
// its own belongs to the project of its script folder (the nearest
// "ccscript..." folder above it, else the folder that holds it), and is
// compiled there even when no file imports it. A folder given is one
// project when it lies in a script folder or holds none, else one per script
// folder in it; its files that no project compiles are not compiled.
ScriptRun FindScriptProjects(const std::vector<InputFile>& inputs);

// Reads the file once; false with `error` naming it when it cannot be read.
// Different files may be read on different threads at once.
bool ReadScriptFile(ScriptFile& file, std::string& error);

// Whether a folder name makes a script folder, as the core decides it.
using zumbrel::IsScriptFolderName;

} // namespace zumbrel::cli
