#include "export_yaml_command.h"

#include "arguments.h"
#include "console.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

#include <QSaveFile>

namespace kestrow::cli {

namespace {

const QCommandLineOption kOutput({"o", "output"},
                                 "export-yaml: write FILE, whole or not at all, instead of\n"
                                 "standard output (\"-\" is standard output too).",
                                 "FILE");

// Replaces `path` as a whole: the text goes to a temporary file beside it,
// which takes the name only once everything is written.
void SaveWhole(const QString& path, const std::string& text) {
    QSaveFile file(path);
    const auto fail = [&] {
        throw RomError(ArgumentBytes(path), file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size()))
        fail();
    if (!file.commit())
        fail();
}

} // namespace

ExportYamlCommand::ExportYamlCommand()
    : Command("export-yaml", "ROM",
              "Prints the 49 fields as a CoilSnake project's dont_care_names.yml,\n"
              "every byte kept.",
              {kOutput}, "export-yaml takes one ROM") {}

int ExportYamlCommand::execute(const QCommandLineParser& parser) {
    const NameTable table = ReadNameTable(ArgumentBytes(parser.positionalArguments().at(0)));
    const std::string yaml = NamesToYaml(table.fields);
    const QString output = parser.value(kOutput);
    if (output.isEmpty() || output == "-")
        Console::Out(yaml);
    else
        SaveWhole(output, yaml);
    return 0;
}

} // namespace kestrow::cli
