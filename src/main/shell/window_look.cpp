/*
 * Keeps the main window's skin, language, title and tray icon in step with the configuration and
 * the operator's choices. Picks in the ribbon boxes are queued and end in applySkin or
 * switchLanguage; a language switch comes back through the language manager's signal to
 * languageChanged, which translates the window and refills the box. As filling a box also fires
 * its change signal, filling_ is raised around such updates to stop them from counting as picks.
 * applyLanguage runs after each translation, since it copies and overrides translated captions.
 */
#include "main/shell/window_look.h"

#include "foundation/ui/prompt.h"
#include "main/look/shell_texts.h"

#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "main/look/about_form.h"
#include "main/look/language_list.h"
#include "main/look/skin_library.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/ribbon_widget.h"
#include "main/startup/app_title.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QSystemTrayIcon>

namespace vx {

namespace {

// Appended to an action name to form its per-side variants, for instance actScrOpen plus Left
// gives actScrOpenLeft.
const char* const kSides[] = {"Left", "Right", "Top", "Bottom"};

// Null if the ribbon has no such item or the item is not a combo box. Callers test for it, so a
// ribbon without one of these boxes still works.
QComboBox* combo(MainWindow& w, const char* name) {
    return qobject_cast<QComboBox*>(w.ribbon()->itemWidget(QString::fromLatin1(name)));
}

}  // namespace

// Only trayAvailable and changeLanguage get a default when left empty, so these two can be called
// without a test. The reconnect and refreshCaptions hooks stay optional and are tested at their
// use.
WindowLook::WindowLook(MainWindow& window, Hooks hooks)
    : QObject(&window), window_(window), hooks_(std::move(hooks)) {
    if (!hooks_.trayAvailable)
        hooks_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!hooks_.changeLanguage)
        hooks_.changeLanguage = [](int index) { return changeLanguage(index); };

    // The icon is created hidden; hideToTray shows it and restoreFromTray hides it again.
    tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    tray_->setObjectName(QStringLiteral("tiTrayIcon"));
    trayMenu_ = new QMenu(&window);
    trayMenu_->setObjectName(QStringLiteral("pmTrayIcon"));
    trayMenu_->addAction(window.action(QStringLiteral("actFileShow")));
    trayMenu_->addAction(window.action(QStringLiteral("actFileExit")));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Other activation reasons, such as the right click that opens the menu, must not bring
        // the window back.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });

    ActionSet& a = window.actions();
    a.setHandler(QStringLiteral("actBackRun"), [this] { hideToTray(); });
    a.setHandler(QStringLiteral("actFileShow"), [this] { restoreFromTray(); });
    a.setHandler(QStringLiteral("actHelpAbout"), [this] { showAboutForm(&window_); });
    window.setHideToTray([this] { hideToTray(); });

    if (QComboBox* skins = combo(window, "beSkinCombo")) {
        // The name is read when the queued call runs, so after several quick changes the latest
        // pick is applied.
        connect(skins, &QComboBox::currentIndexChanged, this, [this, skins] {
            if (filling_)
                return;
            // Runs after the box's own handling has finished.
            QMetaObject::invokeMethod(
                this, [this, skins] { applySkin(skins->currentText()); }, Qt::QueuedConnection);
        });
    }
    if (QComboBox* langs = combo(window, "beLangCombo")) {
        // The index is captured at the time of the signal, since a language change refills this
        // box before later queued calls run.
        connect(langs, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (!filling_)
                QMetaObject::invokeMethod(
                    this, [this, index] { switchLanguage(index); }, Qt::QueuedConnection);
        });
    }
    if (QComboBox* fixed = combo(window, "cbbLang")) {
        {
            // Adding the first item moves the current index from -1 to 0, which would otherwise be
            // signalled as a change.
            const QSignalBlocker block(fixed);
            fixed->addItems({QStringLiteral("中文"), QStringLiteral("English")});
        }
        connect(fixed, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (filling_)
                return;
            // This box has just two fixed entries, with 1 for English, while switchLanguage
            // expects an index into the language manager's list. A negative result is dropped
            // there.
            const int target = fixedLanguageIndex(getLangManager(), index == 1);
            QMetaObject::invokeMethod(
                this, [this, target] { switchLanguage(target); }, Qt::QueuedConnection);
        });
    }
    connect(&getLangManager(), &LangMgr::languageChanged, this, &WindowLook::languageChanged);

    fillSkinList();
    fillLanguageList();
    const OEMConfig& edition = getOEMConfig();
    // The edition's skin is the default; a stored choice replaces it only where the edition lets
    // the operator change skins.
    QString skin = edition.skinName;
    if (edition.allowChangeSkin)
        skin = window.context().config().readString(QStringLiteral("Option"),
                                                    QStringLiteral("SkinName"), skin);
    applySkin(skin);
    if (!getLangManager().languages().empty())
        translateMainWindow(window_, getLangManager());
    applyLanguage();
    // The navigation groups' panels come from features made after this one.
    window.installEventFilter(this);
}

// Translates the navigation contents once, at the first show. The event is only watched, never
// consumed, so the window still handles it.
bool WindowLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        if (!getLangManager().languages().empty())
            translateNavigationContents(window_, getLangManager());
    }
    return QObject::eventFilter(watched, event);
}

// The window outlives this child object, so its hook and the three handlers that capture this are
// emptied.
WindowLook::~WindowLook() {
    window_.setHideToTray({});
    for (const char* name : {"actBackRun", "actFileShow", "actHelpAbout"})
        window_.actions().setHandler(QString::fromLatin1(name), {});
}

void WindowLook::fillSkinList() {
    QComboBox* box = combo(window_, "beSkinCombo");
    if (!box)
        return;
    filling_ = true;
    box->clear();
    box->addItems(SkinLibrary::names());
    filling_ = false;
}

// The skin in force can differ from the one asked for, so the box, the status bar and the stored
// setting all take the returned name. If the box lacks that name, findText gives -1 and nothing is
// selected.
void WindowLook::applySkin(const QString& name) {
    const QString inForce = applySkinToApplication(name);
    if (QComboBox* box = combo(window_, "beSkinCombo")) {
        filling_ = true;
        box->setCurrentIndex(box->findText(inForce));
        filling_ = false;
    }
    window_.setStatusSkinName(inForce);
    if (const std::optional<Skin> skin = SkinLibrary::find(inForce)) {
        QStatusBar* status = window_.statusBar();
        // Starting from the application palette each time drops the previous skin's status bar
        // colour when the new skin defines none.
        QPalette pal = QApplication::palette();
        if (skin->statusBar.isValid())
            pal.setColor(QPalette::Window, skin->statusBar);
        status->setPalette(pal);
        status->setAutoFillBackground(skin->statusBar.isValid());
        for (int g = 0; g < MainContext::kGroupCount; ++g) {
            if (WndMgr* c = window_.canvas(g)) {
                c->setDesktopColor(skin->desktopColor);
                c->setScreenBackColor(skin->screenBackColor);
                c->redraw();
            }
        }
    }
    // An empty name is not stored, so the last usable choice stays in the configuration.
    if (getOEMConfig().allowChangeSkin && !inForce.isEmpty())
        window_.context().config().writeString(QStringLiteral("Option"), QStringLiteral("SkinName"),
                                               inForce);
}

void WindowLook::fillLanguageList() {
    QComboBox* box = combo(window_, "beLangCombo");
    if (!box)
        return;
    const LangMgr& manager = getLangManager();
    filling_ = true;
    box->clear();
    box->addItems(languageItems(manager));
    box->setCurrentIndex(manager.currentIndex());
    filling_ = false;
}

void WindowLook::switchLanguage(int index) {
    // Also stops the loop that would arise if the box reports the language already in force.
    if (index < 0 || index == getLangManager().currentIndex())
        return;
    hooks_.changeLanguage(index);
}

void WindowLook::languageChanged() {
    // Updates are held back so that the window repaints once instead of caption by caption.
    window_.setUpdatesEnabled(false);
    translateMainWindow(window_, getLangManager());
    window_.setUpdatesEnabled(true);
    fillLanguageList();
    // During start-up the window is not visible yet, so a change at that stage skips the
    // reconnect.
    if (window_.isVisible()) {
        // A switch at run time.
        if (hooks_.reconnect)
            hooks_.reconnect();
        if (hooks_.refreshCaptions)
            hooks_.refreshCaptions();
    }
    applyLanguage();
}

// Sets what the general translation does not settle: captions of the per-side actions, the title,
// and the fixed texts of one edition. Must run after translateMainWindow, whose results it reads.
void WindowLook::applyLanguage() {
    for (const char* verb : {"actScrOpen", "actScrClose"}) {
        const QAction* from = window_.action(QString::fromLatin1(verb));
        for (const char* side : kSides) {
            QAction* to = window_.action(QString::fromLatin1(verb) + QString::fromLatin1(side));
            if (from && to) {
                to->setText(from->text());
                to->setToolTip(from->toolTip());
                // The stored caption has to change along with the text, so that both name the same
                // wording.
                to->setProperty("designedCaption", from->text());
            }
        }
    }
    const OEMConfig& edition = getOEMConfig();
    // The resource text is the fallback. The edition's appTitle wins over it, and appName counts
    // only if appTitle is empty.
    QString title = resText("SAppCaption", QStringLiteral("拼接控制器"));
    if (!edition.appTitle.isEmpty())
        title = translateOEMText(edition.appTitle);
    else if (!edition.appName.isEmpty())
        title = translateOEMText(edition.appName);
    setApplicationTitle(title);
    window_.setWindowTitle(title);
    tray_->setToolTip(title);

    if (edition.styleCZ) {
        QComboBox* fixed = combo(window_, "cbbLang");
        // 1033 is the Windows language identifier of US English. Every other language gets the
        // fixed Chinese captions below; English keeps the translated ones.
        const bool english = getLangManager().currentLanguageId() == 1033;
        if (!english) {
            const std::pair<const char*, const char16_t*> captions[] = {
                {"actNewWnd", u"新开窗口"},
                {"actReadSceneFromDev", u"打开"},
                {"actSetupUser", u"用户管理"},
                {"actExtTools", u"拓展平台"}};
            for (const auto& [name, text] : captions) {
                if (QAction* a = window_.action(QString::fromLatin1(name))) {
                    a->setText(QString::fromUtf16(text));
                    a->setProperty("designedCaption", a->text());
                }
            }
            // The bar is looked up on each tab, and tabs without it are skipped.
            for (const QString& tab : window_.ribbon()->tabNames()) {
                if (RibbonBarWidget* b = window_.ribbon()->bar(tab, QStringLiteral("barExtTools")))
                    b->setCaption(QStringLiteral("拓展平台"));
            }
        }
        if (fixed) {
            filling_ = true;
            fixed->setCurrentIndex(english ? 1 : 0);
            filling_ = false;
        }
    }
}

// Hides the window behind the tray icon, or minimises it if the desktop has no tray.
void WindowLook::hideToTray() {
    tray_->setToolTip(window_.windowTitle());
    if (!hooks_.trayAvailable()) {
        // No notification area: the window only minimises (hidden, nothing would bring it
        // back); the first time says why.
        if (!trayMissingTold_) {
            trayMissingTold_ = true;
            showInformation(shellText("STrayUnavailable"), &window_);
        }
        window_.showMinimized();
        return;
    }
    // Must be read before hiding, as restoreFromTray relies on it to choose between maximised and
    // normal.
    wasMaximized_ = window_.isMaximized();
    // The icon appears before the window goes, so there is always something on screen to bring it
    // back.
    tray_->show();
    hidden_ = true;
    window_.hide();
}

void WindowLook::restoreFromTray() {
    tray_->hide();
    hidden_ = false;
    if (wasMaximized_)
        window_.showMaximized();
    else
        window_.showNormal();
    // Showing alone may leave the window behind others or without the keyboard focus, so it is
    // raised and activated too.
    window_.raise();
    window_.activateWindow();
}

}  // namespace vx
