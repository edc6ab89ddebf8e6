#pragma once
// User-written matrix switcher protocols: script records and the component that holds them.
// The holder's stream is a component stream (no file signature) passed as a whole through
// the matrix script code map; "Config/Matrix.mscript" and the edition file keep it so.
// Running the scripts belongs to the matrix driver family.

#include "foundation/config/component.h"
#include "foundation/config/data_collection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx {

class MatrixScript : public DataCollectionItem {
public:
    QString idStr;    // protocol identifier, compared without regard to case
    QString factroy;  // vendor name
    QString desc;
    int defaultDelay = 200;  // reply wait in ms
    QString scriptLanguage = QStringLiteral("JavaScript");
    int maxSwitchsPerCmd = 1;
    int maxSceneCount = 0;  // scenes are supported when above 0
    QString script;

    QString streamClassName() const override { return QStringLiteral("TMatrixScript"); }
    void declareProperties(PropertyTable& table) override;
};

using MatrixScripts = DataCollection<MatrixScript>;

class MatrixScriptMgr : public Component {
public:
    QString password;  // stored and copied, not used by the console
    MatrixScripts scripts;

    QString streamClassName() const override { return QStringLiteral("TMatrixScriptMgr"); }
    void declareProperties(PropertyTable& table) override;

    // False on any failure, a missing file included.
    bool loadFromFile(const QString& fileName);
    // False on any failure; the scripts then hold what was read before it.
    bool loadFromStream(QByteArrayView stream);
    QByteArray saveToStream() const;

    // Copies Password and Scripts; clear() empties both.
    void assign(const MatrixScriptMgr& source);
    void clear();
};

}  // namespace vx
