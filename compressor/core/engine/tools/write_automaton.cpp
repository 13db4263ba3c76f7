// Writes the C++ source that holds the automata of the game's dictionary as
// constant data, for the table-order engine and the fewest-bytes search; run
// by the build.
//
// Usage: zumbrel_automaton_writer OUTPUT.cpp

#include "automaton_builder.h"

#include "zumbrel/dictionary.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

template <typename T>
void WriteArray(std::ofstream& out, const char* type, const char* name, std::span<const T> values) {
    out << "constexpr " << type << " " << name << "[] = {";
    for (std::size_t k = 0; k < values.size(); ++k) {
        out << (k % 16 == 0 ? "\n    " : " ");
        if constexpr (std::is_same_v<T, bool>) {
            out << (values[k] ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            out << values[k] << "ull";
        } else {
            out << +values[k];
        }
        out << ',';
    }
    out << "\n};\n\n";
}

void Write(std::ofstream& out, const zumbrel::AutomatonTables& t, const zumbrel::PathTables& p) {
    out << "// Written by the build from the phrase dictionary; do not edit.\n\n"
           "#include \"automaton.h\"\n\n"
           "#include <cstdint>\n\n"
           "namespace zumbrel {\n"
           "namespace {\n\n";
    WriteArray<std::uint8_t>(out, "std::uint8_t", "kByteClass", t.byteClass);
    WriteArray<std::uint16_t>(out, "std::uint16_t", "kNext", t.next);
    WriteArray<std::uint8_t>(out, "std::uint8_t", "kOutCount", t.outCount);
    WriteArray<std::int32_t>(out, "std::int32_t", "kOutValue", t.outValue);
    WriteArray<std::uint8_t>(out, "std::uint8_t", "kLength", t.length);
    WriteArray<std::uint8_t>(out, "std::uint8_t", "kShadowed", t.shadowed);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskLow", t.maskLow);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskHigh", t.maskHigh);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskLead", t.maskLead);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kCode8", t.code8);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kCodeByMark", t.codeByMark);
    // Both automata see the same bytes, so they share the byte classes; the
    // game's fit the narrow rows that the programs are made for.
    if (p.byteClass != t.byteClass || t.classBits != zumbrel::automaton::kClassBits ||
        p.classBits != zumbrel::automaton::kClassBits) {
        throw std::logic_error("the automata disagree on the byte classes");
    }
    WriteArray<std::uint16_t>(out, "std::uint16_t", "kPathNext", p.next);
    WriteArray<std::uint32_t>(out, "std::uint32_t", "kPathRecords", p.records);
    // Never empty, since an array of C++ cannot be; the view takes its size.
    std::vector<std::uint32_t> extra = p.extra;
    extra.resize(std::max<std::size_t>(extra.size(), 1));
    WriteArray<std::uint32_t>(out, "std::uint32_t", "kPathExtra", extra);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kPathSpareAndCode", p.spareAndCode);
    out << "constexpr Automaton kAutomaton{\n"
           "    kByteClass, kNext, automaton::kClassBits, kOutCount, kOutValue, "
        << t.firstOutputState
        << "u,\n"
           "    kLength, kShadowed, kMaskLow, kMaskHigh, kMaskLead, kCode8, kCodeByMark,\n"
           "};\n\n"
           "constexpr PathAutomaton kPathAutomaton{\n"
           "    kByteClass, kPathNext, automaton::kClassBits, kPathRecords, {kPathExtra, "
        << p.extra.size()
        << "u}, kLength,\n"
           "    kPathSpareAndCode,\n"
           "};\n\n"
           "} // namespace\n\n"
           "const Automaton& Automaton::Instance() {\n"
           "    return kAutomaton;\n"
           "}\n\n"
           "const PathAutomaton& PathAutomaton::Instance() {\n"
           "    return kPathAutomaton;\n"
           "}\n\n"
           "} // namespace zumbrel\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path target = argv[1];
        // Written beside the target and renamed over it, so that a stopped
        // build never leaves half a source behind.
        const std::filesystem::path partial = target.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            const auto dictionary = zumbrel::CompressionDictionary();
            Write(out, zumbrel::BuildEngineTables(dictionary),
                  zumbrel::BuildPathTables(dictionary));
            out.close();
            if (!out) {
                std::fprintf(stderr, "%s: cannot write '%s'\n", argv[0], partial.c_str());
                return 2;
            }
        }
        std::filesystem::rename(partial, target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 2;
    }
    return 0;
}
