/*
 * Binds the script records and their holder to stream keys and converts the holder to and from
 * bytes. Loading decodes the whole stream through the code map and then parses it as a component
 * stream; saving takes the same two steps in reverse.
 */
#include "foundation/config/matrix_script.h"

#include "foundation/app/file_io.h"
#include "foundation/config/code_map.h"
#include "foundation/config/component_stream.h"
#include "foundation/config/property_table.h"

namespace vx {

void MatrixScript::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("IDStr"), idStr);
    // The quoted names are the keys in stored scripts, so this spelling has to stay for existing
    // records to load.
    t.add(QStringLiteral("Factroy"), factroy);
    t.add(QStringLiteral("Desc"), desc);
    t.add(QStringLiteral("DefaultDelay"), defaultDelay);
    t.add(QStringLiteral("ScriptLanguage"), scriptLanguage);
    t.add(QStringLiteral("MaxSwitchsPerCmd"), maxSwitchsPerCmd);
    t.add(QStringLiteral("MaxSceneCount"), maxSceneCount);
    t.add(QStringLiteral("Script"), script);
}

void MatrixScriptMgr::declareProperties(PropertyTable& t) {
    Component::declareProperties(t);
    t.add(QStringLiteral("Password"), password);
    t.add(QStringLiteral("Scripts"), scripts);
}

bool MatrixScriptMgr::loadFromFile(const QString& fileName) {
    const auto bytes = readWholeFile(fileName);
    // An unread file stops here, before parsing, so the holder keeps its scripts.
    return bytes && loadFromStream(*bytes);
}

bool MatrixScriptMgr::loadFromStream(QByteArrayView stream) {
    // Parsing fills this object directly; a caller that must keep its old scripts on failure loads
    // into a fresh holder first, as OEMConfig does.
    return readComponentStream(matrixScriptCodeMap().decode(stream), *this);
}

QByteArray MatrixScriptMgr::saveToStream() const {
    return matrixScriptCodeMap().encode(writeComponentStream(*this));
}

void MatrixScriptMgr::assign(const MatrixScriptMgr& source) {
    password = source.password;
    scripts = source.scripts;
}

void MatrixScriptMgr::clear() {
    password.clear();
    scripts.clear();
}

}  // namespace vx
