#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kestrow::gui {

class Prompter;

// Lets the user choose the ROM file. Returns once the choice is over: the
// path of the file the user confirmed, or nothing when there was none.
class RomPicker {
public:
    virtual ~RomPicker() = default;
    virtual std::optional<std::string> pick(QWidget* parent) = 0;
};

// The real thing: a fresh Open ROM picker (RomPickerDialog), shown modally.
class DialogRomPicker final : public RomPicker {
public:
    explicit DialogRomPicker(Prompter& prompter) : prompter_(prompter) {}
    std::optional<std::string> pick(QWidget* parent) override;

private:
    Prompter& prompter_;
};

} // namespace kestrow::gui
