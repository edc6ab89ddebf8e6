#pragma once
// One user-defined command button of the main window's custom panel (filled from
// "Config/UserCustom.ini": the section name is the caption).

#include <QString>
#include <QStringList>

namespace vx {

struct CustomInfo {
    QString caption;
    QString cmd;
    int delay = 100;   // when the file gives none
    QStringList data;  // the button's data lines
};

}  // namespace vx
