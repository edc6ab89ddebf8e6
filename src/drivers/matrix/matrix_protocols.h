#pragma once
// The protocol list the operator picks from: the registered protocol classes (in display-name
// order) followed by the user-written script protocols, and the factory that turns a stored
// protocol identifier into a driver object.
//
// Script protocols come from the edition file and from "Config/Matrix.mscript"; the script
// list keeps them sorted by vendor name. An identifier resolves the same way everywhere
// (the factory and every dialog): the first registered class with that identifier, else
// the last script with it.

#include "drivers/matrix/matrix_driver.h"
#include "foundation/config/matrix_script.h"

#include <QString>
#include <memory>
#include <vector>

namespace vx::matrix {

class MatrixRegistry;

class MatrixScriptList {
public:
    // Rebuilds the list: the edition's scripts, then those of the file (a file that cannot be
    // read adds none and keeps what was read before), sorted by vendor name.
    void load(const MatrixScriptMgr& edition, const QString& fileName);
    int count() const { return int(list_.size()); }
    // nullptr outside 0..count-1.
    const MatrixScript* at(int index) const;
    const MatrixScriptMgr& fileScripts() const { return file_; }

private:
    MatrixScriptMgr edition_;
    MatrixScriptMgr file_;
    std::vector<const MatrixScript*> list_;
};

class MatrixProtocolList {
public:
    MatrixProtocolList(const MatrixRegistry& registry, const MatrixScriptList& scripts)
        : registry_(registry), scripts_(scripts) {}

    int count() const;
    // Empty outside the list.
    QString id(int index) const;
    // A class's display name, or "[S]" and the script's vendor name.
    QString name(int index) const;
    // The index an identifier resolves to (see above); -1 when none.
    int indexOf(const QString& id) const;
    // A new driver for an identifier; nullptr when it names neither a class nor a script. An
    // empty identifier gives the maker's basic protocol.
    std::unique_ptr<MatrixDriver> create(const QString& id) const;

private:
    const MatrixRegistry& registry_;
    const MatrixScriptList& scripts_;
};

// The process-wide script list and protocol list.
MatrixScriptList& matrixScriptList();
const MatrixProtocolList& matrixProtocols();
// Reloads the process-wide script list from the edition and "Config/Matrix.mscript".
void loadMatrixScriptList();
std::unique_ptr<MatrixDriver> createMatrix(const QString& id);

}  // namespace vx::matrix
