#pragma once
// One row of the operation log table "OptActTbl".

#include <QString>

namespace vx {

struct OptActTbl {
    qint64 Id = 0;
    QString User;
    QString IP;          // the controller link: an address, "COM", or "unkown" before any link
    QString Action;      // "Login", "WindowCreate", ...
    QString Content;     // English keywords with values
    QString CreateTime;  // "yyyy-MM-dd HH:mm:ss", local time
    QString DeleteTime;  // "yyyy-MM-dd": the row may be purged from this day on
};

}  // namespace vx
