#include "name_warnings.h"

#include "command.h"
#include "console.h"

#include "kestrow/ascii_control.h"

namespace kestrow::cli {

void WarnAboutName(int field, std::string_view name) {
    std::string cut, uncoded;
    EncodeName(name, &cut, &uncoded);
    const std::string where = "field " + std::to_string(field) + ": ";
    if (!cut.empty())
        Console::Warning(where + Quoted(name) + " is longer than six characters; cut " +
                         Quoted(cut));
    if (!uncoded.empty())
        Console::Warning(where + "characters without a code written as 0x00: " + Quoted(uncoded));
}

} // namespace kestrow::cli
