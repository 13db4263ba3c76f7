#pragma once

// kestrow-cli import: all 49 names from a JSON file as list --json prints it.

#include "command.h"

namespace kestrow::cli {

class ImportCommand : public Command {
public:
    ImportCommand();

protected:
    void addOptions(CLI::App& parser) override;
    int execute(const std::vector<std::string>& arguments) override;

private:
    bool strict_ = false;
    bool force_ = false;
};

} // namespace kestrow::cli
