#pragma once

// kestrow-cli import-yaml: all 49 fields from a CoilSnake project's
// dont_care_names.yml, checked as a whole before anything is written.

#include "command.h"

namespace kestrow::cli {

class ImportYamlCommand : public Command {
public:
    ImportYamlCommand();

protected:
    int execute(const QCommandLineParser& parser) override;
};

} // namespace kestrow::cli
