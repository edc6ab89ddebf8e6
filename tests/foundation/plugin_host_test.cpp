// The plug-in host with small plug-in libraries built for these tests: loading order,
// failures that do not stop the others, duplicates, the plug-in folder as the only source,
// the service registry, and the host's log path to the main window.

#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/plugins/plugin_files.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vx {
namespace {

QString built(const char* name) {
    return QStringLiteral(VX_TEST_PLUGIN_DIR "/") + QLatin1String(name) + QStringLiteral(".vxpl");
}

class CountingService final : public IxUnknown {
public:
    int refs = 0;
    std::int32_t addRef() override { return ++refs; }
    std::int32_t release() override { return --refs; }
    void* queryInterface(const char*) override { return nullptr; }
};

struct PluginHostFixture : ::testing::Test {
    test::TempDataRoot root;

    void install(const char* name, const QString& relative) {
        const QString target = root.file(QStringLiteral("plugins/") + relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(built(name), target)) << relative.toStdString();
    }
    // The test's own handle on an installed library, to read its live reference count.
    int liveRefs(const QString& relative) {
        QLibrary lib(root.file(QStringLiteral("plugins/") + relative));
        auto fn = reinterpret_cast<int (*)()>(lib.resolve("VxTestLiveRefs"));
        return fn ? fn() : -1;
    }
};

TEST_F(PluginHostFixture, NoPluginFolderGivesAnEmptyHost) {
    FrameService host;
    EXPECT_EQ(host.pluginsSrv().count(), 0);
    EXPECT_EQ(host.pluginsSrv().findPlugin(u"vx_plugin_alpha"), nullptr);
    EXPECT_EQ(host.getFrameFlag(), 1);
    EXPECT_EQ(host.getFrameValue(), 16);
    EXPECT_EQ(host.systemSrv().getSystemValue(), 0);
    EXPECT_EQ(QString::fromUtf16(host.getPluginFolder()), pluginDir());
}

TEST_F(PluginHostFixture, FailingPluginsAreSkippedAndTheOthersLoad) {
    install("vx_plugin_alpha", QStringLiteral("a_alpha.vxpl"));
    install("vx_plugin_throwing", QStringLiteral("b_throwing.vxpl"));
    install("vx_plugin_empty", QStringLiteral("c_empty.VXPL"));
    install("vx_plugin_noentry", QStringLiteral("d_noentry.vxpl"));
    root.write(QStringLiteral("plugins/e_junk.vxpl"), "not a library");
    install("vx_plugin_alpha", QStringLiteral("f_other_extension.so"));
    install("vx_plugin_beta", QStringLiteral("sub/deeper/beta.vxpl"));

    FrameService host;
    PluginsSrv& list = host.pluginsSrv();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(QString::fromUtf16(list.getPlugin(0)->getName()), "vx_plugin_alpha");
    EXPECT_EQ(QString::fromUtf16(list.getPlugin(1)->getName()), "vx_plugin_beta");
    ASSERT_EQ(list.loadErrors().size(), 2);
    EXPECT_EQ(list.loadErrors()[0], QStringLiteral("加载插件") +
                                        root.file("plugins/b_throwing.vxpl") +
                                        QStringLiteral("失败！"));
    EXPECT_TRUE(list.loadErrors()[1].contains(QStringLiteral("c_empty.VXPL")));
    EXPECT_EQ(list.foundFiles().size(), 6);

    EXPECT_NE(list.findPlugin(u"vx_plugin_beta"), nullptr);
    EXPECT_EQ(list.findPlugin(u"VX_PLUGIN_BETA"), nullptr);
    // Each working plug-in registered its service through the host during loading.
    EXPECT_NE(host.queryService(101), nullptr);
    EXPECT_NE(host.queryService(102), nullptr);
    EXPECT_EQ(host.queryService(103), nullptr);
}

TEST_F(PluginHostFixture, CompanionLibraryIsFoundInThePluginsOwnFolder) {
    install("vx_plugin_gamma", QStringLiteral("cams/gamma.vxpl"));
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    {
        // Without its companion beside it the plug-in does not load; the others still do.
        FrameService host;
        EXPECT_EQ(host.pluginsSrv().count(), 1);
        EXPECT_EQ(host.pluginsSrv().findPlugin(u"vx_plugin_gamma"), nullptr);
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx_plugin_companion.so"),
                            root.file(QStringLiteral("plugins/cams/libvx_plugin_companion.so"))));
    FrameService host;
    EXPECT_EQ(host.pluginsSrv().count(), 2);
    EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 2);  // the companion is no plug-in
    EXPECT_NE(host.pluginsSrv().findPlugin(u"vx_plugin_gamma"), nullptr);
    EXPECT_NE(host.queryService(103), nullptr);
}

TEST_F(PluginHostFixture, OneLibraryReachedTwiceIsListedOnce) {
    install("vx_plugin_alpha", QStringLiteral("a_alpha.vxpl"));
    ASSERT_TRUE(QFile::link(root.file("plugins/a_alpha.vxpl"), root.file("plugins/z_dup.vxpl")));
    {
        FrameService host;
        EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 2);
        EXPECT_EQ(host.pluginsSrv().count(), 1);
        // One reference for the listed plug-in and one for its registered service; the
        // second load's reference was given back.
        EXPECT_EQ(liveRefs(QStringLiteral("a_alpha.vxpl")), 2);
        QLibrary keep(root.file("plugins/a_alpha.vxpl"));
        ASSERT_TRUE(keep.load());
    }
    // The test's own handle keeps the library mapped: the host released everything.
    QLibrary keep(root.file("plugins/a_alpha.vxpl"));
    ASSERT_TRUE(keep.load());
    EXPECT_EQ(liveRefs(QStringLiteral("a_alpha.vxpl")), 0);
}

TEST_F(PluginHostFixture, OnlyThePluginFolderIsLoadedFrom) {
    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("foreign.vxpl"));
    ASSERT_TRUE(QFile::copy(built("vx_plugin_alpha"), foreign));
    QDir().mkpath(root.file("plugins"));
    ASSERT_TRUE(QFile::link(foreign, root.file("plugins/link.vxpl")));
    ASSERT_TRUE(QFile::link(outside.path(), root.file("plugins/linkdir")));
    EXPECT_TRUE(findPluginFiles(pluginDir()).isEmpty());
    FrameService host;
    EXPECT_EQ(host.pluginsSrv().count(), 0);
}

TEST_F(PluginHostFixture, ListOperationsOnIndexesAndNames) {
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    install("vx_plugin_beta", QStringLiteral("b.vxpl"));
    FrameService host;
    PluginsSrv& list = host.pluginsSrv();
    ASSERT_EQ(list.count(), 2);
    for (int bad : {-1, 2, 256})
        EXPECT_EQ(list.getPlugin(bad), nullptr) << bad;
    EXPECT_EQ(list.releasePlugin(5), 0);
    EXPECT_EQ(list.releasePlugin(-1), 0);

    // Same text at another address is not the plug-in's own name pointer.
    const std::u16string copy = u"vx_plugin_alpha";
    EXPECT_EQ(list.removePlugin(copy.c_str()), 0);
    const char16_t* own = list.getPlugin(0)->getName();
    EXPECT_EQ(list.removePlugin(own), 1);
    EXPECT_EQ(list.getPlugin(0), nullptr);
    EXPECT_EQ(list.findPlugin(u"vx_plugin_alpha"), nullptr);
    EXPECT_EQ(list.count(), 2);

    EXPECT_EQ(list.releasePlugin(1), 1);
    EXPECT_EQ(list.findPlugin(u"vx_plugin_beta"), nullptr);
    EXPECT_EQ(liveRefs(QStringLiteral("b.vxpl")), 1);  // only its service is left
}

TEST_F(PluginHostFixture, ServiceRegistryByKey) {
    FrameService host;
    CountingService first, second;
    EXPECT_EQ(host.registerService(7, &first), 0);
    EXPECT_EQ(host.registerService(7, &second), -1);
    EXPECT_EQ(host.queryService(7), &first);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 0);
    EXPECT_EQ(host.systemSrv().addService(8, &second), 1);
    EXPECT_EQ(host.systemSrv().removeService(7), 0);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(host.systemSrv().getService(7), nullptr);
    EXPECT_EQ(host.systemSrv().removeService(7), -1);

    EXPECT_EQ(host.queryInterface(kIID_IxFrameSrv), static_cast<IxFrameSrv*>(&host));
    EXPECT_EQ(host.queryInterface(kIID_IxSystemSrv), static_cast<IxSystemSrv*>(&host.systemSrv()));
    EXPECT_EQ(host.queryInterface(kIID_IxPluginsSrv),
              static_cast<IxPluginsSrv*>(&host.pluginsSrv()));
    EXPECT_EQ(host.queryInterface(kIID_IxDevice), nullptr);
}

TEST_F(PluginHostFixture, QueryServiceFallsBackToPluginNamedByTheValue) {
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    FrameService host;
    EXPECT_EQ(host.queryService(555), nullptr);  // no plug-in is named "555"
    EXPECT_NE(host.queryService(101), nullptr);
}

TEST_F(PluginHostFixture, PluginLogReachesTheMainWindowChannel) {
    QCoreApplication::sendPostedEvents(&alarmLogChannel());  // records of earlier tests
    QSignalSpy spy(&alarmLogChannel(), &AlarmLogChannel::recordPosted);
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    FrameService host;
    host.addAlarmLog(u"主机", u"报警", u"zone 1", 46000.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 30000));
    const auto first = spy.at(0).at(0).value<LogInfoRec>();
    EXPECT_EQ(first.source, QStringLiteral("IPC设备"));
    EXPECT_EQ(first.type, QStringLiteral("日志"));
    EXPECT_EQ(first.content, QStringLiteral("loaded vx_plugin_alpha"));
    EXPECT_LE(qAbs(first.time.secsTo(QDateTime::currentDateTime())), 5);
    const auto second = spy.at(1).at(0).value<LogInfoRec>();
    EXPECT_EQ(second.source, QStringLiteral("主机"));
    EXPECT_EQ(second.content, QStringLiteral("zone 1"));
    EXPECT_EQ(second.time.date(), QDate(1899, 12, 30).addDays(46000));
}

}  // namespace
}  // namespace vx
