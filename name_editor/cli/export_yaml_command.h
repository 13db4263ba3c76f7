#pragma once

// kestrow-cli export-yaml: the table as a CoilSnake project's
// dont_care_names.yml, on standard output or into a file.

#include "command.h"

namespace kestrow::cli {

class ExportYamlCommand : public Command {
public:
    ExportYamlCommand();

protected:
    int execute(const QCommandLineParser& parser) override;
};

} // namespace kestrow::cli
