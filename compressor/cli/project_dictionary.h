#pragma once

// Which phrase dictionary a run works with: the game's own, or a tuned
// dictionary file, named with --dictionary or found in the project that the
// inputs belong to.

#include "zumbrel/project_run.h"

#include <optional>
#include <string>
#include <vector>

namespace zumbrel::cli {

// The dictionary of a run, as the project run library holds it.
using DictionaryInUse = zumbrel::DictionaryInUse;

// The folder that a CCScript input belongs to, where its tuned dictionary
// is looked for.
struct ProjectFolder {
    std::string path;
    // With its subfolders.
    bool recursive = true;
};

// A folder given stands for itself, with its subfolders. A .ccs file belongs
// to the nearest folder above it named "ccscript" (a CoilSnake project's
// layout), with its subfolders, or else to the folder that holds it alone.
// Nothing for standard input and other files.
std::optional<ProjectFolder> ProjectFolderOf(const std::string& input);

// Whether `path` lies in the project folder of one of `inputs`.
bool LiesInProjectOf(const std::string& path, const std::vector<std::string>& inputs);

// Whether two names lead to the same file (or would, once it exists).
bool SameFile(const std::string& a, const std::string& b);

// The tuned dictionary files among the .ccs files of `folder`, sorted.
std::vector<std::string> TunedDictionaryFilesIn(const ProjectFolder& folder);

// Reads a tuned dictionary file. False with `error` set ("FILE:LINE:
// message", or why the file cannot be read).
bool LoadTunedDictionary(const std::string& path, DictionaryInUse& into, std::string& error);

// The dictionary of a run: `option` is the value of --dictionary ("game",
// a file, or unset: the one file found in the inputs' projects, else the
// game's). False with `error` set when a file cannot be used or a project
// holds two.
bool ChooseDictionary(const std::optional<std::string>& option,
                      const std::vector<std::string>& inputs, DictionaryInUse& into,
                      std::string& error);

} // namespace zumbrel::cli
