// Feeds arbitrary bytes to the readers of the decoder source catalogue's files: the source
// file "DecoderSource.dat", the group file "DecoderSrcGroup.dat" with a member list, the
// camera vendor profiles "CameraFactory.dat" and the catalogue's INI form. The input holds
// them in that order, parted by lines "--8<--" (missing parts are empty). A source list read
// from the source file is written and read again: the identifiers must come back as a save
// writes them. Any crash, address fault, signed integer overflow or lost identifier ends the run.

#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/dec_source.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/fixed_text.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx;
using namespace vx::codecs;

constexpr int kParts = 5;

const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    return dir;
}

// The files of the last input, removed before the next one is written.
QStringList& written() {
    static QStringList names;
    return names;
}

void writePart(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder().path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        written() << path;
    }
}

// The sources' URLs, which fill each vendor template.
void formatUrls(const DecSourceList& list) {
    for (int i = 0; i < list.count(); ++i) {
        QString why;
        list.at(i)->url(&why);
        list.at(i)->dispName();
    }
}

// Written and read again, a list keeps its identifiers as a save writes them: the same bytes
// in the 40 bytes of text an identifier field holds. (Bytes of a damaged file that are no GBK
// text read as a replacement character, which a save writes as '?' either way.)
void checkRoundTrip(const DecSourceList& list, const DecSrcFactoryMgr& factories) {
    DecSourceList again;
    decodeSourceFile(encodeSourceFile(list, 45000.5), again, &factories);
    if (again.count() != list.count())
        std::abort();
    constexpr qsizetype kIdBytes = 40;
    for (int i = 0; i < list.count(); ++i) {
        if (gbkFieldBytes(again.at(i)->idStr(), kIdBytes) !=
            gbkFieldBytes(list.at(i)->idStr(), kIdBytes))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayList files = vx::fuzz::splitParts(input, kParts);

    if (!folder().isValid())
        return 0;
    const QString path = folder().path();
    for (const QString& old : written())
        QFile::remove(old);
    written().clear();
    writePart(QString::fromLatin1(kSourceFileName), files[0]);
    writePart(QString::fromLatin1(kGroupFileName), files[1]);
    // The member list under the name every group record gives.
    for (qsizetype at = 0; at + kGroupRecordSize <= files[1].size(); at += kGroupRecordSize) {
        const GroupRecord g =
            decodeGroupRecord(QByteArrayView(files[1]).sliced(at, kGroupRecordSize));
        if (isMemberListId(g.listId))
            writePart(g.listId + QStringLiteral(".dat"), files[2]);
    }
    writePart(QString::fromLatin1(kFactoryFileName), files[3]);

    DecSrcFactoryMgr factories;
    factories.loadFromFile(QDir(path).filePath(QString::fromLatin1(kFactoryFileName)));

    EncryptIniFile ini(QString(), false);
    ini.loadFromStream(files[4]);

    DecSourceMgr legacy;
    legacy.factories = &factories;
    loadFromLegacyFiles(legacy, ini, QStringLiteral("DEC"), path, QStringLiteral("HIKVISION"));
    formatUrls(legacy.localSources);
    legacy.localNode.countGroups();
    checkRoundTrip(legacy.localSources, factories);

    DecSourceMgr fromIni;
    fromIni.factories = &factories;
    loadFromIni(fromIni, ini, QStringLiteral("DEC"));
    formatUrls(fromIni.localSources);
    fromIni.localNode.countGroups();
    for (int i = 0; i < fromIni.localSources.count(); ++i)
        sourceFields(*fromIni.localSources.at(i));
    while (fromIni.localSources.count() > 0)
        fromIni.removeLocalSource(0);

    StrmMediaSrvMgr servers;
    loadServersFromIni(servers, ini, QStringLiteral("SRV"), QStringLiteral("StrmMediaSrv"));
    return 0;
}
