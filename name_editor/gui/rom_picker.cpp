#include "rom_picker.h"

#include "form2.h"

namespace kestrow::gui {

void DialogRomPicker::pick(QWidget* parent) {
    Form2 picker(prompter_, parent);
    picker.exec();
}

} // namespace kestrow::gui
