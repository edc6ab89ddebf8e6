#include "foundation/app/installed_layout.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/app/system_error_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vx {
namespace {

constexpr std::array<TranslatedText, 5> kInstalledLayoutTexts{{
    {"SDataRootCannotMake", u"无法建立数据目录“%s”（%s）。",
     "The data folder \"%s\" cannot be made (%s)."},
    {"SDataRootIsAFile", u"无法建立数据目录“%s”：那里已经有一个同名的文件（不是文件夹）。",
     "The data folder \"%s\" cannot be made: a file (not a folder) of that name is there."},
    {"SDataRootCannotFill", u"无法在数据目录中写入首次启动文件“%s”（%s）。",
     "The first-start file \"%s\" cannot be written in the data folder (%s)."},
    {"SDataRootNoRights",
     u"没有读取“%s”的权限，控制台无法读取它的数据。请让系统管理员为本用户开放该文件夹的读写权限；重新安装无济于事。",
     "No rights to read \"%s\": the console cannot read its data. Ask the system administrator "
     "to give this user the rights to read and write that folder; installing again does not "
     "help."},
    {"SLangNotRefreshed",
     u"数据目录中的界面文字没有更新（无法写入“%s”：%s），控制台使用原有的文字。",
     "The interface texts of the data folder were not brought up to date (\"%s\" cannot be "
     "written: %s); the console uses the texts it has."},
}};

QString layoutText(const char* name, std::initializer_list<QVariant> args) {
    static std::once_flag registered;
    return delphiFormat(tableText(kInstalledLayoutTexts, registered, name), args);
}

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
            return layoutText("SDataRootCannotFill",
                              {QDir::toNativeSeparators(from), systemErrorText(EFBIG)});
        const QString relative = QDir(from).relativeFilePath(source);
        const QString target = to + u'/' + relative;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        const std::optional<QByteArray> bytes = readWholeFile(source);
        if (!bytes)
            return layoutText("SDataRootCannotFill", {QDir::toNativeSeparators(target),
                                                      systemErrorText(errno)});
        if (!writeFileAtomic(target, *bytes))
            return layoutText("SDataRootCannotFill", {QDir::toNativeSeparators(target),
                                                      systemErrorText(errno)});
    }
    return {};
}

// Brings the installed language files below `from` ("Lang") to `to`: a file that differs
// from the installed one is replaced, and its former text kept beside it as
// "<name>.old" (the language manager reads only "Veltrix.txt"). Language folders and files the
// installed set does not have (a language the operator added) are left as they are.
std::optional<TextsNotBrought> bringLanguageFiles(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir())
        return std::nullopt;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    constexpr int kMaxFiles = 1000;
    int count = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        if (++count > kMaxFiles)
            return TextsNotBrought{from, EFBIG};
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        const std::optional<QByteArray> bytes = readWholeFile(source);
        if (!bytes)
            return TextsNotBrought{source, errno};
        if (QFileInfo::exists(target)) {
            const std::optional<QByteArray> current = readWholeFile(target);
            if (current && *current == *bytes)
                continue;
            if (current && !writeFileAtomic(target + QStringLiteral(".old"), *current))
                return TextsNotBrought{target + QStringLiteral(".old"), errno};
        }
        if (!writeFileAtomic(target, *bytes))
            return TextsNotBrought{target, errno};
    }
    return std::nullopt;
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
    const bool hadConfig = QFileInfo(root + QStringLiteral("/Config")).isDir();
    const bool isNew = !QFileInfo::exists(root);
    // A file (or a link to one) where the folder goes: named as such, not as "exists already".
    if (const QFileInfo there(root); there.exists() && !there.isDir()) {
        out.error = layoutText("SDataRootIsAFile", {QDir::toNativeSeparators(root)});
        return out;
    }
    if (!makeFolderDurably(root)) {
        out.error = layoutText("SDataRootCannotMake",
                               {QDir::toNativeSeparators(root), systemErrorText(errno)});
        return out;
    }
    if (isNew) {
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }
    // The texts follow the installed version (when they cannot, the console runs on the texts
    // it has and says so); what a first start cut short did not copy yet is copied now.
    out.textsNotBrought = bringLanguageFiles(firstStartFolder + QStringLiteral("/Lang"),
                                             root + QStringLiteral("/Lang"));
    out.error = copyFirstStartFiles(firstStartFolder, root);
    if (out.error.isEmpty() && !makeFolderDurably(root + QStringLiteral("/Config"))) {
        out.error = layoutText("SDataRootCannotMake",
                               {QDir::toNativeSeparators(root + QStringLiteral("/Config")),
                                systemErrorText(errno)});
    }
    out.created = !hadConfig && out.error.isEmpty();
    return out;
}

std::optional<TextsNotBrought> bringInstalledTexts(const QString& root,
                                                   const QString& firstStartFolder) {
    return bringLanguageFiles(firstStartFolder + QStringLiteral("/Lang"), root + QStringLiteral("/Lang"));
}

QString textsNotBroughtText(const TextsNotBrought& failure) {
    return layoutText("SLangNotRefreshed",
                      {QDir::toNativeSeparators(failure.file), systemErrorText(failure.error)});
}

std::optional<QString> unreadableDataRootPart(const QString& root) {
    const QString config = resolveCaseInsensitive(root, QStringLiteral("Config"));
    const QString edition = resolveCaseInsensitive(root, QStringLiteral("Config/Version.edt"));
    const struct {
        QString path;
        int rights;
    } parts[] = {
        {root, R_OK | X_OK},
        {config, R_OK | X_OK},
        {edition, R_OK},
    };
    for (const auto& part : parts) {
        const QByteArray name = QFile::encodeName(part.path);
        if (::access(name.constData(), F_OK) != 0) {
            if (errno == EACCES)
                return part.path;  // a folder on the way cannot be searched
            return std::nullopt;   // missing: what lies below is missing too
        }
        if (::access(name.constData(), part.rights) != 0 && (errno == EACCES || errno == EPERM))
            return part.path;
    }
    return std::nullopt;
}

QString dataRootNoRightsText(const QString& part) {
    return layoutText("SDataRootNoRights", {QDir::toNativeSeparators(part)});
}

std::span<const TranslatedText> installedLayoutTexts() {
    return kInstalledLayoutTexts;
}

}  // namespace vx
