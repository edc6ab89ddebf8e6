#pragma once
// The registry of matrix protocol classes: the protocol list the operator picks from, kept
// in display-name order, the lookup by identifier and by sample command, and the protocol
// table export.

#include "drivers/matrix/matrix_driver.h"
#include "foundation/services/protocol_class_registry.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::matrix {

// One registered protocol: the class name it is known by, its identifier (stored in the
// settings), display name and vendor remark, and how to make a driver object.
struct MatrixClass {
    QString className;
    QString id;
    QString name;
    QString remark;
    std::function<std::unique_ptr<MatrixDriver>()> create;
};

// The identifier a class name gives when a row sets none: without a leading "T" and without
// the first "_Matrix" found without regard to case ("TKorvane_AV_Matrix" -> "Korvane_AV").
QString matrixIdFromClassName(const QString& className);

// A protocol row: the id is derived from the class name when empty; the name is the id when
// empty.
MatrixClass matrixRow(const char* className, const QString& name, const QString& remark,
                      std::function<std::unique_ptr<MatrixDriver>()> create,
                      const QString& id = {});

// Text order of display names: ASCII letters without regard to case, every other
// character by its UTF-16 code; a prefix sorts first.
int compareText(const QString& a, const QString& b);

class MatrixRegistry final : public ProtocolClassRegistry {
public:
    // Adds a class unless one of the same class name is registered, then sorts the list by
    // display name.
    void registerClass(MatrixClass cls);
    int count() const override { return int(classes_.size()); }
    std::optional<ProtocolClassInfo> classAt(int index) const override;
    // nullptr outside 0..count-1.
    const MatrixClass* at(int index) const;
    // The first class in list order whose id equals `id` without regard to case; for an
    // empty id without a match the maker's basic protocol ("Korvane"); else nullptr.
    const MatrixClass* find(const QString& id) const;
    std::unique_ptr<MatrixDriver> create(const QString& id) const;

    // The display names, in list order, of every class whose switch command for the route
    // (addr, input -> output) equals `cmdText` as typed or the bytes of its hexadecimal
    // characters read in pairs. Kind 0 tries video, then VGA, then DVI.
    QStringList findByCmd(int addr, int signalKind, int input, int output,
                          const QString& cmdText) const;

    // The protocol table as comma text lines (header first), and written to a file in the
    // system code page (GBK) with CR LF lines. False when the file cannot be written.
    QStringList exportLines() const;
    bool exportToFile(const QString& fileName) const;

private:
    std::vector<MatrixClass> classes_;
};

// The process-wide registry with every built-in protocol, filled on first use.
MatrixRegistry& matrixRegistry();
// Registers every built-in protocol class (each family adds its rows).
void registerBuiltInMatrixClasses(MatrixRegistry& registry);
// Makes the process-wide registry the one the foundation and the main window list.
void installMatrixRegistry();

// The rows of each family, in the order their files give them.
std::vector<MatrixClass> korvaneMatrixClasses();
std::vector<MatrixClass> plainTextMatrixClasses();
std::vector<MatrixClass> binaryMatrixClasses();
std::vector<MatrixClass> sceneTextMatrixClasses();
std::vector<MatrixClass> ntMatrixClasses();
std::vector<MatrixClass> binarySceneMatrixClasses();
std::vector<MatrixClass> bracketedMatrixClasses();
std::vector<MatrixClass> loginMatrixClasses();
std::vector<MatrixClass> keyMatrixClasses();
std::vector<MatrixClass> networkMatrixClasses();
std::vector<MatrixClass> clearOneMatrixClasses();

}  // namespace vx::matrix
