#include "main/shell/refused_file_reporter.h"

#include "foundation/app/refused_files.h"
#include "foundation/app/restored_files.h"
#include "foundation/ui/prompt.h"

#include <QWidget>

namespace vx {

RefusedFileReporter::RefusedFileReporter(QWidget* window, std::function<void(const QString&)> tell)
    : QObject(window), window_(window), tell_(std::move(tell)) {
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &RefusedFileReporter::report);
    connect(&refusedFileNotices(), &RefusedFileNotices::added, this, [this] {
        if (started_)
            pending_.start();
    });
}

void RefusedFileReporter::start() {
    started_ = true;
    // What a restore before the restart could not finish (its files are in place).
    const QStringList notices = takeNoticesOfLastRun();
    if (!notices.isEmpty())
        QTimer::singleShot(0, this, [this, notices] {
            showWarning(notices.join(u'\n'), window_.data());
        });
    pending_.start();
}

void RefusedFileReporter::report() {
    if (tell_) {
        for (const QString& note : refusedFileNotices().takeNotes())
            tell_(note);
    }
    const QList<RefusedFile> files = refusedFileNotices().takePending();
    if (!files.isEmpty())
        showError(refusedFilesText(files), window_.data());
}

}  // namespace vx
