/*
 * Builds JSON text by appending to one string. The adders of JsonMembers write the separator and
 * quoted name through name(), then the value, and return the object so that calls can be chained.
 * Only str() escapes its value: member names and raw JSON go in as they are and must already be
 * valid.
 */
#include "foundation/text/json_writer.h"

namespace vx {

QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                if (c.unicode() < 0x20)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += u'"';
    return out;
}

void JsonMembers::name(const char* name) {
    // Text already present means an earlier member, so the first one gets no comma.
    if (!text_.isEmpty())
        text_ += u',';
    text_ += u'"' + QString::fromLatin1(name) + u"\":";
}

JsonMembers& JsonMembers::num(const char* n, qint64 value) {
    name(n);
    text_ += QString::number(value);
    return *this;
}

JsonMembers& JsonMembers::str(const char* n, const QString& value) {
    name(n);
    text_ += jsonString(value);
    return *this;
}

JsonMembers& JsonMembers::raw(const char* n, const QString& json) {
    name(n);
    text_ += json;
    return *this;
}

JsonMembers& JsonMembers::numbers(const char* n, const QList<int>& values) {
    QStringList items;
    for (int v : values)
        items << QString::number(v);
    return raw(n, jsonArray(items));
}

QString jsonArray(const QStringList& values) {
    return u'[' + values.join(u',') + u']';
}

}  // namespace vx
