#pragma once

#include "zumbrel/run.h"

#include <QString>

#include <memory>

class QSoundEffect;
class QTemporaryDir;

namespace zumbrel::gui {

// Plays a sound file named by a bare file name, without waiting for it.
// The name is looked for in the current folder, then beside the executable,
// then among the program's resources. A missing or unplayable file, or a
// machine without sound, plays nothing and reports nothing.
class SoundPlayer final : public zumbrel::MediaPlayer {
public:
    SoundPlayer();
    ~SoundPlayer() override;

    void SetFileName(std::string_view fileName) override;
    void Play() override;

    // Where the current file name would be played from; empty when the
    // name is found nowhere.
    QString resolvedPath();

private:
    QString fileName_;
    std::unique_ptr<QTemporaryDir> unpacked_; // resource copies, made once
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace zumbrel::gui
