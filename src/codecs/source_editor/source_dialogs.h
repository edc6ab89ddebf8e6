#pragma once
// The small dialogs of the decoder source editor: the range of sources to add at once, the
// choice of what to import (a file, or an ONVIF search with a credential spreadsheet), and
// the column mapping of a foreign CSV file.

#include "codecs/source_editor/source_rows.h"
#include "codecs/sources/source_exchange.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vx::codecs {

class BatchAddDialog : public QDialog {
    Q_OBJECT
public:
    BatchAddDialog(const DecSrcFactoryMgr* profiles, QWidget* parent = nullptr);

    QComboBox* cbbFactory = nullptr;
    QLineEdit* edtIPStart = nullptr;
    QLineEdit* edtIPEnd = nullptr;
    QSpinBox* sePort = nullptr;
    QComboBox* cbbProtocol = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtNamePrefix = nullptr;
    QSpinBox* seStartNo = nullptr;
    QComboBox* cbbQuality = nullptr;
    QSpinBox* seChannelStart = nullptr;
    QSpinBox* seChannelEnd = nullptr;
    QSpinBox* seSubChannel = nullptr;
    QPushButton* btnOk = nullptr;

    // OK: closes only with valid addresses and a profile, transport and quality chosen.
    void confirm();
    BatchAddRequest request() const;
};

struct ImportChoice {
    bool onvif = false;
    QString xlsPath;
};

class SourceChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit SourceChoiceDialog(QWidget* parent = nullptr);

    QRadioButton* rbFile = nullptr;
    QRadioButton* rbOnvif = nullptr;
    QLineEdit* xlspath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOk = nullptr;
    // Picks the spreadsheet (tests replace it).
    std::function<QString()> chooseXls;

    ImportChoice choice() const;

private:
    void applyChoice();
};

class ImportMappingDialog : public QDialog {
    Q_OBJECT
public:
    ImportMappingDialog(const QStringList& columns, const DecSrcFactoryMgr* profiles,
                        QWidget* parent = nullptr);

    // Field keys in the form's order.
    static const QStringList& fieldKeys();
    QComboBox* mapping(const QString& key) const;
    QWidget* fixedValue(const QString& key) const;
    QCheckBox* chkAutoChannel = nullptr;
    QPushButton* btnOk = nullptr;

    void refresh();
    // The mapping and template for the OK the operator gave; nullopt while "IP" is unmapped.
    std::optional<CsvMapping> result() const;

private:
    const DecSrcFactoryMgr* profiles_;
    std::vector<QComboBox*> mappings_;
    std::vector<QWidget*> fixed_;
    QSpinBox* seChannel_ = nullptr;
};

}  // namespace vx::codecs
