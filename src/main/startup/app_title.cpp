/*
 * Works out an edition's title and keeps the application's title in a mutex-guarded global,
 * falling back to the resource text while it is empty.
 */
#include "main/startup/app_title.h"

#include "foundation/config/oem_config.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <QMutex>

namespace vx {
namespace {

QMutex gMutex;
QString gTitle;

}  // namespace

QString editionTitle(const OEMConfig& edition) {
    if (!edition.appName.isEmpty()) {
        const int id = getLangManager().currentLanguageId();
        // Language id 0 looks up the replacements under "2052"; another id uses its own number.
        return edition.translateText(id ? QString::number(id) : QStringLiteral("2052"),
                                     edition.appName);
    }
    return resText("SAppCaption");
}

QString applicationTitle() {
    QMutexLocker lock(&gMutex);
    // The text is copied out while the lock is held.
    return gTitle.isEmpty() ? resText("SAppCaption") : gTitle;
}

void setApplicationTitle(const QString& title) {
    QMutexLocker lock(&gMutex);
    gTitle = title;
}

}  // namespace vx
