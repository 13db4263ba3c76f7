#pragma once

// The game's length rule for the heroes' names, applied to what an edit is
// about to write: warnings by default, a refusal with --strict.

#include "kestrow/name_table.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow::cli {

// An edit refused as a whole; each line is one reason.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(std::vector<std::string> lines);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

class HeroNameRule {
public:
    explicit HeroNameRule(bool strict) : strict_(strict) {}

    // Looks at the fields an edit is about to write over `current`. With
    // --strict, throws Refusal when a hero's field gets a six-byte name;
    // otherwise remembers it for Warn(). Fields that stay as they are pass.
    // `names`, when given, are the texts as the user wrote them, for the
    // messages.
    void Check(const Fields& current, const Fields& wanted, const Names* names = nullptr);

    // Prints one warning per hero name noted by Check.
    void Warn() const;

private:
    bool strict_;
    std::vector<std::string> findings_;
};

} // namespace kestrow::cli
