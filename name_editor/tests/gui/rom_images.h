#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Small generated ROM images: sparse files of the right size with the game's
// title where the header detection looks for it. Never a real ROM.
namespace kestrow::gui::testing {

inline constexpr qint64 kUnheaderedSize = 0x160000;
inline constexpr qint64 kHeaderedSize = kUnheaderedSize + 0x200;

inline qint64 TableOffset(bool headered) {
    return headered ? 0x15F6CF : 0x15F4CF;
}

inline bool MakeImage(const QString& path, bool headered) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (!file.resize(headered ? kHeaderedSize : kUnheaderedSize))
        return false;
    return file.seek(headered ? 0x101C0 : 0xFFC0) && file.write("EARTH BOUND", 11) == 11;
}

inline bool PutField(const QString& path, bool headered, int k, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(TableOffset(headered) + 6 * (k - 1)) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray FieldBytes(const QString& path, bool headered, int k) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(TableOffset(headered) + 6 * (k - 1)))
        return {};
    return file.read(6);
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace kestrow::gui::testing
