#pragma once

// Which CCScript files a CoilSnake build compiles. CoilSnake hands the
// compiler every .ccs file at the top of the project's script folder (the
// extension in any case); the compiler adds each file that one of them
// imports, and each file those import, and so on. "import name" looks for
// name.ccs, "import "path"" for that path, both in the folder of the file
// that imports; a name that no file there answers is the compiler's own
// library. A module's name is its file name up to the first ".", and two
// modules of one name cannot be compiled together.
//
// Nothing here touches the file system: the caller says how a path is found
// and read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// What the compile set needs from the file system. Paths use "/" between
// their parts.
struct ScriptFileAccess {
    // The file that `path` leads to, under the one name by which the caller
    // knows it (two names of one file give the same name), or nothing when
    // no regular file is there.
    std::function<std::optional<std::string>(const std::string& path)> find;
    // The text of a file that `find` gave or that the caller listed; nothing,
    // with `error` set, when it cannot be read. Called for different files
    // on different threads at once, each file once.
    std::function<std::optional<std::string_view>(const std::string& file, std::string& error)>
        read;
};

// Something that keeps a project from being read: the file and line it is
// about, and what is wrong.
struct CompileSetError {
    std::string file;
    std::size_t line = 0;
    std::string message;
};

// The files that one build compiles together.
struct CompileSet {
    // In the order the compiler meets them: the top-level files as given,
    // then each import as it is first reached.
    std::vector<std::string> files;
    // Two modules of one name, a file that cannot be read: the project
    // cannot be read as the build reads it.
    std::vector<CompileSetError> errors;
};

// The compile set of a script folder whose top-level .ccs files are
// `topFiles` (as `find` names them), with `extraRoots` compiled as if they
// stood there too (files named on their own that the folder's files do not
// import).
CompileSet FindCompileSet(const std::vector<std::string>& topFiles,
                          const std::vector<std::string>& extraRoots,
                          const ScriptFileAccess& access);

// Whether a folder name makes a script folder: "ccscript" or "ccscript-..."
// in any case.
bool IsScriptFolderName(std::string_view name);

// The projects of a folder given that lies in no script folder, from the
// paths of its .ccs files inside it ("/" between parts): for each file, the
// nearest folder above it named as a script folder, as a path inside the
// folder given. A folder that holds no script folder is one project: then
// every file gets "" (the folder given). When it holds some, a file outside
// all of them gets nothing: it is compiled only when a project imports it.
std::vector<std::optional<std::string>>
ScriptFoldersOfFiles(const std::vector<std::string>& pathsInFolder);

// The compile set of the script folder `folder`: its top-level files are
// those of `paths` (any order, paths as `folder` + "/" + name) that lie
// directly in it and are named .ccs, in name order, as `find` names them.
CompileSet FindFolderCompileSet(std::string_view folder, std::vector<std::string> paths,
                                const std::vector<std::string>& extraRoots,
                                const ScriptFileAccess& access);

// An import of a source: the path it names as the compiler looks for it
// ("name.ccs" for "import name"), and its line.
struct ScriptImport {
    std::string path;
    std::size_t line = 0;
};

// The imports of a source, in order. Comments and strings are skipped as
// the compiler skips them; a source the compiler would refuse is read as
// far as it can be, so that no import is missed.
std::vector<ScriptImport> ScriptImports(std::string_view source);

// The module name of a file: its last path part up to the first ".".
std::string_view ModuleNameOf(std::string_view path);

// Whether a file name ends in ".ccs" in any case, as CoilSnake takes it.
bool HasCcsExtension(std::string_view path);

// `relative` taken from the folder of `file`, with "." and ".." parts
// resolved where they can be ("a/b/../c" is "a/c") and "\" read as "/".
std::string ImportTarget(std::string_view file, std::string_view relative);

} // namespace zumbrel
