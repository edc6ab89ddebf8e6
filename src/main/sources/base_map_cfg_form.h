#pragma once
// "底图设置": the base map of each wall. One row per wall with its name, whether its base map
// is shown and which base map it shows; the show box and the base map list edit the selected
// row (a chosen base map goes to every wall). OK gives the settings back as triples. Without a
// controller (demo mode) there is nothing to show: the dialog says there is nothing to read and
// OK stays grey.

#include "main/sources/base_map_rules.h"

#include "foundation/ui/cn_translate_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vx {

class VXBaseMapCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `settings`: the flat triples; `baseMaps`: the names the controller reported.
    VXBaseMapCfgForm(const QStringList& baseMaps, const QStringList& settings,
                     const std::array<QString, 4>& wallNames, QWidget* parent = nullptr);

    QGroupBox* grpBaseMap = nullptr;
    QTreeWidget* lstSceneList = nullptr;
    QCheckBox* chkShow = nullptr;
    QLabel* lblType = nullptr;
    QComboBox* cbType = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNothingToRead = nullptr;

    // There is no controller to read the base maps from: says so; OK stays grey.
    void showNothingToRead();
    const std::vector<BaseMapRow>& rows() const { return rows_; }
    // The settings as the rows stand (what OK gives).
    QStringList settings() const { return baseMapSettings(rows_); }

private:
    void onRowSelected();
    void onChoiceChanged();
    void showRow(int index);

    std::vector<BaseMapRow> rows_;
    bool filling_ = false;
};

// Shows the dialog modally with the walls' names from the settings; on OK `settings` holds
// the new triples. True on OK.
bool showBaseMapCfgForm(const QStringList& baseMaps, QStringList& settings,
                        QWidget* parent = nullptr);
// Shows the dialog modally with nothing read (demo mode); only Cancel closes it.
void showBaseMapCfgFormNothingRead(QWidget* parent = nullptr);

}  // namespace vx
