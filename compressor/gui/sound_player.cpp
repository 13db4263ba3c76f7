#include "sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

namespace zumbrel::gui {

SoundPlayer::SoundPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::SetFileName(std::string_view fileName) {
    fileName_ = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
}

QString SoundPlayer::resolvedPath() {
    if (fileName_.isEmpty()) {
        return {};
    }
    const QFileInfo here(fileName_);
    if (here.isFile()) {
        return here.absoluteFilePath();
    }
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), fileName_);
    if (beside.isFile()) {
        return beside.absoluteFilePath();
    }
    // The sound backend cannot always read from the resource system, so the
    // built-in copy is unpacked into a temporary folder the first time.
    const QString resource = QStringLiteral(":/zumbrel/") + QFileInfo(fileName_).fileName();
    if (!QFile::exists(resource)) {
        return {};
    }
    if (!unpacked_) {
        unpacked_ = std::make_unique<QTemporaryDir>();
    }
    if (!unpacked_->isValid()) {
        return {};
    }
    const QString copy = unpacked_->filePath(QFileInfo(resource).fileName());
    if (!QFile::exists(copy) && !QFile::copy(resource, copy)) {
        return {};
    }
    return copy;
}

void SoundPlayer::Play() {
    const QString path = resolvedPath();
    if (path.isEmpty()) {
        return;
    }
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (effect_->source() != url) {
        effect_->setSource(url);
    }
    // Starts as soon as the file is loaded; an unplayable file or a missing
    // sound device just stays silent.
    effect_->play();
}

} // namespace zumbrel::gui
