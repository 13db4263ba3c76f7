#pragma once

#include "zumbrel/text_field.h"

#include <string>

namespace zumbrel::Module1 {

// Replaces every occurrence of `phrase` in the target's text by `code`,
// scanning from left to right without overlaps. The phrase is first written
// into the scratch field, whose change notification fires on every call.
void ReplacePhrase(TextField& target, TextField& scratch, const std::string& phrase,
                   const std::string& code);

} // namespace zumbrel::Module1
