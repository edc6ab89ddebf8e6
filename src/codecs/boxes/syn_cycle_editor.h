#pragma once
// "轮巡设置": the editor of the decoder-card scenes. The operator puts decoder sources from
// the catalogue onto the windows of the decoder cards, names the scene, sets its dwell time
// and whether it takes part in the tour, and stores it; "立即调用" puts a stored scene on all
// its cards at once (pre-connected and applied together after a common delay when the setup
// asks for it), from worker threads, and shows each card's outcome.
//
// The setup "IPSceneCFG.ini" ([Setup] DelayTime, DelayExecute) lives in the console's
// configuration folder. The card addresses come from the caller, which looks them up off the
// window's thread; rows without one wait for it.

#include "codecs/cell_scenes.h"
#include "codecs/scene_tour.h"

#include <QDialog>
#include <functional>
#include <map>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::codecs {

class DecSourceNode;
class JobThread;

struct SynCycleSetup {
    int delayTime = 2000;
    bool delayExecute = false;
};
// Reads the setup; a missing file is created with the defaults.
SynCycleSetup loadSynCycleSetup(const QString& path);

// One output of a decoder card (subChannel 0) or one of its split windows.
struct SynCardRow {
    int channel = 0;
    int subChannel = 0;
    QString name;
    int windowCount = 0;  // of the output's decoder mode
};

// The window count of a decoder mode: 0 -> 0, 1 -> 4, 2 -> 2, 3 -> 9, 4 -> 16, others 0.
int synModeWindowCount(int mode);

struct SynCycleArgs {
    std::vector<SynCardRow> rows;
    const DecSourceNode* sources = nullptr;  // the catalogue's active group tree
    SourceLookup lookup;                     // a source id to its channel entry
    QString sceneFolder;                     // empty: the connected controller's device folder
    QString setupPath;
    int cardPort = kCodecHttpPort;
    // Looks the cards' addresses up off the window's thread and hands them over (channel ->
    // address) on the window's thread.
    std::function<void(std::function<void(std::map<int, QString>)> done)> resolveAddresses;
};

// The outcome of one card output of a call.
struct SynCallOutcome {
    QString ip;
    int hdmiId = 1;
    int result = -1;
};

class SynCycleEditor : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, New };

    explicit SynCycleEditor(SynCycleArgs args, QWidget* parent = nullptr);
    ~SynCycleEditor() override;

    Mode mode() const { return mode_; }
    CellScenes& scenes() { return *scenes_; }
    const SynCycleSetup& setup() const { return setup_; }

    void setAddresses(const std::map<int, QString>& ips);
    void search(const QString& text);
    void assignFocused();  // "<"
    void clearFocused();   // ">"
    void assignAll();      // "<<"
    void resetCards();     // ">>"
    void newScene();
    void editScene();
    void deleteScene();
    void save();
    void cancel();
    void showScene(int idx);
    // "立即调用" of the scene in list row `row`.
    void callScene(int row);

    QTreeWidget* lst1 = nullptr;
    QTreeWidget* DecCardList = nullptr;
    QTreeWidget* lstList = nullptr;
    QLineEdit* edtSearch = nullptr;
    QPlainTextEdit* memoResult = nullptr;
    QPushButton *btnFind = nullptr, *btnAssign = nullptr, *btnClear = nullptr,
                *btnAssignAll = nullptr, *btnClearAll = nullptr, *btnNew = nullptr,
                *btnEdit = nullptr, *btnDelete = nullptr, *btnSave = nullptr,
                *btnCancel = nullptr, *btnClose = nullptr;

Q_SIGNALS:
    void called(const std::vector<vx::codecs::SynCallOutcome>& outcomes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fillSources();
    void fillCards();
    void fillScenes();
    void setMode(Mode m);
    QTreeWidgetItem* editedRow() const;
    // The scene's windows from the card rows; false when the scene must be discarded.
    void collectWindows(CellScene& scene, bool isNew);
    std::vector<QTreeWidgetItem*> cardRows() const;

    SynCycleArgs args_;
    SynCycleSetup setup_;
    std::unique_ptr<CellScenes> scenes_;
    std::map<int, QString> ips_;
    Mode mode_ = Mode::Browse;
    int editedRow_ = -1;
    QString searchText_;
    bool shown_ = false;
    std::unique_ptr<JobThread> worker_;
};

bool showSynCycleEditor(SynCycleArgs args, QWidget* parent = nullptr,
                        const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs

Q_DECLARE_METATYPE(std::vector<vx::codecs::SynCallOutcome>)
