#pragma once

#include "descriptor_io.h"
#include "file_stamp.h"
#include "large_buffer.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zumbrel::cli {

// One input as the program works on it.
struct InputFile {
    // As given, or as found under a folder that was given; "-" is standard
    // input.
    std::string path;
    // Read as CCScript: named *.ccs (in any case), found under a folder, or
    // --ccs given.
    bool ccs = false;
    // The folder argument it was found under; empty for a file given by
    // name.
    std::string folder;
    // Of a regular file: its device and inode when listed, and its length
    // then.
    std::optional<std::pair<dev_t, ino_t>> identity;
    off_t length = 0;
};

// The inputs that the arguments stand for: a folder becomes every .ccs file
// under it (also in its subfolders, not through links to folders, the
// extension in any case), in sorted order; any other argument stays as it
// is. A file that two arguments lead to (a name given twice, a folder and a
// file in it, two links) is listed once, where it first appears. Folders
// that cannot be read or hold no .ccs file are named in `errors`.
struct InputList {
    std::vector<InputFile> files;
    std::vector<std::string> errors;
};

InputList ListInputs(const std::vector<std::string>& arguments, bool ccs);

// True for a name that ends in ".ccs", in any case.
bool IsCcsName(std::string_view path);

// Reads a file that is to be checked or rewritten in place, whole, into
// `text`, and what it was like when read into `stamp`. Only a regular file
// is read: a pipe would hold the run until another program writes to it,
// and a device may never end. It is opened without waiting, so that a pipe
// is refused at once. False with `error` set to a message that names the
// file.
bool ReadRegularFile(const std::string& path, LargeBuffer& text, FileStamp& stamp,
                     std::string& error, std::string_view what = {});
// The same into a string, which holds just the file's bytes after.
bool ReadRegularFile(const std::string& path, std::string& text, FileStamp& stamp,
                     std::string& error, std::string_view what = {});
// The same into room that another buffer holds.
bool ReadRegularFile(const std::string& path, FixedRoom& text, FileStamp& stamp, std::string& error,
                     std::string_view what = {});

} // namespace zumbrel::cli
