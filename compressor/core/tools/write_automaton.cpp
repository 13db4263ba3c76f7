// Writes the C++ source that holds the engine's automaton as constant data;
// run by the build.
//
// Usage: zumbrel_automaton_writer OUTPUT.cpp

#include "automaton_builder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <type_traits>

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

void Write(std::ofstream& out, const zumbrel::AutomatonTables& t) {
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
    WriteArray<bool>(out, "bool", "kShadowed", t.shadowed);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskLow", t.maskLow);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskHigh", t.maskHigh);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kMaskLead", t.maskLead);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kCode8", t.code8);
    WriteArray<std::uint64_t>(out, "std::uint64_t", "kCodeByMark", t.codeByMark);
    out << "constexpr Automaton kAutomaton{\n"
           "    kByteClass, kNext, kOutCount, kOutValue, "
        << t.firstOutputState
        << "u,\n"
           "    kLength, kShadowed, kMaskLow, kMaskHigh, kMaskLead, kCode8, kCodeByMark,\n"
           "};\n\n"
           "} // namespace\n\n"
           "const Automaton& Automaton::Instance() {\n"
           "    return kAutomaton;\n"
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
            Write(out, zumbrel::BuildAutomaton());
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
