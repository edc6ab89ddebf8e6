/*
 * Checks what exportOemCfgData and OemCfgData::save write to OemCfgData.ini. The fixture installs
 * two fixed class registries and a temporary data root; the tests put input ini files there, run
 * the export or the save, and read the result back from disk. The registries are set through free
 * functions and so outlive a fixture object, which is why teardown takes them out again.
 */
#include "main/startup/oem_cfg_data.h"
#include "foundation/ini/ini_file.h"
#include "foundation/services/protocol_class_registry.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

class FixedRegistry : public ProtocolClassRegistry {
public:
    explicit FixedRegistry(std::vector<ProtocolClassInfo> classes) : classes_(std::move(classes)) {}
    int count() const override { return int(classes_.size()); }
    std::optional<ProtocolClassInfo> classAt(int i) const override {
        // The range check comes before the cast to size_t, which would turn a negative index into
        // a huge one. With two classes, -1 and 2 both give nullopt.
        if (i < 0 || i >= count())
            return std::nullopt;
        return classes_[size_t(i)];
    }

private:
    std::vector<ProtocolClassInfo> classes_;
};

class OemCfgDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each pair is expected in the export as one "first=second" line, so the first entry
        // becomes "Alpha=A 矩阵".
        setMatrixClassRegistry(std::make_shared<FixedRegistry>(std::vector<ProtocolClassInfo>{
            {QStringLiteral("Alpha"), QStringLiteral("A 矩阵")},
            {QStringLiteral("Korvane"), QStringLiteral("Korvane")}}));
        setLargeScrClassRegistry(std::make_shared<FixedRegistry>(
            std::vector<ProtocolClassInfo>{{QStringLiteral("DLP2"), QStringLiteral("DLP 2")}}));
    }
    void TearDown() override {
        setMatrixClassRegistry(nullptr);
        setLargeScrClassRegistry(nullptr);
    }

    // Loads the file anew on each call, so the assertions see what reached the disk and not some
    // state in memory.
    IniFile exported() const {
        IniFile ini;
        ini.load(root.file(QStringLiteral("OemCfgData.ini")));
        return ini;
    }

    test::TempDataRoot root;
};

TEST_F(OemCfgDataTest, ExportWritesTheRegistriesAndCopiesTheSwitchList) {
    // An earlier export with one entry in a section that is rebuilt and one in a section the
    // export doesn't own: "Gone" must vanish and "Keep" must survive.
    IniFile old;
    old.writeString(QStringLiteral("MatrixList"), QStringLiteral("Gone"), QStringLiteral("x"));
    old.writeString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1"));
    old.save(root.file(QStringLiteral("OemCfgData.ini")));
    IniFile switches;
    switches.writeString(QStringLiteral("OemCfgList"), QStringLiteral("SupportVNC"),
                         QStringLiteral("是否支持网络抓屏"));
    // Only the OemCfgList section is taken from the switch file, so this one must not appear in
    // the result.
    switches.writeString(QStringLiteral("Ignored"), QStringLiteral("A"), QStringLiteral("B"));
    switches.save(root.file(QStringLiteral("OemSwitchData.ini")));

    ASSERT_TRUE(exportOemCfgData());

    const IniFile ini = exported();
    // Comparing the whole list also proves that "Gone" was dropped and that the registry's order
    // is kept.
    EXPECT_EQ(ini.sectionValues(QStringLiteral("MatrixList")),
              (QStringList{QStringLiteral("Alpha=A 矩阵"), QStringLiteral("Korvane=Korvane")}));
    EXPECT_EQ(ini.sectionValues(QStringLiteral("LargeScrList")),
              QStringList{QStringLiteral("DLP2=DLP 2")});
    EXPECT_EQ(ini.sectionValues(QStringLiteral("OemCfgList")),
              QStringList{QStringLiteral("SupportVNC=是否支持网络抓屏")});
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Keep")), QStringLiteral("1"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Ignored")));
}

TEST_F(OemCfgDataTest, SwitchFileWithoutListLeavesTheListEmpty) {
    IniFile old;
    old.writeString(QStringLiteral("OemCfgList"), QStringLiteral("Stale"), QStringLiteral("1"));
    old.save(root.file(QStringLiteral("OemCfgData.ini")));
    // The switch file exists but has no OemCfgList section, which must clear the "Stale" entry
    // rather than keep the old list.
    IniFile switches;
    switches.writeString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("B"));
    switches.save(root.file(QStringLiteral("OemSwitchData.ini")));

    ASSERT_TRUE(exportOemCfgData());
    EXPECT_TRUE(exported().sectionValues(QStringLiteral("OemCfgList")).isEmpty());
}

TEST_F(OemCfgDataTest, ValuesKeepEverythingAfterTheFirstEqualsSign) {
    OemCfgData data;
    // The first equals sign ends the key: "Id" gets the value "Name=With=Equals". An entry without
    // the sign has no key to write under and is left out.
    data.matrixList = {QStringLiteral("Id=Name=With=Equals"), QStringLiteral("NoEquals")};
    ASSERT_TRUE(data.save());
    EXPECT_EQ(exported().sectionValues(QStringLiteral("MatrixList")),
              QStringList{QStringLiteral("Id=Name=With=Equals")});
}

}  // namespace
}  // namespace vx
