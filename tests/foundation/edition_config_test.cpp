/*
 * Checks the configuration classes that are saved as encoded component streams: matrix scripts,
 * the OEM edition, hot standby and several others, together with the rules applied on loading. The
 * shared objects behind getOEMConfig and getHotStandbyConfig stay in memory until their free
 * function is called, so a test frees them before it expects a file to be read and again at its
 * end. A TempDataRoot stands in for the data folder and must exist before such an object is
 * created. The last test runs one set of checks over five classes, cutting their streams at each
 * length.
 */
#include "foundation/config/code_map.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/matrix_script.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/config/xor_filter.h"
#include "foundation/settings/large_config.h"
#include "foundation/users/user_mgr.h"

#include "foundation/sample_components.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <functional>
#include <utility>

using namespace vx;
using vx::test::TempDataRoot;

namespace {

// Encodes a real 4 by 4 picture, so that tests of picture kinds work on bytes an image reader
// accepts.
QByteArray imageBytes(const char* format, QColor colour) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// The first script leaves delay and language at their defaults; the second has a delay of 0 and an
// empty language, to show which of such values survive saving.
MatrixScriptMgr twoScripts() {
    MatrixScriptMgr mgr;
    mgr.password = QStringLiteral("pw");
    MatrixScript& a = mgr.scripts.add();
    a.idStr = QStringLiteral("ScriptA");
    a.factroy = QStringLiteral("厂家A");
    a.script = QStringLiteral("Matrix.Add(1);");
    MatrixScript& b = mgr.scripts.add();
    b.idStr = QStringLiteral("ScriptB");
    b.defaultDelay = 0;
    b.scriptLanguage.clear();
    return mgr;
}

}  // namespace

TEST(MatrixScriptMgr, RoundTripsThroughItsCodeMap) {
    const MatrixScriptMgr mgr = twoScripts();
    const QByteArray stream = mgr.saveToStream();
    // The saved bytes must not show the component signature; it appears after decoding with the
    // code map.
    EXPECT_FALSE(stream.startsWith("TPF0"));
    // The class name is stored with its length in front: 0x10 is 16, the number of characters in
    // TMatrixScriptMgr.
    EXPECT_TRUE(matrixScriptCodeMap().decode(stream).startsWith("TPF0\x10TMatrixScriptMgr"));

    MatrixScriptMgr back;
    ASSERT_TRUE(back.loadFromStream(stream));
    EXPECT_EQ(back.password, "pw");
    ASSERT_EQ(back.scripts.count(), 2);
    EXPECT_EQ(back.scripts[0].factroy, QStringLiteral("厂家A"));
    EXPECT_EQ(back.scripts[0].script, "Matrix.Add(1);");
    // Not set by twoScripts, so 200 and 1 are the defaults of a new script.
    EXPECT_EQ(back.scripts[0].defaultDelay, 200);
    EXPECT_EQ(back.scripts[0].maxSwitchsPerCmd, 1);
    // A zero is kept, because it differs from the default of 200.
    EXPECT_EQ(back.scripts[1].defaultDelay, 0);
    // An empty text is not stored, so it comes back as the default.
    EXPECT_EQ(back.scripts[1].scriptLanguage, "JavaScript");
}

// The script manager loads in place: a failed load returns false but leaves the properties read up
// to that point. The configuration classes in the last test of the file behave differently and
// stay unchanged.
TEST(MatrixScriptMgr, FailedLoadsKeepWhatWasRead) {
    TempDataRoot root;
    MatrixScriptMgr mgr;
    EXPECT_FALSE(mgr.loadFromFile(root.file("Config/Matrix.mscript")));
    // The plain component stream is foreign to the script code map.
    EXPECT_FALSE(mgr.loadFromStream(matrixScriptCodeMap().decode(twoScripts().saveToStream())));

    const QByteArray stream = twoScripts().saveToStream();
    // Three bytes are missing at the end, long after the password, so the failure comes when that
    // property has already been set.
    EXPECT_FALSE(mgr.loadFromStream(stream.left(stream.size() - 3)));
    EXPECT_EQ(mgr.password, "pw");  // read before the failure

    root.write("Config/Matrix.mscript", stream);
    MatrixScriptMgr fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(root.file("Config/Matrix.mscript")));
    EXPECT_EQ(fromFile.scripts.count(), 2);

    MatrixScriptMgr copy;
    copy.assign(fromFile);
    EXPECT_EQ(copy.scripts[1].idStr, "ScriptB");
    copy.clear();
    EXPECT_TRUE(copy.password.isEmpty());
    EXPECT_TRUE(copy.scripts.isEmpty());
}

TEST(HotStandbyConfig, DefaultsWithoutAFileAndWrappedSave) {
    TempDataRoot root;
    // Without this the settings of an earlier test could still be in memory and would hide the
    // defaults.
    freeHotStandbyConfig();
    HotStandbyConfig& cfg = getHotStandbyConfig();
    EXPECT_FALSE(cfg.enabled);
    EXPECT_EQ(cfg.relayPort, 5000);
    EXPECT_EQ(cfg.masterLinkNo, 1);
    EXPECT_EQ(cfg.slaveLinkNo, 2);
    EXPECT_EQ(cfg.runDeviceNo, 1);
    EXPECT_TRUE(cfg.masterState);
    EXPECT_TRUE(cfg.slaveState);
    EXPECT_TRUE(cfg.masterIP.isEmpty());

    cfg.enabled = true;
    cfg.masterIP = QStringLiteral("127.0.0.2");
    cfg.runDeviceNo = 2;
    ASSERT_TRUE(cfg.save());
    EXPECT_EQ(HotStandbyConfig::getFileName(), root.file("Config/HSCtr.ldt"));
    // Applying the same XOR key twice gives the original bytes, so the function that encodes a
    // file also decodes it.
    const QByteArray plain = xorBytes(root.read("Config/HSCtr.ldt"), keys::kComponentFileXor);
    // The length is given because the text holds a zero byte at which a plain literal would end: 4
    // leading bytes, 4 for TPF0, 1 for the name length and 17 for the name make 26.
    EXPECT_TRUE(plain.startsWith(QByteArray("\xAA\x55\xFF\x00TPF0\x11THotStandbyConfig", 26)));

    // Forces the next access to read the file; otherwise it would return the object changed above
    // and prove nothing about saving.
    freeHotStandbyConfig();
    HotStandbyConfig& again = getHotStandbyConfig();
    EXPECT_TRUE(again.enabled);
    EXPECT_EQ(again.masterIP, "127.0.0.2");
    EXPECT_EQ(again.runDeviceNo, 2);
    // Leaves no settings from this temporary root behind for later tests.
    freeHotStandbyConfig();
}

TEST(OEMConfig, DefaultsOfAMissingFile) {
    TempDataRoot root;
    freeOEMConfig();
    const OEMConfig& cfg = getOEMConfig();
    EXPECT_FALSE(cfg.valid);
    EXPECT_EQ(cfg.skinName, "Office2007Black");
    EXPECT_EQ(cfg.defVGAMatrix, "Korvane");
    EXPECT_EQ(cfg.defAudioMatrix, "Korvane");
    EXPECT_EQ(cfg.logo2Right, 10);
    EXPECT_EQ(cfg.logo2Width, 200);
    EXPECT_EQ(cfg.logo2Height, 0);
    EXPECT_TRUE(cfg.outlookStyle);
    EXPECT_TRUE(cfg.allowChangeLang);
    EXPECT_TRUE(cfg.supportMap);
    EXPECT_TRUE(cfg.supportDecoder);
    EXPECT_FALSE(cfg.supportLocPlay);
    EXPECT_TRUE(cfg.matrixScripts.scripts.isEmpty());
    EXPECT_TRUE(cfg.backupData.isEmpty());
    // Without a logo the result is a null pointer, not a pointer to an empty picture, so callers
    // must test it.
    EXPECT_EQ(cfg.getLogoGraphic(), nullptr);
    freeOEMConfig();
}

// Some switches override others, and this happens while loading. Each case sets switches on one
// object, saves it, loads the stream into a second object and checks that one; the first does not
// show the result of the rules.
TEST(OEMConfig, SwitchRulesAfterLoading) {
    struct Case {
        const char* what;
        std::function<void(OEMConfig&)> set;
        std::function<void(const OEMConfig&)> check;
    };
    const Case cases[] = {
        {"no project: no map", [](auto& c) { c.supportProject = false; },
         [](auto& c) { EXPECT_FALSE(c.supportMap); }},
        {"map shown is forbidden", [](auto& c) { c.forbidMapShow = true; },
         [](auto& c) {
             EXPECT_FALSE(c.supportMap);
             EXPECT_TRUE(c.supportProject);
         }},
        {"channel version", [](auto& c) { c.channelVersion = true; },
         [](auto& c) {
             EXPECT_FALSE(c.supportVNC);
             EXPECT_FALSE(c.supportDecoder);
         }},
        {"local play wins over channel version",
         [](auto& c) {
             // The order of the rules matters here: the channel version turns VNC and decoder off,
             // then local play turns the decoder on again. In the other order supportDecoder would
             // end up false.
             c.channelVersion = true;
             c.supportLocPlay = true;
         },
         [](auto& c) {
             EXPECT_FALSE(c.supportVNC);
             EXPECT_TRUE(c.supportDecoder);
         }},
        {"local play turns the decoder on",
         [](auto& c) {
             c.supportDecoder = false;
             c.supportLocPlay = true;
         },
         [](auto& c) { EXPECT_TRUE(c.supportDecoder); }},
        {"simple matrix link", [](auto& c) { c.simpleMatrixLink = true; },
         [](auto& c) { EXPECT_FALSE(c.supportInputSrc); }},
        {"group permit", [](auto& c) { c.supportGroupPermit = true; },
         [](auto& c) { EXPECT_FALSE(c.supportSmallScr); }},
        {"nothing set", [](auto&) {},
         [](auto& c) {
             // The control row: with no rule triggered these switches are on, so a false in the
             // rows above comes from a rule.
             EXPECT_TRUE(c.supportMap);
             EXPECT_TRUE(c.supportVNC);
             EXPECT_TRUE(c.supportInputSrc);
             EXPECT_TRUE(c.supportSmallScr);
         }},
    };
    // A new OEMConfig looks for a background picture below the data root, so an empty root keeps
    // real files out of the test.
    TempDataRoot root;
    for (const Case& c : cases) {
        OEMConfig written;
        c.set(written);
        OEMConfig loaded;
        ASSERT_TRUE(loaded.loadFromStream(written.saveToStream())) << c.what;
        // The check functions print no case name of their own; the trace adds it to their
        // failures.
        SCOPED_TRACE(c.what);
        c.check(loaded);
    }
}

TEST(OEMConfig, EditionFileRoundTripWithRecordsAndPictures) {
    TempDataRoot root;
    OEMConfig written;
    written.valid = true;
    written.factory = QStringLiteral("BrenHolt");
    written.appName = QStringLiteral("拼接控制器 Pro");
    written.logo = Picture(Picture::Kind::Png, imageBytes("PNG", Qt::blue));
    written.langList = {QStringLiteral("English"), QStringLiteral("中文")};
    written.setExtraLangInfo(QStringLiteral("[tel]\r\n1033=555\r\n2052=666\r\n"));
    // With 3000 bytes the length does not fit into a single byte, unlike the short record in the
    // DataRecords test.
    written.backupData = QByteArray(3000, 'b');
    written.matrixScripts = twoScripts();
    written.supportLocPlay = true;
    ASSERT_TRUE(written.saveToFile(root.file("Config/Version.edt")));
    // The plain stream starts with these two bytes, so their absence shows that the file was
    // written encoded.
    EXPECT_FALSE(root.read("Config/Version.edt").startsWith("\xAA\x55"));

    // Makes getOEMConfig read the file just written.
    freeOEMConfig();
    const OEMConfig& cfg = getOEMConfig();
    EXPECT_TRUE(cfg.valid);
    EXPECT_TRUE(cfg.isBrenholt());
    EXPECT_EQ(cfg.appName, written.appName);
    EXPECT_EQ(cfg.logo, written.logo);
    EXPECT_EQ(cfg.langList, written.langList);
    EXPECT_EQ(cfg.extraLangSections(), QStringList({"tel"}));
    // Section names match without regard to case: TEL finds [tel], and language 2052 selects 666.
    EXPECT_EQ(cfg.translateText("2052", "call {%TEL%}"), "call 666");
    EXPECT_EQ(cfg.backupData, written.backupData);
    ASSERT_EQ(cfg.matrixScripts.scripts.count(), 2);
    EXPECT_EQ(cfg.matrixScripts.scripts[0].idStr, "ScriptA");
    EXPECT_TRUE(cfg.supportLocPlay);
    freeOEMConfig();

    // The plain form of the edition file is accepted as well.
    root.write("Config/Version.edt",
               xorBytes(root.read("Config/Version.edt"), keys::kComponentFileXor));
    // The object was freed above, so this access reads the file again, now in its plain form.
    EXPECT_TRUE(getOEMConfig().valid);
    freeOEMConfig();
}

TEST(OEMConfig, DataRecords) {
    OEMConfig plain;
    const QByteArray stream = xorBytes(plain.saveToStream(), keys::kComponentFileXor);
    // Empty backup data writes no record at all. The literal is split after \x0A, the name length
    // 10, because the B that follows is a hex digit and would become part of the escape.
    EXPECT_FALSE(
        stream.contains("\x0A"
                        "BackupData"));
    // The script record, in contrast, is written even when there are no scripts.
    EXPECT_TRUE(
        stream.contains("\x0C"
                        "MatrixScript"));
    plain.backupData = "pkg";
    // The record is the name with its length, a byte 2, the data length 3 and then the three
    // bytes.
    EXPECT_TRUE(xorBytes(plain.saveToStream(), keys::kComponentFileXor)
                    .contains(QByteArray("\x0A"
                                         "BackupData\x02\x03pkg")));

    // A file without a "MatrixScript" record leaves the embedded scripts empty.
    test::StreamBytes withoutRecord;
    withoutRecord.header("TOEMConfig").shortString("Valid").byte(9).end();
    OEMConfig fresh;
    ASSERT_TRUE(fresh.loadFromStream(xorBytes(withoutRecord.data(), keys::kComponentFileXor)));
    EXPECT_TRUE(fresh.valid);
    EXPECT_TRUE(fresh.matrixScripts.scripts.isEmpty());

    // A record that does not load leaves them as they were; reading goes on after it.
    const QByteArray foreign = matrixScriptCodeMap().encode("TPF9");
    test::StreamBytes damagedRecord;
    // The bad record is well formed on the outside: 2 and the length 4 announce the four encoded
    // bytes of TPF9. The reader can therefore step over it and still find Valid. Its content
    // decodes, but does not carry the TPF0 signature.
    damagedRecord.header("TOEMConfig").shortString("MatrixScript").bytes({2, 4}).raw(foreign);
    damagedRecord.shortString("Valid").byte(9).end();
    OEMConfig kept;
    // Filled beforehand, so that scripts left alone can be told from scripts that were cleared.
    kept.matrixScripts = twoScripts();
    // A script record that cannot be read does not make the load of the edition fail. The stream
    // is passed without XOR, as loading accepts the plain form too.
    ASSERT_TRUE(kept.loadFromStream(damagedRecord.data()));
    EXPECT_EQ(kept.matrixScripts.scripts.count(), 2);
    EXPECT_TRUE(kept.valid);
}

TEST(OEMConfig, TranslateText) {
    OEMConfig cfg;
    // Each section is a marker name and each key in it a language id. Tel has no text for 2052,
    // empty has a key without text, and loop holds a marker as its text.
    cfg.setExtraLangInfo(QStringLiteral(
        "[tel]\r\n1033=555\r\n[Name]\r\n1033=Acme\r\n2052=公司\r\n[empty]\r\n1033=\r\n"
        "[loop]\r\n1033={%tel%}\r\n"));
    struct Case {
        const char* lang;
        QString text;
        QString expected;
    };
    // A marker without a text for the language stays as written, and so does one whose text is
    // empty. In {%{%tel%}%} the first name reads as "{%tel", which is unknown; the search goes on
    // two characters later, finds {%tel%} and gives {%555%}. Replaced text is not searched again,
    // so a section that names itself cannot run forever.
    const Case cases[] = {
        {"1033", QStringLiteral("Tel: {%tel%}"), QStringLiteral("Tel: 555")},
        {"1033", QStringLiteral("{%TEL%}/{%Tel%} {%name%}"), QStringLiteral("555/555 Acme")},
        {"2052", QStringLiteral("Tel: {%tel%} {%Name%}"), QStringLiteral("Tel: {%tel%} 公司")},
        {"1041", QStringLiteral("{%tel%}"), QStringLiteral("{%tel%}")},
        {"1033", QStringLiteral("{%empty%}{%unknown%}"), QStringLiteral("{%empty%}{%unknown%}")},
        {"1033", QStringLiteral("tel {tel} %tel%"), QStringLiteral("tel {tel} %tel%")},
        // An unknown or unterminated marker stays; the search goes on after its "{%".
        {"1033", QStringLiteral("{%a {%tel%}"), QStringLiteral("{%a 555")},
        {"1033", QStringLiteral("{%{%tel%}%}"), QStringLiteral("{%555%}")},
        {"1033", QStringLiteral("{%tel%}{%name%"), QStringLiteral("555{%name%")},
        {"1033", QStringLiteral("{%tel%%}{%"), QStringLiteral("{%tel%%}{%")},
        {"1033", QStringLiteral("{%%}{%name%}"), QStringLiteral("{%%}Acme")},
        // A text that is itself a marker is not replaced again.
        {"1033", QStringLiteral("{%loop%}"), QStringLiteral("{%tel%}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cfg.translateText(c.lang, c.text), c.expected) << c.text.toStdString();
}

TEST(OEMConfig, BackgroundPictureLastExistingWins) {
    struct Case {
        const char* what;
        // Written to the data root in this order; which picture wins depends on its type, with bmp
        // before png and png before jpg in these rows.
        std::vector<std::pair<const char*, QByteArray>> files;
        std::optional<Picture::Kind> expected;
    };
    const Case cases[] = {
        {"jpg and png: png",
         {{"Back.jpg", imageBytes("JPEG", Qt::red)}, {"Back.png", imageBytes("PNG", Qt::green)}},
         Picture::Kind::Png},
        {"a broken bmp is skipped",
         {{"Back.jpeg", imageBytes("JPEG", Qt::red)}, {"Back.bmp", QByteArray("BM broken")}},
         Picture::Kind::Jpeg},
        {"bmp last",
         {{"Back.jpg", imageBytes("JPEG", Qt::red)}, {"back.BMP", imageBytes("BMP", Qt::red)}},
         Picture::Kind::Bitmap},
        {"none", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new root for each row, so pictures of the previous row are gone.
        TempDataRoot root;
        for (const auto& [name, bytes] : c.files)
            root.write(QString::fromLatin1(name), bytes);
        // The constructor itself reads the picture, so the files must be in place before this
        // line.
        OEMConfig cfg;
        if (c.expected) {
            EXPECT_EQ(cfg.backPicture.kind(), *c.expected) << c.what;
            EXPECT_FALSE(cfg.backPicture.toImage().isNull()) << c.what;
            // Points to the member itself, so the pointer is good only as long as cfg lives.
            EXPECT_EQ(cfg.getBackGraphic(), &cfg.backPicture);
            EXPECT_TRUE(cfg.isBackGraphicShown());
        } else {
            EXPECT_TRUE(cfg.backPicture.isEmpty()) << c.what;
        }
    }
}

TEST(OEMConfig, LogoHelpers) {
    // Without a background file in the root, isBackGraphicShown depends on the logo settings
    // alone.
    TempDataRoot root;
    const Picture png(Picture::Kind::Png, imageBytes("PNG", Qt::blue));
    struct Case {
        const char* what;
        bool logo;
        bool logo2;
        bool inRibbon;
        bool inBack;
        int expectedGraphic;  // 0 none, 1 logo, 2 logo2
        bool logoInRibbon;
        bool backShown;
    };
    // showLogoInRibbonGroup is needed for both places, and showLogoInBack then chooses between
    // them. With a logo and both flags set it is shown in the back and not in the ribbon; with the
    // back flag alone it is shown in neither.
    const Case cases[] = {
        {"nothing", false, false, true, false, 0, false, false},
        {"logo in ribbon", true, false, true, false, 1, true, false},
        {"logo2 wins", true, true, true, false, 2, true, false},
        {"logo in back", true, false, true, true, 1, false, true},
        {"back without ribbon flag", true, false, false, true, 1, false, false},
        {"ribbon and back without logos", false, false, true, true, 0, false, false},
    };
    for (const Case& c : cases) {
        OEMConfig cfg;
        if (c.logo)
            cfg.logo = png;
        if (c.logo2)
            cfg.logo2 = png;
        cfg.showLogoInRibbonGroup = c.inRibbon;
        cfg.showLogoInBack = c.inBack;
        // Addresses are compared, because logo and logo2 hold the same picture and equal contents
        // would not show which one was chosen.
        const Picture* expected =
            c.expectedGraphic == 0 ? nullptr : (c.expectedGraphic == 1 ? &cfg.logo : &cfg.logo2);
        EXPECT_EQ(cfg.getLogoGraphic(), expected) << c.what;
        EXPECT_EQ(cfg.isLogoInRibbon(), c.logoInRibbon) << c.what;
        EXPECT_EQ(cfg.isBackGraphicShown(), c.backShown) << c.what;
    }
    OEMConfig empty;
    empty.logo = Picture(Picture::Kind::Png, QByteArray());  // held but empty
    // The picture has a kind but no bytes, and it is the bytes that count.
    EXPECT_EQ(empty.getLogoGraphic(), nullptr);
}

namespace {

// A configuration class with properties away from their defaults, saved as its file.
struct ConfigFileCase {
    const char* what;
    std::function<QByteArray()> whole;  // the file of a configuration away from its defaults
    // Loads the bytes into a fresh object as the console does; the object's stream afterwards,
    // and whether the load said it took the file.
    std::function<std::pair<bool, QByteArray>(QByteArrayView bytes)> load;
    std::function<QByteArray()> defaults;  // a fresh object's stream
};

// Wraps one configuration class in plain functions, so that unrelated classes fit into one table.
// The change is captured by value, because the functions run after configCase has returned. To
// join the table a class needs a default constructor, saveToStream and loadFromStream.
template <class Config>
ConfigFileCase configCase(const char* what, std::function<void(Config&)> change) {
    return {what,
            [change] {
                Config c;
                change(c);
                return c.saveToStream();
            },
            [](QByteArrayView bytes) {
                Config c;
                const bool took = c.loadFromStream(bytes);
                // The saved stream serves as a picture of the object's state, so no class needs a
                // comparison of its own.
                return std::pair{took, c.saveToStream()};
            },
            [] { return Config().saveToStream(); }};
}

}  // namespace

// Every configuration file is taken whole or not at all: a file cut anywhere (an edition cut
// at 95 % read its first switches, Valid among them, and left the rest at their defaults, so
// group rights were off and the rules applied after a load were skipped) leaves the object as
// it was; a whole file is taken. Hot-standby settings out of range are refused the same way.
TEST(ConfigurationFiles, EveryFileIsTakenWholeOrNotAtAll) {
    const ConfigFileCase cases[] = {
        configCase<OEMConfig>("edition", [](OEMConfig& e) {
            e.valid = true;
            e.appName = QStringLiteral("Wall One");
            e.channelVersion = true;  // turns decoder and VNC off once loaded
            e.minUserPermit = true;
            e.orvaskUserPermit = true;
            e.supportGroupPermit = true;
            e.langList = QStringList{QStringLiteral("English"), QStringLiteral("Chinese")};
            e.backupData = QByteArray(300, 'b');
        }),
        configCase<HotStandbyConfig>("hot standby", [](HotStandbyConfig& h) {
            h.enabled = true;
            h.masterIP = QStringLiteral("10.0.0.1");
            h.slaveIP = QStringLiteral("10.0.0.2");
            h.runDeviceNo = 2;
            h.masterLinkNo = 3;
        }),
        configCase<TimeSheduleConfig>("power sequencer", [](TimeSheduleConfig& t) {
            t.showScheduler = true;
            t.openDev1Cap = QStringLiteral("on");
            t.openDev1Cmds = QStringLiteral("AA 01");
            t.closeDev2Cmds = QStringLiteral("AA 02");
        }),
        configCase<LargeConfig>("display wall", [](LargeConfig& l) {
            l.factory = QStringLiteral("Konze");
            l.connMode = ConnMode::cmTCP;
            l.remoteIP = QStringLiteral("10.0.0.9");
            l.autoOpen = true;
            l.setCmdOpen({QStringLiteral("On")});
        }),
        configCase<IPUserMgr>("codec accounts", [](IPUserMgr& m) {
            IPUserItem& u = m.UserCollection.add();
            u.UserName = QStringLiteral("admin");
            u.PassWord = QStringLiteral("pw");
            m.CurrentUser = QStringLiteral("admin");
        }),
    };
    for (const ConfigFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray whole = c.whole();
        const QByteArray defaults = c.defaults();
        // If the change had no effect, a partly read file would look like an untouched object and
        // the cuts below would prove nothing.
        ASSERT_NE(whole, defaults);
        const auto [tookWhole, fromWhole] = c.load(whole);
        EXPECT_TRUE(tookWhole);
        // Compared with the defaults and not with the whole file, because loading may change
        // switches: the edition's channelVersion turns the decoder off, so its stream differs from
        // the one read.
        EXPECT_NE(fromWhole, defaults);
        // Runs from the empty file up to one that lacks just its last byte.
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const auto [took, stream] = c.load(whole.left(cut));
            // Two things are wrong here: a cut file reported as taken, and one that was refused
            // but still changed the object.
            if (took || stream != defaults) {
                ADD_FAILURE() << "cut at " << cut << " of " << whole.size() << " was taken in part";
                // One report for each class is enough; the cuts that follow would mostly repeat
                // it.
                break;
            }
        }
    }
    // Values out of range read whole are refused as well.
    for (const auto& change : std::initializer_list<std::function<void(HotStandbyConfig&)>>{
             [](HotStandbyConfig& h) { h.runDeviceNo = 7; },
             [](HotStandbyConfig& h) { h.masterLinkNo = 99; },
             [](HotStandbyConfig& h) { h.slaveLinkNo = -3; },
             [](HotStandbyConfig& h) { h.relayPort = 99999999; }}) {
        HotStandbyConfig out;
        change(out);
        HotStandbyConfig in;
        // Saving writes the value unchecked; the range is tested on loading, after the stream has
        // been read completely.
        EXPECT_FALSE(in.loadFromStream(out.saveToStream()));
        // The refused load must leave the other fields at their defaults too, not just the one out
        // of range.
        EXPECT_EQ(in.saveToStream(), HotStandbyConfig().saveToStream());
    }
}
