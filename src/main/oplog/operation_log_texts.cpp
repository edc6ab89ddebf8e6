/*
 * Builds the content strings of operation-log records from plain values; the functions are
 * independent of each other and keep no state.
 */
#include "main/oplog/operation_log_texts.h"

namespace vx::oplog {

QString userLoginText(const QString& user) {
    // With a single arg() call the name is not scanned again, so a user called "a%1" is logged
    // unchanged.
    return QStringLiteral("User:%1 login.").arg(user);
}

QString userLogoutText(const QString& user) {
    return QStringLiteral("User:%1 logout.").arg(user);
}

QString windowText(const WindowLogValues& w) {
    // Built piece by piece so that a caption holding "%1"-like text stays as it is.
    return QStringLiteral("Group:") + QString::number(w.group) + QStringLiteral(" WndId:") +
           QString::number(w.wndId) + QStringLiteral(" Caption:") + w.caption +
           QStringLiteral(" Channel:") + QString::number(w.channel) +
           QStringLiteral(" SubChannel:") + QString::number(w.subChannel) +
           QStringLiteral(" Left:") + QString::number(w.left) + QStringLiteral(" Top:") +
           QString::number(w.top) + QStringLiteral(" Width:") + QString::number(w.width) +
           QStringLiteral(" Height:") + QString::number(w.height);
}

QString windowCloseText(int group, int wndId) {
    // Two chained arg() calls work here because the first inserts only digits, leaving just %2 for
    // the second: group 1 and window 7 give "Group:1 WndId:7".
    return QStringLiteral("Group:%1 WndId:%2").arg(group).arg(wndId);
}

QString windowCloseAllText(int group) {
    return QStringLiteral("Group:%1 ").arg(group);
}

QString sceneText(int group, int sceneId) {
    return QStringLiteral("Group:%1 SceneId:%2").arg(group).arg(sceneId);
}

QString sceneLoadText(int group, int sceneId) {
    return QStringLiteral("Group:%1  SceneId:%2").arg(group).arg(sceneId);
}

}  // namespace vx::oplog
