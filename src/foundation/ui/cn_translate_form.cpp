/*
 * Runs the shared life of a dialog: creation steps, translation, font scaling, hints for cut texts
 * and an optional saved position. formCreated() does the work that needs existing controls, and
 * each show repeats doTranslate(), which connects to the language manager once and applies the
 * current language through the same slot that later changes call. That slot sets the font family
 * and the texts, then checks the hints again. The position is read at creation and written on
 * hide, both only when savePosition() answers true.
 */
#include "foundation/ui/cn_translate_form.h"

#include "foundation/delphi/rounding.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/screen_dpi.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/screen_fit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QShowEvent>
#include <QTreeWidget>

namespace vx {
namespace {

QWidget* applicationMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

// The text a control shows, for the hint check; empty for other controls.
QString shownText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

}  // namespace

CnTranslateForm::CnTranslateForm(QWidget* parent) : QDialog(parent) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
}

CnTranslateForm::~CnTranslateForm() = default;

int CnTranslateForm::scaledFontSize(int designed, int dpi) {
    // A designed 8 at 120 dpi gives 10; a designed 10 gives 12.5, which becomes 12.
    return static_cast<int>(delphiRound(static_cast<double>(designed) * dpi / 96.0));
}

QString CnTranslateForm::translationName() const {
    return translationClassName(this);
}

// Called from the derived constructor because the base constructor could reach neither the derived
// overrides nor controls that do not exist yet.
void CnTranslateForm::formCreated() {
    initControls();
    restorePosition();
    helpAction_ = new QAction(this);
    helpAction_->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpAction_, &QAction::triggered, this, [this] { (void)getHelpTopic(); });
    addAction(helpAction_);
    doTranslate();
    updateHints();
    // A form without a parent joins the main window unless a modal window is active. The flags
    // passed to setParent() keep it a window; the overload without them would embed it in the main
    // window as a plain child.
    if (!parentWidget() && !QApplication::activeModalWidget()) {
        if (QWidget* main = applicationMainWindow())
            setParent(main, windowFlags() | Qt::Dialog);
    }
}

void CnTranslateForm::initControls() {
    for (QComboBox* c : findChildren<QComboBox*>()) {
        // An editable combo box brings its own completer; without one, typed text stays as the
        // user enters it.
        if (c->isEditable())
            c->setCompleter(nullptr);
    }
    for (QTreeWidget* t : findChildren<QTreeWidget*>()) {
        QPalette p = t->palette();
        p.setColor(QPalette::Highlight, QColor(138, 162, 236));
        t->setPalette(p);
    }
}

void CnTranslateForm::updateHints() {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QLineEdit*>(w))
            continue;
        // A hint this check gave earlier goes with the text it showed.
        const QVariant given = w->property("vxFitHint");
        if (given.isValid() && w->toolTip() == given.toString())
            w->setToolTip(QString());
        // An invalid QVariant removes the property, so a tool tip the form sets later is not taken
        // for a hint of this check.
        w->setProperty("vxFitHint", QVariant());
        const QString text = shownText(w);
        // A tool tip still present here came from elsewhere, such as a translated hint, and is
        // kept.
        if (text.isEmpty() || !w->toolTip().isEmpty())
            continue;
        // The text may be 4 pixels wider than the contents before it counts as cut: with 100
        // pixels inside, 104 gives no hint and 105 does.
        if (w->fontMetrics().horizontalAdvance(text) > w->contentsRect().width() + 4) {
            w->setToolTip(text);
            w->setProperty("vxFitHint", text);
        }
    }
}

void CnTranslateForm::doTranslate() {
    LangMgr& manager = getLangManager();
    if (!manager.languages().empty()) {
        // This runs on every show; without the flag each show would add a connection, and one
        // language change would run the slot several times.
        if (!listening_) {
            connect(&manager, &LangMgr::languageChanged, this, &CnTranslateForm::onLanguageChanged);
            listening_ = true;
        }
        onLanguageChanged();
    }
    // Taken once, before the first scaling. Reading it again would scale a scaled size: at 120 dpi
    // 8 would become 10, then 12.
    if (designedFontSize_ == 0)
        designedFontSize_ = font().pointSize();
    QFont f = font();
    f.setPointSize(scaledFontSize(designedFontSize_, getScreenDPI(true)));
    setFont(f);
}

void CnTranslateForm::onLanguageChanged() {
    // Painting is off while font, texts and hints change, so the steps between are not drawn.
    setUpdatesEnabled(false);
    LangMgr& manager = getLangManager();
    const QString fontText = manager.defaultFont();
    if (!fontText.isEmpty()) {
        QFont f = font();
        // Only the part before the first comma is the family: "Tahoma,9" gives "Tahoma".
        f.setFamily(fontText.section(u',', 0, 0).trimmed());
        setFont(f);
    }
    translateForm(this, translationName(), manager);
    updateHints();
    setUpdatesEnabled(true);
}

void CnTranslateForm::showEvent(QShowEvent* event) {
    if (QWidget* p = parentWidget())
        p->raise();
    // Comes before the fit below, since new texts and a new font change the room the content
    // needs.
    doTranslate();
    // Cut to the screen of its parent (scrolling where its content cannot shrink) before the
    // dialog centres itself there.
    if (!event->spontaneous())
        fitWindowToScreen(this);
    QDialog::showEvent(event);
    // The form stays above the parent it brought forward: without a window manager that
    // keeps dialogs over their parents, the parent would cover it.
    if (isWindow() && parentWidget())
        raise();
}

void CnTranslateForm::hideEvent(QHideEvent* event) {
    // A window keeps its place when it closes (virtual calls are over in the destructor).
    if (isWindow())
        storePosition();
    QDialog::hideEvent(event);
}

void CnTranslateForm::restorePosition() {
    if (!savePosition())
        return;
    const auto settings = openAppSettings();
    const QString base = QStringLiteral("FormPosition/") + translationName();
    // A missing key reads as -1, and that part of the geometry then keeps its present value.
    const auto value = [&](const char* suffix) {
        return settings->value(base + QLatin1String(suffix), -1).toInt();
    };
    const int top = value("_Top");
    const int left = value("_Left");
    const int width = value("_Width");
    const int height = value("_Height");
    QRect g = geometry();
    if (top != -1)
        g.moveTop(top);
    if (left != -1)
        g.moveLeft(left);
    if (width != -1)
        g.setWidth(width);
    if (height != -1)
        g.setHeight(height);
    setGeometry(g);
}

void CnTranslateForm::storePosition() {
    if (!savePosition())
        return;
    const auto settings = openAppSettings();
    const QString base = QStringLiteral("FormPosition/") + translationName();
    // geometry() leaves out the window frame, as setGeometry() does in restorePosition(), so the
    // saved place does not shift by the frame each time.
    const QRect g = geometry();
    settings->setValue(base + QStringLiteral("_Top"), g.top());
    settings->setValue(base + QStringLiteral("_Left"), g.left());
    settings->setValue(base + QStringLiteral("_Width"), g.width());
    settings->setValue(base + QStringLiteral("_Height"), g.height());
}

}  // namespace vx
