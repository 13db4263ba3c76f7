#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zumbrel::cli {

// One line of progress on a terminal, such as
//   zumbrel-cli: 42% compressing ccscript/data_12.ccs
// redrawn in place (a carriage return, then the line over the last one) and
// cut to the terminal's width. On anything that is not a terminal it shows
// nothing at all. Clear() takes the line away again; whatever else the
// program writes to the same terminal has to come after a Clear().
class ProgressLine {
public:
    // Shows on `fd` when it is a terminal.
    explicit ProgressLine(int fd);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Enabled() const { return enabled_; }

    // `fraction` of the work (0 to 1) is done, and `what` is being done now.
    // Drawn when the percentage changes, and otherwise at most ten times a
    // second, so that calling it often costs little.
    void Show(double fraction, std::string_view what);

    // Removes the line, leaving the cursor at the start of the empty line.
    void Clear();

private:
    void Draw(int percent, std::string_view what);

    int fd_;
    bool enabled_;
    // Columns of the line now on the screen; 0 when none is.
    std::size_t shown_ = 0;
    int lastPercent_ = -1;
    std::string lastWhat_;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

} // namespace zumbrel::cli
