#include "foundation/app/file_io.h"
#include "foundation/app/installed_layout.h"
#include "foundation/app/system_error_text.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx;

namespace {

void putFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(writeFileAtomic(path, bytes)) << path.toStdString();
}

// Sets an environment variable for the life of the object.
class EnvValue {
public:
    EnvValue(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvValue() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(InstalledLayout, AnInstalledProgramIsOneInABinFolderBesideItsSharedFiles) {
    QTemporaryDir dir;
    const QString prefix = dir.path();
    QDir().mkpath(prefix + "/usr/bin");
    QDir().mkpath(prefix + "/usr/share/videowall-console/first-start/Config");
    QDir().mkpath(prefix + "/build/app");
    QDir().mkpath(prefix + "/other/bin");
    QDir().mkpath(prefix + "/other/share/videowall-console");  // no first-start files

    const struct {
        const char* exeFolder;
        bool installed;
    } cases[] = {
        {"/usr/bin", true},
        {"/build/app", false},  // a build folder keeps the data beside the program
        {"/other/bin", false},
        {"/missing/bin", false},
    };
    for (const auto& c : cases) {
        const auto share = installedShareFolder(prefix + QString::fromLatin1(c.exeFolder));
        EXPECT_EQ(share.has_value(), c.installed) << c.exeFolder;
        if (share && c.installed) {
            EXPECT_EQ(*share, prefix + "/usr/share/videowall-console");
        }
    }
}

TEST(InstalledLayout, TheDataRootIsTheSiteFolderOrTheOperatorsDataFolder) {
    QTemporaryDir dir;
    const QString site = dir.filePath("data-root");
    const QString noSite = dir.filePath("absent");
    {
        EnvValue xdg("XDG_DATA_HOME", dir.filePath("xdg").toUtf8());
        EXPECT_EQ(installedDataRoot(noSite), dir.filePath("xdg") + "/videowall-console");
        putFile(site, "/srv/wall-data \n# a comment after the first line\n");
        EXPECT_EQ(installedDataRoot(site), "/srv/wall-data");
        putFile(site, "relative/folder\n");  // not a folder name the site can mean
        EXPECT_EQ(installedDataRoot(site), dir.filePath("xdg") + "/videowall-console");
    }
    {
        EnvValue home("HOME", dir.filePath("home").toUtf8());
        EnvValue xdg("XDG_DATA_HOME", "relative");  // ignored, as the XDG rules say
        EXPECT_EQ(installedDataRoot(noSite),
                  QDir::homePath() + "/.local/share/videowall-console");
    }
}

TEST(InstalledLayout, AFirstStartCopiesTheFilesAndLaterStartsKeepTheOperatorsOwn) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first-start");
    putFile(first + "/Config/Version.edt", "edition");
    putFile(first + "/Lang/English/Veltrix.txt", "english");
    const QString root = dir.filePath("home/.local/share/videowall-console");

    const DataRootSetUp made = prepareDataRoot(root, first);
    EXPECT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    EXPECT_TRUE(made.created);
    EXPECT_EQ(readWholeFile(root + "/Config/Version.edt"), QByteArray("edition"));
    EXPECT_EQ(readWholeFile(root + "/Lang/English/Veltrix.txt"), QByteArray("english"));
    // The operator's data is the operator's alone.
    EXPECT_EQ(QFile::permissions(root) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // An upgrade brings new first-start files: a data root in use is left as it is.
    putFile(root + "/Config/Version.edt", "the operator's edition");
    putFile(first + "/Config/Version.edt", "newer edition");
    const DataRootSetUp again = prepareDataRoot(root, first);
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_FALSE(again.created);
    EXPECT_EQ(readWholeFile(root + "/Config/Version.edt"), QByteArray("the operator's edition"));

    // A folder the operator made ahead (without Config) gets the files it lacks only, and
    // the installed texts (its own text of a shipped language is kept beside them).
    const QString own = dir.filePath("own");
    putFile(own + "/Lang/English/Veltrix.txt", "mine");
    putFile(own + "/Config.ini", "mine");
    EXPECT_TRUE(prepareDataRoot(own, first).created);
    EXPECT_EQ(readWholeFile(own + "/Config.ini"), QByteArray("mine"));
    EXPECT_EQ(readWholeFile(own + "/Lang/English/Veltrix.txt"), QByteArray("english"));
    EXPECT_EQ(readWholeFile(own + "/Lang/English/Veltrix.txt.old"), QByteArray("mine"));
    EXPECT_EQ(readWholeFile(own + "/Config/Version.edt"), QByteArray("newer edition"));
}

// An upgrade brings the installed version's texts to a data root in use; a language the
// operator added and the other files stay as they are.
TEST(InstalledLayout, AnUpgradeBringsTheInstalledTextsAndKeepsAddedLanguages) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first-start");
    putFile(first + "/Config/Version.edt", "edition");
    putFile(first + "/Lang/English/Veltrix.txt", "english 1");
    putFile(first + "/Lang/Chinese/Veltrix.txt", "chinese 1");
    const QString root = dir.filePath("root");
    ASSERT_TRUE(prepareDataRoot(root, first).created);
    putFile(root + "/Lang/French/Veltrix.txt", "french, added by the operator");
    putFile(root + "/Config/Version.edt", "the operator's edition");

    putFile(first + "/Lang/English/Veltrix.txt", "english 2, with the new keys");
    putFile(first + "/Config/Version.edt", "newer edition");
    const DataRootSetUp upgraded = prepareDataRoot(root, first);
    EXPECT_TRUE(upgraded.error.isEmpty()) << upgraded.error.toStdString();
    EXPECT_FALSE(upgraded.created);
    const struct {
        const char* file;
        const char* bytes;  // null: no such file
    } cases[] = {
        {"/Lang/English/Veltrix.txt", "english 2, with the new keys"},
        {"/Lang/English/Veltrix.txt.old", "english 1"},
        {"/Lang/Chinese/Veltrix.txt", "chinese 1"},
        {"/Lang/Chinese/Veltrix.txt.old", nullptr},  // unchanged: nothing kept
        {"/Lang/French/Veltrix.txt", "french, added by the operator"},
        {"/Config/Version.edt", "the operator's edition"},
    };
    for (const auto& c : cases) {
        const auto bytes = readWholeFile(root + QLatin1String(c.file));
        if (c.bytes)
            EXPECT_EQ(bytes, QByteArray(c.bytes)) << c.file;
        else
            EXPECT_FALSE(bytes) << c.file;
    }
}

// Texts that cannot be brought to the data root (its "Lang" refuses writes: read-only) are
// no reason to refuse a start: the texts there stay, and what could not be written is named
// for the operator; the other first-start files are still completed.
TEST(InstalledLayout, TextsThatCannotBeBroughtLeaveTheOnesThereAndAreNamed) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first-start");
    putFile(first + "/Config/Version.edt", "edition");
    putFile(first + "/Lang/English/Veltrix.txt", "english 1");
    const QString root = dir.filePath("root");
    ASSERT_TRUE(prepareDataRoot(root, first).created);
    putFile(first + "/Lang/English/Veltrix.txt", "english 2, with the new keys");
    putFile(first + "/Config/Setting.ini", "defaults of the new version");
    injectWriteFailureForTests(root + "/Lang", EROFS);
    const DataRootSetUp upgraded = prepareDataRoot(root, first);
    const std::optional<TextsNotBrought> named =
        bringInstalledTexts(root, first);
    injectWriteFailureForTests(root + "/Lang", 0);
    EXPECT_TRUE(upgraded.error.isEmpty()) << upgraded.error.toStdString();
    for (const std::optional<TextsNotBrought>& failure : {upgraded.textsNotBrought, named}) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->file, root + "/Lang/English/Veltrix.txt.old");
        EXPECT_EQ(failure->error, EROFS);
        const QString told = textsNotBroughtText(*failure);
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(failure->file))) << told.toStdString();
        EXPECT_TRUE(told.contains(systemErrorText(EROFS))) << told.toStdString();
    }
    EXPECT_EQ(readWholeFile(root + "/Lang/English/Veltrix.txt"), QByteArray("english 1"));
    EXPECT_EQ(readWholeFile(root + "/Config/Setting.ini"), QByteArray("defaults of the new version"));
    // With rights back the texts come.
    EXPECT_FALSE(bringInstalledTexts(root, first).has_value());
    EXPECT_EQ(readWholeFile(root + "/Lang/English/Veltrix.txt"),
              QByteArray("english 2, with the new keys"));
}

TEST(InstalledLayout, AFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    putFile(dir.filePath("file"), "x");
    const DataRootSetUp r = prepareDataRoot(dir.filePath("file/below"), dir.filePath("none"));
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.created);
    // The text names the folder, and why in the console's language, not the system's.
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(dir.filePath("file/below"))))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("路径中的一项不是文件夹"))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << r.error.toStdString();
}

// The common reasons a folder or file cannot be made are registered texts; any other is the
// system's own text.
TEST(SystemErrorText, CommonReasonsAreTheConsolesOwnTexts) {
    const struct {
        int error;
        const char16_t* told;  // nullptr: the system's text
    } cases[] = {
        {ENOSPC, u"磁盘空间不足"},         {EDQUOT, u"磁盘空间不足"},
        {EACCES, u"没有权限"},             {EPERM, u"没有权限"},
        {EROFS, u"文件系统是只读的"},      {ENOTDIR, u"路径中的一项不是文件夹"},
        {EEXIST, u"已经存在"},             {EIO, nullptr},
        {ENAMETOOLONG, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(systemErrorText(c.error),
                  c.told ? QString::fromUtf16(c.told) : QString::fromLocal8Bit(std::strerror(c.error)));
    }
}

// A first start cut short leaves a data folder with "Config" but not every first-start file:
// each later start fills in what is missing and keeps what is there.
TEST(InstalledLayout, AStartCompletesAFolderAFirstStartLeftHalfMade) {
    QTemporaryDir dir;
    const QString first = dir.filePath("share/first-start");
    putFile(first + "/Config/Version.edt", "edition");
    putFile(first + "/Config/Setting.ini", "defaults");
    putFile(first + "/Lang/English/Veltrix.txt", "english");
    const struct {
        const char* what;
        QStringList present;  // what the cut-short start had written
    } cases[] = {
        {"only an empty Config", {}},
        {"no language files", {"Config/Version.edt", "Config/Setting.ini"}},
        {"no edition file", {"Config/Setting.ini", "Lang/English/Veltrix.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir rootDir;
        const QString root = rootDir.filePath("data");
        ASSERT_TRUE(QDir().mkpath(root + "/Config"));
        for (const QString& name : c.present)
            putFile(root + u'/' + name, "the operator's " + name.toUtf8());
        const DataRootSetUp r = prepareDataRoot(root, first);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        for (const QString& name : QStringList{"Config/Version.edt", "Config/Setting.ini",
                                   "Lang/English/Veltrix.txt"}) {
            SCOPED_TRACE(name.toStdString());
            // Language files are the installed ones at every start (an upgrade's texts).
            const bool kept = c.present.contains(name) && !name.startsWith(u"Lang/");
            EXPECT_EQ(readWholeFile(root + u'/' + name),
                      kept ? "the operator's " + name.toUtf8()
                           : readWholeFile(first + u'/' + name).value());
        }
    }
}

namespace {

// unreadableDataRootPart(root) as a user with no rights of the superuser: in a child process
// that takes the id of "nobody" when this one runs as the superuser.
std::optional<QString> unreadablePartAsAnOperator(const QString& root) {
    if (::geteuid() != 0)
        return unreadableDataRootPart(root);
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        QByteArray answer = "<no user>";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const std::optional<QString> part = unreadableDataRootPart(root);
            answer = part ? QFile::encodeName(*part) : QByteArray("<none>");
        }
        (void)!::write(fds[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    if (answer == "<none>")
        return std::nullopt;
    return QFile::decodeName(answer);
}

}  // namespace

// A data folder the user may not read is told as a rights fault naming the folder or file,
// never as damaged data to be installed again.
TEST(InstalledLayout, AnUnreadableDataRootNamesThePartThatCannotBeRead) {
    const struct {
        const char* what;
        const char* part;  // made unreadable; empty: none
        bool hidden;       // the part is not there
    } cases[] = {
        {"the root", "", false},
        {"its Config folder", "Config", false},
        {"the edition file", "Config/Version.edt", false},
        {"all readable", nullptr, false},
        {"no edition file", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.filePath("data");
        putFile(root + "/Config/Version.edt", "edition");
        const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther;
        for (const QString& p : QStringList{dir.path(), root, root + "/Config", root + "/Config/Version.edt"})
            ASSERT_TRUE(QFile::setPermissions(p, everyone));
        if (c.hidden) {
            ASSERT_TRUE(QFile::remove(root + "/Config/Version.edt"));
        }
        QString part;
        if (c.part) {
            part = *c.part ? root + u'/' + QString::fromLatin1(c.part) : root;
            ASSERT_TRUE(QFile::setPermissions(part, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner));
        }
        const std::optional<QString> found = unreadablePartAsAnOperator(root);
        if (c.part)
            EXPECT_EQ(found, part);
        else
            EXPECT_EQ(found, std::nullopt);
        if (found) {
            const QString text = dataRootNoRightsText(*found);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(*found))) << text.toStdString();
        }
        QFile::setPermissions(root, everyone);
        QFile::setPermissions(root + "/Config", everyone);
    }
}
