#pragma once

// kestrow-cli set: one name into one field.

#include "command.h"

namespace kestrow::cli {

class SetCommand : public Command {
public:
    SetCommand();

protected:
    void addOptions(CLI::App& parser) override;
    int execute(const std::vector<std::string>& arguments) override;

private:
    bool strict_ = false;
    bool force_ = false;
};

} // namespace kestrow::cli
