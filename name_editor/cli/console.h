#pragma once

// Standard output and standard error, with every failed write noticed: the
// program must not exit 0 when what it printed was lost.

#include <string_view>

namespace kestrow::cli::Console {

// Makes sure descriptors 0, 1 and 2 are open before any file is, so that a
// ROM opened while standard output is closed can never receive the output.
// A closed stdout or stderr is replaced by a descriptor that refuses writes.
void GuardStandardStreams();

// Buffered text on standard output.
void Out(std::string_view text);
// Text on standard error as it is.
void Err(std::string_view text);
// A line on standard error, "kestrow-cli: " and the message.
void Error(std::string_view message);
// "kestrow-cli: warning: " and the message.
void Warning(std::string_view message);

// Flushes standard output. Returns false, after saying so on standard error
// where it can, when any write to either stream failed.
bool Finish();

} // namespace kestrow::cli::Console
