#pragma once

// What writing a name does to it, in words, for both front ends: the window
// shows these in its status line, kestrow-cli prints them as warnings.

#include "kestrow/name_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The ways field `field` (1 to 49) cannot hold `name` (UTF-8) as given:
// characters past the sixth are cut, characters without a code are written
// as 0x00. Empty when the name is written as it stands. For "Yo-Yo!" in
// field 30:
//   field 30: characters without a code written as 0x00: "-!"
std::vector<std::string> NameWarnings(int field, std::string_view name);

// The hero field `field` (1 to 28) is about to get a six-byte name, which the
// game shows only five bytes of. `name` is the text as the user gave it, when
// there is one; otherwise the message says "the name".
std::string HeroNameWarning(int field, std::optional<std::string_view> name);

// The hero fields among `wanted` that get six bytes where they did not hold
// exactly these bytes before, each as HeroNameWarning words it; `names` are
// the texts as the user gave them, when there are such.
std::vector<std::string> HeroNameWarnings(const Fields& current, const Fields& wanted,
                                          const Names* names = nullptr);

} // namespace kestrow
