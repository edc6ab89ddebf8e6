#pragma once
// What the log viewer filters by, and its SQL form: a condition text with "?" placeholders
// appended to "where (1=1)" and the values bound to them. No value is pasted into SQL.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vx {

// A piece of SQL with its bound values, in placeholder order.
struct SqlClause {
    QString text;
    QVariantList binds;
};

// The action groups of the viewer's "动作" list: 0 all, 1 window operations, 2 scene
// operations, 3 log-in and log-out.
QStringList logActionGroupTags(int group);

struct LogFilter {
    QString user;         // empty: every user
    QString ip;           // empty: every address
    int actionGroup = 0;  // see logActionGroupTags
    QDate date;           // invalid: every day

    // "and(User=?)and(IP=?)and(Action in(?,?...))and(CreateTime like ?)" for the set parts.
    SqlClause toSql() const;
    bool isEmpty() const;
};

}  // namespace vx
