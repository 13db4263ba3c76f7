#pragma once

#include "zumbrel/run.h"

#include <QString>
#include <QUrl>

#include <memory>

class QSoundEffect;

namespace zumbrel::gui {

// Plays a sound file named by a bare file name, without waiting for it.
// The name is looked for in the current folder, then beside the executable,
// then among the program's resources, which are played from where they are.
// A missing or unplayable file, or a machine without sound, plays nothing
// and reports nothing.
class SoundPlayer final : public zumbrel::MediaPlayer {
public:
    SoundPlayer();
    ~SoundPlayer() override;

    void SetFileName(std::string_view fileName) override;
    void Play() override;

    // Where the current file name would be played from: a local file or a
    // resource ("qrc:" address); empty when the name is found nowhere.
    QUrl resolvedSource() const;

private:
    QString fileName_;
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace zumbrel::gui
