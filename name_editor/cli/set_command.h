#pragma once

// kestrow-cli set: one name into one field.

#include "command.h"

namespace kestrow::cli {

class SetCommand : public Command {
public:
    SetCommand();

protected:
    int execute(const QCommandLineParser& parser) override;
};

} // namespace kestrow::cli
