#pragma once
// The base of every dialog and tool window of the console (the main window excepted). It
// translates itself into the current language when created, on every show and whenever the
// language changes (it listens to the language manager's languageChanged), scales its font
// for the screen, shows a control's full text as its tool tip where the text does not fit,
// answers F1 with the form's help topic, and can keep its position in the product's
// settings (no form turns that on).
//
// A derived form builds its controls in its constructor and then calls formCreated(), which
// runs the creation steps the widgets must exist for. Tests construct forms and call
// accept()/reject(); nothing here shows a modal loop.

#include <QDialog>
#include <QString>

class QAction;

namespace vx {

class CnTranslateForm : public QDialog {
    Q_OBJECT
public:
    explicit CnTranslateForm(QWidget* parent = nullptr);
    ~CnTranslateForm() override;

    // The font size the form was designed with and the one it shows now.
    int designedFontSize() const { return designedFontSize_; }

    // Font size for a screen: designed × dpi ÷ 96, halves to even.
    static int scaledFontSize(int designed, int dpi);

protected:
    // Call at the end of the derived constructor.
    void formCreated();

    virtual void initControls();
    virtual void updateHints();
    virtual QString getHelpTopic() const { return {}; }
    // A form that answers true keeps its position and size in the product's settings
    // ([FormPosition] <class>_Top, _Left, _Width, _Height).
    virtual bool savePosition() const { return false; }
    virtual void doTranslate();

    // The class name of the language-file keys ("TFrmLogin").
    virtual QString translationName() const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onLanguageChanged();
    void restorePosition();
    void storePosition();

    int designedFontSize_ = 0;
    bool listening_ = false;
    QAction* helpAction_ = nullptr;
};

}  // namespace vx
