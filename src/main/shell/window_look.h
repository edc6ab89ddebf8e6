#pragma once
// Binds the main window to its look and language: the skin box, the language boxes and the
// run-time language switch, hiding to the tray ("后台", "-MINRUN") and back ("恢复"), and
// the about box. A language switch reaches the main window (actions, ribbon tabs and bars,
// title), and every open translatable form follows the language manager by itself.

#include <QObject>
#include <functional>

class QSystemTrayIcon;
class QMenu;

namespace vx {

class MainWindow;

class WindowLook : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Reconnects without offering the communication settings (after a language switch).
        std::function<void()> reconnect;
        // Refreshes every window caption on the canvases.
        std::function<void()> refreshCaptions;
        // Whether the desktop has a notification area (the tray icon's own test unless set).
        std::function<bool()> trayAvailable;
        // Switches the language and stores the operator's choice (changeLanguage unless set).
        std::function<bool(int index)> changeLanguage;
    };

    WindowLook(MainWindow& window, Hooks hooks = {});
    ~WindowLook() override;

    // Skins.
    void fillSkinList();
    void applySkin(const QString& name);
    // Languages.
    void fillLanguageList();
    // Switches to the language at that index (what choosing it in the box posts).
    void switchLanguage(int index);
    // After the manager switched: translate the window, then the run-time steps.
    void languageChanged();
    // Tray.
    void hideToTray();
    void restoreFromTray();
    bool hiddenToTray() const { return hidden_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();

    MainWindow& window_;
    Hooks hooks_;
    QSystemTrayIcon* tray_ = nullptr;
    bool trayMissingTold_ = false;  // the missing tray was explained once
    QMenu* trayMenu_ = nullptr;
    bool hidden_ = false;
    bool wasMaximized_ = false;
    bool filling_ = false;
    bool shown_ = false;
};

}  // namespace vx
