/*
 * Turns the viewer's filter into SQL conditions. toSql adds each part's text and values together,
 * so placeholders and binds stay in step, and isEmpty applies the same tests, so it is true
 * exactly when toSql yields no condition.
 */
#include "foundation/oplog/log_filter.h"

namespace vx {

QStringList logActionGroupTags(int group) {
    switch (group) {
        case 1:
            return {"WindowCreate", "WindowCloseAll", "WindowMove", "WindowClose"};
        case 2:
            return {"SaveScene", "CallScene", "LoadSceneFromDevice", "LoadScene"};
        case 3:
            return {"Login", "Logout", "SwitchUser"};
        default:
            // An unknown group acts like group 0: no tags, so no condition on the action.
            return {};
    }
}

bool LogFilter::isEmpty() const {
    return user.isEmpty() && ip.isEmpty() && logActionGroupTags(actionGroup).isEmpty() &&
           !date.isValid();
}

SqlClause LogFilter::toSql() const {
    SqlClause c;
    if (!user.isEmpty()) {
        c.text += QStringLiteral("and(User=?)");
        c.binds.append(user);
    }
    if (!ip.isEmpty()) {
        c.text += QStringLiteral("and(IP=?)");
        c.binds.append(ip);
    }
    const QStringList tags = logActionGroupTags(actionGroup);
    if (!tags.isEmpty()) {
        QStringList marks;
        for (const QString& t : tags) {
            marks.append(QStringLiteral("?"));
            c.binds.append(t);
        }
        // Group 3 gives "and(Action in(?,?,?))" with three binds.
        c.text += QStringLiteral("and(Action in(") + marks.join(u',') + QStringLiteral("))");
    }
    if (date.isValid()) {
        // The date holds only digits and "-", so no LIKE wildcard can come from it.
        c.text += QStringLiteral("and(CreateTime like ?)");
        // For 5 March 2024 the pattern is "%2024-03-05%", which matches any time on that day.
        c.binds.append(QString(u'%' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'%'));
    }
    return c;
}

}  // namespace vx
