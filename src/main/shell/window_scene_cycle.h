#pragma once
// The decoder-card scene editor ("同步轮巡") from the decoder source panel, over the window's
// decoder inputs, the catalogue and the card addresses the card worker looks up.

#include <QObject>
#include <memory>

namespace vx {

namespace codecs {
class CardWorker;
class DecSourceMgr;
}  // namespace codecs
class MainWindow;

class WindowSceneCycle : public QObject {
    Q_OBJECT
public:
    WindowSceneCycle(MainWindow& window, codecs::DecSourceMgr& catalogue,
                     codecs::CardWorker* worker);
    ~WindowSceneCycle() override;

    // True when the editor was shown (it closes with Cancel).
    bool openEditor();

private:
    MainWindow& window_;
    codecs::DecSourceMgr& catalogue_;
    codecs::CardWorker* worker_;
};

}  // namespace vx
