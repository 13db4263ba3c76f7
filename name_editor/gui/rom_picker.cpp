/*
 * Each call runs a fresh modal picker and returns the path it confirmed.
 */
#include "rom_picker.h"

#include "rom_picker_dialog.h"

namespace kestrow::gui {

std::optional<std::string> DialogRomPicker::pick(QWidget* parent) {
    RomPickerDialog picker(prompter_, parent);
    picker.exec();
    return picker.chosenPath();
}

} // namespace kestrow::gui
