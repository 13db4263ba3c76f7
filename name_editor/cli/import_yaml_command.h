#pragma once

// kestrow-cli import-yaml: all 49 fields from a CoilSnake project's
// dont_care_names.yml, checked as a whole before anything is written.

#include "command.h"

#include <optional>
#include <string>

namespace kestrow::cli {

class ImportYamlCommand : public Command {
public:
    ImportYamlCommand();

protected:
    void addOptions(CLI::App& parser) override;
    int execute(const std::vector<std::string>& arguments) override;

private:
    bool strict_ = false;
    bool force_ = false;
    std::optional<std::string> substitutions_;
};

} // namespace kestrow::cli
