#include "foundation/app/installed_layout.h"

#include "foundation/app/file_io.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vx {
namespace {

QString operatorDataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// The first line of a small text file, trimmed; empty when it cannot be read.
QString firstLineOf(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeFile(path, 64 * 1024);
    if (!bytes)
        return {};
    const qsizetype end = bytes->indexOf('\n');
    return QString::fromUtf8(end < 0 ? *bytes : bytes->left(end)).trimmed();
}

// Copies the files below `from` into `to`, keeping every file `to` already has.
QString copyFirstStartFiles(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // A first-start set is a handful of files; anything far beyond is not one.
    constexpr int kMaxFiles = 10000;
    int count = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        if (++count > kMaxFiles)
            return QStringLiteral("too many first-start files in ") + from;
        const QString relative = QDir(from).relativeFilePath(source);
        const QString target = to + u'/' + relative;
        if (QFileInfo::exists(target))
            continue;
        const std::optional<QByteArray> bytes = readWholeFile(source);
        if (!bytes)
            return QStringLiteral("cannot read ") + source;
        if (!writeFileAtomic(target, *bytes))
            return QStringLiteral("cannot write ") + target;
    }
    return {};
}

// Brings the installed language files below `from` ("Lang") to `to`: a file that differs
// from the installed one is replaced, and its former text kept beside it as
// "<name>.old" (the language manager reads only "Veltrix.txt"). Language folders and files the
// installed set does not have (a language the operator added) are left as they are.
QString bringLanguageFiles(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir())
        return {};
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    constexpr int kMaxFiles = 1000;
    int count = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        if (++count > kMaxFiles)
            return QStringLiteral("too many language files in ") + from;
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        const std::optional<QByteArray> bytes = readWholeFile(source);
        if (!bytes)
            return QStringLiteral("cannot read ") + source;
        if (QFileInfo::exists(target)) {
            const std::optional<QByteArray> current = readWholeFile(target);
            if (current && *current == *bytes)
                continue;
            if (current && !writeFileAtomic(target + QStringLiteral(".old"), *current))
                return QStringLiteral("cannot write ") + target + QStringLiteral(".old");
        }
        if (!writeFileAtomic(target, *bytes))
            return QStringLiteral("cannot write ") + target;
    }
    return {};
}

}  // namespace

std::optional<QString> installedShareFolder(const QString& exeFolder) {
    const QDir bin(exeFolder);
    if (bin.dirName() != QStringLiteral("bin"))
        return std::nullopt;
    const QString share = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/")) +
                                          u'/' + QString::fromLatin1(kProgramName));
    if (!QFileInfo(share + QStringLiteral("/first-start")).isDir())
        return std::nullopt;
    return share;
}

QString installedDataRoot(const QString& siteFile) {
    const QString site = firstLineOf(siteFile);
    if (!site.isEmpty() && QDir::isAbsolutePath(site))
        return QDir::cleanPath(site);
    return operatorDataHome() + u'/' + QString::fromLatin1(kProgramName);
}

DataRootSetUp prepareDataRoot(const QString& root, const QString& firstStartFolder) {
    DataRootSetUp out;
    out.root = root;
    if (QFileInfo(root + QStringLiteral("/Config")).isDir()) {
        // A data root in use keeps its files; only the texts follow the installed version.
        out.error = bringLanguageFiles(firstStartFolder + QStringLiteral("/Lang"),
                                       root + QStringLiteral("/Lang"));
        return out;
    }
    const bool isNew = !QFileInfo::exists(root);
    if (!makeFolderDurably(root)) {
        out.error = QStringLiteral("cannot create the data folder ") + root;
        return out;
    }
    if (isNew) {
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }
    out.error = bringLanguageFiles(firstStartFolder + QStringLiteral("/Lang"),
                                   root + QStringLiteral("/Lang"));
    if (out.error.isEmpty())
        out.error = copyFirstStartFiles(firstStartFolder, root);
    if (out.error.isEmpty() && !makeFolderDurably(root + QStringLiteral("/Config")))
        out.error = QStringLiteral("cannot create ") + root + QStringLiteral("/Config");
    out.created = out.error.isEmpty();
    return out;
}

}  // namespace vx
