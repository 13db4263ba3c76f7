/*
 * Keeps the CCScript source of two built-in modules as compile-time text and hands it to callers:
 * the std commands, and stdarg's named values for their arguments. Each text can be fetched alone,
 * or both can be fetched together through a fixed list that pairs each text with its module name
 * constant. Every value here is constexpr and nothing is changed at run time, so the functions may
 * be called in any order and any number of times. The std text uses no name that stdarg defines,
 * so std does not need stdarg to be read first.
 */
#include "standard_library.h"

#include <array>

namespace zumbrel {

namespace {

// The bodies are the compiler's, byte for byte: each use of a command
// compiles to the same bytes as with the compiler's own library.
constexpr std::string_view kStd =
    R"ccs(// std: the commands every CCScript module may use without an import.

// ---- Pointers patched into the game's code and tables ----

// A pointer that the game loads with two immediate loads (LDA #low ... LDA
// #bank): the low half goes one byte after `loc`, the bank half six.
command _asmptr(loc, target) {
    ROMTBL[loc, 1, 1] = short [0] target
    ROMTBL[loc, 6, 1] = short [1] target
}

// The first text pointer of sprite table entry `tptnum`.
command sprite_link(tptnum, target) {
    ROMTBL[0xCF898E, 0x11, tptnum] = target
}

// Where a new game starts, in pixels.
command newgame_location(x, y) {
    ROM[0xC1FE9E] = short x
    ROM[0xC1FE9B] = short y
}

// The script run when a new game starts.
command newgame_startup(target) {
    _asmptr(0xC1FEA4, target)
}

// A script run each time the screen is refreshed.
command on_refresh(target) {
    _asmptr(0xC06B29, target)
}

// The text shown when checking finds nothing.
command on_check(target) {
    _asmptr(0xC13BE9, target)
}

// Music of the file selection and the naming screens, and the background
// of the setup screens.
command setup_music(music) {
    ROM[0xC1f04a] = byte music
}
command setup_music2(music) {
    ROM[0xC1f8fc] = byte music
}
command setup_background(bg) {
    ROM[0xC0B5F1] = short bg
}

// ---- Flow of the text ----

command linebreak "[00]"
command newline "[01]"
command eob "[02]"
command wait "[13]"
command prompt "[14]"
command next "[03 00]"
command end "[13 02]"
command call(target) "[08 {long target}]"
command goto(target) "[0A {long target}]"
command pause(len) "[10 {byte len}]"
command longpause(len) {
    pause(len)
    pause(len)
    pause(len)
    pause(len)
    pause(len)
}
command clearline "[12]"

// ---- Event flags ----

command set(num) "[04 {short num}]"
command unset(num) "[05 {short num}]"
command isset(num) "[07 {short num}]"
command toggle(num) if isset(num) unset(num) else set(num)

// ---- Windows ----

command window_open(n) "[18 01 {byte n}]"
command window_closetop "[18 00]"
command window_switch(n) "[18 03 {byte n}]"
command window_closeall "[18 04]"
command window_close(n) {
    window_switch(n)
    window_closetop()
}
command window_clear "[18 06]"
command open_wallet "[18 0A]"
command open_hp "[1C 04]"

// ---- Registers: the result, the argument and the counter ----

command input(n) "[1F 52 {byte n} 0D 00]"
command arg(n) "[0E {byte n} 0D 01]"
command arg_zero {
    hasmoney(0xffffffff)
    swap
}
command counter(n) "[0E {byte n}]"
command counter_zero {
    arg_zero
    counter(0)
}
command counter_is(n) {
    ctoarg
    swap
    result_is(n)
}
command inc "[0F]"
command swap "[1B 04]"
command ctoarg "[0D 01]"
command rtoarg "[0D 00]"
command result_is(n) "[0B {byte n}]"
command result_not(n) "[0C {byte n}]"
command store_registers "[1B 00]"
command load_registers "[1B 01]"

// ---- What the text shows ----

command text_pos(x, y) "[18 05 {byte x} {byte y}]"
command text_color(n) "[1C 00 {byte n}]"
command text_blips(n) "[1F 04 {byte n}]"
command font_normal "[1F 30]"
command font_saturn "[1F 31]"
command stat(n) "[1C 01 {byte n}]"
command name(char) "[1C 02 {byte char}]"
command itemname(item) "[1C 05 {byte item}]"
command teleportname(dest) "[1C 06 {byte dest}]"
// These two print two spaces after the code.
command smash "[1C 08 01]  "
command youwon "[1C 08 02]  "
command number(n) "[1C 0A {long n}]"
command money(n) "[1C 0B {long n}]"
command user "[1C 0D]"
command target "[1C 0E]"
command delta "[1C 0F]"
command psiname(psi) "[1C 12 {byte psi}]"

// ---- Items and money ----

command give(character, item) "[1D 00 {byte character} {byte item}]"
command take(character, item) "[1D 01 {byte character} {byte item}]"
command full(character) not "[1D 03 {byte character}]"
command notfull(char) "[1D 03 {byte char}]"
command hasitem(char, item) "[1D 05 {byte char} {byte item}]"
command givemoney(amt) "[1D 08 {short amt}]"
command takemoney(amt) "[1D 09 {short amt}]"
command deposit(amt) "[1D 06 {long amt}]"
command withdraw(amt) "[1D 07 {long amt}]"
command hasmoney(amt) not "[1D 14 {long amt}]"
command usable(char, item) "[1F 81 {byte char} {byte item}]"

// ---- Health, PP and stats ----

command healall {
    heal_percent(0xFF, 100)
    recoverpp_percent(0xFF, 100)
}
command inflict(char, status) "[19 05 {byte char} {short status}]"
command heal_percent(char, n) "[1E 00 {byte char} {byte n}]"
command hurt_percent(char, n) "[1E 01 {byte char} {byte n}]"
command heal(char, n) "[1E 02 {byte char} {byte n}]"
command hurt(char, n) "[1E 03 {byte char} {byte n}]"
command recoverpp_percent(char, n) "[1E 04 {byte char} {byte n}]"
command consumepp_percent(char, n) "[1E 05 {byte char} {byte n}]"
command recoverpp(char, n) "[1E 06 {byte char} {byte n}]"
command consumepp(char, n) "[1E 07 {byte char} {byte n}]"
command change_level(char, n) "[1E 08 {byte char} {byte n}]"
command boost_exp(char, n) "[1E 09 {byte char} {byte[0] n} {byte[1] n} {byte[2] n}]"
command boost_iq(char, n) "[1E 0A {byte char} {byte n}]"
command boost_guts(char, n) "[1E 0B {byte char} {byte n}]"
command boost_speed(char, n) "[1E 0C {byte char} {byte n}]"
command boost_vitality(char, n) "[1E 0D {byte char} {byte n}]"
command boost_luck(char, n) "[1E 0E {byte char} {byte n}]"

// ---- Sound and music ----

command sound(n) "[1F 02 {byte n}]"
command music(n) "[1F 00 00 {byte n}]"
command music_stop "[1F 01 02]"
command music_resume "[1F 03]"
command music_effect(n) "[1F 07 {byte n}]"
command music_switching_off "[1F 05]"
command music_switching_on "[1F 06]"

// ---- Battles, travel, the party and events ----

command battle(num) {
    window_closeall()
    if "[1F 23 {short num}]" eob
}
command warp(dest) "[1F 21 {byte dest}]"
command teleport(dest, style) "[1F 20 {byte dest} {byte style}]"
command anchor_set "[1F 68]"
command anchor_warp "[1F 69]"
command party_add(char) "[1F 11 {byte char}]"
command party_remove(char) "[1F 12 {byte char}]"
command event(n) "[1F 41 {byte n}]"
command learnpsi(char, psi) "[1F 71 {byte char} {byte psi}]"
command save "[1F B0]"
command lock_movement(num) "[1F E5 {byte num}]"
command hotspot_on(slot, hotspot, target) "[1F 66 {byte slot} {byte hotspot} {long target}]"
command hotspot_off(hotspot) "[1F 67 {byte hotspot}]"

// ---- Characters and sprites on the map ----

command char_direction(char, dir) "[1F 13 {byte char} {byte dir}]"
command sprite_direction(tpt, dir) "[1F 16 {short tpt} {byte dir}]"
command show_party(effect) show_char(0xFF, effect)
command show_char(char, style) "[1F EC {byte char} {byte style}]"
command show_char_float(char, float) "[1F 1C {byte char} {byte float}]"
command show_sprite_float(tpt, float) "[1F 1A {short tpt} {byte float}]"
command hide_char(char) "[1F EB {byte char} 06]"
command hide_party hide_char(0xFF)
command hide_char_float(char) "[1F 1D {byte char}]"
command hide_sprite(tpt, effect) "[1F 1E {short tpt} {byte effect}]"
command hide_sprite_float(tpt) "[1F 1B {short tpt}]"
)ccs";

// Holds only `define NAME = number` lines under headings, with no commands. Each name is just a
// spelling of an integer for the std commands' arguments, such as `sound(SND_DOOROPEN)` in place
// of `sound(8)`. The numbering has gaps: among the sounds, 87, 112, 117 and 123 have no name. A
// value without a name can still be passed as a plain number, because each std body takes its
// argument as a number and writes it into a byte slot. Names must be written exactly as they stand
// here, `FLOAT_SURPISE` included, or they will not match.
constexpr std::string_view kStdArg =
    R"ccs(// stdarg: named values for the arguments of the std commands.

// Directions, for the codes that turn a character or a sprite
define NORTH = 1
define NORTHEAST = 2
define EAST = 3
define SOUTHEAST = 4
define SOUTH = 5
define SOUTHWEST = 6
define WEST = 7
define NORTHWEST = 8

// Sound effects
define SND_CURSORBLIP = 1
define SND_CURSORCONFIRM = 2
define SND_CURSORBEEP = 3
define SND_CURSORNAME = 4
define SND_ERRORBEEP = 5
define SND_TEXTBLIP = 7
define SND_DOOROPEN = 8
define SND_DOORCLOSE = 9
define SND_PHONERING = 10
define SND_PHONEPICKUP = 11
define SND_KACHING = 12
define SND_FOOTSTEP = 13
define SND_BEEOOP = 14
define SND_BUZZ = 15
define SND_GIFTOPEN = 16
define SND_LANDING = 17
define SND_STAIRS = 18
define SND_HIGHBUZZ = 19
define SND_LOWBUZZ = 20
define SND_SQUEAKYBUZZ = 21
define SND_TRUMPET = 22
define SND_MUFFLEDBUZZ = 23
define SND_HEROATTACK = 24
define SND_MONSTERATTACK = 25
define SND_BASH = 26
define SND_SHOOT = 27
define SND_PRAYING = 28
define SND_PSI1 = 29
define SND_NORMALBASH = 30
define SND_SMASH = 31
define SND_HERODEATH = 32
define SND_ENEMYDEATH = 33
define SND_GIFTOPEN2 = 34
define SND_DODGE = 35
define SND_RECOVER = 36
define SND_STATUSRECOVER = 37
define SND_SHIELD1 = 38
define SND_SHIELD2 = 39
define SND_STATSUP = 40
define SND_STATSDOWN = 41
define SND_HYPNOSIS = 42
define SND_MAGNET = 43
define SND_PARALYSIS = 44
define SND_BRAINSHOCK1 = 45
define SND_THUMP = 46
define SND_CRITICAL = 47
define SND_ROCKIN1 = 48
define SND_ROCKIN2 = 49
define SND_ROCKIN3 = 50
define SND_FIRE1 = 51
define SND_FIRE2 = 52
define SND_FIRE3 = 53
define SND_BRAINSHOCK2 = 54
define SND_PSI2 = 55
define SND_FREEZE1 = 56
define SND_FREEZE2 = 57
define SND_DEFENSEDOWN1 = 58
define SND_DEFENSEDOWN2 = 59
define SND_THUNDERMISS = 60
define SND_THUNDERHIT1 = 61
define SND_THUNDERHIT2 = 62
define SND_THUNDERDAMAGE = 63
define SND_STARSTORM = 64
define SND_FLASH1 = 65
define SND_FLASH2 = 66
define SND_FLASH3 = 67
define SND_EAT = 68
define SND_QUIETBEEP = 69
define SND_MISSILE = 70
define SND_HISS = 71
define SND_STATUSCHANGE = 72
define SND_PING = 73
define SND_THUMP2 = 74
define SND_MBR = 75
define SND_MAGNET2 = 76
define SND_MAGNET3 = 77
define SND_WHIRR = 78
define SND_PARALYSIS2 = 79
define SND_BRAINSHOCK3 = 80
define SND_DRILL = 81
define SND_SPORES = 82
define SND_AFFLICTED = 83
define SND_KERPOW = 84
define SND_MYSTERIOUS = 85
define SND_WARBLING = 86
define SND_SPROING = 88
define SND_REFUEL = 89
define SND_GIYGASWEAK = 90
define SND_FIRE4 = 91
define SND_MUFFLEDBUZZ2 = 92
define SND_SHIELDREFLECT = 93
define SND_CHIRP = 94
define SND_BUTTERFLY = 95
define SND_POSSESSED = 96
define SND_STAIRS2 = 97
define SND_DRUMS = 98
define SND_STARMASTER = 99
define SND_EDENWARP = 100
define SND_BIRDS = 101
define SND_SPECIALITEM = 102
define SND_LEARNPSI = 103
define SND_CHICKEN = 104
define SND_SPHINX1 = 105
define SND_SPHINX2 = 106
define SND_SPHINX3 = 107
define SND_SPHINX4 = 108
define SND_SPHINX5 = 109
define SND_PYRAMIDOPEN = 110
define SND_RAPIDKNOCK = 111
define SND_MANIMANI = 113
define SND_CREEPY = 114
define SND_BOXOPEN1 = 115
define SND_BOXTAKE = 116
define SND_CHICKEN2 = 118
define SND_PSI3 = 119
define SND_GUITAR = 120
define SND_BEEP2 = 121
define SND_TRUMPETBLAST = 122
define SND_FUNKY = 124

// Events
define EVENT_COFFEE = 1
define EVENT_TEA = 2
define EVENT_NAME1 = 3
define EVENT_NAME2 = 4
define EVENT_TOWNMAP = 7
define EVENT_SSTONE = 9
define EVENT_TITLE = 10
define EVENT_CAST = 11
define EVENT_CREDITS = 12

// Teleport styles
define TELEPORT_ALPHA = 1
define TELEPORT_BETA = 2
define TELEPORT_OMEGA = 4

// Ways to appear and vanish
define APPEAR = 1
define APPEAR_BLINK = 2
define APPEAR_HORZ = 3
define APPEAR_VERT = 4
define APPEAR_SPRAY = 5
define APPEAR_FASTBLINK = 7
define VANISH_HORZ = 8
define VANISH_VERT = 9
define VANISH_SPRAY = 10

// The bubbles that float over a character
define FLOAT_SURPISE = 1
define FLOAT_RADIO = 2
define FLOAT_EXCLAIM = 3
define FLOAT_BULB = 4
define FLOAT_ZAP = 5
define FLOAT_FLAG = 6
define FLOAT_DRUMMER1 = 7
define FLOAT_DRUMMER2 = 8
define FLOAT_HEART = 9
define FLOAT_BUSGUY1 = 10
define FLOAT_BUSGUY2 = 11
)ccs";

// Class template argument deduction makes this a `std::array<StandardModule, 2>`. The order is
// fixed, std first and stdarg second, and every caller of StandardLibraryModules sees it. Each
// entry pairs a module name constant with the same string_view that the two single accessors
// return, so a text looked up through the list and one fetched alone point to the same characters.
// Adding a third module means adding an entry here, and the returned span grows with it.
constexpr std::array kModules{
    StandardModule{kStandardLibraryModule, kStd},
    StandardModule{kStandardArgumentsModule, kStdArg},
};

} // namespace

// Returns the std text exactly as written. The literal uses the raw delimiter `ccs`, so only
// `)ccs"` ends it, and the quoted byte strings and parentheses inside need no escapes. Each
// command is one of two kinds. Some are a quoted run of bracketed hex bytes whose `{byte x}`,
// `{short x}` or `{long x}` slots take their arguments. Others are a body made of other commands:
// `longpause(len)` expands to five `pause(len)`, which gives five `[10 ..]` codes. In `boost_exp`,
// the slots `{byte[0] n}`, `{byte[1] n}` and `{byte[2] n}` each take a single byte of n, chosen by
// index.
std::string_view StandardLibrarySource() {
    return kStd;
}

// Returns the stdarg text. Like the std text, it is a view into a string literal, which has static
// storage duration. The view therefore stays valid for the whole program, and callers may keep it
// without making a copy.
std::string_view StandardArgumentsSource() {
    return kStdArg;
}

// Returns a read-only span over the two-entry list, with std at index 0 and stdarg at index 1. The
// span converts implicitly from the const array. It points at storage in this file's anonymous
// namespace, so it never owns or copies the entries. This lets a caller get every built-in
// module's name and text in one pass, without calling the two single accessors.
std::span<const StandardModule> StandardLibraryModules() {
    return kModules;
}

} // namespace zumbrel
