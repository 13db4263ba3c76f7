// kestrow-cli: lists and edits the 49 preset names of an EarthBound ROM image
// from the command line, with the same rules as the Kestrow window.

#include "kestrow/ascii_control.h"
#include "kestrow/names_json.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestrow;

constexpr int kExitError = 2;

constexpr const char* kUsage = "Usage: kestrow-cli list [--json] ROM\n"
                               "       kestrow-cli set ROM FIELD NAME\n"
                               "       kestrow-cli import ROM FILE\n"
                               "       kestrow-cli --help | --version\n";

constexpr const char* kHelp =
    "Lists and edits the 49 preset names (\"Don't Care\") of an EarthBound ROM image.\n"
    "\n"
    "  list ROM          the names in field order under their seven labels, each in\n"
    "                    double quotes so trailing spaces show\n"
    "  list --json ROM   one JSON object: {\"header\": true|false, \"names\": [49 strings]}\n"
    "  set ROM FIELD NAME\n"
    "                    writes NAME into field FIELD (1 to 49)\n"
    "  import ROM FILE   writes all 49 names from FILE, a JSON object as list --json prints\n"
    "\n"
    "A name is at most six characters of A-Z, a-z, 0-9, '.' and space; longer names are\n"
    "cut, and other characters are written as 0x00 (read back as a space), with a\n"
    "warning. A field that already reads as the name to be written is left exactly as\n"
    "it is. Images with and without a 512-byte copier header are both handled; the file\n"
    "is never created or grown.\n"
    "\n"
    "Exit status: 0 on success, 2 on any error (the file is then left as it was).\n";

struct UsageError {
    std::string message;
};

std::string Quoted(std::string_view text) {
    return JsonString(text);
}

// Reads a whole file, or a pipe such as /dev/stdin, reporting failures as
// RomError (path and system text; a folder fails its first read with "Is a
// directory").
std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw RomError(path, std::generic_category().message(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw RomError(path, std::generic_category().message(error));
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Prints what the editor's rules did to a name that could not be written as
// given. Returns nothing; warnings never change the exit status.
void WarnAboutName(int field, std::string_view name) {
    std::string cut, uncoded;
    EncodeName(name, &cut, &uncoded);
    if (!cut.empty())
        std::cerr << "kestrow-cli: warning: field " << field << ": " << Quoted(name)
                  << " is longer than six characters; cut " << Quoted(cut) << "\n";
    if (!uncoded.empty())
        std::cerr << "kestrow-cli: warning: field " << field
                  << ": characters without a code written as 0x00: " << Quoted(uncoded) << "\n";
}

std::string Hex(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(value));
    return text;
}

int List(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> paths;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--json")
            json = true;
        else if (options && arg == "--")
            options = false;
        else if (options && arg.size() > 1 && arg[0] == '-')
            throw UsageError{"unknown option " + Quoted(arg) + " for list"};
        else
            paths.push_back(arg);
    }
    if (paths.size() != 1)
        throw UsageError{"list takes one ROM"};

    const NameTable table = ReadNameTable(paths[0]);
    if (json) {
        std::cout << NamesToJson(table.layout.headered, table.names) << "\n";
        return 0;
    }
    std::cout << "ROM: " << paths[0] << "\n"
              << "Copier header: " << (table.layout.headered ? "yes" : "no") << " (name table at "
              << Hex(table.layout.tableOffset) << ")\n";
    for (int k = 0; k < kFieldCount; ++k) {
        if (k % 7 == 0)
            std::cout << kGroupLabels[k / 7] << "\n";
        std::cout << (k + 1 < 10 ? "   " : "  ") << k + 1 << "  " << Quoted(table.names[k]) << "\n";
    }
    return 0;
}

int ParseField(const std::string& text) {
    int field = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, field);
    if (text.empty() || ec != std::errc() || ptr != end || field < 1 || field > kFieldCount)
        throw UsageError{"FIELD must be a number from 1 to 49, not " + Quoted(text)};
    return field;
}

int Set(const std::vector<std::string>& args) {
    if (args.size() != 3)
        throw UsageError{"set takes ROM, FIELD and NAME"};
    const int field = ParseField(args[1]);
    const std::string& name = args[2];
    ASCIIControl::RomPath = args[0];
    ASCIIControl::WriteField(FieldPosition(field), kFieldLength - 1, name);
    WarnAboutName(field, name);
    return 0;
}

int Import(const std::vector<std::string>& args) {
    if (args.size() != 2)
        throw UsageError{"import takes ROM and FILE"};
    const std::string& file = args[1];
    Names names;
    try {
        names = ParseNamesJson(ReadWholeFile(file));
    } catch (const NamesJsonError& e) {
        throw RomError(file, std::string("not a names file: ") + e.what());
    }
    WriteNameTable(args[0], names);
    for (int k = 0; k < kFieldCount; ++k)
        WarnAboutName(k + 1, names[k]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    try {
        if (all.empty())
            throw UsageError{"no command given"};
        const std::string& command = all[0];
        const std::vector<std::string> args(all.begin() + 1, all.end());
        if (command == "--help" || command == "-h") {
            std::cout << kUsage << "\n" << kHelp;
            return 0;
        }
        if (command == "--version") {
            std::cout << "kestrow-cli " KESTROW_VERSION "\n";
            return 0;
        }
        if (command == "list")
            return List(args);
        if (command == "set")
            return Set(args);
        if (command == "import")
            return Import(args);
        throw UsageError{"unknown command " + Quoted(command)};
    } catch (const UsageError& e) {
        std::cerr << "kestrow-cli: " << e.message << "\n" << kUsage;
    } catch (const RomError& e) {
        std::cerr << "kestrow-cli: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "kestrow-cli: " << e.what() << "\n";
    }
    return kExitError;
}
