/*
 * Builds the filter box and the two stacked trees of a source list page, then routes their events
 * to handlers the panel supplies. Building comes first, since connecting uses the widget pointers
 * it returned. Qt parents own the widgets, so the returned struct only refers to them.
 */
#include "main/sources/source_list_tab.h"

#include "main/look/shell_texts.h"

#include "main/sources/source_tree_widget.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

SourceListTab buildSourceListTab(QWidget& panel, const SourceListTabNames& names) {
    SourceListTab tab;
    tab.tabs = new QTabWidget(&panel);
    tab.tabs->setObjectName(QString::fromLatin1(names.tabs));
    auto* page = new QWidget(tab.tabs);
    page->setObjectName(QString::fromLatin1(names.page));
    tab.filter = new QLineEdit(page);
    tab.filter->setObjectName(QString::fromLatin1(names.filter));
    tab.filter->setClearButtonEnabled(true);
    tab.tree = new SourceTreeWidget(page);
    tab.tree->setObjectName(QString::fromLatin1(names.tree));
    tab.copy = new SourceTreeWidget(page);
    tab.copy->setObjectName(QString::fromLatin1(names.copy));
    tab.copy->setRootIsDecorated(false);
    // Both trees have the same stretch below and a hidden widget takes no layout space, so
    // whichever tree is shown alone fills the area under the filter box.
    tab.copy->hide();

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(tab.filter);
    pageLayout->addWidget(tab.tree, 1);
    pageLayout->addWidget(tab.copy, 1);
    tab.tabs->addTab(page, shellText("SSourceListTab"));
    // The panel must not have a layout yet, because Qt does not replace an existing one.
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab.tabs);
    return tab;
}

void connectSourceListTab(QWidget& panel, const SourceListTab& tab, SourceListHandlers handlers) {
    for (SourceTreeWidget* t : {tab.tree, tab.copy}) {
        // The tree's own callback takes no argument, so the tree is bound here and the shared
        // handler can tell which of the two is dragged.
        t->dragName = [dragName = handlers.dragName, t] { return dragName(t); };
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, &panel,
                         [activate = handlers.activate] { activate(); });
        QObject::connect(
            t, &QWidget::customContextMenuRequested, &panel,
            [contextMenu = handlers.contextMenu, t](const QPoint& pos) { contextMenu(t, pos); });
    }
    tab.filter->installEventFilter(&panel);
    // Moved only now, after the loop has copied the other handlers for each tree.
    QObject::connect(tab.filter, &QLineEdit::textChanged, &panel,
                     std::move(handlers.filterTextChanged));
}

}  // namespace vx
