#pragma once
// The two-column editors of per-panel values: the panel addresses of a networked wall
// ("大屏高级网络设置") and the matrix output port that feeds one input of every panel
// ("通道连接设置", with "自动更新": a number typed into a row numbers the rows below it on).

#include "foundation/ui/cn_translate_form.h"

#include <QStringList>

class QCheckBox;
class QTableWidget;
class QTableWidgetItem;

namespace vx {

class WallValueListDialog : public CnTranslateForm {
    Q_OBJECT
public:
    enum class Kind { Addresses, MatrixPorts };
    // lines: "panel number=value", one per panel.
    WallValueListDialog(Kind kind, const QStringList& lines, QWidget* parent = nullptr);

    // The lines as shown now.
    QStringList lines() const;
    // The lines as stored on OK: values trimmed, cleared when not an IPv4 address
    // (addresses) or not an integer (ports).
    QStringList cleanedLines() const;

    QTableWidget* lstMap = nullptr;
    QCheckBox* chkAutoUpdate = nullptr;  // the port editor only

protected:
    QString translationName() const override {
        return kind_ == Kind::Addresses ? QStringLiteral("TLargeScrNetAdvForm")
                                        : QStringLiteral("TLargeScrLinkForm");
    }

private:
    void valueTyped(QTableWidgetItem* item);

    Kind kind_;
    QStringList stored_;  // the values before the latest typing
    bool updating_ = false;
};

// The editors: ids are the panel numbers in row order, values the "number=value" lines (in
// and out; entries for numbers not in ids are dropped on OK). True on OK.
bool showLargeScrNetAdv(const QStringList& ids, QStringList& values, QWidget* parent = nullptr);
bool showLargeScrLink(const QStringList& ids, QStringList& values, QWidget* parent = nullptr);

}  // namespace vx
