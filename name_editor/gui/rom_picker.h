#pragma once

class QWidget;

namespace kestrow::gui {

class Prompter;

// Lets the user choose the ROM file. Returns once the choice is over; sets
// ASCIIControl::RomPath when the user confirms one and leaves it otherwise.
class RomPicker {
public:
    virtual ~RomPicker() = default;
    virtual void pick(QWidget* parent) = 0;
};

// The real thing: a fresh Open ROM picker (Form2), shown modally.
class DialogRomPicker final : public RomPicker {
public:
    explicit DialogRomPicker(Prompter& prompter) : prompter_(prompter) {}
    void pick(QWidget* parent) override;

private:
    Prompter& prompter_;
};

} // namespace kestrow::gui
