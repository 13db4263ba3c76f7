#pragma once

// The name table of a ROM image held in memory as bytes (a file a browser
// page was given, say): the same layout decision, checks and writing rules as
// the file functions of name_table.h, which are built on the same routines.

#include "kestrow/name_table.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kestrow {

// Where the table lies in `image`, decided as for a file of the same bytes.
RomLayout ImageLayout(std::span<const std::uint8_t> image);

// Decides the layout, checks that the image holds the whole table and reads
// all 49 fields. Throws RomError naming `name` (the image's file name, for
// messages) when the image is too short.
NameTable ReadNameTable(std::span<const std::uint8_t> image, const std::string& name);

// Reads the table, asks `plan` for the bytes every field should hold and
// writes them into `image`, whose size never changes. `plan` may throw to
// refuse; the image is then left as it was. Throws RomError as ReadNameTable.
void UpdateNameTable(std::span<std::uint8_t> image, const std::string& name,
                     const std::function<Fields(const NameTable&)>& plan);

} // namespace kestrow
