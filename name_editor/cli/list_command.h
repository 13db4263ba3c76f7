#pragma once

// kestrow-cli list: the names as they read, as text or as JSON.

#include "command.h"

namespace kestrow::cli {

class ListCommand : public Command {
public:
    ListCommand();

protected:
    void addOptions(CLI::App& parser) override;
    int execute(const std::vector<std::string>& arguments) override;

private:
    bool json_ = false;
};

} // namespace kestrow::cli
