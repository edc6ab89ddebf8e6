// The protocol registry: the list in display-name order, lookup by identifier and by a
// sample command, and the protocol table export.

#include "drivers/matrix/matrix_registry.h"
#include "drivers/matrix/matrix_cases.h"
#include "drivers/matrix/rule_matrix.h"
#include "foundation/text/gbk_codec.h"
#include "testsupport/temp_data_root.h"

#include <QFile>
#include <algorithm>
#include <random>

using namespace vx;
using namespace vx::matrix;

namespace {

// Both strings are UTF-8 and get compared as QString::fromUtf8, since many display names are
// Chinese. The id often differs from the name, as in "CORICH-A" with id "CORICHA", so each row
// pins the two separately.
struct NameId {
    const char* name;
    const char* id;
};

// Every compiled protocol in the order the operator's list shows them.
const NameId kListed[] = {
    {"ABON", "ABON"},
    {"Aecctv", "Aecctv"},
    {"ANTECE", "ANTECE"},
    {"Avtron", "Avtron"},
    {"BR", "BR"},
    {"ChangRui_AV", "ChangRui_AV"},
    {"ChangRui_VGA", "ChangRui_VGA"},
    {"CINCON", "CINCON"},
    {"CKDZ", "CKDZ"},
    {"ClearOne View/ViewPro", "ClearOne"},
    {"CORICH", "CORICH"},
    {"CORICH-A", "CORICHA"},
    {"CREATOR", "CREATOR"},
    {"Cuanbo", "Cuanbo"},
    {"Delvora", "Delvora"},
    {"DET", "DET"},
    {"DPTECH (AUDIO)", "DPTECH_AUDIO"},
    {"DPTECH (AV)", "DPTECH"},
    {"DPTECH (VIDEO)", "DPTECH_VIDEO"},
    {"EXTRON", "EXTRON"},
    {"EXV", "EXV"},
    {"FLTCH", "FLTCH"},
    {"FLTCH AV", "FLTCH2"},
    {"FTR", "FTR"},
    {"HONEWELL", "HONEWELL"},
    {"HOPETIDE", "HOPETIDE"},
    {"HOPETIDE2", "HOPETIDE2"},
    {"Infinova", "Infinova"},
    {"ITAV", "ITAV"},
    {"IWESUN", "IWESUN"},
    {"IWESUN2", "IWESUN2"},
    {"Korvane", "Korvane"},
    {"Korvane (AV)", "Korvane_AV"},
    {"Korvane (D)", "Korvane_D"},
    {"Korvane (MM)", "Korvane_MultiMode"},
    {"Korvane (Quillon)", "Korvane_Quillon"},
    {"Korvane (U/T)", "Korvane_U"},
    {"Korvane (V3)", "Korvane_T"},
    {"Kramer DVI", "Kramer_DVI"},
    {"Kramer VGA/RGBHV", "Kramer_V"},
    {"LANBE", "LANBE"},
    {"LANMAR", "LANMAR"},
    {"LANMAR-AV", "LANMAR_AV"},
    {"MCON", "MCON"},
    {"Merrowick", "Merrowick"},
    {"MM-J", "MMJ"},
    {"MS750", "MS750"},
    {"NETWORK", "NETWORK"},
    {"ODIN", "ODIN"},
    {"Orvask(AN)", "ORVASK_A"},
    {"Panasonic ASC970", "Panasonic"},
    {"Pelco", "Pelco"},
    {"Pelco-CM9700", "PelcoCM9700"},
    {"PowerAudio", "PowerAudio"},
    {"QX-santachi-D", "QX_santachi_D"},
    {"QX-santachi-V", "QX_santachi_V"},
    {"Respect", "Respect"},
    {"RT_AV", "RT_AV"},
    {"RT_RGB", "RT_RGB"},
    {"RT_VGA", "RT_VGA"},
    {"Sating", "Sating"},
    {"SIMPLYCONNECT", "SIMPLYCONNECT"},
    {"TCNP", "TCNP"},
    {"TOP", "TOP"},
    {"TRICOLOR (MM)", "TRICOLOR_MM"},
    {"TRICOLOR BIG", "TRICOLORHEX2"},
    {"TRICOLOR HEX", "TRICOLORHEX"},
    {"TRICOLOR HEX AV", "TRICOLORHEXAV"},
    {"TRICOLOR HEX RGB", "TRICOLORHEXRGB"},
    {"TRICOLOR2", "TRICOLOR2"},
    {"TRICOLOR3", "TRICOLOR3"},
    {"TRIOLION", "Triolion"},
    {"V-TECH", "V-TECH"},
    {"VTRON", "VTRON"},
    {"WM2", "WM2"},
    {"WV-Silmicro", "WVSilmicro"},
    {"ZHAOKE", "ZHAOKE"},
    {"ZHAOKE2", "ZHAOKE2"},
    {"上海金灿", "JINCAN"},
    {"上海锡木矩阵", "ScmLink"},
    {"中电讯视DVI", "CECV_DVI"},
    {"中电讯视HDMI", "CECV_HDMI"},
    {"中电讯视SDI", "CECV_SDI"},
    {"凌讯矩阵", "LINGXUN"},
    {"勒矽迪", "Silmicro"},
    {"北京利国", "LIGO"},
    {"博康网络矩阵", "Ravoz"},
    {"大连科迪", "KD"},
    {"大连科迪2", "KD2"},
    {"天地伟业", "TDWEIY"},
    {"安葵矩阵", "ANKUI"},
    {"宏创飞华", "HSFHVGA"},
    {"宽博MVM矩阵", "CuanBoMVM"},
    {"富泰尔", "Fertile"},
    {"巴可矩阵", "BLACKSON"},
    {"影佳矩阵", "PowerVideo"},
    {"拓创矩阵", "Qutronix"},
    {"拓创矩阵AV", "QutronixAV"},
    {"易控创新矩阵", "AnYiKong"},
    {"智博创达AV", "SZHAISUN_AV"},
    {"智博创达RGB", "SZHAISUN_RGB"},
    {"智博创达VGA", "SZHAISUN_VGA"},
    {"智敏矩阵", "MAINVAN"},
    {"智敏矩阵_SISO", "MAINVAN2"},
    {"波子矩阵", "WM"},
    {"深圳昊诚矩阵", "HC"},
    {"盘古混合矩阵", "PANGU3"},
    {"盘古矩阵(4Bytes)", "PANGU"},
    {"盘古矩阵(7Bytes)", "PANGU2"},
    {"科安信矩阵", "Kceye"},
    {"红苹果矩阵", "PearMain"},
    {"诶比矩阵", "AB"},
    {"金达莱", "Sddpm"},
    {"鸿远拓达", "HYTD"},

};

// Builds a made-up protocol row for tests that need a small registry of their own. Its switch
// command ignores all three arguments and gives back the same bytes each time, so a lookup result
// depends on nothing but the text searched for.
MatrixClass fixedRow(const char* className, const QString& name, const char* cmd) {
    MatrixRules r;
    // The length is found by scanning for the terminating zero, so a command passed here cannot
    // contain a 00 byte: everything after it would be dropped.
    const QByteArray bytes(cmd);
    // Capturing by value gives the stored function its own hold on the bytes, so it still works
    // after this function has returned. The explicit return type turns the QByteArray into the
    // MatrixCmd that the rule expects.
    r.switchCmd = [bytes](quint8, quint8, const MatrixRoute&) -> MatrixCmd { return bytes; };
    return ruleRow(className, name, QString(), std::move(r));
}

}  // namespace

// Compares the whole list at once, so a missing, extra, renamed or misplaced protocol fails it. A
// new protocol therefore needs a row in kListed at its sorted place, not at the end. Chinese names
// follow the Latin ones and run by character code rather than by pronunciation.
TEST(MatrixRegistry, ListsEveryProtocolInDisplayNameOrder) {
    const MatrixRegistry& reg = matrixRegistry();
    QStringList got;
    for (int i = 0; i < reg.count(); ++i)
        got << reg.at(i)->name + u'=' + reg.at(i)->id;
    QStringList want;
    for (const NameId& n : kListed)
        want << QString::fromUtf8(n.name) + u'=' + QString::fromUtf8(n.id);
    EXPECT_EQ(got, want);
    // The foundation's view lists the same classes once installed.
    installMatrixRegistry();
    // An assertion that stops the test, because the checks below use the registry's count to index
    // the foundation's view.
    ASSERT_EQ(matrixClassCount(), reg.count());
    EXPECT_EQ(matrixClassName(0), reg.at(0)->name);
    EXPECT_EQ(matrixClassId(reg.count() - 1), reg.at(reg.count() - 1)->id);
}

// Rebuilds the full registry from copies of its rows, fed in mixed order and partly repeated, and
// expects the same sequence as the shared one. Working on a local registry leaves the shared one
// untouched for other tests.
TEST(MatrixRegistry, RegistrationOrderDoesNotMatterAndTwiceIsOnce) {
    std::vector<MatrixClass> rows;
    for (int i = 0; i < matrixRegistry().count(); ++i)
        rows.push_back(*matrixRegistry().at(i));
    // A fixed seed keeps the mixed order the same on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 shuffle(7);
    std::shuffle(rows.begin(), rows.end(), shuffle);
    MatrixRegistry reg;
    for (const MatrixClass& c : rows)
        reg.registerClass(c);
    // Registers the first five shuffled rows a second time. The count check below would come out
    // five too high if repeats were added as new entries.
    for (int i = 0; i < 5; ++i)
        reg.registerClass(rows[size_t(i)]);
    ASSERT_EQ(reg.count(), matrixRegistry().count());
    for (int i = 0; i < reg.count(); ++i)
        EXPECT_EQ(reg.at(i)->className, matrixRegistry().at(i)->className);
}

TEST(MatrixRegistry, NamesCompareAsTextWithLettersCaseInsensitive) {
    struct Row {
        const char* a;
        const char* b;
        // The expected sign of the comparison, not its exact value: -1 when a sorts before b, 0
        // when they are equal, 1 when a sorts after b.
        int sign;
    };
    // The rows cover a prefix before its longer form, "-" before letters, and Latin before
    // Chinese. The "_" row fixes which way case is folded: "_" is 5F, between "A" at 41 and "a" at
    // 61, so folding to lower case would turn its sign round.
    const Row rows[] = {
        {"abc", "ABD", -1},
        {"Korvane", "Korvane (AV)", -1},
        {"V-TECH", "VTRON", -1},
        {"ZHAOKE2", "上海金灿", -1},
        {"上海金灿", "中电讯视DVI", -1},
        {"TOP", "top", 0},
        {"DPTECH (AUDIO)", "DPTECH (AV)", -1},
        {"_", "a", 1},  // "_" sorts after "A"
    };
    for (const Row& r : rows) {
        const int got = compareText(QString::fromUtf8(r.a), QString::fromUtf8(r.b));
        // Reduces any result to -1, 0 or 1: a value of -5 gives 0 - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " vs " << r.b;
        // Swapping the arguments must give exactly the negated number, not just the opposite sign.
        // Sorting relies on the two directions agreeing.
        EXPECT_EQ(-compareText(QString::fromUtf8(r.b), QString::fromUtf8(r.a)), got);
    }
}

// The leading "T" and one "_Matrix" are dropped, and what follows the marker is kept, so
// "THOPETIDE_Matrix2" gives "HOPETIDE2". In "TABC_MATRIX_Matrix" the upper-case marker goes and
// the last one stays, which shows that the first match counts and that case is ignored. A name
// with neither part comes back unchanged.
TEST(MatrixRegistry, IdentifierComesFromTheClassName) {
    const std::pair<const char*, const char*> rows[] = {
        {"TABC_Matrix", "ABC"},
        {"TABC_MATRIX_Matrix", "ABC_Matrix"},
        {"THOPETIDE_Matrix2", "HOPETIDE2"},
        {"TKorvane_AV_Matrix", "Korvane_AV"},
        {"Plain", "Plain"},
    };
    for (const auto& [cls, id] : rows)
        EXPECT_EQ(matrixIdFromClassName(QString::fromLatin1(cls)), QString::fromLatin1(id));
}

TEST(MatrixRegistry, FindsByIdWithoutRegardToCase) {
    const MatrixRegistry& reg = matrixRegistry();
    // An empty id stands for the basic protocol, TKorvane_Matrix. The assertion comes first
    // because the next line dereferences the result.
    ASSERT_TRUE(reg.find(QString()));
    EXPECT_EQ(reg.find(QString())->className, QStringLiteral("TKorvane_Matrix"));
    ASSERT_TRUE(reg.find(QStringLiteral("korvane_av")));
    EXPECT_EQ(reg.find(QStringLiteral("korvane_av"))->name, QStringLiteral("Korvane (AV)"));
    EXPECT_EQ(reg.find(QStringLiteral("v-tech"))->id, QStringLiteral("V-TECH"));
    // An unknown id gives null and does not fall back to the basic protocol as an empty one does.
    // Callers must tell the two cases apart.
    EXPECT_EQ(reg.find(QStringLiteral("NoSuchMatrix")), nullptr);
    EXPECT_EQ(reg.create(QStringLiteral("NoSuchMatrix")), nullptr);
    EXPECT_TRUE(reg.create(QStringLiteral("PANGU")));
}

// Zed is registered first, yet Alpha must win, because the lookup follows display-name order and
// not registration order.
TEST(MatrixRegistry, TwoClassesWithOneIdResolveToTheFirstName) {
    MatrixRegistry reg;
    reg.registerClass(fixedRow("TZed_Matrix", QStringLiteral("Zed"), "z"));
    MatrixClass b = fixedRow("TAlpha_Matrix", QStringLiteral("Alpha"), "a");
    // Overwrites the id before registering, so that both rows answer to "Zed" while their names
    // and class names stay different.
    b.id = QStringLiteral("Zed");
    reg.registerClass(b);
    EXPECT_EQ(reg.find(QStringLiteral("zed"))->className, QStringLiteral("TAlpha_Matrix"));
    // The empty id looks for the basic protocol itself, so a registry without it gives null rather
    // than its first row.
    EXPECT_EQ(reg.find(QString()), nullptr);  // no basic protocol registered
}

// The numbers passed are address 1, kind, input 1 and output 2, with kind 0 leaving the kind open.
// Matches come back as display names in list order, so the expected lists must be written in that
// order too.
TEST(MatrixRegistry, FindsProtocolsBySampleCommand) {
    const MatrixRegistry& reg = matrixRegistry();
    // The maker's basic video command and every protocol building the same one.
    const QStringList basic = reg.findByCmd(1, 0, 1, 2, QStringLiteral("1,2,1,D,V"));
    EXPECT_EQ(basic, (QStringList{QStringLiteral("Delvora"), QStringLiteral("Korvane"),
                                  QStringLiteral("QX-santachi-D")}));
    // Case counts for typed text.
    EXPECT_TRUE(reg.findByCmd(1, 0, 1, 2, QStringLiteral("1,2,1,d,v")).isEmpty());
    // Hex typed with blanks: the PANGU 4-byte frame BB 01 00 01 and its twin.
    EXPECT_EQ(reg.findByCmd(1, 0, 1, 2, QStringLiteral("bb 01 00 01")),
              (QStringList{QStringLiteral("HOPETIDE"), QStringLiteral("盘古矩阵(4Bytes)")}));
    // A kind given is the only kind tried: IWESUN has video and VGA forms.
    EXPECT_TRUE(
        reg.findByCmd(1, 0xA0, 1, 2, QStringLiteral("02 30 30 46 30 31 30 32 03")).isEmpty());
    // The same bytes that found nothing under kind 0xA0 find IWESUN once the kind is left open.
    EXPECT_EQ(reg.findByCmd(1, 0, 1, 2, QStringLiteral("02 30 30 46 30 31 30 32 03")),
              QStringList{QStringLiteral("IWESUN")});
    EXPECT_TRUE(reg.findByCmd(1, 0, 1, 2, QStringLiteral("no such command")).isEmpty());
}

// The second command starts with all the bytes of the first, so a search that accepted a prefix
// would return Three along with Two for "3C 53". In "3C5" the pairs are read from the left, giving
// 3C and then 05, which is the command of Odd.
TEST(MatrixRegistry, ATypedHexTextMatchesExactlyThoseBytes) {
    MatrixRegistry reg;
    reg.registerClass(fixedRow("TTwo_Matrix", QStringLiteral("Two"), "\x3C\x53"));
    reg.registerClass(fixedRow("TThree_Matrix", QStringLiteral("Three"), "\x3C\x53\x57"));
    reg.registerClass(fixedRow("TOdd_Matrix", QStringLiteral("Odd"), "\x3C\x05"));
    EXPECT_EQ(reg.findByCmd(1, 0, 1, 2, QStringLiteral("3C 53")), QStringList{"Two"});
    // An odd last digit is read alone.
    EXPECT_EQ(reg.findByCmd(1, 0, 1, 2, QStringLiteral("3C5")), QStringList{"Odd"});
}

TEST(MatrixRegistry, ExportsTheProtocolTable) {
    vx::test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("protocols.csv"));
    ASSERT_TRUE(matrixRegistry().exportToFile(file));
    QFile f(file);
    // Opened without text mode, so line ends arrive untranslated and the split on CR LF below
    // tests what was really written.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is GBK, not UTF-8, and must be decoded before any text is compared. Skipping empty
    // parts drops the piece left after a closing line end, which would otherwise upset the line
    // count.
    const QStringList lines = gbk::decode(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One heading line plus one line for each protocol. Stopping here on a mismatch also protects
    // the access to lines[0].
    ASSERT_EQ(lines.size(), matrixRegistry().count() + 1);
    // The last two headings are quoted because they contain spaces; the same rule puts quotes
    // round "TRICOLOR HEX" further down, though it has no comma.
    EXPECT_EQ(lines[0], QStringLiteral("协议名称,内部标识,备注,支持场景,支持单命令多指令,"
                                       "\"ASCII 指令（地址1 输入1 输出2）\","
                                       "\"HEX 指令（地址1 输入1 输出2）\""));
    const auto lineOf = [&](const QString& id) {
        for (const QString& l : lines) {
            // A plain split on commas that knows nothing of quotes. It finds the id because no
            // display name in the list contains a comma; one that did would shift the fields. The
            // match is case-sensitive.
            if (l.section(u',', 1, 1) == id)
                return l;
        }
        // An id that is not found yields an empty line, so the comparison using it fails instead
        // of crashing.
        return QString();
    };
    // Scenes, a printable command and its hex form.
    EXPECT_EQ(lineOf(QStringLiteral("Korvane")),
              QStringLiteral("Korvane,Korvane,Korvane,是,,\"1,2,1,D,V\","
                             "\"31 2C 32 2C 31 2C 44 2C 56\""));
    // Multi-switch, binary command: no ASCII column.
    EXPECT_EQ(lineOf(QStringLiteral("TRICOLORHEX")),
              QStringLiteral("\"TRICOLOR HEX\",TRICOLORHEX,\"北京淳中视讯 HEX 矩阵协议\",是,是,,"
                             "\"96 01 01 04 A0 01 00 3D\""));
    // A carriage return leaves only the hex column.
    EXPECT_TRUE(
        lineOf(QStringLiteral("IWESUN2")).contains(QStringLiteral(",,\"47 30 32 3C 30 31 0D\"")));
    // An export onto a folder fails.
    EXPECT_FALSE(matrixRegistry().exportToFile(root.path()));
}
