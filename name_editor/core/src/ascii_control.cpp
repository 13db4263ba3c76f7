#include "kestrow/ascii_control.h"

namespace kestrow {

RomError::RomError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)),
      reason_(std::move(reason)) {}

} // namespace kestrow
