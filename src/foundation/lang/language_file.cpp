/*
 * Decodes a language file's bytes and splits the text into a map from lower-case keys to values,
 * which the header's lookups read. Parsing gives either a complete object with a non-zero ID or
 * nothing.
 */
#include "foundation/lang/language_file.h"

#include "foundation/text/gbk_codec.h"
#include "foundation/text/text_signature.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace vx {

QString decodeLanguageText(const QByteArray& bytes) {
    if (auto signed_ = decodeSignedText(bytes))
        return *signed_;
    // Stateless makes a multi-byte sequence cut off at the end count as an error, so such bytes go
    // to GBK as well.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return gbk::decode(bytes);
}

std::optional<LanguageFile> LanguageFile::parse(const QByteArray& plain) {
    const QString text = decodeLanguageText(plain);
    if (!text.startsWith(QStringLiteral("!LanguageID")))
        return std::nullopt;
    static const QRegularExpression kBreak(QStringLiteral("<BR>"),
                                           QRegularExpression::CaseInsensitiveOption);
    LanguageFile file;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Without a further newline, end is text.size(), so start passes it and the loop stops.
        start = end + 1;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        QString value = line.mid(eq + 1).toString();
        value.replace(kBreak, QStringLiteral("\r\n"));
        // The first of several equal keys wins; buildLanguageFile() resolves duplicates the same
        // way.
        if (!file.entries_.contains(key))
            file.entries_.insert(key, value);
    }
    bool ok = false;
    file.id_ = file.header(QStringLiteral("!LanguageID")).trimmed().toInt(&ok);
    if (!ok || file.id_ == 0)
        return std::nullopt;
    return file;
}

}  // namespace vx
