#pragma once
// JSON texts written member by member, so the member order is the one a peer expects (codecs,
// extender boxes). Text values are escaped (quotes, backslashes, control characters), so an
// address, user name or password can never break the message apart.

#include <QString>
#include <QStringList>

namespace vx {

// A quoted, escaped JSON string.
QString jsonString(const QString& text);

// The members of one JSON object, in the order they are added.
class JsonMembers {
public:
    JsonMembers& num(const char* name, qint64 value);
    JsonMembers& str(const char* name, const QString& value);
    // A value that is already JSON (an object, an array, a number text).
    JsonMembers& raw(const char* name, const QString& json);
    // A JSON array of numbers.
    JsonMembers& numbers(const char* name, const QList<int>& values);

    // "a":1,"b":"x"
    QString members() const { return text_; }
    // {"a":1,"b":"x"}
    QString object() const { return u'{' + text_ + u'}'; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    void name(const char* name);
    QString text_;
};

// A JSON array of already-written values: [a,b,c].
QString jsonArray(const QStringList& values);

}  // namespace vx
