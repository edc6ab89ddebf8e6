/*
 * Presents built-in protocols and script protocols as one indexed list and creates drivers from it
 * by id. Registered classes take the first indexes and scripts follow, so a script's position is
 * the index minus the registry's count. The scripts come from the edition's settings and from a
 * script file, merged by loadMatrixScriptList().
 */
#include "drivers/matrix/matrix_protocols.h"

#include "drivers/matrix/matrix_registry.h"
#include "drivers/matrix/script_matrix.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"

#include <algorithm>

namespace vx::matrix {

const MatrixScript* MatrixScriptList::at(int index) const {
    return index >= 0 && index < count() ? list_[size_t(index)] : nullptr;
}

void MatrixScriptList::load(const MatrixScriptMgr& edition, const QString& fileName) {
    // The list holds pointers into edition_ and file_, so it is emptied before they change. A
    // pointer from at() must not be kept across a load.
    list_.clear();
    edition_.assign(edition);
    MatrixScriptMgr read;
    // A failed read leaves file_ as it was.
    if (read.loadFromFile(fileName))
        file_.assign(read);
    for (const MatrixScriptMgr* mgr : {&edition_, &file_}) {
        for (int i = 0; i < mgr->scripts.count(); ++i)
            list_.push_back(&mgr->scripts.at(i));
    }
    // The stable sort keeps edition scripts ahead of file scripts when the factroy texts are
    // equal.
    std::stable_sort(list_.begin(), list_.end(), [](const MatrixScript* a, const MatrixScript* b) {
        return compareText(a->factroy, b->factroy) < 0;
    });
}

int MatrixProtocolList::count() const {
    return registry_.count() + scripts_.count();
}

QString MatrixProtocolList::id(int index) const {
    if (index < 0)
        return {};
    if (const MatrixClass* c = registry_.at(index))
        return c->id;
    const MatrixScript* s = scripts_.at(index - registry_.count());
    return s ? s->idStr : QString();
}

QString MatrixProtocolList::name(int index) const {
    if (index < 0)
        return {};
    if (const MatrixClass* c = registry_.at(index))
        return c->name;
    const MatrixScript* s = scripts_.at(index - registry_.count());
    return s ? QStringLiteral("[S]") + s->factroy : QString();
}

int MatrixProtocolList::indexOf(const QString& id) const {
    for (int i = 0; i < registry_.count(); ++i) {
        if (registry_.at(i)->id.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Searched from the end, so of several scripts with one id the last wins. With 10 registered
    // classes, script 2 gives index 12.
    for (int i = scripts_.count() - 1; i >= 0; --i) {
        if (scripts_.at(i)->idStr.compare(id, Qt::CaseInsensitive) == 0)
            return registry_.count() + i;
    }
    return -1;
}

std::unique_ptr<MatrixDriver> MatrixProtocolList::create(const QString& id) const {
    if (registry_.find(id))
        return registry_.create(id);
    const int index = indexOf(id);
    // Also catches the -1 of an unknown id.
    if (index < registry_.count())
        return nullptr;
    return std::make_unique<ScriptMatrix>(*scripts_.at(index - registry_.count()));
}

MatrixScriptList& matrixScriptList() {
    static MatrixScriptList list;
    return list;
}

const MatrixProtocolList& matrixProtocols() {
    static const MatrixProtocolList list(matrixRegistry(), matrixScriptList());
    return list;
}

void loadMatrixScriptList() {
    matrixScriptList().load(getOEMConfig().matrixScripts,
                            configFile(QStringLiteral("Matrix.mscript")));
}

std::unique_ptr<MatrixDriver> createMatrix(const QString& id) {
    return matrixProtocols().create(id);
}

}  // namespace vx::matrix
