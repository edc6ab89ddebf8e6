/*
 * Gathers reports of refused files and notes from loading threads under one mutex, holds them
 * until a consumer takes them, and builds the texts shown for them. Adding stores the entry first
 * and then raises `added`, which carries no data: the receiver fetches what waits with
 * `takePending` and `takeNotes`. A refused file enters two lists, one emptied by taking and one
 * kept so that `refusedThisRun` can still answer later.
 */
#include "foundation/app/refused_files.h"

#include "foundation/app/system_error_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <array>
#include <cstring>

namespace vx {
namespace {

// The placeholders must keep the order in which `refusedFilesText` passes its values: path, then
// megabytes where there is a `%d`, then the kept copy.
constexpr std::array<RegisteredText, 6> kRefusedFileTexts{{
    {"SSettingsFileRefused",
     u"文件“%s”不是有效的设置文件（已损坏或超过 %d MB），没有读取。原文件已另存为“%s”。"},
    {"SSettingsFileRefusedInPlace",
     u"文件“%s”不是有效的设置文件（已损坏或超过 %d MB），没有读取，也不会被改写。"},
    {"SFileNotWritten", u"无法写入文件 %s"},
    {"SSaveTemporariesRemoved", u"启动时删除了上次没有完成的保存留下的临时文件：%s"},
    {"SDataFileDamaged", u"文件“%s”已损坏或不完整，没有使用，改用默认设置。损坏的文件已另存为“%s”。"},
    {"SDataFileDamagedInPlace", u"文件“%s”已损坏或不完整，没有使用，改用默认设置；它保持原样。"},
}};

// The static's initializer runs once, even with several threads calling, so the texts are
// registered before the first lookup.
QString refusedText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kRefusedFileTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

std::span<const RegisteredText> refusedFileTexts() {
    return kRefusedFileTexts;
}

QString fileNotWrittenText(const QString& path) {
    return delphiFormat(refusedText("SFileNotWritten"), {path});
}

QString fileNotWrittenText(const QString& path, int error) {
    const QString text = fileNotWrittenText(QDir::toNativeSeparators(path));
    return error == 0 ? text : text + QStringLiteral(": ") + systemErrorText(error);
}

QString removedSaveTemporariesText(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths)
        names << QDir::toNativeSeparators(p);
    return delphiFormat(refusedText("SSaveTemporariesRemoved"), {names.join(QStringLiteral("; "))});
}

RefusedFileNotices::RefusedFileNotices(QObject* parent) : QObject(parent) {
    refusedText("SSettingsFileRefused");  // registers the texts for the language files
}

void RefusedFileNotices::add(RefusedFile file) {
    {
        // The lock ends with this block, before the signal: a directly connected slot may call
        // `takePending`, which would deadlock on this non-recursive mutex.
        QMutexLocker locker(&lock_);
        refused_.append(file);
        pending_.append(std::move(file));
    }
    // Two quick adds may be served by one take, so a receiver must accept finding nothing waiting.
    if (QThread::currentThread() == thread())
        Q_EMIT added();
    else
        QMetaObject::invokeMethod(this, &RefusedFileNotices::added, Qt::QueuedConnection);
}

void RefusedFileNotices::addNote(const QString& text) {
    {
        QMutexLocker locker(&lock_);
        // Compares with waiting notes only; once taken, the same text can be added again.
        if (notes_.contains(text))
            return;
        notes_.append(text);
    }
    if (QThread::currentThread() == thread())
        Q_EMIT added();
    else
        QMetaObject::invokeMethod(this, &RefusedFileNotices::added, Qt::QueuedConnection);
}

QStringList RefusedFileNotices::takeNotes() {
    QMutexLocker locker(&lock_);
    return std::exchange(notes_, {});
}

QList<RefusedFile> RefusedFileNotices::takePending() {
    QMutexLocker locker(&lock_);
    return std::exchange(pending_, {});
}

bool RefusedFileNotices::hasPending() const {
    QMutexLocker locker(&lock_);
    return !pending_.isEmpty();
}

std::optional<RefusedFile> RefusedFileNotices::refusedThisRun(const QString& path) const {
    QMutexLocker locker(&lock_);
    // Searches from the newest entry back. Paths are compared as plain text, so another spelling
    // of the same file is not found.
    for (auto it = refused_.crbegin(); it != refused_.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return std::nullopt;
}

RefusedFileNotices& refusedFileNotices() {
    // Lives until the process ends, on the application's thread.
    static RefusedFileNotices* notices = [] {
        auto* n = new RefusedFileNotices();
        // Without an application object the notices stay on the first caller's thread, and queued
        // signals then need an event loop there.
        if (QCoreApplication::instance())
            n->moveToThread(QCoreApplication::instance()->thread());
        return n;
    }();
    return *notices;
}

QString refusedFilesText(const QList<RefusedFile>& files) {
    QStringList paragraphs;
    for (const RefusedFile& f : files) {
        // Whole megabytes, rounded down: 8388608 bytes give 8, and a limit below 1048576 would
        // show as 0.
        const int mb = int(f.limitBytes / (1024 * 1024));
        const QString path = QDir::toNativeSeparators(f.path);
        if (f.limitBytes == 0) {
            paragraphs << (f.keptAs.isEmpty()
                               ? delphiFormat(refusedText("SDataFileDamagedInPlace"), {path})
                               : delphiFormat(refusedText("SDataFileDamaged"),
                                              {path, QDir::toNativeSeparators(f.keptAs)}));
            continue;
        }
        paragraphs << (f.keptAs.isEmpty()
                           ? delphiFormat(refusedText("SSettingsFileRefusedInPlace"), {path, mb})
                           : delphiFormat(refusedText("SSettingsFileRefused"),
                                          {path, mb, QDir::toNativeSeparators(f.keptAs)}));
    }
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

}  // namespace vx
