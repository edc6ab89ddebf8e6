// The plan file: bytes built by hand for a tree holding every step kind, round trips, files
// of older consoles with members missing, classes this console does not know, damaged and
// missing files, trees nested as deep as the reader takes, and items stored without a Guid.

#include "plans/plan_file.h"
#include "foundation/users/user_mgr.h"
#include "plans/plan_list_model.h"
#include "plans/plan_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace vx;
using namespace vx::plans;

namespace {

// A component stream written by hand, byte by byte.
class HandStream {
public:
    // Every writer below appends here and hands back the object, so a chain of calls reads in file
    // order. The buffer is public because one finished stream can be put inside another with
    // raw(), and because tests search saved files for it.
    QByteArray bytes;

    HandStream& raw(const QByteArray& b) {
        bytes += b;
        return *this;
    }
    // The conversion to char keeps the low eight bits, so callers can pass 0x80 or 0xFF as plain
    // ints.
    HandStream& byte(int b) {
        bytes += char(b);
        return *this;
    }
    // One length byte, then the text, with no type tag in front. Class names, component names and
    // record names take this form. The length has to stay at 255 or below: a longer text would be
    // written whole behind a length that had wrapped.
    HandStream& shortString(const QByteArray& utf8) {
        return byte(int(utf8.size())).raw(utf8);
    }
    HandStream& name(const char* n) { return shortString(n); }
    // Tag 2 and one byte in two's complement, so -1 becomes 02 FF. Outside -128..127 the upper
    // bits are lost without notice; such values need int16().
    HandStream& int8(int v) { return byte(2).byte(v & 0xFF); }
    // Tag 3, low byte first: 0x4031 becomes 03 31 40.
    HandStream& int16(int v) { return byte(3).byte(v & 0xFF).byte((v >> 8) & 0xFF); }
    // The tag is the value here, 9 for true and 8 for false, with no byte after it.
    HandStream& boolean(bool v) { return byte(v ? 9 : 8); }
    HandStream& ascii(const QByteArray& text) { return byte(6).shortString(text); }
    // Tag 18, then the number of UTF-16 units as a 32-bit little-endian integer, then each unit
    // low byte first. The count is in units and not in bytes: a caption of seven Chinese
    // characters gives 12 07 00 00 00 and fourteen more bytes.
    HandStream& wide(const QString& text) {
        byte(18);
        char n[4];
        qToLittleEndian<qint32>(qint32(text.size()), n);
        raw(QByteArray(n, 4));
        for (QChar c : text)
            byte(c.unicode() & 0xFF).byte(c.unicode() >> 8);
        return *this;
    }
    // An enum value is stored by its spelling, as tag 7 and a short string, so renaming a constant
    // in the stored form would make existing files unreadable for that record.
    HandStream& ident(const QByteArray& id) { return byte(7).shortString(id); }
    // An 80-bit float: 0, or 2 to the power e.
    HandStream& zero() { return byte(5).raw(QByteArray(10, '\0')); }
    // Little-endian: eight mantissa bytes with just the top bit set, then the exponent with its
    // bias of 16383. For e = -1 the exponent is 16382, 0x3FFE, which gives 05, seven zeros, 80 FE
    // 3F. Since the mantissa is fixed, tests have to use times that are powers of two, and those
    // are exact in a double as well.
    HandStream& power(int e) {
        const int exponent = 16383 + e;
        return byte(5)
            .raw(QByteArray(7, '\0'))
            .byte(0x80)
            .byte(exponent & 0xFF)
            .byte(exponent >> 8);
    }
    // Tag 1 opens the list, each line is a tagged string, and a zero byte closes it, so no count
    // is stored.
    HandStream& lines(const QList<QByteArray>& ls) {
        byte(1);
        for (const QByteArray& l : ls)
            ascii(l);
        return byte(0);
    }
    // A zero byte where a name could stand ends the sequence. A component needs two of them: the
    // first ends its records, the second its child components.
    HandStream& end() { return byte(0); }
};

QByteArray componentName(const QByteArray& guid) {
    // The opening brace and the last two hex digits are left out. For guidOf(2) this gives "A",
    // 00000002, eighteen zeros and "AB". Two Guids that differ in the last two digits alone would
    // share a name, which is why guidOf() varies the front. An empty Guid gives plain "A".
    QByteArray hex = guid;
    hex.replace("-", "");
    return "A" + hex.mid(1, 30);
}

QByteArray guidOf(int n) {
    // The number is padded to eight decimal digits, so 17 gives
    // {00000017-0000-0000-0000-00000000ABCD}. The letters at the end give a search that ignores
    // case something to ignore.
    return "{" + QByteArray::number(n).rightJustified(8, '0') +
           "-0000-0000-0000-00000000ABCD}";
}

// The inherited records of every item.
void itemHead(HandStream& s, const char* cls, int n, const std::function<void()>& caption,
              bool enabled, int scene, int mon, const char* link,
              const QList<QByteArray>& cmds = {}) {
    // Class and component name open the item without a tag; after them each record is a name and a
    // tagged value. The order of the records is part of what the byte comparison checks. The item
    // is left open here, so the caller adds its own records and then the two closing zeros.
    s.name(cls).shortString(componentName(guidOf(n)));
    s.name("Guid").ascii(guidOf(n));
    s.name("Caption");
    // The callback has to write exactly one value. It exists because a caption can be a short
    // string or a wide one; writing none or two would make the next record name be read out of
    // place.
    caption();
    s.name("Enabled").boolean(enabled);
    // Scene and monitor go through the one-byte form, so callers have to stay at 127 or below.
    s.name("SceneId").int8(scene);
    s.name("MonId").int8(mon);
    s.name("ComType").ident(link);
    // A step without commands has no such record at all, as opposed to an empty list.
    if (!cmds.isEmpty())
        s.name("Cmds.Strings").lines(cmds);
}

void simpleStep(HandStream& s, const char* cls, int n, const QByteArray& caption, int scene,
                int mon, const char* link, const QList<QByteArray>& cmds = {}) {
    // Such a step is enabled and adds no records of its own, so the two zeros can follow the head
    // at once. The cycle step is disabled and has more records, and therefore calls itemHead()
    // directly.
    itemHead(s, cls, n, [&] { s.ascii(caption); }, true, scene, mon, link, cmds);
    s.end().end();
}

// The plan records after the inherited ones, up to the list count.
void planTail(HandStream& s, const char* user, bool byTime, bool zeroTime, bool byCycle,
              int buttonIndex, int hotKey, int count) {
    // An empty user leaves the record out, while the times and flags below are written even at
    // zero or false.
    if (*user)
        s.name("User").ascii(user);
    s.name("CallByTime").boolean(byTime);
    s.name("CallTime");
    zeroTime ? s.zero() : s.power(-1);  // 00:00 or 12:00
    s.name("CallByCycle").boolean(byCycle);
    s.name("CallInterval").zero();
    s.name("ButtonIndex").int8(buttonIndex);
    s.name("HotKey");
    // Integers take the smallest form that holds them: 0 fits one byte, 0x4031 is 16433 and needs
    // two.
    hotKey > 127 ? s.int16(hotKey) : s.int8(hotKey);
    // The count is followed directly by that many complete components, still inside this record.
    // List therefore comes last, the count has to match the items the caller writes next, and the
    // caller's two zeros come after the last of them.
    s.name("List").int8(count);
}

// Root group > plan with one step of every kind, and an empty group.
QByteArray everyKindFile() {
    // These bytes serve as the expected output of a save and as the input of a load. They are made
    // without the classes under test, so an error that writer and reader share still shows. A
    // change here needs the same change in everyKindTree().
    HandStream s;
    // The length is given because the fourth byte is zero and would otherwise end the literal
    // after three bytes. "TPF0" is the signature of a binary Delphi component stream.
    s.raw(QByteArray("\xAA\x55\xFF\x00", 4)).raw("TPF0");
    itemHead(s, "TVXProjectGroup", 1, [&] { s.ascii("Root"); }, true, 0, 0, "ctCtrl");
    // The root is a group and carries the same records as a plan. It has no user, so that record
    // is missing, and 2 to the power -1 is half a day, 12:00.
    s.name("CallByTime").boolean(false).name("CallTime").power(-1);
    s.name("CallByCycle").boolean(false).name("CallInterval").power(-6);  // 22.5 minutes
    // The two entries counted here are the plan "Morning" and the group "Empty".
    s.name("ButtonIndex").int8(-1).name("HotKey").int8(0).name("List").int8(2);
    {
        itemHead(s, "TVXProject", 2, [&] { s.ascii("Morning"); }, true, 0, 0, "ctCtrl");
        // The last argument, 10, has to equal the number of steps written below, items 10 to 19.
        // The times are both zero although the plan is called by time and by cycle, so zero has to
        // be stored and not taken for "not set".
        planTail(s, "{Admin}", true, true, true, 66, 0x4031, 10);
        // The wide form is needed for a caption outside ASCII. The tree built for comparison
        // leaves this caption alone, so the record also pins the caption the class gives itself.
        itemHead(s, "TVXProjectCtrlItem", 10, [&] { s.wide(QStringLiteral("拼接器场景调用")); },
                 true, 5, 1, "ctCtrl");
        s.end().end();
        simpleStep(s, "TVXProjectLargeScrSceneItem", 11, "wall", 3, 0, "ctLargeScr");
        simpleStep(s, "TVXProjectDecoderModeItem", 12, "modes", 0, 0, "ctCtrl",
                   {"9,1", "10,4"});
        simpleStep(s, "TVXProjectDecoderItem", 13, "sources", 0, 0, "ctCtrl",
                   {"{CAM-1},9,1", "{CAM-2},9,2"});
        simpleStep(s, "TVXProjectVNCItem", 14, "capture", 0, 0, "ctCtrl", {"PC1,11,0"});
        {
            // This step is disabled as a whole while the first entry of its group is enabled, so
            // the two flags cannot be mixed up unnoticed.
            itemHead(s, "TVXProjectMatrixCycleItem", 15, [&] { s.ascii("cycle"); }, false, 0, 0,
                     "ctCtrl");
            // The members of the nested object are not a component of their own. They are written
            // flat, under names with the prefix "Group.".
            s.name("Group.Name").ascii("night");
            s.name("Group.Enabled").boolean(true);
            s.name("Group.StartTime").power(-1);
            s.name("Group.EndTime").power(-2);
            s.name("Group.AutoMode").boolean(false);
            // 14 opens a collection and 1 opens an entry in it. The end() after Output closes the
            // entry, and the one after that closes the collection. Inside an entry the record
            // names have no prefix.
            s.name("Group.Group").byte(14).byte(1);
            s.name("Enabled").boolean(true).name("Interval").zero();
            s.name("Matrix").ident("ctMatrixHDMI").name("Inputs").ascii("2-4,7");
            s.name("Output").int8(3).end();
            s.end();  // collection
            // This entry has no Inputs record because its input list is empty, whereas Output is
            // written although it is 0. The interval is 1/1024 of a day.
            s.name("Group.Auto").byte(14).byte(1);
            s.name("Enabled").boolean(false).name("Interval").power(-10);
            s.name("Matrix").ident("ctMatrixVga").name("Output").int8(0).end();
            s.end();
            s.name("Group.DefaultInterval").zero();
            s.end().end();
        }
        simpleStep(s, "TVXProjectMatrixItem", 16, "routes", 0, 0, "ctMatrixVideo",
                   {"1=2", "3=4"});
        simpleStep(s, "TVXProjectMatrixGroupItem", 17, "mscene", 8, 0, "ctMatrixDVI2");
        simpleStep(s, "TVXProjectMatrixCycleGroupItem", 18, "mcycle", 2, 6, "ctMatrixSDI");
        // An empty caption is still written, as 06 00. Without the record a reader would fall back
        // on the caption of the kind.
        simpleStep(s, "TVXProjectCustomItem", 19, "", 0, 0, "ctLargeScr", {"#<call,2>", "AA 55"});
        s.end().end();
    }
    itemHead(s, "TVXProjectGroup", 3, [&] { s.ascii("Empty"); }, true, 0, 0, "ctCtrl");
    // A group with nothing in it still writes its list with count 0.
    planTail(s, "", false, false, false, -1, 0, 0);
    s.end().end();
    s.end().end();
    return s.bytes;
}

// The tree everyKindFile() holds, made through the classes.
std::unique_ptr<ProjectGroup> everyKindTree() {
    auto root = std::make_unique<ProjectGroup>();
    // A null caption keeps the one the class sets, while "" stores an empty one; the tree needs
    // both. The reference returned is to the base class, so members of a concrete step need a cast
    // back, as for the cycle step below.
    const auto ident = [](ProjectItem& item, int n, const char* caption) -> ProjectItem& {
        item.setGuid(QString::fromLatin1(guidOf(n)));
        if (caption)
            item.setCaption(QString::fromUtf8(caption));
        return item;
    };
    ident(*root, 1, "Root");
    root->callTime = 0.5;
    root->callInterval = 1.0 / 64;
    // callInterval of this plan is not set below although the file holds zero for it, so the
    // comparison also pins 0 as the value of a new plan. A group starts at 30 minutes, which is
    // why "Empty" has to be set to 0 by hand.
    auto& plan = root->add<Project>();
    ident(plan, 2, "Morning");
    plan.user = QStringLiteral("{Admin}");
    plan.callByTime = true;
    plan.callTime = 0;
    plan.callByCycle = true;
    plan.buttonIndex = 66;
    plan.hotKey = 0x4031;
    auto& ctrl = ident(plan.add<ProjectCtrlItem>(), 10, nullptr);
    ctrl.setSceneId(5);
    ctrl.setMonId(1);
    ident(plan.add<ProjectLargeScrSceneItem>(), 11, "wall").setSceneId(3);
    ident(plan.add<ProjectDecoderModeItem>(), 12, "modes").setCmds({"9,1", "10,4"});
    ident(plan.add<ProjectDecoderItem>(), 13, "sources").setCmds({"{CAM-1},9,1", "{CAM-2},9,2"});
    ident(plan.add<ProjectVNCItem>(), 14, "capture").setCmds({"PC1,11,0"});
    // The cast is valid because ident() returns the very object it was given, and that was just
    // added as this type.
    auto& cycle = static_cast<ProjectMatrixCycleItem&>(
        ident(plan.add<ProjectMatrixCycleItem>(), 15, "cycle"));
    cycle.setEnabled(false);
    MatrixCycleGroupData& d = cycle.group();
    d.name = QStringLiteral("night");
    d.enabled = true;
    d.startTime = 0.5;
    d.endTime = 0.25;
    d.autoMode = false;
    d.defaultInterval = 0;
    MatrixCycleItem& manual = d.group.add();
    manual.enabled = true;
    manual.matrix = ComType::ctMatrixHDMI;
    manual.setInputs(QStringLiteral("2-4,7"));
    manual.output = 3;
    // The other members stay as add() leaves them. The expected file then fixes those defaults:
    // disabled, ctMatrixVga, output 0 and no inputs.
    d.autoList.add().interval = 1.0 / 1024;
    auto& routes = ident(plan.add<ProjectMatrixItem>(), 16, "routes");
    routes.setComType(ComType::ctMatrixVideo);
    routes.setCmds({"1=2", "3=4"});
    auto& mscene = ident(plan.add<ProjectMatrixGroupItem>(), 17, "mscene");
    mscene.setComType(ComType::ctMatrixDVI2);
    mscene.setSceneId(8);
    auto& mcycle = ident(plan.add<ProjectMatrixCycleGroupItem>(), 18, "mcycle");
    mcycle.setComType(ComType::ctMatrixSDI);
    mcycle.setSceneId(2);
    mcycle.setMonId(6);
    ident(plan.add<ProjectCustomItem>(), 19, "").setCmds({"#<call,2>", "AA 55"});
    auto& empty = root->add<ProjectGroup>();
    ident(empty, 3, "Empty");
    empty.callInterval = 0;
    empty.callTime = 0.5;
    return root;
}

}  // namespace

// Both sides are turned into spaced hex so that a failure shows which byte differs and not a block
// of binary.
TEST(PlanFile, EveryStepKindIsWrittenAsStoredFilesHoldIt) {
    test::TempDataRoot dataRoot;
    const QString path = planFilePath(dataRoot.path());
    ASSERT_TRUE(savePlanFile(*everyKindTree(), path));
    EXPECT_EQ(dataRoot.read(QStringLiteral("VXProject.dat")).toHex(' '),
              everyKindFile().toHex(' '));
}

TEST(PlanFile, AHandBuiltFileReadsIntoTheTreeAndSurvivesARoundTrip) {
    test::TempDataRoot dataRoot;
    dataRoot.write(QStringLiteral("VXProject.dat"), everyKindFile());
    const QString path = planFilePath(dataRoot.path());
    ProjectGroup root;
    ASSERT_EQ(loadPlanFile(root, path), PlanFileStatus::Loaded);
    EXPECT_EQ(root.caption(), QStringLiteral("Root"));
    EXPECT_EQ(root.callInterval, 1.0 / 64);
    ASSERT_EQ(root.count(), 2);
    const auto& plan = static_cast<const Project&>(*root.at(0));
    EXPECT_EQ(plan.kind(), StepKind::Plan);
    // The link to the parent is not in the file; loading has to set it for each item, since moves
    // and level counts go by it.
    EXPECT_EQ(plan.project(), &root);
    EXPECT_EQ(plan.callTime, 0);  // 00:00 stays 00:00
    EXPECT_EQ(plan.callInterval, 0);
    EXPECT_EQ(plan.hotKey, 0x4031);
    ASSERT_EQ(plan.count(), 10);
    const StepKind kinds[] = {StepKind::Ctrl,        StepKind::LargeScrScene, StepKind::DecoderMode,
                              StepKind::Decoder,     StepKind::VNC,           StepKind::MatrixCycle,
                              StepKind::Matrix,      StepKind::MatrixGroup,   StepKind::MatrixCycleGroup,
                              StepKind::Custom};
    // Steps come back in stored order with the class that was stored, and each points at the plan
    // and not at the root.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(plan.at(i)->kind(), kinds[i]) << i;
        EXPECT_EQ(plan.at(i)->project(), &plan);
    }
    EXPECT_EQ(plan.at(0)->caption(), QStringLiteral("拼接器场景调用"));
    EXPECT_EQ(plan.at(9)->caption(), QString());  // an empty caption stays empty
    EXPECT_EQ(plan.at(9)->cmds(), (QStringList{"#<call,2>", "AA 55"}));
    const auto& cycle = static_cast<const ProjectMatrixCycleItem&>(*plan.at(5));
    EXPECT_FALSE(cycle.enabled());
    EXPECT_EQ(cycle.group().defaultInterval, 0);  // an interval of 0 stays 0
    ASSERT_EQ(cycle.group().group.count(), 1);
    // The text "2-4,7" is expanded on loading: the range gives 2, 3 and 4, followed by 7.
    EXPECT_EQ(cycle.group().group[0].inputList, (QList<int>{2, 3, 4, 7}));
    EXPECT_EQ(cycle.group().group[0].matrix, ComType::ctMatrixHDMI);
    EXPECT_EQ(static_cast<const Project&>(*root.at(1)).count(), 0);
    // The Guid is searched in lower case from the root and found two levels down. Steps are
    // numbered from 10, so Guid 17 belongs to index 7.
    EXPECT_EQ(root.findByGuid(QString::fromLatin1(guidOf(17)).toLower(), false), plan.at(7));

    // Saved again, the same bytes.
    const QString again = dataRoot.file(QStringLiteral("again/VXProject.dat"));
    ASSERT_TRUE(savePlanFile(root, again));
    EXPECT_EQ(dataRoot.read(QStringLiteral("again/VXProject.dat")), everyKindFile());
}

TEST(PlanFile, OlderFilesWithMissingMembersTakeTheDefaults) {
    // What older consoles wrote for values at their defaults: no caption of the kind, no
    // times of 0, no Enabled, no ComType, and plans without a list.
    HandStream s;
    s.raw(QByteArray("\xAA\x55\xFF\x00", 4)).raw("TPF0");
    // The root has a name and a list and nothing else, so its other members have to come from the
    // constructor.
    s.name("TVXProjectGroup").name("Root").name("List").int8(3);
    s.name("TVXProject").shortString(componentName(guidOf(4)));
    // The plan closes right after its Guid. A missing List has to read as no steps, without the
    // reader looking for a count.
    s.name("Guid").ascii(guidOf(4)).end().end();
    s.name("TVXProjectGroup").name("G").name("Caption").ascii("G").end().end();
    s.name("TVXProject").name("P").name("List").int8(2);
    s.name("TVXProjectCustomItem").name("C").name("SceneId").int8(9).end().end();
    s.name("TVXProjectMatrixCycleItem").name("M").end().end();
    s.end().end();
    s.end().end();

    test::TempDataRoot dataRoot;
    // The name differs from VXProject.dat in case. The path used for loading has to lead to this
    // file even where file names are case-sensitive.
    dataRoot.write(QStringLiteral("vxproject.DAT"), s.bytes);
    ProjectGroup root;
    ASSERT_EQ(loadPlanFile(root, planFilePath(dataRoot.path())), PlanFileStatus::Loaded);
    // Times are fractions of a day, so 30 minutes is 30 / 1440. A missing record gives this
    // default, whereas a stored zero stays zero.
    EXPECT_EQ(root.callInterval, 30.0 / (24 * 60));
    ASSERT_EQ(root.count(), 3);
    const auto& first = static_cast<const Project&>(*root.at(0));
    EXPECT_EQ(first.guid(), QString::fromLatin1(guidOf(4)));
    EXPECT_EQ(first.caption(), QStringLiteral("新预案"));
    // Without a stored time the plan has 08:00, a third of a day. This is why midnight has to be
    // written out when a plan is saved.
    EXPECT_EQ(first.callTime, 8.0 / 24);
    EXPECT_EQ(first.buttonIndex, -1);
    EXPECT_TRUE(first.enabled());
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(root.at(1)->kind(), StepKind::Group);
    EXPECT_EQ(static_cast<const Project&>(*root.at(1)).callInterval, 30.0 / (24 * 60));
    const auto& third = static_cast<const Project&>(*root.at(2));
    ASSERT_EQ(third.count(), 2);
    // Caption and link are set by the class of the step, not by the reader, so a record for the
    // scene alone leaves both at the values of the kind.
    EXPECT_EQ(third.at(0)->caption(), QStringLiteral("自定义命令"));
    EXPECT_EQ(third.at(0)->comType(), ComType::ctLargeScr);
    EXPECT_EQ(third.at(0)->sceneId(), 9);
    const auto& cycle = static_cast<const ProjectMatrixCycleItem&>(*third.at(1));
    EXPECT_TRUE(cycle.group().autoMode);
    EXPECT_EQ(cycle.group().defaultInterval, 1.0 / (24 * 60));
}

TEST(PlanFile, ClassesOfNewerConsolesAreSkippedWithTheirLists) {
    HandStream s;
    s.raw(QByteArray("\xAA\x55\xFF\x00", 4)).raw("TPF0");
    s.name("TVXProjectGroup").name("Root").name("List").int8(2);
    // The unknown class has a record nobody knows and a list with a step of a known class. To find
    // the plan after it, the reader has to understand that List is followed by whole components;
    // taking the inner step for records would put it out of step with the stream.
    s.name("TVXProjectFutureItem").name("F").name("Caption").ascii("future");
    s.name("Extra").int8(5).name("List").int8(1);
    s.name("TVXProjectCtrlItem").name("inner").end().end();
    s.end().end();
    s.name("TVXProject").name("P").name("Caption").ascii("kept").end().end();
    s.end().end();
    test::TempDataRoot dataRoot;
    dataRoot.write(QStringLiteral("VXProject.dat"), s.bytes);
    ProjectGroup root;
    ASSERT_EQ(loadPlanFile(root, planFilePath(dataRoot.path())), PlanFileStatus::Loaded);
    // The inner step is dropped together with its holder and is not lifted into the root.
    ASSERT_EQ(root.count(), 1);
    EXPECT_EQ(root.at(0)->caption(), QStringLiteral("kept"));
}

TEST(PlanFile, EmptyPlansMissingDamagedFilesAndNumbersOutOfRange) {
    test::TempDataRoot dataRoot;
    const QString path = planFilePath(dataRoot.path());

    ProjectGroup root;
    // A plan is put in first so that the check after the load can tell an untouched tree from an
    // emptied one.
    root.add<Project>().setCaption(QStringLiteral("keep"));
    EXPECT_EQ(loadPlanFile(root, path), PlanFileStatus::Missing);
    EXPECT_EQ(root.count(), 1);

    // A plan of no steps still writes its list (count 0) and reads back empty.
    ASSERT_TRUE(savePlanFile(root, path));
    // Seven bytes: the length 4, "List", the integer tag 2 and the value 0. The length is passed
    // because the value is a zero byte.
    EXPECT_TRUE(dataRoot.read(QStringLiteral("VXProject.dat")).contains(QByteArray("\x04List\x02\x00", 7)));
    ProjectGroup reread;
    ASSERT_EQ(loadPlanFile(reread, path), PlanFileStatus::Loaded);
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(static_cast<const Project&>(*reread.at(0)).count(), 0);

    // Broken: the tree stays, and a copy of the file is kept that the next save does not
    // overwrite; the file itself stays until then.
    QByteArray broken = dataRoot.read(QStringLiteral("VXProject.dat"));
    // The last six bytes are the two closing zeros of the root, the two of the plan, and the
    // plan's list count 02 00. What remains ends right after the name List, so the reader runs out
    // of data in the middle of a record.
    broken.chop(6);
    dataRoot.write(QStringLiteral("VXProject.dat"), broken);
    EXPECT_EQ(loadPlanFile(reread, path), PlanFileStatus::Damaged);
    // The one plan is from the load before. A failed load neither clears the tree nor leaves half
    // of the new one in it.
    EXPECT_EQ(reread.count(), 1);
    EXPECT_EQ(dataRoot.read(QStringLiteral("VXProject.dat")), broken);
    EXPECT_EQ(QDir(dataRoot.path()).entryList({"VXProject.dat.damaged-*"}).size(), 1);

    // Scene and monitor numbers out of range are kept as stored and reported.
    ProjectGroup bad;
    Project& plan = bad.add<Project>();
    ProjectCtrlItem& step = plan.add<ProjectCtrlItem>();
    // 300 does not fit the one-byte integer, so the value also has to survive a wider form.
    step.setSceneId(300);
    step.setMonId(7);
    plan.add<ProjectCtrlItem>().setSceneId(72);
    ASSERT_TRUE(savePlanFile(bad, path));
    ProjectGroup loaded;
    ASSERT_EQ(loadPlanFile(loaded, path), PlanFileStatus::Loaded);
    const auto out = itemsOutOfRange(loaded);
    // The first step appears once although both its numbers are set, and the step with scene 72
    // does not appear.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->sceneId(), 300);
    EXPECT_EQ(out[0]->monId(), 7);
}

TEST(PlanFile, AStepOfAnUnknownClassIsNamedAndWrittenBackAsRead) {
    // A step of a newer console between two known ones, itself holding a list.
    HandStream future;
    // Built on its own so that the same bytes can be put into the file and later searched for in
    // what was saved.
    future.name("TVXProjectFutureItem").name("F").name("Caption").ascii("future");
    future.name("Extra").int8(5).name("List").int8(1);
    future.name("TVXProjectCtrlItem").name("inner").end().end();
    future.end().end();
    HandStream s;
    s.raw(QByteArray("\xAA\x55\xFF\x00", 4)).raw("TPF0");
    // The stored count is 3 while the loaded tree shows 2. A save has to count the kept step
    // again, or the reader would stop before the last plan.
    s.name("TVXProjectGroup").name("Root").name("List").int8(3);
    s.name("TVXProject").name("P").name("Caption").ascii("first").end().end();
    s.raw(future.bytes);
    s.name("TVXProject").name("Q").name("Caption").ascii("last").end().end();
    s.end().end();
    test::TempDataRoot dataRoot;
    dataRoot.write(QStringLiteral("VXProject.dat"), s.bytes);
    const QString path = planFilePath(dataRoot.path());

    ProjectGroup root;
    ASSERT_EQ(loadPlanFile(root, path), PlanFileStatus::Loaded);
    ASSERT_EQ(root.count(), 2);  // it never runs and has no row
    // The text is the stored class name with the caption in brackets, so a user can recognise the
    // step.
    EXPECT_EQ(unknownItemNames(root), QStringList{QStringLiteral("TVXProjectFutureItem (future)")});
    EXPECT_TRUE(unknownStepsText(unknownItemNames(root)).contains(u"TVXProjectFutureItem"));

    // Saved, through the plan list's working copy too, and read again: the bytes as read,
    // in their place between the two plans.
    ProjectGroup working;
    ASSERT_TRUE(working.copyFrom(root));
    // Index 1 is the plan stored third, because the unknown step takes no index. The new caption
    // makes the saved file differ around the kept bytes and marks the plan that has to follow
    // them.
    working.at(1)->setCaption(QStringLiteral("renamed"));
    ASSERT_TRUE(root.copyFrom(working));
    // The first round saves a tree that went through two copies, the second a tree read from that
    // save. The kept bytes thus have to survive copying, writing and reading again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(savePlanFile(root, path));
        const QByteArray saved = dataRoot.read(QStringLiteral("VXProject.dat"));
        const qsizetype kept = saved.indexOf(future.bytes);
        // A search without a result gives -1, so this has to stop the test before the positions
        // are compared.
        ASSERT_GE(kept, 0);
        EXPECT_LT(saved.indexOf("first"), kept);
        EXPECT_GT(saved.indexOf("renamed"), kept);
        ProjectGroup reread;
        ASSERT_EQ(loadPlanFile(reread, path), PlanFileStatus::Loaded);
        EXPECT_EQ(reread.count(), 2);
        EXPECT_EQ(unknownItemNames(reread), unknownItemNames(root));
        ASSERT_TRUE(root.copyFrom(reread));
    }
}

TEST(PlanFile, AnItemStoredWithoutAGuidGetsOneItsNameFollows) {
    HandStream s;
    s.raw(QByteArray("\xAA\x55\xFF\x00", 4)).raw("TPF0");
    // Root, plan and step are all stored under the name "A", which is what the name rule gives for
    // an empty Guid. One plan has a Guid record that is empty and the others have none; both cases
    // have to end with a new Guid.
    s.name("TVXProjectGroup").name("A").name("List").int8(2);
    s.name("TVXProject").name("A").name("Guid").ascii("").name("Caption").ascii("empty");
    s.name("List").int8(1);
    s.name("TVXProjectCtrlItem").name("A").end().end();
    s.end().end();
    s.name("TVXProject").name("B").name("Caption").ascii("none").end().end();
    s.end().end();
    test::TempDataRoot dataRoot;
    dataRoot.write(QStringLiteral("VXProject.dat"), s.bytes);
    const QString path = planFilePath(dataRoot.path());

    ProjectGroup root;
    ASSERT_EQ(loadPlanFile(root, path), PlanFileStatus::Loaded);
    ASSERT_EQ(root.count(), 2);
    const ProjectItem* items[] = {&root, root.at(0), static_cast<const Project&>(*root.at(0)).at(0),
                                  root.at(1)};
    QStringList guids;
    for (const ProjectItem* item : items) {
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->guid().isEmpty()) << item->caption().toStdString();
        // The name is worked out again from the new Guid. If the stored "A" stayed, three items
        // would share a component name.
        EXPECT_EQ(item->name(), QString::fromLatin1(componentName(item->guid().toLatin1())))
            << item->caption().toStdString();
        guids << item->guid();
    }
    // Four items, four different Guids: a value made once and shared would shrink the list.
    guids.removeDuplicates();
    EXPECT_EQ(guids.size(), 4);
    // The first save writes what the next load reads, so a second save changes nothing.
    ASSERT_TRUE(savePlanFile(root, path));
    const QByteArray first = dataRoot.read(QStringLiteral("VXProject.dat"));
    ProjectGroup reread;
    ASSERT_EQ(loadPlanFile(reread, path), PlanFileStatus::Loaded);
    ASSERT_TRUE(savePlanFile(reread, path));
    EXPECT_EQ(dataRoot.read(QStringLiteral("VXProject.dat")), first);
}

namespace {

// Groups nested `levels` deep below `top` (the deepest returned).
Project& nestGroups(Project& top, int levels) {
    // Each pass goes one level down, so the result lies `levels` below `top`. With 0 it is `top`
    // itself.
    Project* at = &top;
    for (int i = 0; i < levels; ++i)
        at = &at->add<ProjectGroup>();
    return *at;
}

}  // namespace

// One bound for every path: the reader, the writer, a copy and the plan list take a step on
// level kMaxPlanLevels and refuse one a level deeper.
TEST(PlanFile, OneDepthBoundForReaderWriterCopyAndPlanList) {
    test::TempDataRoot dataRoot;
    const QString path = planFilePath(dataRoot.path());
    UserMgr users(QString(), UserMgr::Defaults{});
    // Two levels that fit and two that do not, so a bound that is off by one in either direction
    // fails in at least one of the four places.
    for (const int stepLevel : {kMaxPlanLevels - 1, kMaxPlanLevels, kMaxPlanLevels + 1,
                                kMaxPlanLevels + 2}) {
        SCOPED_TRACE(stepLevel);
        const bool fits = stepLevel <= kMaxPlanLevels;
        ProjectGroup tree;
        // The root is level 0. For a step on level 30 there are 28 groups on levels 1 to 28, the
        // plan on 29 and the step on 30.
        Project& plan = nestGroups(tree, stepLevel - 2).add<Project>();
        ProjectItem& step = plan.add<ProjectCtrlItem>();
        ASSERT_EQ(step.level(), stepLevel);

        EXPECT_EQ(savePlanFile(tree, path), fits);
        // savePlanFile() refuses the deep trees, so the bytes are taken from the tree directly.
        // Without this the reader would never see a stream that is too deep, and its own check
        // would go untested.
        dataRoot.write(QStringLiteral("VXProject.dat"), tree.saveToStream());
        ProjectGroup reread;
        EXPECT_EQ(loadPlanFile(reread, path),
                  fits ? PlanFileStatus::Loaded : PlanFileStatus::Damaged);
        // levels() counts the root too, hence one more than the level of the step. After a refused
        // load the new tree is still its root alone, which is 1.
        EXPECT_EQ(reread.levels(), fits ? stepLevel + 1 : 1);
        ProjectGroup copy;
        EXPECT_EQ(copy.copyFrom(tree), fits);

        ProjectGroup listed;
        // Here the new plan is the deepest item. Its parent group is put on the level above, so
        // the plan would land on stepLevel as the step did.
        Project& group = nestGroups(listed, stepLevel - 1);
        ProjectListModel model(listed, false, true, users);
        EXPECT_EQ(model.addPlan(&group, {}) != nullptr, fits);
        // A refusal has to leave a message and a success must not, so callers can go by either.
        EXPECT_EQ(model.refusal().isEmpty(), fits);
    }
}

TEST(PlanFile, PlanTreesNeverNestDeeperThanTheFileReaderTakes) {
    test::TempDataRoot dataRoot;
    const QString path = planFilePath(dataRoot.path());

    // The deepest tree allowed, with the step kinds that nest values, reads back whole.
    ProjectGroup deepest;
    // The steps are on the last level allowed, and the collection entry and the command lines nest
    // further inside them. Any limit the reader sets on nesting has to leave room for these.
    Project& bottom = nestGroups(deepest, kMaxPlanLevels - 2).add<Project>();
    bottom.add<ProjectMatrixCycleItem>().group().group.add().setInputs(QStringLiteral("1-3"));
    bottom.add<ProjectCustomItem>().setCmds({QStringLiteral("#a"), QStringLiteral("#b")});
    EXPECT_EQ(deepest.levels(), kMaxPlanLevels + 1);
    EXPECT_EQ(bottom.at(0)->level(), kMaxPlanLevels);
    ASSERT_TRUE(savePlanFile(deepest, path));
    ProjectGroup reread;
    ASSERT_EQ(loadPlanFile(reread, path), PlanFileStatus::Loaded);
    EXPECT_EQ(reread.levels(), kMaxPlanLevels + 1);
    // Kept for the end of the test, where a refused save must leave exactly these bytes in the
    // file.
    const QByteArray stored = dataRoot.read(QStringLiteral("VXProject.dat"));

    // Moves: a plan with a step fits one level above the bottom group, not in it.
    ProjectGroup tree;
    Project& deep = nestGroups(tree, kMaxPlanLevels - 1);  // level 29
    Project& plan = tree.add<Project>();
    plan.add<ProjectCtrlItem>();
    // The check has to count what hangs below the moved item. In a group on level 29 the plan
    // would be on 30, which fits, but its step on 31, which does not. One group higher they are on
    // 29 and 30.
    EXPECT_FALSE(plan.moveTo(deep));
    EXPECT_EQ(plan.project(), &tree);
    EXPECT_TRUE(plan.moveTo(*deep.project()));
    EXPECT_EQ(tree.levels(), kMaxPlanLevels + 1);
    EXPECT_TRUE(plan.moveTo(tree));

    // The plan list refuses with a message and changes nothing: into the group above, into
    // a new group, and new plans or groups below the deepest one.
    UserMgr users(QString(), UserMgr::Defaults{});
    ProjectListModel model(tree, false, true, users);
    Project& holder = *deep.project();
    // The plan is added after `deep`, so the row above it is a group on level 29 and moving right
    // would go into that. The new group that would otherwise be made lies on the same level and
    // helps no more.
    Project& moved = holder.add<Project>();
    moved.add<ProjectCtrlItem>();
    ProjectItem* const selection[] = {&moved};
    const int before = holder.count();
    EXPECT_EQ(model.moveRight(selection), nullptr);
    EXPECT_EQ(model.refusal(), planTooDeepText(kMaxPlanLevels));
    EXPECT_EQ(moved.project(), &holder);
    EXPECT_EQ(holder.count(), before);  // no new group either
    ProjectGroup& lowest = deep.add<ProjectGroup>();  // level 30, empty: allowed
    EXPECT_EQ(model.addGroup(&lowest), nullptr);
    EXPECT_FALSE(model.refusal().isEmpty());
    EXPECT_EQ(model.addPlan(&lowest, {}), nullptr);
    EXPECT_FALSE(model.refusal().isEmpty());
    EXPECT_EQ(lowest.count(), 0);
    // A successful call clears the message of the refusal before it; otherwise the list would go
    // on showing it.
    EXPECT_NE(model.addGroup(&tree), nullptr);
    EXPECT_TRUE(model.refusal().isEmpty());

    // A tree built past the limit by other means is never saved, and never copied in part.
    nestGroups(lowest, 12).add<ProjectCtrlItem>();
    EXPECT_FALSE(savePlanFile(tree, path));
    EXPECT_EQ(dataRoot.read(QStringLiteral("VXProject.dat")), stored);
    ProjectGroup copy;
    copy.setCaption(QStringLiteral("as it was"));
    copy.add<Project>().setCaption(QStringLiteral("kept"));
    // The depth has to be checked before the target is cleared. The caption and the plan given to
    // the copy would show a copy that started and then stopped.
    EXPECT_FALSE(copy.copyFrom(tree));
    EXPECT_EQ(copy.caption(), QStringLiteral("as it was"));
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.at(0)->caption(), QStringLiteral("kept"));
}

TEST(PlanFile, AnUnreadablePlanFileIsNotTakenForADamagedOne) {
    // A folder where the file should be cannot be read: nothing is moved or copied. A file
    // read whole that is no plan tree is damaged: a copy is kept, and the file stays until a
    // save replaces it.
    test::TempDataRoot dataRoot;
    const QString path = planFilePath(dataRoot.path());
    // The rows run in order and share the folder. The third depends on the copy the second left:
    // reading the same damaged content again has to keep the count at 1.
    const struct {
        const char* name;
        bool folder;
        QByteArray content;
        PlanFileStatus status;
        int copies;
    } cases[] = {
        {"a folder in its place", true, {}, PlanFileStatus::Unreadable, 0},
        {"not a plan file", false, "not a plan file", PlanFileStatus::Damaged, 1},
        {"the same damaged file at the next start", false, "not a plan file",
         PlanFileStatus::Damaged, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the folder of the first case so that a file can be written at its path.
        // Copies lie next to that path and stay.
        QDir(path).removeRecursively();
        // Something inside the folder lets the check below see that the folder was not moved or
        // emptied.
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(QDir(path).filePath(QStringLiteral("inner"))));
        else
            dataRoot.write(QStringLiteral("VXProject.dat"), c.content);
        ProjectGroup root;
        root.add<Project>().setCaption(QStringLiteral("as it was"));
        EXPECT_EQ(loadPlanFile(root, path), c.status);
        ASSERT_EQ(root.count(), 1);
        const QStringList copies =
            QDir(dataRoot.path()).entryList({QStringLiteral("VXProject.dat.damaged-*")});
        EXPECT_EQ(copies.size(), c.copies);
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(QDir(path).filePath(QStringLiteral("inner"))).isDir());
        } else {
            EXPECT_EQ(dataRoot.read(QStringLiteral("VXProject.dat")), c.content);
            // value(0) gives an empty name if there is no copy. The open then fails and ends the
            // test, where an index would go out of range.
            QFile kept(QDir(dataRoot.path()).filePath(copies.value(0)));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.content);
        }
    }
    // The save replaces the damaged file; its copy stays.
    ProjectGroup root;
    ASSERT_TRUE(savePlanFile(root, path));
    // The count at the end is still 1: neither the save nor the load of a sound file adds or
    // removes copies.
    ASSERT_EQ(loadPlanFile(root, path), PlanFileStatus::Loaded);
    EXPECT_EQ(QDir(dataRoot.path()).entryList({QStringLiteral("VXProject.dat.damaged-*")}).size(),
              1);
}
