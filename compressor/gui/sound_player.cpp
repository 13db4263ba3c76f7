#include "sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>

namespace zumbrel::gui {

SoundPlayer::SoundPlayer() = default;
SoundPlayer::~SoundPlayer() {
    // Qt's sound cache hangs the program's end when a sound is still being
    // loaded then: its loading thread and its teardown wait for each other.
    // So a load that is under way is let finish first (it takes
    // milliseconds), waiting two seconds at the most.
    if (!effect_ || effect_->status() != QSoundEffect::Loading) {
        return;
    }
    QEventLoop loop;
    QObject::connect(effect_.get(), &QSoundEffect::statusChanged, &loop, [&] {
        if (effect_->status() != QSoundEffect::Loading) {
            loop.quit();
        }
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
}

void SoundPlayer::SetFileName(std::string_view fileName) {
    fileName_ = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
}

QUrl SoundPlayer::resolvedSource() const {
    if (fileName_.isEmpty()) {
        return {};
    }
    const QFileInfo here(fileName_);
    if (here.isFile()) {
        return QUrl::fromLocalFile(here.absoluteFilePath());
    }
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), fileName_);
    if (beside.isFile()) {
        return QUrl::fromLocalFile(beside.absoluteFilePath());
    }
    // The sound effect reads the program's resources itself.
    const QString resource = QStringLiteral("/zumbrel/") + QFileInfo(fileName_).fileName();
    if (!QFile::exists(QLatin1Char(':') + resource)) {
        return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    url.setPath(resource);
    return url;
}

void SoundPlayer::Play() {
    const QUrl source = resolvedSource();
    if (source.isEmpty()) {
        return;
    }
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
    }
    if (effect_->source() != source) {
        effect_->setSource(source);
    }
    // Starts as soon as the sound is loaded; an unplayable file or a missing
    // sound device just stays silent.
    effect_->play();
}

} // namespace zumbrel::gui
