/*
 * Builds the warning lines about names. NameWarnings reports text that is cut off or characters
 * left uncoded when a name is encoded. HeroNameWarnings reports changed fields that TooLongForHero
 * flags, numbering them from 1.
 */
#include "kestrow/name_warnings.h"

#include "kestrow/ascii_control.h"
#include "kestrow/names_json.h"

namespace kestrow {

std::vector<std::string> NameWarnings(int field, std::string_view name) {
    std::string cut, uncoded;
    // The encoded field is thrown away; the call is made only for what it writes into cut and
    // uncoded.
    EncodeName(name, &cut, &uncoded);
    const std::string where = "field " + std::to_string(field) + ": ";
    std::vector<std::string> warnings;
    if (!cut.empty())
        warnings.push_back(where + JsonString(name) + " is longer than six characters; cut " +
                           JsonString(cut));
    if (!uncoded.empty())
        warnings.push_back(where +
                           "characters without a code written as 0x00: " + JsonString(uncoded));
    return warnings;
}

std::string HeroNameWarning(int field, std::optional<std::string_view> name) {
    // field counts from 1 here, so GroupName is given field - 1.
    return "field " + std::to_string(field) + " (" + std::string(GroupName(field - 1)) +
           "): " + (name ? JsonString(*name) : std::string("the name")) +
           " takes six bytes, but the game keeps each hero's name in " +
           std::to_string(kHeroNameLength);
}

std::vector<std::string> HeroNameWarnings(const Fields& current, const Fields& wanted,
                                          const Names* names) {
    std::vector<std::string> warnings;
    for (int k = 0; k < kFieldCount; ++k) {
        // Unchanged fields are skipped, so a name that is already too long in the ROM draws no
        // warning again.
        if (wanted[k] == current[k] || !TooLongForHero(k, wanted[k]))
            continue;
        warnings.push_back(HeroNameWarning(
            k + 1, names ? std::optional<std::string_view>((*names)[k]) : std::nullopt));
    }
    return warnings;
}

} // namespace kestrow
