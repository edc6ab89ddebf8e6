/*
 * Pushes and pops one application override cursor, with shown_ keeping the two calls paired across
 * repeated requests.
 */
#include "foundation/ui/busy_cursor.h"

#include <QApplication>

namespace vx {

void BusyCursor::show(bool busy) {
    if (busy == shown_ || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    shown_ = busy;
    if (busy)
        QApplication::setOverrideCursor(shape_);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace vx
