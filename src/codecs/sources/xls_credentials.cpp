/*
 * Reads address, user name and password rows from the first sheet of an .xls file and finds the
 * pair that fits a camera address. load() turns cells into strings and keeps the rows that have an
 * address; lookup() then compares those rows with the keys credentialKeys() makes from the address
 * asked for. Before a successful load() there are no rows and lookup() finds nothing.
 */
#include "codecs/sources/xls_credentials.h"

#include <QFile>
#include <QUrl>
#include <freexl.h>

namespace vx::codecs {

namespace {

constexpr unsigned kMaxSheetRows = 100000;

QString cellText(const void* handle, unsigned row, unsigned short col) {
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle, row, col, &cell) != FREEXL_OK)
        return {};
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            // Fifteen significant digits keep a password typed as a number whole: 12345678 stays
            // "12345678", where the default six would give "1.23457e+07".
            return QString::number(cell.value.double_value, 'g', 15);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return QString::fromUtf8(cell.value.text_value).trimmed();
        default:
            return {};
    }
}

}  // namespace

bool XlsCredentials::load(const QString& path, QString* error) {
    // Cleared before the file is opened, so a failed load leaves no rows of an earlier file
    // behind.
    rows_.clear();
    const void* handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &handle);
    if (rc != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("%1 is not a readable .xls file (%2)").arg(path).arg(rc);
        return false;
    }
    unsigned rows = 0;
    unsigned short cols = 0;
    rc = freexl_select_active_worksheet(handle, 0);
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle, &rows, &cols);
    if (rc != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("%1 has no readable first sheet (%2)").arg(path).arg(rc);
        freexl_close(handle);
        return false;
    }
    // Rows with fewer than three columns give no credentials.
    if (cols > 2) {
        for (unsigned r = 0; r < std::min(rows, kMaxSheetRows); ++r) {
            XlsCredential c{cellText(handle, r, 0), cellText(handle, r, 1),
                            cellText(handle, r, 2)};
            if (!c.address.isEmpty())
                rows_.push_back(c);
        }
    }
    freexl_close(handle);
    return true;
}

QStringList credentialKeys(const QString& address) {
    const QString a = address.trimmed();
    QStringList keys;
    const QUrl url(a, QUrl::StrictMode);
    if (a.contains(QLatin1String("://")) && url.isValid() && !url.host().isEmpty()) {
        QString withoutPath = url.scheme() + QStringLiteral("://") + url.host();
        QString hostPort = url.host();
        if (url.port() >= 0) {
            withoutPath += u':' + QString::number(url.port());
            hostPort += u':' + QString::number(url.port());
        }
        keys << withoutPath << hostPort << url.host();
    } else {
        keys << a;
        const qsizetype colon = a.indexOf(u':');
        // Just one colon marks a port; an address with several, such as bare IPv6, stays whole.
        if (colon > 0 && a.indexOf(u':', colon + 1) < 0)
            keys << a.left(colon);
    }
    keys.removeDuplicates();
    return keys;
}

// Keys form the outer loop, so a more precise key wins over row order; among rows with the same
// address the first wins. Without a match both outputs keep their values.
bool XlsCredentials::lookup(const QString& address, QString& userName, QString& password) const {
    for (const QString& key : credentialKeys(address)) {
        for (const XlsCredential& c : rows_) {
            if (c.address.compare(key, Qt::CaseInsensitive) == 0) {
                userName = c.userName;
                password = c.password;
                return true;
            }
        }
    }
    return false;
}

}  // namespace vx::codecs
