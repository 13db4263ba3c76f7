#include "progress_line.h"

#include "descriptor_io.h"

#include <algorithm>
#include <cmath>

#include <sys/ioctl.h>
#include <unistd.h>

namespace zumbrel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The terminal's width in columns, 80 when it does not say.
std::size_t Columns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The longest start of `text` that takes at most `columns` columns, counting
// a character of UTF-8 as one column and never cutting one in two.
std::string_view CutToColumns(std::string_view text, std::size_t columns, std::size_t& used) {
    used = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts) {
            if (used == columns) {
                break;
            }
            ++used;
        }
        end = i + 1;
    }
    return text.substr(0, end);
}

} // namespace

ProgressLine::ProgressLine(int fd) : fd_(fd), enabled_(::isatty(fd) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(double fraction, std::string_view what) {
    if (!enabled_) {
        return;
    }
    const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
    const auto now = std::chrono::steady_clock::now();
    const bool due =
        percent != lastPercent_ || (what != lastWhat_ && now - lastDrawn_ >= kRedrawInterval);
    if (!due) {
        return;
    }
    lastDrawn_ = now;
    Draw(percent, what);
}

void ProgressLine::Draw(int percent, std::string_view what) {
    lastPercent_ = percent;
    lastWhat_.assign(what);
    const std::string full = "zumbrel-cli: " + std::to_string(percent) + "% " + std::string(what);
    // The last column is left free: a character there would make some
    // terminals wrap to the next line.
    std::size_t columns = 0;
    const std::string_view line = CutToColumns(full, Columns(fd_) - 1, columns);
    std::string out = "\r";
    out += line;
    if (shown_ > columns) {
        // Blanks over the rest of the longer line before.
        out.append(shown_ - columns, ' ');
        columns = shown_;
    }
    shown_ = columns;
    // Progress is a courtesy: a terminal that cannot take it stops it.
    if (!WriteAll(fd_, out)) {
        enabled_ = false;
        shown_ = 0;
    }
}

void ProgressLine::Clear() {
    if (!enabled_ || shown_ == 0) {
        return;
    }
    // Without taking memory: an error message, which clears the line first,
    // may be about memory that ran out.
    static constexpr std::string_view kBlanks =
        "                                                                ";
    bool ok = WriteAll(fd_, "\r");
    for (std::size_t left = shown_; ok && left > 0;) {
        const std::size_t blanks = std::min(left, kBlanks.size());
        ok = WriteAll(fd_, kBlanks.substr(0, blanks));
        left -= blanks;
    }
    ok = ok && WriteAll(fd_, "\r");
    shown_ = 0;
    lastPercent_ = -1;
    if (!ok) {
        enabled_ = false;
    }
}

} // namespace zumbrel::cli
