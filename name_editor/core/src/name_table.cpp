/*
 * Reads and rewrites the table of name fields in a ROM file. ReadNameTable and UpdateNameTable
 * both open the file through RomFile, require the table, decode it with TableOf and close the file
 * explicitly. UpdateNameTable lets a caller's plan turn the current table into the wanted fields,
 * then writes only the span that changed. PlanNames is such a plan for a list of names, and
 * WriteNameTable joins the two.
 */
#include "kestrow/name_table.h"

#include "kestrow/ascii_control.h"

#include "rom_file.h"
#include "rom_layout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrow {

RomError::RomError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {
}

namespace {

NameTable TableOf(const detail::RomFile& file) {
    std::array<std::uint8_t, kTableLength> table{};
    file.ReadAt(file.layout().tableOffset, table.data(), table.size());
    return detail::DecodeTable(file.layout(), table.data());
}

} // namespace

std::string_view GroupName(int index) {
    // Seven fields share one label, so indices 0 to 6 get the first label; at() throws
    // std::out_of_range past the last label, and the label's final character is dropped.
    const std::string_view label = kGroupLabels.at(static_cast<std::size_t>(index / 7));
    return label.substr(0, label.size() - 1);
}

NameTable ReadNameTable(const std::string& path) {
    detail::RomFile file(path, detail::RomFile::Mode::Read);
    file.RequireTable();
    NameTable table = TableOf(file);
    file.Close();
    return table;
}

void UpdateNameTable(const std::string& path, const std::function<Fields(const NameTable&)>& plan) {
    detail::RomFile file(path, detail::RomFile::Mode::ReadWrite);
    file.RequireTable();
    const NameTable current = TableOf(file);
    const Fields wanted = plan(current);
    int first = 0, last = kFieldCount - 1;
    // Example: if only fields 3 and 5 differ, first is 3 and last is 5, and fields 3 to 5 are
    // written, field 4 with its own bytes again; if nothing differs, first passes last and nothing
    // is written.
    while (first < kFieldCount && wanted[first] == current.fields[first])
        ++first;
    while (last >= first && wanted[last] == current.fields[last])
        --last;
    if (first <= last) {
        // One stretch, so that a failed write can be undone as a whole.
        std::vector<std::uint8_t> before, after;
        for (int k = first; k <= last; ++k) {
            before.insert(before.end(), current.fields[k].begin(), current.fields[k].end());
            after.insert(after.end(), wanted[k].begin(), wanted[k].end());
        }
        // Fields lie back to back from tableOffset, so field first starts first * kFieldLength
        // bytes in.
        file.ReplaceAt(current.layout.tableOffset + first * kFieldLength, after.data(),
                       before.data(), after.size());
    }
    file.Close();
}

Fields PlanNames(const NameTable& current, const Names& names) {
    // Starting from the current bytes keeps, in every unchanged field, the bytes that decoding
    // skips.
    Fields fields = current.fields;
    for (int k = 0; k < kFieldCount; ++k) {
        // Leave a field as it is when it already reads as the new text.
        if (current.names[k] != names[k])
            fields[k] = EncodeName(names[k]);
    }
    return fields;
}

void WriteNameTable(const std::string& path, const Names& names) {
    UpdateNameTable(path, [&](const NameTable& current) { return PlanNames(current, names); });
}

} // namespace kestrow
