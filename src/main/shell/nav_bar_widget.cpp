#include "main/shell/nav_bar_widget.h"

#include "main/shell/nav_group_model.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

constexpr int kMinContentHeight = 20;

// A thin handle that reports vertical drags.
class ResizeGrip : public QWidget {
public:
    ResizeGrip(std::function<void(int)> dragged, QWidget* parent)
        : QWidget(parent), dragged_(std::move(dragged)) {
        setFixedHeight(5);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { lastY_ = e->globalPosition().y(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const qreal y = e->globalPosition().y();
        dragged_(int(y - lastY_));
        lastY_ = y;
    }

private:
    std::function<void(int)> dragged_;
    qreal lastY_ = 0;
};

// A group's header. It draws its keyboard focus itself: the skins' style sheets draw the
// header with a border, and a styled button shows no focus of its own.
class NavHeaderButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        QPen pen(palette().color(QPalette::Highlight), 2, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
};

}  // namespace

NavBarWidget::NavBarWidget(NavGroupModel& model, QWidget* parent)
    : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("dxNavBar"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    inner_ = new QWidget(this);
    layout_ = new QVBoxLayout(inner_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    for (int i = 0; i < model_.count(); ++i) {
        const NavGroup& g = model_.at(i);
        Panel p;
        p.frame = new QWidget(inner_);
        p.frame->setObjectName(g.name);
        auto* v = new QVBoxLayout(p.frame);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        p.header = new NavHeaderButton(p.frame);
        p.header->setObjectName(g.name + QStringLiteral("Header"));
        p.header->setProperty("navHeader", true);  // the skins' style sheets draw it
        p.header->setText(g.caption);
        p.header->setCheckable(true);
        p.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        p.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        v->addWidget(p.header);
        p.content = new QWidget(p.frame);
        p.content->setObjectName(g.content);
        p.content->installEventFilter(this);
        auto* contentLayout = new QVBoxLayout(p.content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        v->addWidget(p.content);
        const QString name = g.name;
        if (g.resizable) {
            p.grip = new ResizeGrip([this, name](int dy) { onGripDragged(name, dy); }, p.frame);
            v->addWidget(p.grip);
        }
        connect(p.header, &QToolButton::toggled, this,
                [this, name](bool on) { onHeaderToggled(name, on); });
        panels_.insert(g.name.toLower(), p);
    }
    // Takes the height no expanded list group takes.
    layout_->addStretch(1);
    setWidget(inner_);
    setMinimumWidth(250);
    setMaximumWidth(600);
    sync();
}

bool NavBarWidget::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) &&
        static_cast<QChildEvent*>(event)->child()->isWidgetType())
        Q_EMIT contentChanged();
    return QScrollArea::eventFilter(watched, event);
}

QWidget* NavBarWidget::content(const QString& group) const {
    const auto it = panels_.constFind(group.toLower());
    return it == panels_.constEnd() ? nullptr : it->content;
}

QToolButton* NavBarWidget::header(const QString& group) const {
    const auto it = panels_.constFind(group.toLower());
    return it == panels_.constEnd() ? nullptr : it->header;
}

void NavBarWidget::sync() {
    if (outlook_)
        keepOneGroupOpen();
    syncing_ = true;
    bool stretching = false;
    for (int i = 0; i < model_.count(); ++i) {
        const NavGroup& g = model_.at(i);
        const auto it = panels_.find(g.name.toLower());
        if (it == panels_.end())
            continue;
        Panel& p = *it;
        layout_->removeWidget(p.frame);
        layout_->insertWidget(i, p.frame);
        {
            const QSignalBlocker block(p.header);
            p.header->setChecked(g.expanded);
        }
        p.header->setArrowType(g.expanded ? Qt::DownArrow : Qt::RightArrow);
        p.content->setVisible(g.expanded);
        if (p.grip)
            p.grip->setVisible(g.expanded);
        const int height = std::max(kMinContentHeight, g.height);
        // An expanded list group (a resizable one) stretches into the height the bar has
        // left, its own height the least it gets and its share of what is left; a panel of
        // fixed controls keeps its height.
        const bool stretches = g.resizable && g.expanded && g.visible;
        if (stretches) {
            p.content->setMinimumHeight(height);
            p.content->setMaximumHeight(QWIDGETSIZE_MAX);
            stretching = true;
        } else {
            p.content->setFixedHeight(height);
        }
        layout_->setStretchFactor(p.frame, stretches ? height : 0);
        // A group that is not shown is hidden rather than laid out.
        p.frame->setVisible(g.visible);
    }
    // The closing stretch takes the rest only while no list group does.
    layout_->setStretch(layout_->count() - 1, stretching ? 0 : 1);
    syncing_ = false;
}

void NavBarWidget::setOutlookView(bool on) {
    outlook_ = on;
    open_.clear();
    sync();
}

void NavBarWidget::keepOneGroupOpen() {
    // The open group stays open while it is shown; else the first one shown expanded opens.
    const NavGroup* open = open_.isEmpty() ? nullptr : model_.find(open_);
    if (!open || !open->visible || !open->expanded) {
        open_.clear();
        for (int i = 0; i < model_.count() && open_.isEmpty(); ++i) {
            if (model_.at(i).visible && model_.at(i).expanded)
                open_ = model_.at(i).name;
        }
    }
    for (int i = 0; i < model_.count(); ++i) {
        NavGroup& g = model_.at(i);
        if (g.visible && g.expanded && g.name != open_)
            g.expanded = false;
    }
}

QStringList NavBarWidget::shownOrder() const {
    QStringList out;
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* w = layout_->itemAt(i)->widget();
        if (w && !w->isHidden())
            out.append(w->objectName());
    }
    return out;
}

void NavBarWidget::onHeaderToggled(const QString& group, bool expanded) {
    if (syncing_)
        return;
    NavGroup* g = model_.find(group);
    if (!g)
        return;
    g->expanded = expanded;
    if (outlook_ && expanded) {
        open_ = g->name;
        for (int i = 0; i < model_.count(); ++i) {
            if (&model_.at(i) != g)
                model_.at(i).expanded = false;
        }
    }
    sync();
    Q_EMIT groupChangedByOperator(g->name);
}

void NavBarWidget::onGripDragged(const QString& group, int dy) {
    NavGroup* g = model_.find(group);
    if (!g || dy == 0)
        return;
    g->height = std::max(kMinContentHeight, g->height + dy);
    sync();
    Q_EMIT groupChangedByOperator(g->name);
}

}  // namespace vx
