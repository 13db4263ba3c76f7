#pragma once

// The CCScript compiler's standard library, as data. The compiler (and so
// CoilSnake, which ships the same two files) imports two library modules
// into every module it compiles: `std`, the commands (`goto`, `call`,
// `sprite_link`, `newgame_startup`, the control-code wrappers ...), and
// `stdarg`, the named constants for their arguments (`SND_...`,
// `EVENT_...`). Their names are in scope in every module without an
// `import`; `std.goto` and `stdarg.NORTH` name them explicitly. Projects do
// not ship these files, so the reader parses this text as if they did.

#include <span>
#include <string_view>

namespace zumbrel {

// The module the commands are known by.
inline constexpr std::string_view kStandardLibraryModule = "std";
// The module the argument constants are known by.
inline constexpr std::string_view kStandardArgumentsModule = "stdarg";

// The `std` module as CCScript source: its `command` definitions with the
// compiler's names, parameters and bodies (so the bytes each use compiles
// to, and where each argument lands, are the compiler's).
std::string_view StandardLibrarySource();

// The `stdarg` module as CCScript source: its `define`s.
std::string_view StandardArgumentsSource();

struct StandardModule {
    std::string_view name;
    std::string_view source;
};

// Both modules, in the order the compiler adds them to every module's
// imports.
std::span<const StandardModule> StandardLibraryModules();

} // namespace zumbrel
