#include "hero_names.h"

#include "command.h"
#include "console.h"

namespace kestrow::cli {

Refusal::Refusal(std::vector<std::string> lines)
    : std::runtime_error(lines.empty() ? std::string() : lines.front()), lines_(std::move(lines)) {}

void HeroNameRule::Check(const Fields& current, const Fields& wanted, const Names* names) {
    findings_.clear();
    for (int k = 0; k < kFieldCount; ++k) {
        if (wanted[k] == current[k] || !TooLongForHero(k, wanted[k]))
            continue;
        findings_.push_back("field " + std::to_string(k + 1) + " (" + std::string(GroupName(k)) +
                            "): " + (names ? Quoted((*names)[k]) : std::string("the name")) +
                            " takes six bytes, but the game keeps each hero's name in " +
                            std::to_string(kHeroNameLength));
    }
    if (strict_ && !findings_.empty()) {
        std::vector<std::string> lines = findings_;
        lines.push_back("nothing written (--strict)");
        throw Refusal(std::move(lines));
    }
}

void HeroNameRule::Warn() const {
    for (const std::string& finding : findings_)
        Console::Warning(finding);
}

} // namespace kestrow::cli
