#include "kestrow/name_table.h"

#include "kestrow/ascii_control.h"

#include "rom_file.h"

#include <algorithm>
#include <utility>

namespace kestrow {

RomError::RomError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {
}

namespace {

using Table = std::array<std::uint8_t, kTableLength>;

Table ReadTable(const detail::RomFile& file) {
    Table table{};
    file.ReadAt(file.layout().tableOffset, table.data(), table.size());
    return table;
}

std::array<std::uint8_t, kFieldLength> Field(const Table& table, int index) {
    std::array<std::uint8_t, kFieldLength> field{};
    std::copy_n(table.begin() + index * kFieldLength, kFieldLength, field.begin());
    return field;
}

} // namespace

NameTable ReadNameTable(const std::string& path) {
    detail::RomFile file(path, detail::RomFile::Mode::Read);
    file.RequireTable();
    const Table table = ReadTable(file);
    file.Close();

    NameTable result;
    result.layout = file.layout();
    for (int k = 0; k < kFieldCount; ++k)
        result.names[k] = DecodeField(Field(table, k));
    return result;
}

void WriteNameTable(const std::string& path, const Names& names) {
    detail::RomFile file(path, detail::RomFile::Mode::ReadWrite);
    file.RequireTable();
    Table table = ReadTable(file);
    for (int k = 0; k < kFieldCount; ++k) {
        // Leave a field as it is when it already reads as the new text.
        if (DecodeField(Field(table, k)) == names[k])
            continue;
        const auto bytes = EncodeName(names[k]);
        std::copy(bytes.begin(), bytes.end(), table.begin() + k * kFieldLength);
    }
    file.WriteAt(file.layout().tableOffset, table.data(), table.size());
    file.Close();
}

} // namespace kestrow
