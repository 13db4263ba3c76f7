#pragma once

namespace kestrow::gui {

// Ends the program at once: no question, nothing saved.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void endNow() = 0;
};

// The real thing: leaves the application's event loop with status 0.
class ApplicationExit final : public ProgramEnd {
public:
    void endNow() override;
};

} // namespace kestrow::gui
