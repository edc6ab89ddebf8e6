#pragma once
// "解码能力配置": the decoding capability of a decoder card against what its sources demand,
// read-only. The summary holds the conclusion, the card port, the total capability, the
// capability in use and the capability the sources need; each row is the comma text
// "ChnId,Width,Height,FrameRate,Set,Cur".

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vx::codecs {

class DecordAblityConfigForm : public QDialog {
    Q_OBJECT
public:
    DecordAblityConfigForm(const QStringList& summary, const QStringList& rows,
                           QWidget* parent = nullptr);

    QLabel* lblState = nullptr;
    QLabel* lblResource = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblCapbility = nullptr;
    QLabel* lblRealUse = nullptr;
    QTreeWidget* lstSceneList = nullptr;
    QPushButton* btnClose = nullptr;
};

// Runs the dialog (through `exec`, which tests replace); it has only a close button.
void showDecordAblityConfigForm(const QStringList& summary, const QStringList& rows,
                                QWidget* parent = nullptr,
                                const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
