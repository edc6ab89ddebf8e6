#pragma once
// Camera credentials from a spreadsheet (.xls): the first sheet holds one camera per row,
// column 1 its address, column 2 the user name, column 3 the password. The sheet is read once
// through libfreexl.
//
// A camera address is looked up by its keys, most precise first: the address without its
// path ("rtsp://10.1.2.3:8554"), then host and port ("10.1.2.3:8554"), then the bare host;
// so rows that name a scheme or a port keep them, and a bare address still finds its row.

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::codecs {

struct XlsCredential {
    QString address, userName, password;
};

class XlsCredentials {
public:
    // False (with the reason) when the file cannot be read as a spreadsheet.
    bool load(const QString& path, QString* error = nullptr);
    int count() const { return int(rows_.size()); }
    bool lookup(const QString& address, QString& userName, QString& password) const;

private:
    std::vector<XlsCredential> rows_;
};

// The keys an address is looked up by, most precise first.
QStringList credentialKeys(const QString& address);

}  // namespace vx::codecs
