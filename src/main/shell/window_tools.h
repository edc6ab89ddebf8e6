#pragma once
// Binds the main window to the operator's lists that add ribbon buttons at run time: the
// external tools of the bar "外部工具" ("工具管理" edits them) and the wall controllers by IP
// address of the bar "拼接控制器" ("管理" edits them; each button, also by its hot key,
// points the controller link at its address and reconnects).

#include "main/launch/controller_ips.h"
#include "main/launch/ext_tools.h"

#include <QList>
#include <QObject>
#include <functional>

class QAction;

namespace vx {

class MainWindow;

class WindowTools : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The dialogs (the real ones unless a test gives others); true on OK.
        std::function<bool(QStringList& lines)> editExtTools;
        std::function<bool()> editControllerIps;
        // Starts a tool; false when it could not be started.
        std::function<bool(const QString& path)> runTool;
        // After the controller address changed.
        std::function<void()> reconnect;
        std::function<void()> createLargeControls;
    };

    WindowTools(MainWindow& window, Hooks hooks = {});
    ~WindowTools() override;

    QStringList extToolLines() const { return lines_; }
    void setExtToolLines(const QStringList& lines) { lines_ = lines; }
    void buildExtToolsMenu();
    void buildControllerIPBar();
    const QList<QAction*>& toolActions() const { return toolActions_; }
    const QList<QAction*>& controllerActions() const { return ipActions_; }

    void editExtTools();
    void runExtTool(int line);
    void showControllerIPs();
    void selectControllerIP(int number);

private:
    MainWindow& window_;
    Hooks hooks_;
    QStringList lines_;
    QList<QAction*> toolActions_;
    QList<QAction*> ipActions_;
};

}  // namespace vx
