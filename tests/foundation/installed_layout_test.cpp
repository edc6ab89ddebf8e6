#include "foundation/app/file_io.h"
#include "foundation/app/installed_layout.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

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

TEST(InstalledLayout, AFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    putFile(dir.filePath("file"), "x");
    const DataRootSetUp r = prepareDataRoot(dir.filePath("file/below"), dir.filePath("none"));
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.created);
}
