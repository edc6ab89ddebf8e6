#pragma once
// The process-wide list of panel protocols, in registration order, with the lookup by id
// and the protocol table export.

#include "drivers/panels/large_scr.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vx {

struct LargeScrClass {
    QString className;
    std::function<std::unique_ptr<BaseLargeScr>()> create;
    // A prototype for the class-level answers (capabilities, channels, identity).
    const BaseLargeScr& info() const { return *prototype; }
    std::shared_ptr<BaseLargeScr> prototype;
};

// Appends a class unless one with the same class name is registered; the list keeps its
// registration order. The built-in protocols are registered on first use of the list.
void registerLargeScrClass(const QString& className,
                           std::function<std::unique_ptr<BaseLargeScr>()> create);
int largeScrRegistrySize();
const LargeScrClass* getLargeScrClass(int index);
// The first class whose id equals id without regard to case; nullptr for none.
const LargeScrClass* findLargeScrClass(const QString& id);
QString largeScrClassId(const LargeScrClass& cls);
QString largeScrClassName(const LargeScrClass& cls);
QString largeScrClassRemark(const LargeScrClass& cls);

// The protocol table as CSV lines (without line ends); the brief form has no channel column
// and says "支持" for every offered capability.
QStringList largeScrProtocolTable(bool brief);
// Writes the table in the system code page with CR LF line ends; false when writing failed.
bool exportLargeScrProtocols(const QString& fileName, bool brief);

// Makes the registry the one the foundation and the main window list (ids and names in
// registration order). Main thread, at start-up.
void installLargeScrRegistry();

}  // namespace vx
