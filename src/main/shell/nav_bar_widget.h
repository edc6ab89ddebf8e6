#pragma once
// The navigation bar on the left of the main window: one collapsible panel per navigation
// group, in the model's order, with the model's visibility, heights and expanded states. A
// panel's header expands or collapses it; resizable groups have a grip below their content.
// The features put their widgets into each group's content host.

#include <QHash>
#include <QScrollArea>
#include <QString>

class QToolButton;
class QVBoxLayout;

namespace vx {

class NavGroupModel;

class NavBarWidget : public QScrollArea {
    Q_OBJECT
public:
    NavBarWidget(NavGroupModel& model, QWidget* parent = nullptr);

    // The content host of a group (a widget with a vertical layout); null for unknown names.
    QWidget* content(const QString& group) const;
    // The header button of a group.
    QToolButton* header(const QString& group) const;
    // Follows the model (order, visibility, height, expanded).
    void sync();
    // Outlook-like view: one group expanded at a time.
    void setOutlookView(bool on);
    bool outlookView() const { return outlook_; }
    // Names of the visible groups from top to bottom, as shown.
    QStringList shownOrder() const;

Q_SIGNALS:
    // The operator expanded, collapsed or resized the group.
    void groupChangedByOperator(const QString& group);
    // A feature placed a widget into a group's content host, or one left it.
    void contentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        QWidget* frame = nullptr;
        QToolButton* header = nullptr;
        QWidget* content = nullptr;
        QWidget* grip = nullptr;
    };

    void onHeaderToggled(const QString& group, bool expanded);
    // Outlook-like view: collapses every shown group but the open one.
    void keepOneGroupOpen();
    void onGripDragged(const QString& group, int dy);

    NavGroupModel& model_;
    QWidget* inner_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QHash<QString, Panel> panels_;  // lower-case group name
    bool outlook_ = false;
    QString open_;  // the Outlook-like view's open group
    bool syncing_ = false;
};

}  // namespace vx
