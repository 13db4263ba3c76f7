#pragma once

// kestrow-cli export-yaml: the table as a CoilSnake project's
// dont_care_names.yml, on standard output or into a file.

#include "command.h"

#include <optional>
#include <string>

namespace kestrow::cli {

class ExportYamlCommand : public Command {
public:
    ExportYamlCommand();

protected:
    void addOptions(CLI::App& parser) override;
    int execute(const std::vector<std::string>& arguments) override;

private:
    std::string output_;
    std::optional<std::string> substitutions_;
};

} // namespace kestrow::cli
