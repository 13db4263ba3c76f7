/*
 * Applies the hero-name rule to an edit. Check stores the findings and, under --strict, throws
 * them as a Refusal whose lines main prints one per error line.
 */
#include "hero_names.h"

#include "console.h"

#include "kestrow/name_warnings.h"

namespace kestrow::cli {

Refusal::Refusal(std::vector<std::string> lines)
    : std::runtime_error(lines.empty() ? std::string() : lines.front()), lines_(std::move(lines)) {}

void HeroNameRule::Check(const Fields& current, const Fields& wanted, const Names* names) {
    // Each call replaces the earlier findings.
    findings_ = HeroNameWarnings(current, wanted, names);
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
