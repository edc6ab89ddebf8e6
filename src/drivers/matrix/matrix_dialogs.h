#pragma once
// The matrix settings dialogs: the main dialog ("矩阵设置") with one group per main matrix
// kind, the front (cascaded) matrix dialog, the communication dialog ("矩阵通讯配置") that edits
// one device link record, and the matrix scene editor ("矩阵场景手动设置"). The checks and
// conversions they make are free functions beside them, so tests reach them without a
// screen; the dialogs themselves are driven in tests through applyOk().

#include "foundation/lang/resource_texts.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"
#include "foundation/ui/cn_translate_form.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <span>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vx {
class IniSetting;
}

namespace vx::matrix {

class MatrixDriver;

// The texts the matrix dialogs register (for the language files' checks).
std::span<const RegisteredText> matrixDialogTexts();

// --- Checks and conversions ------------------------------------------------------------------

// Why a link record cannot be stored: a COM link without a port name, a TCP or UDP link
// without a valid dotted IPv4 address other than 0.0.0.0. nullopt when it can.
enum class ComSetProblem { None, EmptyComName, BadIp };
ComSetProblem checkComSet(int linkKind, const QString& comName, const QString& ip);
// The stored reply delay: the number clamped to 0..5000 while its box is ticked, else 0.
int storedDelay(bool ticked, int value);
// The accepted lines of the scene editor: "in=out" with both numbers 0 or more, as "%d=%d".
QStringList sceneEditLines(const QStringList& memoLines);
// The relation lines of a front matrix as stored (one comma text) and shown.
QString relationText(const QStringList& lines);
QStringList relationLines(const QString& text);
// The serial ports present (pseudo-terminals may be typed by path); COM1..COM8 when none.
QStringList serialPortNames();

// --- Communication dialog --------------------------------------------------------------------

class MatrixComCfgDialog : public CnTranslateForm {
    Q_OBJECT
public:
    MatrixComCfgDialog(ComType kind, const QString& protocolId, int addr, int inputCount,
                       const MatrixComSet& comSet, QWidget* parent = nullptr);
    ~MatrixComCfgDialog() override;

    // "确定(&O)": checks, stores the record and accepts; false (the dialog stays) on a
    // problem, which the operator is told.
    bool applyOk();
    const MatrixComSet& comSet() const { return comSet_; }

    QRadioButton* linkButton(int linkKind) const;  // 1..4
    QComboBox* comName() const { return cbbCom_; }
    QComboBox* baudRate() const { return cbbBaud_; }
    QLineEdit* ipAddress() const { return edtIP_; }
    QSpinBox* port() const { return spnPort_; }
    QCheckBox* longConnection() const { return chkLongConn_; }
    QCheckBox* delayBox() const { return chkDelay_; }
    QSpinBox* delay() const { return spnDelay_; }
    QLineEdit* user() const { return edtUser_; }
    QLineEdit* password() const { return edtPass_; }
    QSpinBox* portStart() const { return spnPortStart_; }
    QPushButton* advancedSettings() const { return btnAdvanced_; }
    QGroupBox* loginGroup() const { return grpLogin_; }
    void toggleLoginGroup();

private:
    int selectedLinkKind() const;
    void updateEnabled();

    ComType kind_;
    MatrixComSet comSet_;
    std::unique_ptr<MatrixDriver> driver_;
    std::array<QRadioButton*, 4> rbLink_{};
    QComboBox* cbbCom_;
    QComboBox* cbbBaud_;
    QComboBox* cbbDataBits_;
    QComboBox* cbbStopBits_;
    QComboBox* cbbParity_;
    QLineEdit* edtIP_;
    QSpinBox* spnPort_;
    QCheckBox* chkLongConn_;
    QCheckBox* chkDelay_;
    QSpinBox* spnDelay_;
    QGroupBox* grpLogin_;
    QLineEdit* edtUser_;
    QLineEdit* edtPass_;
    QSpinBox* spnPortStart_;
    QPushButton* btnToggle_;
    QPushButton* btnAdvanced_;
};

// Shows the communication dialog on a copy of comSet; on OK the copy comes back.
bool showMatrixComCfg(ComType kind, const QString& protocolId, int addr, int inputCount,
                      MatrixComSet& comSet, QWidget* parent = nullptr);

// --- Main and front matrix dialogs -----------------------------------------------------------

// The protocol list as the choice boxes show it (edition text replacements applied), with one
// empty item last; the index an identifier selects (see MatrixProtocolList::indexOf).
QStringList protocolChoiceItems();

class MatrixCfgDialog : public CnTranslateForm {
    Q_OBJECT
public:
    // The six main kinds in the dialog's order.
    static constexpr std::array<ComType, 6> kKinds{ComType::ctMatrixVga,  ComType::ctMatrixVideo,
                                                   ComType::ctMatrixDVI,  ComType::ctMatrixAudio,
                                                   ComType::ctMatrixHDMI, ComType::ctMatrixSDI};

    explicit MatrixCfgDialog(IniSetting& settings, QWidget* parent = nullptr);
    ~MatrixCfgDialog() override;

    bool applyOk();
    // The hidden service actions.
    void showProtocolBoxes();
    void lookupProtocol();
    void exportProtocols();
    // "设置" of a group: the communication dialog on the dialog's copy.
    void editLink(ComType kind);

    struct Group {
        ComType kind;
        QGroupBox* box = nullptr;
        QCheckBox* enabled = nullptr;
        QComboBox* protocol = nullptr;
        QSpinBox* addr = nullptr;
        QSpinBox* inCount = nullptr;
        QSpinBox* outCount = nullptr;
        QLineEdit* linkText = nullptr;
        QPushButton* setup = nullptr;
        QPushButton* cascade = nullptr;
        MatrixComSet comSet;
    };
    Group* group(ComType kind);

    // Hooks for tests and the console: the communication dialog and the front dialog.
    std::function<bool(ComType, const QString&, int, int, MatrixComSet&)> editComSet;
    std::function<void(ComType main, ComType front)> editFront;

private:
    void updateEnabled(Group& g);

    IniSetting& settings_;
    std::vector<Group> groups_;
};

class MatrixCfg2Dialog : public CnTranslateForm {
    Q_OBJECT
public:
    MatrixCfg2Dialog(IniSetting& settings, ComType mainKind, ComType frontKind,
                     QWidget* parent = nullptr);
    ~MatrixCfg2Dialog() override;

    bool applyOk();
    void showProtocolBoxes();

    QCheckBox* enabled() const { return chkEnabled_; }
    QComboBox* protocol() const { return cbbProtocol_; }
    QSpinBox* addr() const { return spnAddr_; }
    QSpinBox* inCount() const { return spnIn_; }
    QPlainTextEdit* relations() const { return memRelations_; }

    std::function<bool(ComType, const QString&, int, int, MatrixComSet&)> editComSet;

private:
    IniSetting& settings_;
    ComType front_;
    MatrixComSet comSet_;
    QCheckBox* chkEnabled_;
    QComboBox* cbbProtocol_;
    QSpinBox* spnAddr_;
    QSpinBox* spnIn_;
    QLineEdit* edtLink_;
    QPlainTextEdit* memRelations_;
};

bool showMatrixCfg(IniSetting& settings, QWidget* parent = nullptr);

// --- Scene editor ----------------------------------------------------------------------------

class MatrixSceneEditDialog : public CnTranslateForm {
    Q_OBJECT
public:
    explicit MatrixSceneEditDialog(const QStringList& lines, QWidget* parent = nullptr);
    bool applyOk();
    QStringList lines() const { return lines_; }
    QPlainTextEdit* memo() const { return memo_; }

private:
    QStringList lines_;
    QPlainTextEdit* memo_;
};

bool showMatrixSceneEdit(QStringList& lines, QWidget* parent = nullptr);

}  // namespace vx::matrix
