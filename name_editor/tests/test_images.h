#pragma once

// Small generated ROM images for every test, core, command line and window:
// sparse files of the right size with only the internal title and the bytes
// a test needs. Never a real ROM. Failures throw, which either test framework
// reports as a failed test.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QString>
#endif

namespace kestrow::testing {

inline constexpr std::int64_t kUnheaderedSize = 0x160000; // 44 banks of 32 KiB
inline constexpr std::int64_t kHeaderedSize = kUnheaderedSize + 512;
inline constexpr std::int64_t kPlainTable = 0x15F4CF;
inline constexpr std::int64_t kHeaderedTable = 0x15F6CF;
inline constexpr std::int64_t kPlainTitle = 0xFFC0;
inline constexpr std::int64_t kHeaderedTitle = 0x101C0;
inline constexpr std::string_view kTitle = "EARTH BOUND";

using Bytes = std::vector<std::uint8_t>;

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrow-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` at `offset` into an existing file without changing its size
// otherwise.
inline void Poke(const std::string& path, std::int64_t offset, const void* bytes,
                 std::size_t count) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    const bool whole = ::pwrite(fd, bytes, count, offset) == static_cast<ssize_t>(count);
    ::close(fd);
    if (!whole)
        throw std::runtime_error("cannot write " + path);
}
inline void Poke(const std::string& path, std::int64_t offset, const Bytes& bytes) {
    Poke(path, offset, bytes.data(), bytes.size());
}

// Creates a sparse file of `size` bytes, with the title at `titleAt` when it
// is not negative.
inline void MakeImage(const std::string& path, std::int64_t size, std::int64_t titleAt = -1) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    if (!sized)
        throw std::runtime_error("cannot size " + path);
    if (titleAt >= 0)
        Poke(path, titleAt, kTitle.data(), kTitle.size());
}

// A whole image with the title where its layout puts it.
inline void MakeImage(const std::string& path, bool headered) {
    MakeImage(path, headered ? kHeaderedSize : kUnheaderedSize,
              headered ? kHeaderedTitle : kPlainTitle);
}

inline std::int64_t TableOffset(bool headered) {
    return headered ? kHeaderedTable : kPlainTable;
}

// Field k (1 to 49) of an image made by MakeImage(path, headered).
inline std::int64_t FieldOffset(bool headered, int k) {
    return TableOffset(headered) + 6 * (k - 1);
}

// The whole file; empty for a folder or a path without a file.
inline Bytes ReadAll(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, std::int64_t offset, std::size_t count) {
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

#ifdef QT_CORE_LIB
// The same for the widget tests, in Qt's types; false or empty on failure.
inline bool MakeImage(const QString& path, bool headered) try {
    MakeImage(path.toStdString(), headered);
    return true;
} catch (const std::exception&) {
    return false;
}

inline bool PutField(const QString& path, bool headered, int k, const QByteArray& bytes) try {
    Poke(path.toStdString(), FieldOffset(headered, k), bytes.data(),
         static_cast<std::size_t>(bytes.size()));
    return true;
} catch (const std::exception&) {
    return false;
}

inline QByteArray FileBytes(const QString& path) {
    const Bytes bytes = ReadAll(path.toStdString());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QByteArray FieldBytes(const QString& path, bool headered, int k) {
    return FileBytes(path).mid(FieldOffset(headered, k), 6);
}
#endif

} // namespace kestrow::testing
