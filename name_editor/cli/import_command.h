#pragma once

// kestrow-cli import: all 49 names from a JSON file as list --json prints it.

#include "command.h"

namespace kestrow::cli {

class ImportCommand : public Command {
public:
    ImportCommand();

protected:
    int execute(const QCommandLineParser& parser) override;
};

} // namespace kestrow::cli
