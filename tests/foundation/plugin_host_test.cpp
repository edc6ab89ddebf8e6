// The plug-in host with small plug-in libraries built for these tests: loading order,
// failures that do not stop the others and are told with their cause, duplicates, the
// plug-in folder as the only source and the trust it needs (owners, modes, links, pipes,
// loops), the service registry, and the host's log path to the main window.

#include "foundation/delphi/format_text.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/elf_check.h"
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

#include <elf.h>
#include <link.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// Path of a ready-built test plug-in, given its name without the extension. VX_TEST_PLUGIN_DIR
// must be a string literal, because it is joined to the "/" by the compiler: "vx_plugin_alpha"
// gives that folder plus "/vx_plugin_alpha.vxpl".
QString built(const char* name) {
    return QStringLiteral(VX_TEST_PLUGIN_DIR "/") + QLatin1String(name) + QStringLiteral(".vxpl");
}

// Only counts its references and never deletes itself at zero, so a test can keep it on the stack
// and still read the count after the registry has let it go.
class CountingService final : public IxUnknown {
public:
    int refs = 0;
    std::int32_t addRef() override { return ++refs; }
    std::int32_t release() override { return --refs; }
    void* queryInterface(const char*) override { return nullptr; }
};

// Gives each test a data root of its own and the real plug-in loader. What a test installs must be
// in place before it builds its FrameService, since the host reads the folder while it is being
// constructed.
struct PluginHostFixture : ::testing::Test {
    test::TempDataRoot root;

    PluginHostFixture() { setPluginLoaderPath(QStringLiteral(VX_PLUGIN_LOADER)); }
    // The loader path is set outside the fixture object and outlives it. One test points it at a
    // file that does not exist, so it is put back here for whatever test runs next in the process.
    ~PluginHostFixture() override { setPluginLoaderPath(QStringLiteral(VX_PLUGIN_LOADER)); }

    // Copies a built plug-in to a place under plugins/, making the sub-folders on the way. A
    // failed ASSERT here leaves only this helper: the calling test carries on, already marked as
    // failed.
    void install(const char* name, const QString& relative) {
        const QString target = root.file(QStringLiteral("plugins/") + relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(built(name), target)) << relative.toStdString();
    }
    // The test's own handle on an installed library, to read its live reference count.
    int liveRefs(const QString& relative) {
        // resolve() loads the library if need be, and QLibrary's destructor does not unload it, so
        // asking for the count also keeps the library mapped from then on. The answer -1 means
        // that the function was not found, which keeps it apart from a true count of 0.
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

// The prefixes a_ to f_ fix the order of loading, because the list and the errors are compared by
// position. Of the seven files six count as plug-ins: c_empty.VXPL does, as the extension's case
// is ignored, and f_other_extension.so does not. Two load and four fail, which makes the six.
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
    // A fatal check, because the next lines use the entries at 0 and 1 without testing them for
    // null.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(QString::fromUtf16(list.getPlugin(0)->getName()), "vx_plugin_alpha");
    EXPECT_EQ(QString::fromUtf16(list.getPlugin(1)->getName()), "vx_plugin_beta");
    // Each failed file is told once, with its cause.
    ASSERT_EQ(list.loadErrors().size(), 4) << list.loadErrors().join(u'\n').toStdString();
    // The start of the message is spelled out here instead of being taken from the text table, so
    // a change of its wording shows up in this test.
    const auto loadFailed = [&](const char* file) -> QString {
        return QStringLiteral("加载插件") + root.file(QStringLiteral("plugins/") + file) +
               QStringLiteral("失败！");
    };
    EXPECT_EQ(list.loadErrors()[0], loadFailed("b_throwing.vxpl") + pluginText("sPlugin_EntryThrew"));
    EXPECT_EQ(list.loadErrors()[1], loadFailed("c_empty.VXPL") + pluginText("sPlugin_EntryEmpty"));
    EXPECT_EQ(list.loadErrors()[2], loadFailed("d_noentry.vxpl") + pluginText("sPlugin_NoEntry"));
    // A file that is no library is told so before the system is asked to load it.
    EXPECT_EQ(list.loadErrors()[3], loadFailed("e_junk.vxpl") + QStringLiteral("它不是共享库"));
    EXPECT_EQ(list.foundFiles().size(), 6);

    EXPECT_NE(list.findPlugin(u"vx_plugin_beta"), nullptr);
    // Names are matched with their case, unlike the file extension.
    EXPECT_EQ(list.findPlugin(u"VX_PLUGIN_BETA"), nullptr);
    // Each working plug-in registered its service through the host during loading.
    EXPECT_NE(host.queryService(101), nullptr);
    EXPECT_NE(host.queryService(102), nullptr);
    // Key 103 belongs to vx_plugin_gamma, which is not installed here, so nothing answers for it.
    EXPECT_EQ(host.queryService(103), nullptr);
}

// Two hosts are built one after the other over the same folder. The first is destroyed before the
// companion is copied in, so the second starts anew and the only difference between them is that
// one file.
TEST_F(PluginHostFixture, CompanionLibraryIsFoundInThePluginsOwnFolder) {
    install("vx_plugin_gamma", QStringLiteral("cams/gamma.vxpl"));
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    {
        // Without its companion beside it the plug-in does not load; the others still do.
        FrameService host;
        EXPECT_EQ(host.pluginsSrv().count(), 1);
        EXPECT_EQ(host.pluginsSrv().findPlugin(u"vx_plugin_gamma"), nullptr);
    }
    // The companion goes to cams/, beside gamma.vxpl, and not to the top of the plug-in folder:
    // the plug-in's own folder is the one that has to be searched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx_plugin_companion.so"),
                            root.file(QStringLiteral("plugins/cams/libvx_plugin_companion.so"))));
    FrameService host;
    EXPECT_EQ(host.pluginsSrv().count(), 2);
    EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 2);  // the companion is no plug-in
    EXPECT_NE(host.pluginsSrv().findPlugin(u"vx_plugin_gamma"), nullptr);
    EXPECT_NE(host.queryService(103), nullptr);
}

// A plug-in whose library lies beside it without any run path (as camera makers ship them)
// loads from its own folder, whether that library has a name of its own (SONAME) or not; the
// library is no plug-in of its own.
TEST_F(PluginHostFixture, LibrariesBesideAPluginWithoutRunPathAreFound) {
    // Each row names a plug-in, the library it cannot load without, and the key under which it
    // registers its service once it has loaded.
    const struct {
        const char* plugin;
        const char* library;
        int key;
    } cases[] = {
        {"vx_plugin_delta", "libvx_plugin_companion_bare.so", 104},
        {"vx_plugin_epsilon", "libvx_plugin_companion_noname.so", 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        // Hides the fixture's root on purpose. Every row gets an empty data root, so its first
        // host surely meets the plug-in without the library.
        test::TempDataRoot root;
        const QString folder = root.file(QStringLiteral("plugins/maker"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(built(c.plugin), folder + QStringLiteral("/p.vxpl")));
        {
            FrameService host;
            EXPECT_EQ(host.pluginsSrv().count(), 0);
            ASSERT_EQ(host.pluginsSrv().loadErrors().size(), 1);
            // Only the library's name is looked for, not the whole sentence, so the test does not
            // depend on the rest of the wording.
            EXPECT_TRUE(host.pluginsSrv().loadErrors()[0].contains(QLatin1String(c.library)));
        }
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/") + QLatin1String(c.library),
                                folder + u'/' + QLatin1String(c.library)));
        FrameService host;
        EXPECT_TRUE(host.pluginsSrv().loadErrors().isEmpty())
            << host.pluginsSrv().loadErrors().join(u'\n').toStdString();
        EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 1);
        // The temporary UTF-16 string lives until the end of the whole expression, so the pointer
        // is good for this call but must not be kept.
        EXPECT_NE(host.pluginsSrv().findPlugin(QString::fromLatin1(c.plugin).toStdU16String().c_str()),
                  nullptr);
        EXPECT_NE(host.queryService(c.key), nullptr);
    }
}

// Without the plug-in loader a library without a name of its own cannot be found beside its
// plug-in: the plug-in is told as not loaded, naming the library.
TEST_F(PluginHostFixture, WithoutTheLoaderANamelessLibraryIsToldMissing) {
    // The library is copied in beside the plug-in, just as in the second half of the test before,
    // where the same pair loads. The loader path is then the only thing that differs, and so the
    // only cause of the failure.
    install("vx_plugin_epsilon", QStringLiteral("maker/e.vxpl"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx_plugin_companion_noname.so"),
                            root.file(QStringLiteral("plugins/maker/libvx_plugin_companion_noname.so"))));
    // Nothing creates this file in the fresh root, so there is no loader to be had. The path must
    // be set before the host is built, because loading happens in its constructor.
    setPluginLoaderPath(root.file(QStringLiteral("no-loader.so")));
    FrameService host;
    EXPECT_EQ(host.pluginsSrv().count(), 0);
    ASSERT_EQ(host.pluginsSrv().loadErrors().size(), 1);
    EXPECT_TRUE(host.pluginsSrv().loadErrors()[0].contains(
        QStringLiteral("libvx_plugin_companion_noname.so")));
}

TEST_F(PluginHostFixture, OneLibraryReachedTwiceIsListedOnce) {
    install("vx_plugin_alpha", QStringLiteral("a_alpha.vxpl"));
    // A second name of the same file (a hard link: symbolic links are never loaded).
    ASSERT_EQ(::link(QFile::encodeName(root.file("plugins/a_alpha.vxpl")).constData(),
                     QFile::encodeName(root.file("plugins/z_dup.vxpl")).constData()),
              0);
    {
        FrameService host;
        // Both names are found as files. The duplicate is noticed only when the library is loaded,
        // so two files give one listed plug-in.
        EXPECT_EQ(host.pluginsSrv().foundFiles().size(), 2);
        EXPECT_EQ(host.pluginsSrv().count(), 1);
        // One reference for the listed plug-in and one for its registered service; the
        // second load's reference was given back.
        EXPECT_EQ(liveRefs(QStringLiteral("a_alpha.vxpl")), 2);
        // Loaded while the host still holds the library and not unloaded by the destructor, so the
        // mapping outlasts the host. If the library were unmapped and loaded again, its counter
        // would start afresh and the check for 0 below would prove nothing.
        QLibrary keep(root.file("plugins/a_alpha.vxpl"));
        ASSERT_TRUE(keep.load());
    }
    // The test's own handle keeps the library mapped: the host released everything.
    QLibrary keep(root.file("plugins/a_alpha.vxpl"));
    ASSERT_TRUE(keep.load());
    EXPECT_EQ(liveRefs(QStringLiteral("a_alpha.vxpl")), 0);
}

// Both links lead to a working plug-in: one to the file itself, the other to the folder that holds
// it. A search that followed either would find foreign.vxpl, so an empty result shows that neither
// was followed.
TEST_F(PluginHostFixture, OnlyThePluginFolderIsLoadedFrom) {
    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("foreign.vxpl"));
    ASSERT_TRUE(QFile::copy(built("vx_plugin_alpha"), foreign));
    QDir().mkpath(root.file("plugins"));
    ASSERT_TRUE(QFile::link(foreign, root.file("plugins/link.vxpl")));
    ASSERT_TRUE(QFile::link(outside.path(), root.file("plugins/linkdir")));
    // The search is checked by itself first, so a failure tells whether the link was already let
    // through there or only by the host.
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
    // The thread holds its own share of this state. If the caller gives up and returns, a thread
    // that is still at work writes to memory that exists, not to a dead stack frame.
    auto shared = std::make_shared<Shared>();
    std::thread([shared] {
        // The host is stored before the flag is set. The atomic flag publishes the pointer, so
        // whoever reads true may take the host; in the other order the caller could move out a
        // pointer that is still being written.
        shared->host = std::make_unique<FrameService>();
        shared->done = true;
    }).detach();
    // The steady clock is not moved by changes to the system time, so the bound can be neither
    // stretched nor cut.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!shared->done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Without the flag the host must not be touched, because the thread may be writing it at this
    // moment. The caller gets null and has to test for it.
    return shared->done ? std::move(shared->host) : nullptr;
}

// The POSIX calls take bytes in the file system's encoding, not UTF-16. Callers use constData()
// within the same expression, since the array is a temporary.
QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// What a row may do to its data root. It only refers to the two folders, which belong to the
// loop's turn, so it must not be kept beyond the row's setup. Relative paths count from the data
// root, hence the "plugins/" in each of them, which the fixture's install() adds by itself.
struct TrustSetup {
    test::TempDataRoot& root;
    QTemporaryDir& outside;
    QString at(const char* relative) const { return root.file(QLatin1String(relative)); }
    void install(const char* name, const char* relative) const {
        const QString target = at(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(built(name), target)) << relative;
    }
    // chmod sets exactly these bits whatever the umask is, which creating a file with a mode would
    // not do.
    void mode(const QString& path, mode_t m) const {
        ASSERT_EQ(::chmod(nativePath(path).constData(), m), 0) << path.toStdString();
    }
    // Gives both user and group away, which only root may do; rows that call it set needsRoot.
    // lchown changes a link itself and not what it points to.
    void foreignOwner(const QString& path) const {
        ASSERT_EQ(::lchown(nativePath(path).constData(), 65534, 65534), 0) << path.toStdString();
    }
    // The target is stored as given and, when relative, is resolved from the folder that holds the
    // link: "." in plugins/ means plugins/ itself.
    void symlink(const QString& target, const char* relative) const {
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        ASSERT_EQ(::symlink(nativePath(target).constData(), nativePath(at(relative)).constData()),
                  0)
            << relative;
    }
    // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here.
    // A host that opened it plainly would hang, which is what hostWithin() is there to catch.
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
        // Names in the order of loading. The whole list is compared, so a plug-in too many fails
        // the row just as a missing one does.
        QStringList loaded;
        const char* refused;  // relative to the data root ("" the data root); null: none
        const char* reason;
        const char* reasonPath;  // what the reason names; null: the reason names nothing
        // Links to folders, each told as such after the refusal above (in name order).
        std::vector<const char*> folderLinks = {};
    };
    // Each row gives name, needsRoot, setup, loaded, refused, reason and reasonPath, and
    // folderLinks where there are any. A good plug-in stands beside the bad one in many rows, to
    // show that the refusal is confined to what is at fault.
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
             // 0775 lets the group write but not the others, so this row shows that the group's
             // bit alone is enough for a refusal.
             t.mode(t.at("plugins/b.vxpl"), 0775);
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_WritableByOthers", "plugins/b.vxpl"},
        {"plug-in of another user", true,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/b.vxpl");
             // The mode is set first so that the owner is the only thing wrong. A write bit left
             // over from the copied file could otherwise be told as the reason.
             t.mode(t.at("plugins/b.vxpl"), 0755);
             t.foreignOwner(t.at("plugins/b.vxpl"));
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_ForeignOwner", "plugins/b.vxpl"},
        {"plug-in folder writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             // The plug-in itself is left as installed. The folder is refused as a whole, so
             // a.vxpl is not loaded and gets no message of its own.
             t.mode(t.at("plugins"), 0777);
         },
         {}, "plugins", "sPlugin_WritableByOthers", "plugins"},
        {"sub-folder writable by all", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.install("vx_plugin_beta", "plugins/cams/b.vxpl");
             // Only this branch is lost: a.vxpl in the folder above still loads, and b.vxpl is
             // covered by the one message about cams.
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
             // The two paths of the message differ here: it is the plug-in folder that is not
             // loaded, while the reason names the data root above it, given as "".
             t.mode(t.root.path(), 0777);
         },
         {}, "plugins", "sPlugin_WritableByOthers", ""},
        {"plug-in folder is a link to a folder writable by all", false,
         [](const TrustSetup& t) {
             ASSERT_TRUE(QFile::copy(built("vx_plugin_alpha"), t.outside.filePath("a.vxpl")));
             t.mode(t.outside.path(), 0777);
             // Two things are wrong with this folder, being a link and being writable at its
             // target. The expected reason is the link, so that has to be judged first.
             t.symlink(t.outside.path(), "plugins");
         },
         {}, "plugins", "sPlugin_FolderIsLink", "plugins"},
        {"plug-in is a link to a plug-in beside it", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             // The target is a good plug-in that loads under its own name, yet the link is still
             // refused: being a link is enough, wherever it leads.
             t.symlink(t.at("plugins/a.vxpl"), "plugins/b.vxpl");
         },
         {"vx_plugin_alpha"}, "plugins/b.vxpl", "sPlugin_NotRegularFile", nullptr},
        {"plug-in is a link to a pipe", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.fifo("plugins/pipe");
             // The pipe has no plug-in extension and is passed over without a word; only the link,
             // which is named like a plug-in, is told.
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
             // Each of these links makes the folder contain itself, so a walk that followed them
             // would find l1/l1, l1/l2 and so on without a natural end. Each is expected to be
             // told once.
             t.symlink(QStringLiteral("."), "plugins/l1");
             t.symlink(QStringLiteral("."), "plugins/l2");
         },
         {"vx_plugin_alpha"}, nullptr, nullptr, nullptr, {"plugins/l1", "plugins/l2"}},
        {"link to a sub-folder of the plug-in folder", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/cams/a.vxpl");
             // "b_cams" sorts before "cams", so a walk that followed links would meet the plug-in
             // through the link first. It must be reached through the real folder, and the link
             // told.
             t.symlink(t.at("plugins/cams"), "plugins/b_cams");
         },
         {"vx_plugin_alpha"}, nullptr, nullptr, nullptr, {"plugins/b_cams"}},
        {"link to a folder elsewhere", false,
         [](const TrustSetup& t) {
             ASSERT_TRUE(QFile::copy(built("vx_plugin_alpha"), t.outside.filePath("a.vxpl")));
             t.install("vx_plugin_beta", "plugins/b.vxpl");
             t.symlink(t.outside.path(), "plugins/elsewhere");
         },
         {"vx_plugin_beta"}, nullptr, nullptr, nullptr, {"plugins/elsewhere"}},
        {"plug-in refused beside a link to a folder", false,
         [](const TrustSetup& t) {
             t.install("vx_plugin_alpha", "plugins/a.vxpl");
             t.mode(t.at("plugins/a.vxpl"), 0666);
             t.symlink(t.outside.path(), "plugins/b");
         },
         {}, "plugins/a.vxpl", "sPlugin_WritableByOthers", "plugins/a.vxpl", {"plugins/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is passed over with a note. GTEST_SKIP would leave the whole test and drop the
        // rows after it.
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("[  NOTE    ] %s: needs root to give a file to another user\n", c.name);
            continue;
        }
        test::TempDataRoot root;
        QTemporaryDir outside;
        c.setup(TrustSetup{root, outside});
        // An ASSERT inside a setup or one of its helpers returns only from that function. Without
        // this check the loop would go on to judge a half-built folder.
        if (::testing::Test::HasFatalFailure())
            return;
        // The host is built under a time limit because some rows would make a careless walk or
        // open() go on for ever.
        std::unique_ptr<FrameService> host = hostWithin(std::chrono::seconds(60));
        ASSERT_TRUE(host) << "the host did not finish loading";
        QStringList loaded;
        for (int i = 0; i < host->pluginsSrv().count(); ++i)
            loaded.append(QString::fromUtf16(host->pluginsSrv().getPlugin(i)->getName()));
        EXPECT_EQ(loaded, c.loaded);
        const QStringList& told = host->pluginsSrv().loadErrors();
        // "" stands for the data root itself, which the messages give as a canonical path; other
        // paths are simply taken below the root.
        const auto abs = [&](const char* relative) {
            return *relative ? root.file(QLatin1String(relative))
                             : QFileInfo(root.path()).canonicalFilePath();
        };
        // Builds the messages in the order the host must give them: first the refusal, then the
        // links to folders. For "plug-in writable by all" that is one entry, sPlugin_NotLoaded
        // filled with the path of b.vxpl and with sPlugin_WritableByOthers, itself filled with the
        // same path.
        QStringList expected;
        if (c.refused) {
            const QString reason = c.reasonPath
                                       ? delphiFormat(pluginText(c.reason), {abs(c.reasonPath)})
                                       : pluginText(c.reason);
            expected.append(
                delphiFormat(pluginText("sPlugin_NotLoaded"), {abs(c.refused), reason}));
        }
        for (const char* link : c.folderLinks)
            expected.append(delphiFormat(pluginText("sPlugin_NotLoaded"),
                                         {abs(link), pluginText("sPlugin_LinkToFolder")}));
        EXPECT_EQ(told, expected);
        // The root may remove what it made unwritable.
        ::chmod(nativePath(root.path()).constData(), 0700);
    }
}

TEST_F(PluginHostFixture, EachFailedPluginIsToldOnceInTheLogList) {
    // The channel is shared by all tests of the process. Its waiting records are delivered before
    // the spy is attached, so that they are not counted as this test's.
    QCoreApplication::sendPostedEvents(&alarmLogChannel());  // records of earlier tests
    QSignalSpy spy(&alarmLogChannel(), &AlarmLogChannel::recordPosted);
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    install("vx_plugin_throwing", QStringLiteral("b.vxpl"));
    install("vx_plugin_beta", QStringLiteral("c.vxpl"));
    ASSERT_EQ(::chmod(nativePath(root.file("plugins/c.vxpl")).constData(), 0666), 0);
    FrameService host;
    // Three records are due: the one vx_plugin_alpha writes when it loads, and one for each of the
    // two failures. They arrive through the event loop, so the test has to let it run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 3; }, 30000));
    QTest::qWait(100);  // nothing more follows
    QStringList told;
    for (const QList<QVariant>& signal : spy) {
        const auto rec = signal.at(0).value<LogInfoRec>();
        // Keeps only what the host itself reports; the plug-in's own record carries another
        // source.
        if (rec.source == QStringLiteral("应用主程序"))
            told.append(rec.content);
    }
    EXPECT_EQ(told, host.pluginsSrv().loadErrors());
    ASSERT_EQ(told.size(), 2);
    // c.vxpl comes first although b.vxpl sorts before it: its mode is refused before any library
    // is loaded, while b.vxpl fails only when its entry is called.
    EXPECT_TRUE(told[0].contains(root.file("plugins/c.vxpl"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(root.file("plugins/b.vxpl"))) << told[1].toStdString();
}

TEST_F(PluginHostFixture, ListOperationsOnIndexesAndNames) {
    install("vx_plugin_alpha", QStringLiteral("a.vxpl"));
    install("vx_plugin_beta", QStringLiteral("b.vxpl"));
    FrameService host;
    PluginsSrv& list = host.pluginsSrv();
    ASSERT_EQ(list.count(), 2);
    // With two entries 0 and 1 are valid, so these are one below, the first one past the end, and
    // 256, which would turn into 0 if the index were cut to a byte.
    for (int bad : {-1, 2, 256})
        EXPECT_EQ(list.getPlugin(bad), nullptr) << bad;
    EXPECT_EQ(list.releasePlugin(5), 0);
    EXPECT_EQ(list.releasePlugin(-1), 0);

    // Same text at another address is not the plug-in's own name pointer.
    const std::u16string copy = u"vx_plugin_alpha";
    // Removal compares pointers, not text, unlike findPlugin(). A caller has to pass the very
    // pointer that getName() gave.
    EXPECT_EQ(list.removePlugin(copy.c_str()), 0);
    const char16_t* own = list.getPlugin(0)->getName();
    EXPECT_EQ(list.removePlugin(own), 1);
    // The place is emptied but not closed up: count() stays 2 and the other plug-in keeps index 1.
    // Code that walks the list after a removal must therefore expect null entries.
    EXPECT_EQ(list.getPlugin(0), nullptr);
    EXPECT_EQ(list.findPlugin(u"vx_plugin_alpha"), nullptr);
    EXPECT_EQ(list.count(), 2);

    EXPECT_EQ(list.releasePlugin(1), 1);
    EXPECT_EQ(list.findPlugin(u"vx_plugin_beta"), nullptr);
    // It was 2 after loading, one for the list and one for the service. Releasing the list entry
    // does not take the service out of the registry.
    EXPECT_EQ(liveRefs(QStringLiteral("b.vxpl")), 1);  // only its service is left
}

TEST_F(PluginHostFixture, ServiceRegistryByKey) {
    FrameService host;
    CountingService first, second;
    // Success is 0 here and a taken key gives -1, whereas addService() on the system service
    // answers 1 for success. The two must not be tested alike.
    EXPECT_EQ(host.registerService(7, &first), 0);
    EXPECT_EQ(host.registerService(7, &second), -1);
    // The first service keeps the key. The refused one was not referenced either, as its count of
    // 0 shows.
    EXPECT_EQ(host.queryService(7), &first);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 0);
    EXPECT_EQ(host.systemSrv().addService(8, &second), 1);
    // Registered through the host and removed through the system service: both work on the same
    // registry. Removing gives back the one reference, and a second removal finds nothing and
    // answers -1.
    EXPECT_EQ(host.systemSrv().removeService(7), 0);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(host.systemSrv().getService(7), nullptr);
    EXPECT_EQ(host.systemSrv().removeService(7), -1);

    // queryInterface() returns a bare pointer that the caller casts to the interface asked for. It
    // must be the address of exactly that base, so each is compared after a static_cast to it;
    // another base of the same object may lie at another address.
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
    // The time is a count of days from 30 December 1899 with the time of day as its fraction, so
    // 46000.5 is noon of day 46000. Only the date is checked below.
    host.addAlarmLog(u"主机", u"报警", u"zone 1", 46000.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 30000));
    // The plug-in's record comes first because it is written while the host's constructor loads
    // it, before addAlarmLog() can be called.
    const auto first = spy.at(0).at(0).value<LogInfoRec>();
    EXPECT_EQ(first.source, QStringLiteral("IPC设备"));
    EXPECT_EQ(first.type, QStringLiteral("日志"));
    EXPECT_EQ(first.content, QStringLiteral("loaded vx_plugin_alpha"));
    // This record is expected to carry the present time; five seconds either way allow for a slow
    // run.
    EXPECT_LE(qAbs(first.time.secsTo(QDateTime::currentDateTime())), 5);
    const auto second = spy.at(1).at(0).value<LogInfoRec>();
    EXPECT_EQ(second.source, QStringLiteral("主机"));
    EXPECT_EQ(second.content, QStringLiteral("zone 1"));
    EXPECT_EQ(second.time.date(), QDate(1899, 12, 30).addDays(46000));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Every plug-in file this build makes (the console's alarm-host plug-in, the test plug-ins
// and the libraries they need).
QStringList everyPluginFile() {
    // The local folder object hides the function built() in here. The console's own plug-in is
    // added by its full path, as it is not taken from the test folder's listing.
    QStringList files;
    const QDir built(QStringLiteral(VX_TEST_PLUGIN_DIR));
    for (const QString& name :
         built.entryList({QStringLiteral("*.vxpl"), QStringLiteral("*.so")}, QDir::Files, QDir::Name))
        files.append(built.filePath(name));
    files.append(QStringLiteral(VX_SIM_PLUGIN_FILE));
    return files;
}

// Where a cut hurts: inside the ELF header, the program headers, and one byte short of the
// end of each loadable segment's bytes, besides the lengths a failed copy leaves (64, 3000,
// 65536 bytes) and one byte short of the whole file.
std::set<qint64> cutsOf(const QByteArray& file) {
    // A set, so that cuts which fall together are tried once. 16 lies inside the 64-byte header of
    // a 64-bit ELF file, and 64 is just behind it, where the program headers usually begin.
    std::set<qint64> cuts{16, 64, 3000, 65536, file.size() / 2, file.size() - 1};
    ElfW(Ehdr) header{};
    if (file.size() >= qsizetype(sizeof header)) {
        // Copied out instead of cast in place, since the byte array need not be aligned for the
        // structure.
        std::memcpy(&header, file.constData(), sizeof header);
        // Half-way through the first program header: with a table at 64 and entries of 56 bytes
        // the cut is at 64 + 28 = 92.
        cuts.insert(qint64(header.e_phoff + sizeof(ElfW(Phdr)) / 2));
        for (int i = 0; i < header.e_phnum; ++i) {
            ElfW(Phdr) segment{};
            const qint64 at = qint64(header.e_phoff) + i * qint64(sizeof segment);
            // The table claims more entries than the file holds, so reading on would run past the
            // buffer.
            if (at + qint64(sizeof segment) > file.size())
                break;
            std::memcpy(&segment, file.constData() + at, sizeof segment);
            // Segments without bytes in the file have no last byte to lose. One at offset 4096
            // with 512 bytes ends at 4608 and gives the cut 4607, which takes away its last byte.
            if (segment.p_type == PT_LOAD && segment.p_filesz > 0)
                cuts.insert(qint64(segment.p_offset + segment.p_filesz) - 1);
        }
    }
    // Drops what is no cut for this file. A file of 20000 bytes loses the entry 65536; a cut equal
    // to the size would leave the file whole, and the callers expect each cut to be refused.
    std::erase_if(cuts, [&](qint64 cut) { return cut <= 0 || cut >= file.size(); });
    return cuts;
}

// A plug-in file cut short (a copy that broke off, a full disk) is refused with that reason
// instead of ending the console at log-in; the whole files of the same folder still load.
TEST(PluginFileCuts, ACutShortLibraryIsToldAndTheConsoleGoesOn) {
    const QStringList files = everyPluginFile();
    // Without a lower limit an empty build folder would pass, with no file tried at all.
    ASSERT_GE(files.size(), 8);
    for (const QString& path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray whole = f.readAll();
        // The whole file must be accepted first; otherwise a refusal of its shortened copies would
        // say nothing about the cut.
        EXPECT_TRUE(checkElfImage(whole).ok()) << path.toStdString();
        for (const qint64 cut : cutsOf(whole)) {
            SCOPED_TRACE(QStringLiteral("%1 cut to %2 bytes").arg(path).arg(cut).toStdString());
            test::TempDataRoot root;
            // The cut file sorts before the whole one, so the host has to get past the refusal to
            // reach b.vxpl.
            root.write(QStringLiteral("plugins/a.vxpl"), whole.left(cut));
            ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/vx_plugin_beta.vxpl"),
                                    root.file(QStringLiteral("plugins/b.vxpl"))));
            FrameService host;
            ASSERT_EQ(host.pluginsSrv().count(), 1);
            EXPECT_NE(host.pluginsSrv().findPlugin(u"vx_plugin_beta"), nullptr);
            const ElfCheck check = checkElfFile(root.file(QStringLiteral("plugins/a.vxpl")));
            EXPECT_EQ(check.kind, ElfCheck::CutShort);
            EXPECT_EQ(check.size, quint64(cut));
            // size is what is there and needed is what the file's headers ask for, so needed must
            // be the larger one however early the cut falls.
            EXPECT_GT(check.needed, quint64(cut));
            EXPECT_EQ(host.pluginsSrv().loadErrors(),
                      QStringList{delphiFormat(pluginText("sPlugin_LoadFailed"),
                                               {root.file(QStringLiteral("plugins/a.vxpl")),
                                                elfCheckText(check)})});
        }
    }
}

// A library a plug-in needs that lies beside it cut short is refused by name before the
// plug-in is tried.
TEST(PluginFileCuts, ACutShortLibraryBesideAPluginIsNamed) {
    // There is no fixture here to do this, and the plug-in finds its nameless library only with
    // the loader in place.
    setPluginLoaderPath(QStringLiteral(VX_PLUGIN_LOADER));
    const QString library = QStringLiteral("libvx_plugin_companion_noname.so");
    QFile f(QStringLiteral(VX_TEST_PLUGIN_DIR "/") + library);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    for (const qint64 cut : cutsOf(whole)) {
        SCOPED_TRACE(cut);
        test::TempDataRoot root;
        ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("plugins"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/vx_plugin_epsilon.vxpl"),
                                root.file(QStringLiteral("plugins/e.vxpl"))));
        root.write(QStringLiteral("plugins/") + library, whole.left(cut));
        FrameService host;
        EXPECT_EQ(host.pluginsSrv().count(), 0);
        const QString beside = root.file(QStringLiteral("plugins/") + library);
        // One message inside another: the outer one says that e.vxpl failed to load, and its cause
        // is a whole sentence naming the library beside it and how that was cut. The library gets
        // no entry of its own.
        EXPECT_EQ(host.pluginsSrv().loadErrors(),
                  QStringList{delphiFormat(
                      pluginText("sPlugin_LoadFailed"),
                      {root.file(QStringLiteral("plugins/e.vxpl")),
                       delphiFormat(pluginText("sPlugin_NotLoaded"),
                                    {beside, elfCheckText(checkElfFile(beside))})})});
    }
}

// What is no library for this console is told as such, not as a cut.
TEST(PluginFileCuts, OtherFilesAreToldForWhatTheyAre) {
    QFile f(QStringLiteral(VX_TEST_PLUGIN_DIR "/vx_plugin_alpha.vxpl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // Overwrites bytes in a copy of the good library without changing its length, so each case
    // differs from a working file in one place only and its other offsets stay true.
    auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray copy = whole;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // Writes the value in this machine's byte order, which is right because the library was built
    // for the machine the test runs on.
    auto set16 = [&](qsizetype at, quint16 value) {
        return patched(at, QByteArray(reinterpret_cast<const char*>(&value), 2));
    };
    auto set64 = [&](qsizetype at, quint64 value) {
        return patched(at, QByteArray(reinterpret_cast<const char*>(&value), 8));
    };
    // The last loadable segment made to take no bytes from the file, starting past its end.
    auto emptySegmentPastTheEnd = [&] {
        // Takes the last PT_LOAD entry of the table and rewrites it. For a file of 20000 bytes the
        // new offset is 20000 + 4096 = 24096 with a length of 0: no byte is missing, yet the
        // segment lies outside the file and counts as a cut. The library must have at least one
        // loadable segment, or there is no entry to patch.
        ElfW(Ehdr) header{};
        std::memcpy(&header, whole.constData(), sizeof header);
        qsizetype last = -1;
        for (int i = 0; i < header.e_phnum; ++i) {
            ElfW(Phdr) segment{};
            const qsizetype at = qsizetype(header.e_phoff) + i * qsizetype(sizeof segment);
            std::memcpy(&segment, whole.constData() + at, sizeof segment);
            if (segment.p_type == PT_LOAD)
                last = at;
        }
        ElfW(Phdr) segment{};
        std::memcpy(&segment, whole.constData() + last, sizeof segment);
        segment.p_offset = quint64(whole.size()) + 0x1000;
        segment.p_filesz = 0;
        return patched(last, QByteArray(reinterpret_cast<const char*>(&segment), sizeof segment));
    };
    // The wrapping offset is 2^64 - 9: adding one 56-byte entry gives 47, which looks well inside
    // the file. The sum has to be checked for overflow, and the answer is Malformed, not CutShort.
    // The section table placed 8 bytes before the end has no room for even one 64-byte entry, so
    // that one is a cut.
    const struct {
        const char* what;
        QByteArray bytes;
        ElfCheck::Kind kind;
    } cases[] = {
        {"empty file", QByteArray(), ElfCheck::NotElf},
        {"text", QByteArray("not a library"), ElfCheck::NotElf},
        {"three bytes of the magic", whole.left(3), ElfCheck::NotElf},
        {"other class", patched(EI_CLASS, QByteArray(1, char(ELFCLASS32))), ElfCheck::OtherMachine},
        {"other byte order", patched(EI_DATA, QByteArray(1, char(ELFDATA2MSB))), ElfCheck::OtherMachine},
        {"a program, not a library", set16(offsetof(ElfW(Ehdr), e_type), ET_EXEC), ElfCheck::OtherMachine},
        {"other machine", set16(offsetof(ElfW(Ehdr), e_machine), EM_S390), ElfCheck::OtherMachine},
        {"program header size", set16(offsetof(ElfW(Ehdr), e_phentsize), 12), ElfCheck::Malformed},
        {"no program headers", set16(offsetof(ElfW(Ehdr), e_phnum), 0), ElfCheck::Malformed},
        {"program headers past the end", set64(offsetof(ElfW(Ehdr), e_phoff), quint64(whole.size())),
         ElfCheck::CutShort},
        {"program headers at an offset that wraps", set64(offsetof(ElfW(Ehdr), e_phoff), ~quint64(0) - 8),
         ElfCheck::Malformed},
        {"a loadable segment of no file bytes past the end", emptySegmentPastTheEnd(), ElfCheck::CutShort},
        {"section table past the end", set64(offsetof(ElfW(Ehdr), e_shoff), quint64(whole.size()) - 8),
         ElfCheck::CutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected kind is fixed here, on the bytes in memory. The host's message below is
        // built from checkElfFile(), so that part only proves that the host passes on what the
        // check says.
        EXPECT_EQ(checkElfImage(c.bytes).kind, c.kind);
        test::TempDataRoot root;
        root.write(QStringLiteral("plugins/a.vxpl"), c.bytes);
        FrameService host;
        // The empty and the text file are tried as well, so whatever the kind, a refused file must
        // end as one message and never as a listed plug-in.
        EXPECT_EQ(host.pluginsSrv().count(), 0);
        const ElfCheck check = checkElfFile(root.file(QStringLiteral("plugins/a.vxpl")));
        EXPECT_EQ(host.pluginsSrv().loadErrors(),
                  QStringList{delphiFormat(pluginText("sPlugin_LoadFailed"),
                                           {root.file(QStringLiteral("plugins/a.vxpl")),
                                            elfCheckText(check)})});
    }
}

}  // namespace
}  // namespace vx
