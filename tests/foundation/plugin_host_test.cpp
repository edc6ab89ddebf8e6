// The plug-in host with small plug-in libraries built for these tests: loading order,
// failures that do not stop the others and are told with their cause, duplicates, the
// plug-in folder as the only source and the trust it needs (owners, modes, links, pipes,
// loops), the service registry, and the host's log path to the main window.

#include "foundation/delphi/format_text.h"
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

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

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
    // Each failed file is told once, with its cause.
    ASSERT_EQ(list.loadErrors().size(), 4) << list.loadErrors().join(u'\n').toStdString();
    const auto loadFailed = [&](const char* file) -> QString {
        return QStringLiteral("加载插件") + root.file(QStringLiteral("plugins/") + file) +
               QStringLiteral("失败！");
    };
    EXPECT_EQ(list.loadErrors()[0], loadFailed("b_throwing.vxpl") + pluginText("sPlugin_EntryThrew"));
    EXPECT_EQ(list.loadErrors()[1], loadFailed("c_empty.VXPL") + pluginText("sPlugin_EntryEmpty"));
    EXPECT_EQ(list.loadErrors()[2], loadFailed("d_noentry.vxpl") + pluginText("sPlugin_NoEntry"));
    EXPECT_TRUE(list.loadErrors()[3].startsWith(loadFailed("e_junk.vxpl") + QStringLiteral("系统无法加载它（")))
        << list.loadErrors()[3].toStdString();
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

// A plug-in whose library lies beside it without any run path (as camera makers ship them)
// loads from its own folder; the library is no plug-in of its own.
TEST_F(PluginHostFixture, LibrariesBesideAPluginWithoutRunPathAreFound) {
    install("vx_plugin_delta", QStringLiteral("maker/delta.vxpl"));
    {
        FrameService host;
        EXPECT_EQ(host.pluginsSrv().count(), 0);
        ASSERT_EQ(host.pluginsSrv().loadErrors().size(), 1);
        EXPECT_TRUE(host.pluginsSrv().loadErrors()[0].contains(
            QStringLiteral("libvx_plugin_companion_bare.so")));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx_plugin_companion_bare.so"),
                            root.file(QStringLiteral("plugins/maker/libvx_plugin_companion_bare.so"))));
    FrameService host;
    EXPECT_TRUE(host.pluginsSrv().loadErrors().isEmpty())
        << host.pluginsSrv().loadErrors().join(u'\n').toStdString();
    EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 1);
    EXPECT_NE(host.pluginsSrv().findPlugin(u"vx_plugin_delta"), nullptr);
    EXPECT_NE(host.queryService(104), nullptr);
}

TEST_F(PluginHostFixture, OneLibraryReachedTwiceIsListedOnce) {
    install("vx_plugin_alpha", QStringLiteral("a_alpha.vxpl"));
    // A second name of the same file (a hard link: symbolic links are never loaded).
    ASSERT_EQ(::link(QFile::encodeName(root.file("plugins/a_alpha.vxpl")).constData(),
                     QFile::encodeName(root.file("plugins/z_dup.vxpl")).constData()),
              0);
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

// Builds the host on a thread and waits for it at most `bound`: a walk or an open() that
// never ends fails its case instead of holding the whole run. A host that did not finish is
// left behind.
std::unique_ptr<FrameService> hostWithin(std::chrono::seconds bound) {
    struct Shared {
        std::atomic<bool> done{false};
        std::unique_ptr<FrameService> host;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared] {
        shared->host = std::make_unique<FrameService>();
        shared->done = true;
    }).detach();
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!shared->done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return shared->done ? std::move(shared->host) : nullptr;
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

struct TrustSetup {
    test::TempDataRoot& root;
    QTemporaryDir& outside;
    QString at(const char* relative) const { return root.file(QLatin1String(relative)); }
    void install(const char* name, const char* relative) const {
        const QString target = at(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(built(name), target)) << relative;
    }
    void mode(const QString& path, mode_t m) const {
        ASSERT_EQ(::chmod(nativePath(path).constData(), m), 0) << path.toStdString();
    }
    void foreignOwner(const QString& path) const {
        ASSERT_EQ(::lchown(nativePath(path).constData(), 65534, 65534), 0) << path.toStdString();
    }
    void symlink(const QString& target, const char* relative) const {
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        ASSERT_EQ(::symlink(nativePath(target).constData(), nativePath(at(relative)).constData()),
                  0)
            << relative;
    }
    void fifo(const char* relative) const {
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        ASSERT_EQ(::mkfifo(nativePath(at(relative)).constData(), 0600), 0) << relative;
    }
};

// Who may have written a plug-in decides whether it runs: a table over the plug-in files and
// folders (owner, mode, link, pipe, loop). Each row builds a data root; the host loads the
// plug-ins named and tells the one refusal given, with its reason.
TEST(PluginTrust, OnlyCodeNoOtherUserCouldPlantIsLoaded) {
    struct Case {
        const char* name;
        bool needsRoot;  // giving a file to another user
        std::function<void(const TrustSetup&)> setup;
        QStringList loaded;
        const char* refused;  // relative to the data root ("" the data root); null: none
        const char* reason;
        const char* reasonPath;  // what the reason names; null: the reason names nothing
    };
    const Case cases[] = {
        {"own files, writable by no one else", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/sub/b.vxpl");
         },
         {"vx_plugin_alpha", "vx_plugin_beta"}, nullptr, nullptr, nullptr},
        {"plug-in writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/b.vxpl");
             t.mode(t.at("plugins/b.vxpl"), 0666);
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_WritableByOthers", "plugins/b.vxpl"},
        {"plug-in writable by its group", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/b.vxpl");
             t.mode(t.at("plugins/b.vxpl"), 0775);
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_WritableByOthers", "plugins/b.vxpl"},
        {"plug-in of another user", true,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/b.vxpl");
             t.mode(t.at("plugins/b.vxpl"), 0755);
             t.foreignOwner(t.at("plugins/b.vxpl"));
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_ForeignOwner", "plugins/b.vxpl"},
        {"plug-in folder writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.mode(t.at("plugins"), 0777);
         },
         {}, "plugins", "sPlugin_WritableByOthers", "plugins"},
        {"sub-folder writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/cams/b.vxpl");
             t.mode(t.at("plugins/cams"), 0777);
         },
         {"vx_plugin_alpha"}, "plugins/cams", "sPlugin_WritableByOthers", "plugins/cams"},
        {"sub-folder of another user", true,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/cams/b.vxpl");
             t.foreignOwner(t.at("plugins/cams"));
         },
         {"vx_plugin_alpha"}, "plugins/cams", "sPlugin_ForeignOwner", "plugins/cams"},
        {"data root writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.mode(t.root.path(), 0777);
         },
         {}, "plugins", "sPlugin_WritableByOthers", ""},
        {"plug-in folder is a link to a folder writable by all", false,
         [](const TrustSetup& t) {
             ASSERT_TRUE(QFile::copy(built("vx_plugin_alpha"), t.outside.filePath("a.vxpl")));
             t.mode(t.outside.path(), 0777);
             t.symlink(t.outside.path(), "plugins");
         },
         {}, "plugins", "sPlugin_FolderIsLink", "plugins"},
        {"plug-in is a link to a plug-in beside it", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.symlink(t.at("plugins/a.vxpl"), "plugins/b.vxpl");
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_NotRegularFile", nullptr},
        {"plug-in is a link to a pipe", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.fifo("plugins/pipe");
             t.symlink(t.at("plugins/pipe"), "plugins/p.vxpl");
         },
         {"vx_plugin_alpha"}, "plugins/p.vxpl", "sPlugin_NotRegularFile", nullptr},
        {"pipe named as a plug-in", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.fifo("plugins/p.vxpl");
         },
         {"vx_plugin_alpha"}, "plugins/p.vxpl", "sPlugin_NotRegularFile", nullptr},
        {"two links to the folder itself", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.symlink(QStringLiteral("."), "plugins/l1");
             t.symlink(QStringLiteral("."), "plugins/l2");
         },
         {"vx_plugin_alpha"}, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("[  NOTE    ] %s: needs root to give a file to another user\n", c.name);
            continue;
        }
        test::TempDataRoot root;
        QTemporaryDir outside;
        c.setup(TrustSetup{root, outside});
        if (::testing::Test::HasFatalFailure())
            return;
        std::unique_ptr<FrameService> host = hostWithin(std::chrono::seconds(60));
        ASSERT_TRUE(host) << "the host did not finish loading";
        QStringList loaded;
        for (int i = 0; i < host->pluginsSrv().count(); ++i)
            loaded.append(QString::fromUtf16(host->pluginsSrv().getPlugin(i)->getName()));
        EXPECT_EQ(loaded, c.loaded);
        const QStringList& told = host->pluginsSrv().loadErrors();
        if (!c.refused) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            continue;
        }
        const auto abs = [&](const char* relative) {
            return *relative ? root.file(QLatin1String(relative))
                             : QFileInfo(root.path()).canonicalFilePath();
        };
        const QString reason = c.reasonPath
                                   ? delphiFormat(pluginText(c.reason), {abs(c.reasonPath)})
                                   : pluginText(c.reason);
        EXPECT_EQ(told, QStringList{delphiFormat(pluginText("sPlugin_NotLoaded"),
                                                 {abs(c.refused), reason})});
        // The root may remove what it made unwritable.
        ::chmod(nativePath(root.path()).constData(), 0700);
    }
}

TEST_F(PluginHostFixture, EachFailedPluginIsToldOnceInTheLogList) {
    QCoreApplication::sendPostedEvents(&alarmLogChannel());  // records of earlier tests
    QSignalSpy spy(&alarmLogChannel(), &AlarmLogChannel::recordPosted);
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    install("vx_plugin_throwing", QStringLiteral("b.vxpl"));
    install("vx_plugin_beta", QStringLiteral("c.vxpl"));
    ASSERT_EQ(::chmod(nativePath(root.file("plugins/c.vxpl")).constData(), 0666), 0);
    FrameService host;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 3; }, 30000));
    QTest::qWait(100);  // nothing more follows
    QStringList told;
    for (const QList<QVariant>& signal : spy) {
        const auto rec = signal.at(0).value<LogInfoRec>();
        if (rec.source == QStringLiteral("应用主程序"))
            told.append(rec.content);
    }
    EXPECT_EQ(told, host.pluginsSrv().loadErrors());
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains(root.file("plugins/c.vxpl"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(root.file("plugins/b.vxpl"))) << told[1].toStdString();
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
