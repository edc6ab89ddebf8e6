// The device information tree: version records, names, the tree a refresh builds, and the
// dialog against the controller emulator.

#include "settings/device_info.h"
#include "foundation/text/gbk_codec.h"
#include "settings/device_info_form.h"
#include "settings/settings_fixture.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>

namespace vx {
namespace {

// Byte 0, product, type major, type minor, hardware, then 12 version bytes and one more.
QString record(int product, int major, int minor, int hardware, std::array<int, 4> main,
               std::array<int, 4> sub = {}, std::array<int, 4> sub2 = {}) {
    // The result is 1 + 4 + 12 + 1 = 18 bytes, written as 36 upper-case hex digits. The tests for
    // broken records rely on that length.
    QByteArray b;
    b.append(char(0));
    for (int v : {product, major, minor, hardware})
        b.append(char(v));
    // Versions left out by the caller become four zero bytes, which the parser reports as "N/A".
    for (const auto& part : {main, sub, sub2})
        for (int v : part)
            b.append(char(v));
    // This closing byte comes back as the node's extra field, so 7 shows that the parser read to
    // the very end of the record.
    b.append(char(7));
    return QString::fromLatin1(b.toHex().toUpper());
}

TEST(VersionRecords, FieldsVersionsAndBrokenRecords) {
    // The record is the fifth comma-separated item, after the command and three numbers.
    const std::optional<HVNode> n = parseVersionLine(
        QStringLiteral("RHVR,1,0,1,") + record(3, 16, 2, 5, {0, 0, 0, 0}, {1, 2, 3, 4}));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->productId, 3);
    EXPECT_EQ(n->typeMajor, 16);
    EXPECT_EQ(n->typeMinor, 2);
    EXPECT_EQ(n->hardwareVersion, QStringLiteral("5"));
    EXPECT_EQ(n->mainVersion, QStringLiteral("N/A"));  // all four bytes 0
    EXPECT_EQ(n->subVersion, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(n->subVersion2, QStringLiteral("N/A"));
    EXPECT_EQ(n->extra, 7);

    // A valid record to spoil: cutting 36 digits to 34 drops the last byte, and adding "ZZ"
    // restores the length with characters that are not hex. An empty item fails as well.
    const QString good = record(1, 1, 0, 1, {1, 0, 0, 0});
    for (const QString& line :
         QStringList{QStringLiteral("RHVR,1,0,1"),                   // no record item
                     QStringLiteral("RHVR,1,0,1,") + good.left(34),  // one byte short
                     QStringLiteral("RHVR,1,0,1,") + good.left(34) + QStringLiteral("ZZ"),
                     QStringLiteral("RHVR,1,0,1,")})
        EXPECT_FALSE(parseVersionLine(line)) << line.toStdString();
}

TEST(VersionRecords, TheOneZeroLineMeansNotSupported) {
    // The zero line counts as "not supported" when it is the sole line of an answer. Twice in one
    // answer it is merely two lines without a record, leaving no nodes and the flag unset.
    EXPECT_TRUE(parseVersionLines({QStringLiteral("RHVR,0,0,0")}).notSupported);
    const HVReadResult two =
        parseVersionLines({QStringLiteral("RHVR,0,0,0"), QStringLiteral("RHVR,0,0,0")});
    EXPECT_FALSE(two.notSupported);
    EXPECT_TRUE(two.nodes.empty());
}

TEST(DeviceInfoNamesFile, DefaultsAndLookups) {
    // A missing file is no error. Lookups fall back to the text for an unknown type, with the
    // number in brackets where there is one; device() and word() have none to show.
    const DeviceInfoNames none =
        DeviceInfoNames::load(QStringLiteral("/nonexistent/DeviceInfo.txt"));
    EXPECT_EQ(none.device(), QStringLiteral("未知类型"));
    EXPECT_EQ(none.product(3), QStringLiteral("未知类型(3)"));
    EXPECT_EQ(none.category(2), QStringLiteral("未知类型(2)"));
    EXPECT_EQ(none.cardType(16, 2), QStringLiteral("未知类型(16.2)"));
    EXPECT_EQ(none.word(QStringLiteral("Slot")), QStringLiteral("未知类型"));

    // The sections use different keys: a plain number for products, "major.minor" for card types
    // and the word itself under [Lang]. A key with an empty value, such as 16.3, is treated like a
    // missing one.
    test::TempDataRoot root;
    // A plain names file in the system code page (a scrambled one is read the same way).
    root.write(QStringLiteral("Lang/DeviceInfo.txt"),
               gbk::encode(QStringLiteral("[SDevice]\r\n1=拼接控制器\r\n[SProduct]\r\n3=VW-3000\r\n"
                                          "[SType]\r\n16.2=DVI 输入卡\r\n16.3=\r\n[Lang]\r\n"
                                          "Slot=槽位\r\n")));
    const DeviceInfoNames names =
        DeviceInfoNames::load(root.file(QStringLiteral("Lang/DeviceInfo.txt")));
    EXPECT_EQ(names.device(), QStringLiteral("拼接控制器"));
    EXPECT_EQ(names.product(3), QStringLiteral("VW-3000"));
    EXPECT_EQ(names.cardType(16, 2), QStringLiteral("DVI 输入卡"));
    EXPECT_EQ(names.cardType(16, 3), QStringLiteral("未知类型(16.3)"));  // empty value
    EXPECT_EQ(names.word(QStringLiteral("Slot")), QStringLiteral("槽位"));
}

// Answers from tables; a kind and index without an entry fails the read.
class TableSource : public DeviceInfoSource {
public:
    // Maps kind and index to the return code and the lines of the answer, so a test can also enter
    // a negative code to imitate a refusal.
    std::map<std::pair<int, int>, std::pair<int, QStringList>> versions;
    QList<int> inputs;
    QList<int> outputs;
    bool inputsValid = true;
    // Logs requests in the order they were made, including failed ones, so a test can show what
    // was not asked for.
    std::vector<std::pair<int, int>> reads;

    // Without an entry it returns 0 and leaves lines untouched, which the tree builder takes as a
    // failed read.
    int readHardwareVersions(int kind, int index, QStringList& lines) override {
        reads.push_back({kind, index});
        const auto it = versions.find({kind, index});
        if (it == versions.end())
            return 0;
        lines = it->second.second;
        return it->second.first;
    }
    QString readDeviceId() override { return QStringLiteral("1-2-3-4"); }
    // The count and the valid flag are separate answers: a list can arrive and still be marked
    // invalid.
    int readInputCards(QList<int>& cards, bool& valid) override {
        cards = inputs;
        valid = inputsValid;
        return int(inputs.size());
    }
    int readOutputCards(QList<int>& cards, bool& valid) override {
        cards = outputs;
        valid = true;
        return int(outputs.size());
    }
};

QString line(int kind, int index, const QString& rec) {
    // Gives the answer format that parseVersionLine expects, with the third number fixed at 1.
    return QStringLiteral("RHVR,%1,%2,1,%3").arg(kind).arg(index).arg(rec);
}

TEST(DeviceInfoTree, SlotsGroupTwoEntriesAndTheLastMainBoardNamesTheDevice) {
    TableSource src;
    // Two main boards answer, with products 3 and 4. The root is named after the last one, hence
    // the 4 in its text.
    src.versions[{1, 0}] = {2,
                            {line(1, 0, record(3, 1, 0, 1, {1, 0, 0, 0})),
                             line(1, 0, record(4, 1, 1, 1, {1, 0, 0, 0}))}};
    src.versions[{2, 0}] = {1, {QStringLiteral("RHVR,0,0,0")}};
    // Input entries are counted from 1 and entry n is read at index 2n - 1, so entries 1, 2 and 3
    // use 1, 3 and 5. The index doubles as the minor type, which lets the checks below tell the
    // cards apart.
    for (int index : {1, 3, 5})
        src.versions[{3, index}] = {1, {line(3, index, record(1, 16, index, 1, {2, 0, 0, 0}))}};
    // Two entries share a slot: entries 1 and 2 form slot 1, and entry 3 is alone in slot 2
    // because entry 4 is 0, meaning empty.
    src.inputs = {1, 1, 1, 0};
    src.outputs = {};
    std::vector<int> progress;
    QStringList errors;
    const std::vector<DeviceInfoRow> tree = buildDeviceInfoTree(
        src, DeviceInfoNames(),
        {[&](int p) { progress.push_back(p); }, [&](const QString& e) { errors << e; }});
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(tree.size(), 1u);
    const DeviceInfoRow& root = tree[0];
    EXPECT_EQ(root.columns[0], QStringLiteral("未知类型(4) (ID: 1-2-3-4)"));
    ASSERT_EQ(root.children.size(), 4u);  // two boards, inputs, outputs
    EXPECT_EQ(root.children[0].children.size(), 2u);
    // A board that answers with the zero line keeps its branch, with the message as its child, and
    // the build goes on without reporting an error.
    EXPECT_EQ(root.children[1].children[0].columns[0], QStringLiteral("该设备不支持此功能！"));
    const DeviceInfoRow& inputs = root.children[2];
    ASSERT_EQ(inputs.children.size(), 2u);
    EXPECT_EQ(inputs.children[0].columns[0], QStringLiteral("未知类型 1"));
    EXPECT_EQ(inputs.children[0].children.size(), 2u);  // entries 1 and 2
    EXPECT_EQ(inputs.children[1].columns[0], QStringLiteral("未知类型 2"));
    // The columns are type name, hardware version, then the main and the two sub versions. Minor
    // type 3 belongs to index 3, so this is entry 2.
    EXPECT_EQ(inputs.children[0].children[1].columns,
              (QStringList{"未知类型(16.3)", "1", "2.0.0.0", "N/A", "N/A"}));
    // The empty entry 4 is not read.
    EXPECT_EQ(src.reads.back(), (std::pair<int, int>{3, 5}));
    EXPECT_EQ(progress, (std::vector<int>{0, 5, 10, 32, 43, 55, 55, 100}));
}

TEST(DeviceInfoTree, AFailedReadStopsWithTheTreeSoFar) {
    TableSource src;
    src.versions[{1, 0}] = {1, {line(1, 0, record(3, 1, 0, 1, {1, 0, 0, 0}))}};
    // A return of -2 ends the build with the "not supported" message. The first board was already
    // read, so its branch stays in the tree.
    src.versions[{2, 0}] = {-2, {}};
    QStringList errors;
    // The progress callback is left empty here, so the builder has to cope with a caller that sets
    // just one of the two.
    std::vector<DeviceInfoRow> tree =
        buildDeviceInfoTree(src, DeviceInfoNames(), {{}, [&](const QString& e) { errors << e; }});
    EXPECT_EQ(errors, QStringList{"该设备不支持此功能！"});
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].children.size(), 1u);

    // Now the very first read returns 0: the general communication message appears instead, and
    // with no board read there is not even a root.
    src.versions.clear();
    errors.clear();
    tree =
        buildDeviceInfoTree(src, DeviceInfoNames(), {{}, [&](const QString& e) { errors << e; }});
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(errors, QStringList{"从设备中读取信息失败，请检查设备状态和通讯设置！"});
}

TEST(DeviceInfoTree, AnInvalidCardListSaysNotSupported) {
    TableSource src;
    src.versions[{1, 0}] = {1, {line(1, 0, record(3, 1, 0, 1, {1, 0, 0, 0}))}};
    // The second board has to answer too, because a failed read there would end the build before
    // the card lists are asked for.
    src.versions[{2, 0}] = {1, {line(2, 0, record(3, 2, 0, 1, {1, 0, 0, 0}))}};
    // Unlike a failed version read, an invalid list does not stop the build; the message becomes
    // the child of the inputs branch, the third one under the root.
    src.inputsValid = false;
    const std::vector<DeviceInfoRow> tree = buildDeviceInfoTree(src, DeviceInfoNames(), {});
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].children[2].children[0].columns[0], QStringLiteral("该设备不支持此功能！"));
}

class DeviceInfoDialog : public test::SettingsTest {};

QStringList topTexts(const QTreeWidget* tree) {
    QStringList out;
    // The top-level count is checked first because topLevelItem(0) is null in an empty tree.
    for (int i = 0; tree->topLevelItemCount() > 0 && i < tree->topLevelItem(0)->childCount(); ++i)
        out << tree->topLevelItem(0)->child(i)->text(0);
    return out;
}

TEST_F(DeviceInfoDialog, RefreshesOnceWhenShownAndOnRequestOnly) {
    VXDeviceInfoForm form(*magr, magr.get(), DeviceInfoNames());
    form.show();
    // The root item and the end of the refresh are waited for separately, as the buttons and the
    // progress bar are checked in their final state.
    ASSERT_TRUE(test::eventually([&] { return form.tlDevice->topLevelItemCount() == 1; }, 10000));
    ASSERT_TRUE(test::eventually([&] { return !form.refreshing(); }, 10000));
    EXPECT_EQ(form.tlDevice->topLevelItem(0)->text(0),
              QStringLiteral("未知类型(1) (ID: 12-34-56-78)"));
    EXPECT_EQ(topTexts(form.tlDevice).size(), 4);
    EXPECT_TRUE(form.btnClose->isEnabled());
    EXPECT_FALSE(form.pbProgress->isVisible());
    // Taken as the cost of one full refresh: it must stay the same after the window events and
    // exactly double after the button click.
    const int reads = emulator->frameCount(QStringLiteral("RHVR"));
    EXPECT_GT(reads, 2);

    // Becoming the active window again reads nothing.
    QEvent activate(QEvent::WindowActivate);
    // Sends the activation event directly, so the check does not depend on the window system;
    // hiding and showing the form again covers the show event.
    QApplication::sendEvent(&form, &activate);
    form.hide();
    form.show();
    // Gives a read started by mistake time to reach the emulator before the frames are counted.
    QTest::qWait(50);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("RHVR")), reads);

    form.btnRefresh->click();
    // The flag must be set by the time click() returns. Otherwise the wait on the next line could
    // pass before the refresh had begun.
    EXPECT_TRUE(form.refreshing());
    ASSERT_TRUE(test::eventually([&] { return !form.refreshing(); }, 10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("RHVR")), 2 * reads);
    form.close();
}

TEST_F(DeviceInfoDialog, AFailedReadShowsOneBoxAndEnablesTheButtonsAgain) {
    // Refusing is an answer, unlike staying silent, so the form reports "not supported" rather
    // than a communication failure.
    emulator->faults().setFor(QStringLiteral("RHVR"), emu::FaultRule::refused());
    VXDeviceInfoForm form(*magr, magr.get(), DeviceInfoNames());
    form.show();
    ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 10000));
    // A second message box could follow the first, so the test waits a little before comparing the
    // whole list.
    QTest::qWait(50);
    EXPECT_EQ(prompts.shown, QStringList{"E:该设备不支持此功能！"});
    EXPECT_EQ(form.tlDevice->topLevelItemCount(), 0);
    EXPECT_TRUE(form.btnRefresh->isEnabled());
    EXPECT_TRUE(form.btnClose->isEnabled());
    form.close();
}

// Closed while the controller keeps one answer back after answering the first read: the
// read's later steps run on without the form (their progress goes nowhere) and the form,
// its link and its worker go away cleanly.
TEST_F(DeviceInfoDialog, ClosingAfterPartOfTheReadEndsItWithoutTouchingTheForm) {
    emulator->faults().setFor(QStringLiteral("REID"), emu::FaultRule::silent());
    // Baseline for the last check: destroying the form in the middle of a read must not add to
    // this count.
    const int waits = magr->ownerThreadWaits();
    // Held by pointer so the form can be destroyed at a chosen moment while the read is still
    // running.
    auto form = std::make_unique<VXDeviceInfoForm>(*magr, magr.get(), DeviceInfoNames());
    form->show();
    // Once REID has been sent, the read is under way and stuck on the silent command, which is the
    // state the form must be closed in.
    ASSERT_TRUE(test::eventually([&] { return emulator->frameCount(QStringLiteral("REID")) > 0; },
                                 10000));
    EXPECT_TRUE(form->refreshing());
    form.reset();
    // The read outlives the form, so the test waits until it has given up its exclusive hold on
    // the link.
    ASSERT_TRUE(test::eventually([&] { return !magr->exclusive(); }, 10000));
    // Leaves time for late callbacks to run; a message box caused by one of them would then show
    // up in the list.
    QTest::qWait(100);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waits);
}

}  // namespace
}  // namespace vx
