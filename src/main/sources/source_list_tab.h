#pragma once
// The "列表" page both source groups of the navigation bar show: a filter box over the full
// tree and its flat filtered copy (hidden until a filter is applied), in a tab control that
// fills the panel. The panel keeps the behaviour; this builds the widgets and hooks them up.

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace vx {

class SourceTreeWidget;

// The object names of the pieces.
struct SourceListTabNames {
    const char* tabs = nullptr;    // the tab control
    const char* page = nullptr;    // its "列表" page
    const char* filter = nullptr;  // the filter box
    const char* tree = nullptr;    // the full tree
    const char* copy = nullptr;    // the filtered copy
};

struct SourceListTab {
    QTabWidget* tabs = nullptr;
    QLineEdit* filter = nullptr;
    SourceTreeWidget* tree = nullptr;
    SourceTreeWidget* copy = nullptr;
};

// Builds the tab control inside `panel` and lays it out to fill the panel.
SourceListTab buildSourceListTab(QWidget& panel, const SourceListTabNames& names);

// What the panel does for its trees and filter box.
struct SourceListHandlers {
    // The name a drag from `tree` carries, or nullopt when the drag must not start.
    std::function<std::optional<QString>(const SourceTreeWidget* tree)> dragName;
    // A double-click on either tree.
    std::function<void()> activate;
    // A context menu asked for on either tree.
    std::function<void(QWidget* tree, QPoint pos)> contextMenu;
    std::function<void(const QString& text)> filterTextChanged;
};

// Hooks both trees and the filter box up to `handlers`; the filter box's events also go
// through `panel`'s event filter. The connections end with `panel`.
void connectSourceListTab(QWidget& panel, const SourceListTab& tab, SourceListHandlers handlers);

}  // namespace vx
