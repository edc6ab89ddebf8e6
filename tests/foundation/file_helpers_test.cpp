/*
 * Exercises helpers that cut path texts, make folders, list files and read file sizes. The text
 * helpers run over tables of literal paths, with no files touched; the others work on real folders
 * below a QTemporaryDir, which is removed with its content when the test ends. Listings are sorted
 * before they are compared, so the tests depend on which files are found and not on the order the
 * file system gives them.
 */
#include "foundation/util/file_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vx;

namespace {

// Makes the parent folders first, because QFile::open creates a file but no folders. ASSERT_TRUE
// returns from this function only, so the calling test runs on after a failed open. The file is
// closed when f goes out of scope.
void touch(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(FileHelpers, RemoveFileExt) {
    struct Case {
        const char* path;
        const char* one;
        const char* all;
    };
    // Only dots behind the last separator count, so the folder "a.b" is left alone; a drive colon
    // bounds the name as well ("C:.ini" gives "C:"). For "name.tar.gz" one call cuts at the last
    // dot of the name and the other at its first.
    const Case cases[] = {
        {"C:\\a.b\\name.tar.gz", "C:\\a.b\\name.tar", "C:\\a.b\\name"},
        {"C:\\a.b\\name", "C:\\a.b\\name", "C:\\a.b\\name"},
        {"/x/a.b/name", "/x/a.b/name", "/x/a.b/name"},
        {"/x/a.b/scene.dat", "/x/a.b/scene", "/x/a.b/scene"},
        {"C:name.ini", "C:name", "C:name"},
        {"C:.ini", "C:", "C:"},
        {"name.", "name", "name"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(removeFileExt(QString::fromLatin1(c.path)), QString::fromLatin1(c.one)) << c.path;
        EXPECT_EQ(removeAllFileExts(QString::fromLatin1(c.path)), QString::fromLatin1(c.all))
            << c.path;
    }
}

TEST(FileHelpers, ExtractLastDirNameAndNumericText) {
    struct Case {
        const char* path;
        const char* last;
    };
    // A trailing separator of either kind is passed over, and a text without separators comes back
    // whole.
    for (const Case& c : {Case{"/a/b/scenes/", "scenes"}, Case{"/a/b/scenes", "scenes"},
                          Case{"C:\\Data\\Dev1\\", "Dev1"}, Case{"plain", "plain"}}) {
        EXPECT_EQ(extractLastDirName(QString::fromLatin1(c.path)), QString::fromLatin1(c.last))
            << c.path;
    }
    // Empty text counts as numeric, so a caller that needs a digit has to check for emptiness as
    // well.
    EXPECT_TRUE(isNumericText(QString()));
    EXPECT_TRUE(isNumericText(QStringLiteral("0123")));
    EXPECT_FALSE(isNumericText(QStringLiteral("12a")));
    EXPECT_FALSE(isNumericText(QStringLiteral("-1")));
    EXPECT_FALSE(isNumericText(QStringLiteral("１２")));  // full-width digits are not 0-9
}

TEST(FileHelpers, ForceDirectoriesEx) {
    QTemporaryDir tmp;
    const QString root = tmp.path();

    EXPECT_FALSE(forceDirectoriesEx(QString()));

    // An existing folder with a trailing separator: done, nothing created.
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(forceDirectoriesEx(root + u'/'));
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // None of the three levels exists yet: one call makes them all, and the trailing slash does no
    // harm.
    EXPECT_TRUE(forceDirectoriesEx(root + QStringLiteral("/a/b/c/")));
    EXPECT_TRUE(isDirectory(root + QStringLiteral("/a/b/c")));
    EXPECT_TRUE(forceDirectoriesEx(QStringLiteral("/")));

    // A file in the way makes it fail.
    touch(root + QStringLiteral("/file"));
    // "/file" is a plain file, so no folder can be made below it.
    EXPECT_FALSE(forceDirectoriesEx(root + QStringLiteral("/file/sub")));
    EXPECT_FALSE(isDirectory(root + QStringLiteral("/file")));
    EXPECT_FALSE(isDirectory(root + QStringLiteral("/missing")));
}

TEST(FileHelpers, ListsFiles) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + QStringLiteral("/a.INI"), "12345");
    touch(root + QStringLiteral("/b.ini"));
    touch(root + QStringLiteral("/readme"));
    touch(root + QStringLiteral("/sub/c.ini"));
    touch(root + QStringLiteral("/sub/deeper/d.txt"));
    QDir().mkpath(root + QStringLiteral("/empty"));
    // The link leads back to the folder it lies in. A walk that followed it would find c.ini again
    // as sub/loop/c.ini, and so on downwards.
    QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/sub/loop"));

    QStringList all;
    // The walk goes into subfolders and reports files only: neither the empty folder nor the link
    // appears.
    getAllFiles(root, all);
    all.sort();
    EXPECT_EQ(all, QStringList({root + "/a.INI", root + "/b.ini", root + "/readme",
                                root + "/sub/c.ini", root + "/sub/deeper/d.txt"}));

    struct Case {
        const char* mask;
        QStringList names;
    };
    // Masks ignore case and apply to the folder itself, not to sub/c.ini. As in Windows masks,
    // "*.*" also takes a name without a dot. The results are bare names, unlike the full paths of
    // getAllFiles.
    const Case cases[] = {
        {"*.ini", {"a.INI", "b.ini"}},
        {"?.ini", {"a.INI", "b.ini"}},
        {"A*", {"a.INI"}},
        {"*.*", {"a.INI", "b.ini", "readme"}},
        {"*", {"a.INI", "b.ini", "readme"}},
        {"*.txt", {}},
        {"read[m]e", {}},  // brackets are plain characters in a mask
    };
    for (const Case& c : cases) {
        QStringList names;
        getFilesByMask(root, QString::fromLatin1(c.mask), names);
        names.sort();
        EXPECT_EQ(names, c.names) << c.mask;
    }

    EXPECT_EQ(getFileSize64(root + QStringLiteral("/a.INI")), 5);
    // A missing file and a folder both give 0, so the size alone cannot tell them from an empty
    // file.
    EXPECT_EQ(getFileSize64(root + QStringLiteral("/nope")), 0);
    EXPECT_EQ(getFileSize64(root + QStringLiteral("/sub")), 0);
}
