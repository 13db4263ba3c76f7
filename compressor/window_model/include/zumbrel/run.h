#pragma once

#include "zumbrel/text_field.h"

#include <string_view>

namespace zumbrel {

// The progress bar as the run drives it: a single-precision value from 0 to
// 100 that can be read back.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual float Value() const = 0;
    virtual void SetValue(float value) = 0;
};

// The sound player: a bare file name, then play without waiting.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void SetFileName(std::string_view fileName) = 0;
    virtual void Play() = 0;
};

inline constexpr std::string_view kFinishedSound = "Finished.wav";

// One compression: bar to 0, scratch emptied, all entries in table order
// (the scratch receives each phrase, the bar rises after each raising
// entry), bar to 100, the sound started, bar back to 0. The target's text is
// written once, with the whole result, and only when it changed.
void RunCompression(TextField& target, TextField& scratch, ProgressBar& bar, MediaPlayer& player);

} // namespace zumbrel
