/*
 * Ends the application by leaving Qt's event loop with status 0.
 */
#include "program_end.h"

#include <QCoreApplication>

namespace kestrow::gui {

void ApplicationExit::endNow() {
    QCoreApplication::exit(0);
}

} // namespace kestrow::gui
