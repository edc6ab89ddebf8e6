// The placement file: what is written, what older and damaged files give, and passwords.
#include "maps/web/camera_placements.h"

#include "foundation/ini/scrambled_stream.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vx;
using namespace vx::maps;

namespace {

// A file that cannot be opened adds a failure but does not stop the test: the read then gives
// empty bytes, and the caller's own checks fail after it. The fixture directory macro has to be a
// string literal, since it is joined to "/%1" when compiled.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VX_MAPS_WEB_FIXTURES "/%1").arg(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Both fixture files must parse to these rows, and the write test uses them as input too. The
// second row holds quotes and angle brackets, which XML has to escape, and empty fields, which
// must come back empty.
const QList<CameraPlacement> kFixtureRows = {
    {QStringLiteral("192.168.1.64"), QStringLiteral("东门"), QStringLiteral("116.404"),
     QStringLiteral("39.915"), QStringLiteral("HKNetSDK"), QStringLiteral("8000"),
     QStringLiteral("admin"), QStringLiteral("pw1"), QStringLiteral("百度"), QStringLiteral("北京")},
    {QStringLiteral("192.168.1.65"), QStringLiteral("North \"gate\" <2>"), QStringLiteral("116.41"),
     QStringLiteral("39.92"), QStringLiteral("XYZ"), QStringLiteral(""), QStringLiteral(""),
     QStringLiteral(""), QStringLiteral("百度"), QStringLiteral("")},
};

}  // namespace

TEST(CameraPlacementFile, FixturesPlainAndScrambledReadAlike) {
    // The plain fixture is as older consoles write it: the password in clear.
    for (const char* name : {"WebMapIPC.plain.dat", "WebMapIPC.dat"}) {
        const QByteArray bytes = fixture(name);
        // With true, the plain file has to come through as well as the scrambled one. The write
        // test passes false, after checking that the stored bytes are encrypted.
        const std::optional<QByteArray> xml = decryptStream(bytes, true);
        ASSERT_TRUE(xml) << name;
        const PlacementsRead r = parseCameraPlacements(*xml);
        EXPECT_TRUE(r.valid()) << name;
        EXPECT_EQ(r.rows, kFixtureRows) << name;
    }
    // Without this check the loop above would pass even if both fixtures were plain.
    EXPECT_TRUE(isEncryptedStream(fixture("WebMapIPC.dat")));
}

TEST(CameraPlacementFile, WritesEveryAttributeInOrderPasswordsScrambledFirstIpOnly) {
    test::TempDataRoot root;
    QList<CameraPlacement> rows = kFixtureRows;
    // Row 2 repeats the IP of row 0 under another name, so it must be left out of the file.
    rows.append(rows[0]);
    rows.last().name = QStringLiteral("again");
    QString error;
    ASSERT_TRUE(writeCameraPlacements(rows, &error)) << error.toStdString();
    const QByteArray stored = root.read(QStringLiteral("WebGIS/WebMapIPC.dat"));
    ASSERT_TRUE(isEncryptedStream(stored));
    // A failed decryption becomes empty text here, so the checks below fail instead of reading an
    // empty optional.
    const QByteArray xml = decryptStream(stored, false).value_or(QByteArray());
    // The expected text stops after the "vxs1:" prefix; what follows is the scrambled password,
    // which is checked by reading it back.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n  <IPC IPC_IP=\"192.168.1.64\" "
                               "IPC_Addr=\"东门\" IPC_lng=\"116.404\" IPC_lat=\"39.915\" "
                               "IPC_Factory=\"HKNetSDK\" IPC_Port=\"8000\" IPC_UserName=\"admin\" "
                               "IPC_Password=\"vxs1:"))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains("pw1"));
    // An empty password is written empty, without the prefix.
    EXPECT_TRUE(xml.contains("IPC_Port=\"\" IPC_UserName=\"\" IPC_Password=\"\" WebGis_Engine="));
    // Three rows went in. The space after "<IPC" keeps the count to opening tags.
    EXPECT_EQ(xml.count("<IPC "), 2);
    const PlacementsRead back = readCameraPlacements();
    EXPECT_EQ(back.rows, kFixtureRows);
    EXPECT_TRUE(back.repeatedIps.isEmpty());
    // The pair holds the first row with the IP, then the row repeating it.
    EXPECT_EQ(repeatedIpRows(rows), (QList<std::pair<int, int>>{{0, 2}}));
}

TEST(CameraPlacementFile, OtherElementsMissingAttributesRepeatsAndBadXml) {
    // The element's name does not matter, so Camera gives a row too, but x, one level further
    // down, does not.
    const PlacementsRead r = parseCameraPlacements(
        "<Data><Camera IPC_IP=\"1.1.1.1\"/><IPC IPC_IP=\"1.1.1.1\" IPC_Addr=\"b\"><x/></IPC></Data>");
    ASSERT_TRUE(r.valid());
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0].name, QString());
    EXPECT_EQ(r.rows[1].name, QStringLiteral("b"));
    // Reading keeps both rows and only reports the repeated IP, whereas writing drops the later
    // row.
    EXPECT_EQ(r.repeatedIps, QStringList{QStringLiteral("1.1.1.1")});

    const PlacementsRead bad = parseCameraPlacements("<Data><IPC IPC_IP=\"1\"></Data>");
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(bad.rows.isEmpty());
    EXPECT_EQ(bad.errorLine, 1);

    test::TempDataRoot root;
    EXPECT_FALSE(readCameraPlacements().exists);
    // A value with the prefix but a damaged remainder gives an empty password, not the stored
    // text.
    EXPECT_EQ(unscramblePlacementPassword(QStringLiteral("vxs1:!!")), QString());
    EXPECT_EQ(unscramblePlacementPassword(scramblePlacementPassword(QStringLiteral("密码 1"))),
              QStringLiteral("密码 1"));
}

TEST(CameraPlacementFile, DeepDeclaredOrOversizedFilesAreRefused) {
    struct Case {
        const char* what;
        QByteArray xml;
        const char* reason;
    };
    const Case cases[] = {
        {"100,000 levels", "<Data>" + QByteArray("<IPC>").repeated(100000) +
                               QByteArray("</IPC>").repeated(100000) + "</Data>",
         "deeper than 64"},
        {"a document type with entities",
         "<!DOCTYPE Data [<!ENTITY a \"1.1.1.1\">]><Data><IPC IPC_IP=\"&a;\"/></Data>",
         "document type"},
        {"more than 100,000 cameras",
         "<Data>" + QByteArray("<IPC IPC_IP=\"1\"/>").repeated(100001) + "</Data>", "elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementsRead r = parseCameraPlacements(c.xml);
        EXPECT_FALSE(r.valid());
        // Refusal leaves no partial list, even where 100,000 acceptable cameras come before the
        // one too many.
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.xmlError.contains(QLatin1String(c.reason))) << r.xmlError.toStdString();
    }
}
