#pragma once
// The "信号源列表" group of the navigation bar: the custom source tree, its flat filtered
// copy, and the filter box (typing selects the first match 200 ms after the last change,
// Ctrl+Enter filters, Down and Up search, Enter activates). The panel owns the tree and the
// two flags stored beside it ("UseInputSrc", "UseMatrixScene").

#include "main/sources/input_src_tree.h"
#include "main/sources/source_tree_view.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QTabWidget;
class QTimer;

namespace vx {

class EncryptIniFile;
class SourceTreeWidget;

class CustomSourcePanel : public QWidget {
    Q_OBJECT
public:
    // `filterTimer`: the window's filter delay timer (null: the panel makes its own).
    explicit CustomSourcePanel(QTimer* filterTimer = nullptr, QWidget* parent = nullptr);
    ~CustomSourcePanel() override;

    static constexpr int kFilterDelayMs = 200;

    QTabWidget* tcInputSrc = nullptr;
    QLineEdit* edtInputSrcFilter = nullptr;
    SourceTreeWidget* tvInputSrc = nullptr;
    SourceTreeWidget* tvInputSrc2 = nullptr;
    QTimer* tmrFilterDelay = nullptr;

    InputRoot& root() { return root_; }
    const InputRoot& root() const { return root_; }
    SourceTreeView& view() const { return *view_; }

    // The edition offers the custom list; the operator switched it on; matrix switching is
    // recorded in controller scenes.
    bool supportInputSrc = false;
    bool useInputSrc = false;
    bool useMatrixScene = true;
    // The custom list is in use: offered, switched on and not empty.
    bool useCustomInputSrc() const;

    // Reads the tree and the two flags from section "InputSrc" (nothing without the edition
    // switch); writes them back.
    void load(const EncryptIniFile& ini);
    void save(EncryptIniFile& ini) const;

    // Fills the view from the tree (and refills the filtered copy while it is shown).
    void fill();
    // Captions and images again.
    void refresh();
    // Empties both views before the tree changes under them.
    void clearViews();

    bool filterShown() const;
    // Shows the sources whose caption holds the text in the flat copy instead of the tree.
    void showFilteredTree(const QString& text);
    // The selected source: of the filtered copy while it is shown.
    InputSrc* selectedSource() const;
    // Selects a source's item (and its copy while the filtered copy is shown).
    void selectSource(const InputSrc* source);

    // Whether a drag from the tree may start: a selected leaf while the link is idle.
    std::function<bool()> linkBusy;
    std::optional<QString> dragNameFor(const SourceTreeWidget* tree) const;

    // The filter box's handlers.
    bool onFilterKey(QKeyEvent* key);
    void onFilterTextChanged(const QString& text);
    void onFilterDelay();

Q_SIGNALS:
    // Double-click or Enter on a source.
    void activated(vx::InputSrc* source);
    // The thumbnails follow: filtered by the text, or unfiltered for an empty one.
    void thumbnailsChanged(const QString& filter);
    void contextMenuRequested(QWidget* tree, QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFullTree();
    void activateSelection();

    InputRoot root_;
    std::unique_ptr<SourceTreeView> view_;
};

}  // namespace vx
