#pragma once

// kestrow-cli list: the names as they read, as text or as JSON.

#include "command.h"

namespace kestrow::cli {

class ListCommand : public Command {
public:
    ListCommand();

protected:
    int execute(const QCommandLineParser& parser) override;
};

} // namespace kestrow::cli
