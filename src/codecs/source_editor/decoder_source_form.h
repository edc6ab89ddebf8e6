#pragma once
// The decoder source editor ("解码器视频源设置"): a hand-kept list of sources in groups (manual
// mode) or the address, login and interface of an outside platform whose list the main window
// fetches (automatic mode), plus the stream media servers.
//
// The editor works on rows of its own: the catalogue, the main window's sources and the
// stream media servers change only when the operator confirms; Cancel leaves them as they
// were. In manual mode OK writes the catalogue files and keeps the platform settings for a
// later switch back. Imports replace the rows; exports write the rows. Passwords are masked,
// and CSV exports leave them out unless the operator asks for them. The ONVIF search runs on
// a worker while the editor shows it is busy.

#include "codecs/source_editor/source_dialogs.h"
#include "codecs/source_editor/source_row_model.h"
#include "codecs/source_editor/source_rows.h"
#include "codecs/sources/onvif_search.h"
#include "codecs/sources/source_exchange.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QAction;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QModelIndex;
class QTableView;
class QTreeWidget;

namespace vx {
class EncryptIniFile;
}

namespace vx::codecs {

class JobThread;

// The questions the editor asks through dialogs; tests replace them.
struct SourceEditorHooks {
    std::function<std::optional<BatchAddRequest>(const DecSrcFactoryMgr*)> batchAdd;
    std::function<std::optional<ImportChoice>()> importChoice;
    std::function<QString()> openFile;  // empty: cancelled
    // The file to export to and whether the CSV filter was chosen; empty: cancelled.
    std::function<QString(bool& csvFilter)> saveFile;
    CsvMappingAsk askMapping;
    // Where the ONVIF probe goes (the multicast group unless a test says otherwise).
    OnvifSearchOptions onvif;
};

class DecoderSourceForm : public QDialog {
    Q_OBJECT
public:
    DecoderSourceForm(DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                      StrmMediaSrvMgr& servers, EncryptIniFile* ini, const QString& configFolder,
                      QWidget* parent = nullptr);
    ~DecoderSourceForm() override;

    SourceEditorHooks hooks;

    // The rows, over the editor's own model: one list in the rows' order, the rows under a
    // group indented after it in the number column, where a group shows whether it is open.
    QTableView* lstList = nullptr;
    QTreeWidget* lstSrvList = nullptr;
    QRadioButton* rbManual = nullptr;
    QRadioButton* rbAuto = nullptr;
    QLineEdit* edtServer = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QComboBox* cbbDecSrc = nullptr;
    QLabel* lblinterface = nullptr;
    QCheckBox* chkAddLocalList = nullptr;
    QCheckBox* chkAdvance = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnAddGroup = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnLeft = nullptr;
    QPushButton* btnRight = nullptr;
    QPushButton* btnBatchAdd = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnSrvAdd = nullptr;
    QPushButton* btnSrvDelete = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* act1 = nullptr;

    SourceRowTree& rows() { return rows_; }
    SourceRowModel& model() { return *model_; }
    // The row at a place of the list, and the place of a row.
    SourceRow* rowOf(const QModelIndex& index) const;
    QModelIndex indexOf(const SourceRow* row) const;
    // Whether the rows under a group are shown; a click on a group's number column, a
    // double-click on its row (but on its title, which is edited) or the keys of a tree open or
    // close it. A closed group inside an opened one keeps its rows hidden. The rows
    // a group hides as it closes leave the choice, and the group becomes the current row when
    // the current row is among them. Every group is open after the rows are shown anew.
    bool groupOpen(const SourceRow* group) const;
    void setGroupOpen(SourceRow* group, bool open);

    void applyMode();
    void applyAdvanced();
    void showInterfaceChoice();
    void addSource();
    void addGroup();
    void deleteSelected();
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    void batchAdd();
    void importSources();
    void exportSources();
    void addServer();
    void deleteServers();
    // OK: stores as the mode says and closes. In manual mode the catalogue's files are written
    // on the worker while the editor is busy; it closes once they are, and stays open (telling
    // why) when they could not be. False when nothing was started (busy, too many sources);
    // storeEnded() tells the end.
    bool confirm();
    // Whether the editor is busy (an ONVIF search, an import or a long range add runs): the
    // editing buttons and OK wait for it.
    bool searching() const { return searching_; }

    // Shows every row anew (groups open), the given rows selected.
    void rebuild(const std::vector<SourceRow*>& select = {});

    // Cancel, Escape and the window's close; not while the files are being written.
    void reject() override;

Q_SIGNALS:
    // What confirm() started ended: stored (the editor then closed), or not.
    void storeEnded(bool stored);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys of a tree on the list: Right or + opens the current group, Left or - closes
    // it, Left on a row inside a group goes to the group. True when the key was used.
    bool groupKey(const QKeyEvent& key);
    SourceRow* currentRow() const;
    std::vector<SourceRow*> selectedRows() const;
    // The chosen rows a move can take (sharing one group; `out`: in a group, not at the top
    // level); none, and the operator told why, when it cannot.
    std::vector<SourceRow*> rowsToMove(bool out);
    // Selects rows just added at the end of one group (or the top level), the last one
    // current, and opens the groups they are in.
    void showAdded(const std::vector<SourceRow*>& rows);
    // Selects the rows, the last in the list's order current.
    void selectRows(const std::vector<SourceRow*>& rows);
    // Forgets closed groups among the rows at places first..last, about to go.
    void forgetClosed(int first, int last);
    // An import in three turns: the file read on the worker, the operator asked for a foreign
    // CSV file's mapping, the sources made on the worker; then the rows replaced.
    struct MadeImport {
        ImportReport report;
        std::vector<std::unique_ptr<SourceRow>> rows;
        int sources = 0;
    };
    void importFile(const QString& path);
    void importRead(std::shared_ptr<ImportFile> file);
    void importMade(MadeImport& made);
    void startOnvif(const QString& xlsPath);
    void setBusy(bool busy);
    // The store done: the stream media servers taken, storeEnded(true) and the editor closed.
    void confirmed();
    // Makes rows of the range for one turn of the window's loop; true when all are made.
    bool makeRangeStep(RangeAdd& add);
    void continueRangeAdd();

    DecSourceMgr& catalogue_;
    const DecSrcFactoryMgr* profiles_;
    StrmMediaSrvMgr& servers_;
    EncryptIniFile* ini_;
    QString configFolder_;
    SourceRowTree rows_;
    SourceRowModel* model_ = nullptr;
    std::unordered_set<const SourceRow*> closed_;
    bool searching_ = false;
    bool storing_ = false;  // OK's files are being written
    std::unique_ptr<JobThread> jobs_;
    // The range add under way (made over several turns); null when none.
    std::unique_ptr<RangeAdd> adding_;
};

// Runs the editor (through `exec`, which tests replace); true when confirmed.
bool showDecoderSourceForm(DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                           StrmMediaSrvMgr& servers, EncryptIniFile* ini,
                           const QString& configFolder, QWidget* parent = nullptr,
                           const std::function<int(DecoderSourceForm&)>& exec = {});

}  // namespace vx::codecs
