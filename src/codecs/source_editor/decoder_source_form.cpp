/*
 * Shows and edits the catalogue of decoder sources and the list of stream servers in one dialog.
 * The rows live in a tree of SourceRow objects; a model presents them as a flat table, and closing
 * a group hides the table rows below it. Edits change the tree, the model tells the view, and the
 * form then restores the choice. Long work (reading files, searching for devices, storing) goes to
 * a worker thread between setBusy(true) and setBusy(false), and its second callback continues in
 * the form. Nothing reaches the caller's catalogue or server list before confirm(), which ends in
 * confirmed().
 */
#include "codecs/source_editor/decoder_source_form.h"

#include "codecs/job_thread.h"
#include "codecs/platforms/platform_proxies.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "codecs/sources/xls_credentials.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace vx::codecs {

namespace {

using enum SourceRowModel::Column;

// The first entry of this list and of the next is also what the cell editor falls back to when a
// cell's text is not among the choices.
const QStringList kEditorProtocols{QStringLiteral("Default"), QStringLiteral("UDP"),
                                 QStringLiteral("TCP")};
const QStringList kEditorQualities{QStringLiteral("1080P"), QStringLiteral("720P"),
                                QStringLiteral("D1"), QStringLiteral("CIF")};

QPushButton* editorButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(srcText(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Null for an index of another model, or for one that has no row; the delegate's methods then
// leave the cell to the default drawing or give it no editor.
const SourceRow* editorRowAt(const QModelIndex& index) {
    const auto* model = qobject_cast<const SourceRowModel*>(index.model());
    return model ? model->rowAt(index) : nullptr;
}

// Cell editors: fixed lists, numbers in their ranges, passwords typed masked. The number
// column shows where a row stands: indented by its depth, a group with its open or closed
// mark.
class SourceCellDelegate : public QStyledItemDelegate {
public:
    // Whether a group is open is the form's knowledge, not the row's, so it comes in as a callback
    // that is asked at each painting. `indent` is the width in pixels of one level.
    SourceCellDelegate(QStringList factories, int indent,
                       std::function<bool(const SourceRow*)> open, QObject* parent)
        : QStyledItemDelegate(parent),
          factories_(std::move(factories)),
          indent_(indent),
          open_(std::move(open)) {}

    // Draws the number column in layers: first the empty cell over its full width, so that a
    // selected row has no gap at the left, then the branch mark or the number, moved right by the
    // row's depth. With an indent of 20, a source at depth 2 starts its number 40 pixels in. Other
    // columns take the default drawing.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const SourceRow* row = editorRowAt(index);
        if (!row || index.column() != kColId) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The cell's background across the indentation, then the mark and the number after it.
        QStyleOptionViewItem back(o);
        back.text.clear();
        back.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);
        const int depth = SourceRowTree::depth(*row);
        // A group gets the style's own branch mark and no number. State_Children makes the style
        // draw a mark at all, and State_Open picks the open form of it.
        if (row->group) {
            QStyleOption mark;
            mark.rect = QRect(o.rect.left() + depth * indent_, o.rect.top(), indent_, o.rect.height());
            mark.palette = o.palette;
            mark.state = QStyle::State_Item | QStyle::State_Children |
                         (open_(row) ? QStyle::State_Open : QStyle::State_None) |
                         (o.state & QStyle::State_Enabled);
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &mark, painter, widget);
            return;
        }
        // The background is already there, so this pass shifts the cell and drops the brush;
        // otherwise it would fill the shifted part a second time.
        o.rect.setLeft(o.rect.left() + depth * indent_);
        o.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    }

    // No editor means the cell cannot be edited: this holds for the number column, and for a group
    // in every column but its title.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const SourceRow* row = editorRowAt(index);
        if (!row || (row->group && index.column() != kColDisp) || index.column() == kColId)
            return nullptr;
        switch (index.column()) {
            case kColType:
            case kColProtocol:
            case kColQuality: {
                auto* c = new QComboBox(parent);
                c->addItems(index.column() == kColType       ? factories_
                            : index.column() == kColProtocol ? kEditorProtocols
                                                             : kEditorQualities);
                return c;
            }
            case kColPort:
            case kColSDKPort:
            case kColServerPort:
            case kColChannel:
            case kColSubChannel: {
                auto* s = new QSpinBox(parent);
                // The two channel columns are limited to one byte, 0 to 255; the port columns take
                // the full range of a port number, 0 to 65535.
                const bool byte = index.column() == kColChannel || index.column() == kColSubChannel;
                s->setRange(0, byte ? 255 : 65535);
                return s;
            }
            default: {
                auto* e = new QLineEdit(parent);
                if (index.column() == kColPassword || index.column() == kColLocalPwd)
                    e->setEchoMode(QLineEdit::Password);
                return e;
            }
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const SourceRow* row = editorRowAt(index);
        if (!row)
            return;
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a text outside the list; max turns that into the first entry,
            // so the box does not open blank.
            c->setCurrentIndex(std::max(0, c->findText(index.data(Qt::DisplayRole).toString())));
        } else if (auto* s = qobject_cast<QSpinBox*>(editor)) {
            s->setValue(index.data(Qt::DisplayRole).toInt());
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            // Passwords are taken from the row itself rather than from the display text, which
            // need not be the real value. Filling the editor from the display would write that
            // text back as the password when the edit ends.
            e->setText(index.column() == kColPassword   ? row->password
                       : index.column() == kColLocalPwd ? row->localPwd
                                                        : index.data(Qt::DisplayRole).toString());
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        QString text;
        if (auto* c = qobject_cast<QComboBox*>(editor))
            text = c->currentText();
        else if (auto* s = qobject_cast<QSpinBox*>(editor))
            text = QString::number(s->value());
        else if (auto* e = qobject_cast<QLineEdit*>(editor))
            text = e->text();
        // The form reads the typed value from the edit role and shows the display text.
        model->setData(index, text, Qt::EditRole);
    }

private:
    QStringList factories_;
    int indent_;
    std::function<bool(const SourceRow*)> open_;
};

// The list's places, every row one line high. Qt's header walks all its places after each
// removed row to move the hidden ones along; while none is hidden all places are alike, and
// rows added or taken anywhere change only how many there are, at the end (no walk). While a
// group is closed the header's own handling moves its hidden places.
class SourceRowPlaces : public QHeaderView {
public:
    explicit SourceRowPlaces(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

    // Lets the base class connect itself to the model, then replaces two of those connections with
    // this class's own slots. The connections of an earlier model are dropped first, or its row
    // changes would still arrive here. A null model is allowed: the form sets one while it is
    // taken down.
    void setModel(QAbstractItemModel* model) override {
        QObject::disconnect(came_);
        QObject::disconnect(went_);
        QHeaderView::setModel(model);
        if (!model)
            return;
        // Taken off by name, as the header connected them; kept when they cannot be.
        const bool offCame = disconnect(model, SIGNAL(rowsInserted(QModelIndex,int,int)), this,
                                        SLOT(sectionsInserted(QModelIndex,int,int)));
        const bool offWent = disconnect(model, SIGNAL(rowsRemoved(QModelIndex,int,int)), this,
                                        SLOT(_q_sectionsRemoved(QModelIndex,int,int)));
        // The swap is done for both signals or for neither. With one replaced and the other left,
        // additions and removals would be counted in two different ways; so when just one could be
        // taken off, it is connected again below as it was.
        if (offCame && offWent) {
            came_ = connect(model, &QAbstractItemModel::rowsInserted, this, &SourceRowPlaces::rowsCame);
            went_ = connect(model, &QAbstractItemModel::rowsRemoved, this, &SourceRowPlaces::rowsWent);
            return;
        }
        if (offCame)
            connect(model, SIGNAL(rowsInserted(QModelIndex,int,int)), this,
                    SLOT(sectionsInserted(QModelIndex,int,int)));
        if (offWent)
            connect(model, SIGNAL(rowsRemoved(QModelIndex,int,int)), this,
                    SLOT(_q_sectionsRemoved(QModelIndex,int,int)));
    }

private:
    // The header's count may lay out a pending change first (after a reset), counting the
    // rows already: the places follow the model's count, not the change.
    void rowsCame(const QModelIndex& parent, int first, int last) {
        if (parent.isValid())
            return;
        // Hidden places belong to particular rows, so with a group closed the change must be
        // applied exactly where it happened; the base class does that, at the cost of its walk.
        if (hiddenSectionCount() > 0) {
            sectionsInserted(parent, first, last);
            return;
        }
        // With 100 places and 103 rows in the model, places 100 to 102 are appended, wherever the
        // new rows really stand. If the header has caught up already, had equals now and nothing
        // is added twice.
        const int now = model()->rowCount();
        if (const int had = count(); had < now)
            initializeSections(had, now - 1);
    }

    void rowsWent(const QModelIndex& parent, int first, int last) {
        if (parent.isValid())
            return;
        if (hiddenSectionCount() > 0) {
            // The base class's slot is private, so it is called by name. That name is known to
            // exist, because this method is connected only after the same slot was taken off by
            // name in setModel().
            QMetaObject::invokeMethod(this, "_q_sectionsRemoved", Qt::DirectConnection,
                                      Q_ARG(QModelIndex, parent), Q_ARG(int, first),
                                      Q_ARG(int, last));
            return;
        }
        const int now = model()->rowCount();
        if (count() <= now)
            return;
        // Setting up 0 to now - 1 cuts the places beyond that range. For an empty list there is no
        // such range (it would end at -1), so the form without arguments is used, which reads the
        // count from the model.
        if (now > 0)
            initializeSections(0, now - 1);
        else
            initializeSections();
    }

    QMetaObject::Connection came_, went_;
};

}  // namespace

// Builds the pages, wires them, installs the default questions and then fills in the data. The
// filling comes last on purpose: the model, the header and the mode switches are connected by then
// and react to it. The references to the catalogue and the servers are kept for confirm(), so both
// must outlive the form.
DecoderSourceForm::DecoderSourceForm(DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                                     StrmMediaSrvMgr& servers, EncryptIniFile* ini,
                                     const QString& configFolder, QWidget* parent)
    : QDialog(parent),
      catalogue_(catalogue),
      profiles_(profiles),
      servers_(servers),
      ini_(ini),
      configFolder_(configFolder),
      jobs_(std::make_unique<JobThread>()) {
    setObjectName(QStringLiteral("VXDecoderSourceForm"));
    setWindowTitle(srcText("SDecSrcFormCaption"));
    resize(980, 620);
    auto* tabs = new QTabWidget(this);

    // Source list page.
    auto* page = new QWidget(tabs);
    rbManual = new QRadioButton(srcText("SDecSrcManual"), page);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    rbAuto = new QRadioButton(srcText("SDecSrcAuto"), page);
    rbAuto->setObjectName(QStringLiteral("rbAuto"));
    lstList = new QTableView(page);
    lstList->setObjectName(QStringLiteral("lstList"));
    // Goes in before the model, so that setModel() below reaches this header's override and its
    // connections are swapped.
    lstList->setVerticalHeader(new SourceRowPlaces(lstList));
    model_ = new SourceRowModel(rows_, this);
    model_->tooLong = [this](const QString& column, int limit) {
        showInformation(delphiFormat(srcText("SDecSrcTooLong"), {column, QString::number(limit)}),
                        this);
    };
    lstList->setModel(model_);
    lstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A list, not a tree: a tree view lays out every row again after each added or deleted
    // row, where a list of rows one line high keeps only their count and moves their heights.
    lstList->setShowGrid(false);
    lstList->setWordWrap(false);
    lstList->setCornerButtonEnabled(false);
    lstList->verticalHeader()->hide();
    lstList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstList->verticalHeader()->setDefaultSectionSize(lstList->fontMetrics().height() + 6);
    lstList->horizontalHeader()->setHighlightSections(false);
    lstList->horizontalHeader()->setStretchLastSection(true);
    lstList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    QStringList factories;
    for (int i = 0; profiles_ && i < profiles_->count(); ++i)
        factories << profiles_->at(i).factory;
    // The custom entry comes after the vendor profiles and is present even without a profile
    // manager, so the type box has at least one choice.
    factories << srcText("SDecSrcCustom");
    const int indent = lstList->style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, lstList);
    lstList->setItemDelegate(new SourceCellDelegate(
        factories, indent, [this](const SourceRow* r) { return groupOpen(r); }, lstList));
    // The number column holds the largest number a catalogue can reach, in a source row
    // under a group (the indentation takes its place in the same column).
    const int numberWidth = lstList->fontMetrics().horizontalAdvance(QString::number(kMaxLocalSources));
    QHeaderView* columns = lstList->horizontalHeader();
    // Room for two levels of indentation, the number and 16 pixels of margin, but not less than
    // 60. An indent of 20 and a number 48 wide give 2 * 20 + 48 + 16 = 104.
    columns->resizeSection(kColId, std::max(60, 2 * indent + numberWidth + 16));
    columns->resizeSection(kColIP, 220);
    columns->resizeSection(kColDisp, 180);
    // The form sees the list's key presses before the list does, which is what lets groupKey() use
    // the arrow and sign keys for groups.
    lstList->installEventFilter(this);
    connect(lstList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        SourceRow* r = rowOf(index);
        if (r && r->group && index.column() == kColId)
            setGroupOpen(r, !groupOpen(r));
    });
    // A double-click elsewhere on a group's row opens or closes it too, once: its first click
    // on the number has done so already, and the title is edited instead.
    connect(lstList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        SourceRow* r = rowOf(index);
        if (r && r->group && index.column() != kColId && !(index.flags() & Qt::ItemIsEditable))
            setGroupOpen(r, !groupOpen(r));
    });

    btnAdd = editorButton(page, "btnAdd", "SDecSrcAdd");
    btnAddGroup = editorButton(page, "btnAddGroup", "SDecSrcAddGroup");
    btnDelete = editorButton(page, "btnDelete", "SDecSrcDelete");
    btnUp = editorButton(page, "btnUp", "SDecSrcUp");
    btnDown = editorButton(page, "btnDown", "SDecSrcDown");
    btnLeft = editorButton(page, "btnLeft", "SDecSrcLeft");
    btnRight = editorButton(page, "btnRight", "SDecSrcRight");
    btnBatchAdd = editorButton(page, "btnBatchAdd", "SDecSrcBatchAdd");
    btnImport = editorButton(page, "btnImport", "SDecSrcImport");
    btnExport = editorButton(page, "btnExport", "SDecSrcExport");
    chkAdvance = new QCheckBox(srcText("SDecSrcAdvanced"), page);
    chkAdvance->setObjectName(QStringLiteral("chkAdvance"));

    auto* platform = new QGroupBox(page);
    edtServer = new QLineEdit(platform);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtUser = new QLineEdit(platform);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPassword = new QLineEdit(platform);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    cbbDecSrc = new QComboBox(platform);
    cbbDecSrc->setObjectName(QStringLiteral("cbbDecSrc"));
    lblinterface = new QLabel(srcText("SDecSrcInterface"), platform);
    lblinterface->setObjectName(QStringLiteral("lblinterface"));
    chkAddLocalList = new QCheckBox(srcText("SDecSrcAddLocal"), platform);
    chkAddLocalList->setObjectName(QStringLiteral("chkAddLocalList"));
    // Ticked and locked: the box shows a fixed setting, and confirm() stores true for it without
    // asking the box.
    chkAddLocalList->setChecked(true);
    chkAddLocalList->setEnabled(false);
    auto* pf = new QHBoxLayout(platform);
    pf->addWidget(new QLabel(srcText("SDecSrcServer"), platform));
    pf->addWidget(edtServer, 2);
    pf->addWidget(new QLabel(srcText("SDecSrcUser"), platform));
    pf->addWidget(edtUser, 1);
    pf->addWidget(new QLabel(srcText("SDecSrcPassword"), platform));
    pf->addWidget(edtPassword, 1);
    pf->addWidget(lblinterface);
    pf->addWidget(cbbDecSrc, 1);
    pf->addWidget(chkAddLocalList);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddGroup, btnDelete, btnUp, btnDown, btnLeft, btnRight,
                           btnBatchAdd, btnImport, btnExport})
        side->addWidget(b);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstList, 1);
    middle->addLayout(side);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rbManual);
    modes->addWidget(chkAdvance);
    modes->addStretch(1);
    auto* pl = new QVBoxLayout(page);
    pl->addLayout(modes);
    pl->addLayout(middle, 1);
    pl->addWidget(rbAuto);
    pl->addWidget(platform);
    tabs->addTab(page, srcText("SDecSrcPageList"));

    // Stream media server page.
    auto* srvPage = new QWidget(tabs);
    lstSrvList = new QTreeWidget(srvPage);
    lstSrvList->setObjectName(QStringLiteral("lstSrvList"));
    lstSrvList->setRootIsDecorated(false);
    lstSrvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSrvList->setHeaderLabels(
        {srcText("SDecSrcSrvName"), srcText("SDecSrcSrvIP"), srcText("SDecSrcSrvPort")});
    btnSrvAdd = editorButton(srvPage, "btnSrvAdd", "SDecSrcAdd");
    btnSrvDelete = editorButton(srvPage, "btnSrvDelete", "SDecSrcDelete");
    auto* sl = new QHBoxLayout(srvPage);
    sl->addWidget(lstSrvList, 1);
    auto* sb = new QVBoxLayout;
    sb->addWidget(btnSrvAdd);
    sb->addWidget(btnSrvDelete);
    sb->addStretch(1);
    sl->addLayout(sb);
    tabs->addTab(srvPage, srcText("SDecSrcPageServers"));

    btnOk = editorButton(this, "btnOk", "SDecSrcOk");
    btnCancel = editorButton(this, "btnCancel", "SDecSrcCancel");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);

    // The service shortcut that shows the interface choice.
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F1")),
                        QKeySequence(QStringLiteral("Ctrl+Shift+F1")),
                        QKeySequence(QStringLiteral("Ctrl+Alt+F1")),
                        QKeySequence(QStringLiteral("Alt+Shift+F1")),
                        QKeySequence(QStringLiteral("Ctrl+Alt+Shift+F1")),
                        QKeySequence(QStringLiteral("Ctrl+1")),
                        QKeySequence(QStringLiteral("Ctrl+Alt+1")),
                        QKeySequence(QStringLiteral("Ctrl+Alt+Shift+1")),
                        QKeySequence(QStringLiteral("Alt+Shift+1")),
                        QKeySequence(QStringLiteral("Ctrl+Shift+1"))});
    addAction(act1);
    connect(act1, &QAction::triggered, this, &DecoderSourceForm::showInterfaceChoice);

    // One connection serves both radio buttons: they share a parent and exclude each other, so
    // choosing the automatic mode unticks this one and fires its signal too.
    connect(rbManual, &QRadioButton::toggled, this, &DecoderSourceForm::applyMode);
    connect(chkAdvance, &QCheckBox::toggled, this, &DecoderSourceForm::applyAdvanced);
    connect(btnAdd, &QPushButton::clicked, this, &DecoderSourceForm::addSource);
    connect(btnAddGroup, &QPushButton::clicked, this, &DecoderSourceForm::addGroup);
    connect(btnDelete, &QPushButton::clicked, this, &DecoderSourceForm::deleteSelected);
    connect(btnUp, &QPushButton::clicked, this, &DecoderSourceForm::moveUp);
    connect(btnDown, &QPushButton::clicked, this, &DecoderSourceForm::moveDown);
    connect(btnLeft, &QPushButton::clicked, this, &DecoderSourceForm::moveLeft);
    connect(btnRight, &QPushButton::clicked, this, &DecoderSourceForm::moveRight);
    connect(btnBatchAdd, &QPushButton::clicked, this, &DecoderSourceForm::batchAdd);
    connect(btnImport, &QPushButton::clicked, this, &DecoderSourceForm::importSources);
    connect(btnExport, &QPushButton::clicked, this, &DecoderSourceForm::exportSources);
    connect(btnSrvAdd, &QPushButton::clicked, this, &DecoderSourceForm::addServer);
    connect(btnSrvDelete, &QPushButton::clicked, this, &DecoderSourceForm::deleteServers);
    connect(btnOk, &QPushButton::clicked, this, &DecoderSourceForm::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A fresh fill or a move shows the rows anew: their groups open again.
    // The list keeps its hidden places through a reset, where other rows may now stand.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // closed_ holds bare row addresses. After a reset those rows may be gone, and a new row
        // created at the same address would otherwise count as closed.
        closed_.clear();
        QHeaderView* places = lstList->verticalHeader();
        if (places->hiddenSectionCount() == 0)
            return;
        // Showing the rows again is wrapped in disabled updates, so the header repaints once at
        // the end and not for each row.
        places->setUpdatesEnabled(false);
        for (int i = 0; i < model_->rowCount(); ++i)
            lstList->setRowHidden(i, false);
        places->setUpdatesEnabled(true);
    });
    // The signal before the removal is needed: forgetClosed() looks the rows up by their places,
    // and afterwards those places hold other rows or none.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { forgetClosed(first, last); });

    // Default questions: the real dialogs.
    hooks.batchAdd = [this](const DecSrcFactoryMgr* p) -> std::optional<BatchAddRequest> {
        BatchAddDialog d(p, this);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.request();
    };
    hooks.importChoice = [this]() -> std::optional<ImportChoice> {
        SourceChoiceDialog d(this);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.choice();
    };
    hooks.openFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("*.csv *.dsdat (*.csv *.dsdat);;*.* (*)"));
    };
    hooks.saveFile = [this](bool& csv) {
        const QString dsdat = QStringLiteral("*.dsdat (*.dsdat)");
        const QString csvFilter = QStringLiteral("*.csv (*.csv)");
        QString chosen;
        const QString f = QFileDialog::getSaveFileName(
            this, QString(), QString(), dsdat + QStringLiteral(";;") + csvFilter +
                                            QStringLiteral(";;*.* (*)"),
            &chosen);
        // The chosen filter matters only for a name typed without a suffix: exportSources() then
        // appends .csv or .dsdat by it. With a suffix present, the suffix decides.
        csv = chosen == csvFilter;
        return f;
    };
    hooks.askMapping = [this](const QStringList& columns) -> std::optional<CsvMapping> {
        ImportMappingDialog d(columns, profiles_, this);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.result();
    };

    // Where the ONVIF probe goes: the multicast group unless the settings name an address
    // ([ONVIF] ProbeAddress, ProbePort).
    if (ini_) {
        const QHostAddress probe(ini_->readString(QStringLiteral("ONVIF"),
                                                  QStringLiteral("ProbeAddress")));
        // A missing or unreadable address parses to a null QHostAddress, and the default target
        // stays. The port is treated alike: 0 (the value for a missing key) and numbers above
        // 65535 leave the default.
        if (!probe.isNull())
            hooks.onvif.target = probe;
        const int port = ini_->readInteger(QStringLiteral("ONVIF"), QStringLiteral("ProbePort"), 0);
        if (port > 0 && port <= 65535)
            hooks.onvif.port = quint16(port);
    }

    // Showing: mode and platform fields, rows, servers, interfaces.
    rbManual->setChecked(!catalogue_.serverMode);
    rbAuto->setChecked(catalogue_.serverMode);
    edtServer->setText(catalogue_.serverUrl);
    edtUser->setText(catalogue_.userName);
    edtPassword->setText(catalogue_.password);
    // Must come after the model's connections above, since the model reports this fill to the
    // view.
    rows_.fromCatalogue(catalogue_);  // shown through the model, groups open
    for (const StrmMediaSrvItem& s : servers_.servers) {
        auto* item = new QTreeWidgetItem(
            lstSrvList, {s.serverName, s.serverIp, QString::number(s.serverPort)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    for (const DecSrcProxyInfo& p : decSrcProxies())
        cbbDecSrc->addItem(applyModifyStrings(p.displayName));
    cbbDecSrc->addItem(QString());
    // The list ends with an empty entry, which is the choice when the stored interface name
    // matches nothing. With three interfaces the box holds four entries, pick starts at 3, and the
    // loop compares 0 to 2 without regard to case.
    int pick = cbbDecSrc->count() - 1;
    for (int i = 0; i < cbbDecSrc->count() - 1; ++i) {
        if (cbbDecSrc->itemText(i).compare(catalogue_.decSrcFactory, Qt::CaseInsensitive) == 0) {
            pick = i;
            break;
        }
    }
    cbbDecSrc->setCurrentIndex(pick);
    // The interface choice starts hidden and is shown by the service shortcut alone. Its value
    // still counts while hidden: confirm() reads the box either way.
    cbbDecSrc->setVisible(false);
    lblinterface->setVisible(false);
    chkAddLocalList->setVisible(false);
    applyMode();
    applyAdvanced();
}

DecoderSourceForm::~DecoderSourceForm() {
    // A form closed while busy still has its cursor on the application's stack of override
    // cursors; without this the busy cursor would stay for the whole program.
    if (searching_)
        QApplication::restoreOverrideCursor();
    // The list may still lay out its rows while the dialog is taken down, after the rows are
    // gone: it reads them no more.
    lstList->setModel(nullptr);
    // As a child of the form the model would be deleted by the base class, after the members and
    // so after rows_, to which it refers. Deleting it here, once the view has let go of it, keeps
    // that order right.
    delete model_;
}

// Does nothing where the OEM configuration switches the interface list off; otherwise the three
// widgets stay visible until the form closes.
void DecoderSourceForm::showInterfaceChoice() {
    if (getOEMConfig().disableMatrixFactoryList)
        return;
    cbbDecSrc->setVisible(true);
    lblinterface->setVisible(true);
    chkAddLocalList->setVisible(true);
}

// Derives what is enabled from three facts: the chosen mode, searching_ and storing_. setBusy()
// calls it as well, so a widget whose state depends on these belongs here; enabling it elsewhere
// would be undone at the next call.
void DecoderSourceForm::applyMode() {
    const bool manual = rbManual->isChecked();
    // While OK's files are written the rows and the mode stay as they are.
    lstList->setEnabled(manual && !storing_);
    rbManual->setEnabled(!storing_);
    rbAuto->setEnabled(!storing_);
    // These buttons add, remove, move or replace rows, or read them for an export, so they rest
    // during any worker job. The list itself is locked during storing alone.
    for (QPushButton* b : {btnAdd, btnAddGroup, btnDelete, btnUp, btnDown, btnLeft, btnRight,
                           btnBatchAdd, btnImport, btnExport})
        b->setEnabled(manual && !searching_);
    chkAdvance->setEnabled(manual);
    edtServer->setEnabled(!manual);
    edtUser->setEnabled(!manual);
    edtPassword->setEnabled(!manual);
    cbbDecSrc->setEnabled(!manual);
}

void DecoderSourceForm::applyAdvanced() {
    const bool on = chkAdvance->isChecked();
    // Relies on the order of the column enum: the advanced columns run from kColPort to
    // kColServerPort, with the title column among them, which stays visible. A column inserted
    // into that span becomes an advanced one.
    for (int c = kColPort; c <= kColServerPort; ++c) {
        if (c != kColDisp)
            lstList->setColumnHidden(c, !on);
    }
}

SourceRow* DecoderSourceForm::rowOf(const QModelIndex& index) const {
    return model_->rowAt(index);
}

QModelIndex DecoderSourceForm::indexOf(const SourceRow* row) const {
    return model_->indexOf(row);
}

SourceRow* DecoderSourceForm::currentRow() const {
    return rowOf(lstList->currentIndex());
}

// Returning true swallows the key; any other key goes on to the list and keeps its usual meaning
// there.
bool DecoderSourceForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstList && event->type() == QEvent::KeyPress &&
        groupKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Gives the flat table the keys of a tree. Right or plus opens the current group, left or minus
// closes it; left on a source or on an already closed group goes to the group around it. The
// result is false whenever nothing was done, so the list can still use the key.
bool DecoderSourceForm::groupKey(const QKeyEvent& key) {
    // Keys of the numeric pad carry a modifier of their own; without removing it, the pad's plus
    // and minus would fail the comparison below.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right;
    const bool sign = key.key() == Qt::Key_Plus || key.key() == Qt::Key_Minus;
    // Shift may be needed to type a sign; with an arrow it widens the choice.
    if (!(arrow && mods == Qt::NoModifier) && !(sign && (mods & ~Qt::ShiftModifier) == 0))
        return false;
    SourceRow* r = currentRow();
    if (!r)
        return false;
    const bool open = key.key() == Qt::Key_Right || key.key() == Qt::Key_Plus;
    if (r->group && groupOpen(r) != open) {
        setGroupOpen(r, open);
        return true;
    }
    // A parent without a parent is the invisible root, which has no place in the list. A top-level
    // row therefore has nowhere to go, and the key is left to the list.
    if (key.key() != Qt::Key_Left || !r->parent || !r->parent->parent)
        return false;
    lstList->selectionModel()->setCurrentIndex(
        model_->indexOf(r->parent, lstList->currentIndex().column()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool DecoderSourceForm::groupOpen(const SourceRow* group) const {
    return !closed_.contains(group);
}

// Records the state in closed_ and brings the hidden rows of the list into line with it. Asking
// for the state a group already has does nothing, and so does passing null or a source row.
void DecoderSourceForm::setGroupOpen(SourceRow* group, bool open) {
    if (!group || !group->group || groupOpen(group) == open)
        return;
    if (open)
        closed_.erase(group);
    else
        closed_.insert(group);
    const int at = rows_.order().placeOf(group);
    if (at < 0)
        return;
    // The rows under the group follow it in the list's order; those under a closed group
    // inside it stay hidden when it opens. The list places its rows once after, not once
    // for each hidden or shown row.
    QHeaderView* places = lstList->verticalHeader();
    places->setUpdatesEnabled(false);
    int place = at + 1;
    struct Level {
        const SourceRow* row;
        std::size_t next;
        bool hidden;
    };
    bool outerClosed = false;
    // The group may itself lie in a closed one, as when showAdded() opens groups from the
    // innermost outwards. Its rows then stay hidden until the outer group opens too. The loop
    // stops before the root.
    for (const SourceRow* p = group->parent; p && p->parent; p = p->parent)
        outerClosed = outerClosed || closed_.contains(p);
    std::vector<Level> levels{{group, 0, !open || outerClosed}};
    // Walks the subtree in list order with a stack of its own, while `place` counts along. Take a
    // group at place 4 with a source at 5, a closed group at 6 holding 7 and 8, and a source at 9:
    // opening it shows 5, 6 and 9, keeps 7 and 8 hidden, and leaves place at 10, one past the last
    // row.
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.row->children.size()) {
            levels.pop_back();
            continue;
        }
        const SourceRow* c = level.row->children[level.next++].get();
        const bool hidden = level.hidden;
        lstList->setRowHidden(place++, hidden);
        // push_back may move the stack's storage, so the reference `level` must not be used after
        // this point; the next turn fetches it anew.
        if (!c->children.empty())
            levels.push_back({c, 0, hidden || closed_.contains(c)});
    }
    places->setUpdatesEnabled(true);
    // The rows now hidden leave the choice: none is deleted or moved unseen, nor shown chosen
    // again when the group opens. A current row among them leaves its place to the group.
    if (!open && place > at + 1)
        lstList->selectionModel()->select(
            QItemSelection(model_->index(at + 1, 0), model_->index(place - 1, kColumnCount - 1)),
            QItemSelectionModel::Deselect);
    // Read after the deselection. With an outer group closed, this group's own row is hidden as
    // well, so making it current would gain nothing and the current row stays.
    const QModelIndex current = lstList->currentIndex();
    if (!open && current.row() > at && current.row() < place && !outerClosed)
        lstList->selectionModel()->setCurrentIndex(model_->indexOf(group, current.column()),
                                                   QItemSelectionModel::NoUpdate);
    lstList->viewport()->update();
}

void DecoderSourceForm::forgetClosed(int first, int last) {
    // With no group closed there is nothing to look up, which spares a walk over the removed rows
    // in the common case.
    if (closed_.empty())
        return;
    // Both ends are included, as in Qt's row signals. Erasing a row that is not in the set has no
    // effect, so sources need no check.
    for (int place = first; place <= last; ++place)
        closed_.erase(rows_.order().at(place));
}

// The reload comes first: indexes taken before it would be void afterwards, and a reset also
// clears the choice. The rows are passed as pointers, which do not depend on their places.
void DecoderSourceForm::rebuild(const std::vector<SourceRow*>& select) {
    model_->reload();
    selectRows(select);
}

// Makes exactly these rows the choice, and the lowest of them in the list the current row. Rows
// the model does not know are left out; an empty vector leaves the present choice as it is.
void DecoderSourceForm::selectRows(const std::vector<SourceRow*>& rows) {
    if (rows.empty())
        return;
    // The rows' indexes in the list's order, next rows merged into one range.
    std::vector<QModelIndex> indexes;
    indexes.reserve(rows.size());
    for (const SourceRow* r : rows) {
        if (const QModelIndex i = indexOf(r); i.isValid())
            indexes.push_back(i);
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QItemSelection selection;
    for (const QModelIndex& index : indexes) {
        const QModelIndex last = index.siblingAtColumn(kColumnCount - 1);
        // Sorted rows 3, 4, 5 and 9 become two ranges, 3 to 5 and 9. One range per run keeps the
        // selection small when thousands of neighbouring rows are chosen.
        if (!selection.isEmpty() && selection.back().bottom() == index.row() - 1)
            selection.back() = QItemSelectionRange(selection.back().topLeft(), last);
        else
            selection.append(QItemSelectionRange(index, last));
    }
    lstList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!indexes.empty())
        lstList->selectionModel()->setCurrentIndex(indexes.back(), QItemSelectionModel::NoUpdate);
}

std::vector<SourceRow*> DecoderSourceForm::selectedRows() const {
    std::vector<SourceRow*> out;
    // Qt reports a row here when its whole width is selected. This is why the ranges built in this
    // form reach to the last column.
    const QModelIndexList chosen = lstList->selectionModel()->selectedRows(0);
    out.reserve(std::size_t(chosen.size()));
    for (const QModelIndex& index : chosen) {
        // A range chosen across a closed group holds its hidden rows: they go with the group.
        if (SourceRow* r = rowOf(index); r && !lstList->isRowHidden(index.row()))
            out.push_back(r);
    }
    return out;
}

void DecoderSourceForm::addSource() {
    // An empty text means the count is within the limit. The count is checked with the new source
    // included, before the row is made, so a refusal leaves the tree untouched.
    if (const QString why = tooManySourcesText(rows_.sourceCount() + 1); !why.isEmpty()) {
        showError(why, this);
        return;
    }
    showAdded({rows_.addSource(currentRow())});
}

void DecoderSourceForm::addGroup() {
    showAdded({rows_.addGroup(currentRow(), srcText("SDecSrcNewGroup"))});
}

// Opens the groups around the new rows, selects the rows as one block and makes the last one
// current. It expects them under one parent and next to each other in the list, since just the
// first and the last are looked up.
void DecoderSourceForm::showAdded(const std::vector<SourceRow*>& rows) {
    if (rows.empty())
        return;
    // The model told the view of the added rows alone; they stand together at the end of
    // their group, shown.
    for (SourceRow* g = rows.front()->parent; g && g->parent; g = g->parent)
        setGroupOpen(g, true);
    const QModelIndex first = indexOf(rows.front());
    const QModelIndex last = indexOf(rows.back());
    lstList->viewport()->update();  // the numbers after the rows
    lstList->selectionModel()->select(
        QItemSelection(first, last.siblingAtColumn(kColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    lstList->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

// Asks before removing. A chosen group takes the rows under it along, also those hidden while it
// is closed, although selectedRows() does not name them.
void DecoderSourceForm::deleteSelected() {
    const std::vector<SourceRow*> rows = selectedRows();
    if (rows.empty()) {
        showInformation(srcText("SDecSrcChooseRows"), this);
        return;
    }
    if (!askYesNo(srcText("SDecSrcDeleteQuery"), true, this))
        return;
    // The model tells the view of each run of removed rows (or of many runs as one reset).
    rows_.remove(rows);
    lstList->viewport()->update();  // the numbers after the rows
}

// The check shared by the four move commands. It returns the chosen rows when they may move, or
// tells the user why not and returns none, so the callers need no message of their own.
std::vector<SourceRow*> DecoderSourceForm::rowsToMove(bool out) {
    std::vector<SourceRow*> rows = selectedRows();
    const char* why = nullptr;
    // The order of the tests matters: the later ones read rows.front(), which needs a chosen row.
    // Moving out also needs a group to leave, that is, a parent that is not the root.
    if (rows.empty())
        why = "SDecSrcChooseRows";
    else if (!std::all_of(rows.begin(), rows.end(),
                          [&](const SourceRow* r) { return r->parent == rows.front()->parent; }))
        why = "SDecSrcMoveOneGroup";
    else if (out && (!rows.front()->parent || !rows.front()->parent->parent))
        why = "SDecSrcMoveOutTop";
    if (!why)
        return rows;
    showInformation(srcText(why), this);
    return {};
}

// The four moves share one pattern: the tree moves the SourceRow objects and answers whether
// anything changed, and the same pointers are then selected at their new places. An answer of
// false leaves the choice alone.
void DecoderSourceForm::moveUp() {
    const auto rows = rowsToMove(false);
    if (!rows.empty() && rows_.moveUp(rows))
        selectRows(rows);
}

void DecoderSourceForm::moveDown() {
    const auto rows = rowsToMove(false);
    if (!rows.empty() && rows_.moveDown(rows))
        selectRows(rows);
}

void DecoderSourceForm::moveLeft() {
    const auto rows = rowsToMove(true);
    if (!rows.empty() && rows_.moveOut(rows))
        selectRows(rows);
}

void DecoderSourceForm::moveRight() {
    const auto rows = rowsToMove(false);
    // The text is a title for a group, handed over because moving in may need a group that does
    // not exist yet.
    if (!rows.empty() && rows_.moveIn(rows, srcText("SDecSrcNewGroup")))
        selectRows(rows);
}

// Adds a range of sources from one request. The range is made aside in a RangeAdd and enters the
// tree at finish(), so the list shows either none of it or the whole.
void DecoderSourceForm::batchAdd() {
    if (searching_)
        return;
    // A range is added for a vendor profile: without any the dialog could only be left.
    if (!profiles_ || profiles_->count() == 0) {
        showInformation(QString(srcText("SDecSrcNotAdded"))
                            .replace(QLatin1String("%s"), srcText("SDecSrcNoProfile")),
                        this);
        return;
    }
    const auto request = hooks.batchAdd ? hooks.batchAdd(profiles_) : std::nullopt;
    if (!request)
        return;
    // The place for the new rows is fixed here by the current row. A reason that is not empty
    // means the request was refused, and nothing has been added by then.
    auto add = std::make_unique<RangeAdd>(rows_, currentRow(), *request);
    if (!add->reason().isEmpty()) {
        showInformation(
            QString(srcText("SDecSrcNotAdded")).replace(QLatin1String("%s"), add->reason()), this);
        return;
    }
    // A range made in one short step goes in at once; a longer one is made over several turns
    // of the window's loop while the editor shows it is busy, and goes in at the end in a
    // turn of its own.
    if (makeRangeStep(*add)) {
        showAdded(add->finish());
        return;
    }
    // Kept in a member, because the steps that follow run from the event loop after this function
    // has returned. The timer is bound to the form, so no step runs once the form is gone.
    adding_ = std::move(add);
    setBusy(true);
    QTimer::singleShot(0, this, &DecoderSourceForm::continueRangeAdd);
}

// Makes rows for one turn of the event loop and returns true as soon as the range is complete.
// False means the step is used up and more calls are needed.
bool DecoderSourceForm::makeRangeStep(RangeAdd& add) {
    // Rows are made in small runs until the step's rows or time are used up.
    constexpr int kRowsPerRun = 256;
    constexpr int kRowsPerStep = 8192;
    constexpr qint64 kStepMs = 25;
    QElapsedTimer spent;
    spent.start();
    // At most 32 runs of 256 rows, or about 25 ms. The clock is read between runs, so a step can
    // overrun its time by one run but not by more.
    for (int made = 0; made < kRowsPerStep && spent.elapsed() < kStepMs; made += kRowsPerRun) {
        if (add.make(kRowsPerRun))
            return true;
    }
    return false;
}

void DecoderSourceForm::continueRangeAdd() {
    if (!adding_)
        return;
    // Completion is looked for at the start of a turn, before making more. The turn that makes the
    // last rows therefore ends first, and the window can handle its events before the rows go into
    // the list.
    if (!adding_->allMade()) {
        makeRangeStep(*adding_);
        QTimer::singleShot(0, this, &DecoderSourceForm::continueRangeAdd);
        return;
    }
    // Taking the range out of the member first leaves adding_ empty, so a further call of this
    // method would return at its first test.
    const std::unique_ptr<RangeAdd> add = std::move(adding_);
    setBusy(false);
    showAdded(add->finish());
}

// Leads to one of two ways: a search of the network for ONVIF devices, with an optional
// spreadsheet of credentials, or a file. Either one replaces the rows of the list when it
// succeeds.
void DecoderSourceForm::importSources() {
    const auto choice = hooks.importChoice ? hooks.importChoice() : std::nullopt;
    if (!choice)
        return;
    if (choice->onvif) {
        startOnvif(choice->xlsPath);
        return;
    }
    const QString path = hooks.openFile ? hooks.openFile() : QString();
    if (!path.isEmpty())
        importFile(path);
}

void DecoderSourceForm::importFile(const QString& path) {
    if (searching_)
        return;
    // Read (a CSV file parsed) on the worker while the editor is busy: a file past the
    // catalogue's limit is refused as soon as it is counted, none of its sources made.
    setBusy(true);
    // The worker gets copies of the path and of the profiles pointer, not of the form; the
    // profiles must therefore stay alive while it runs. The second function touches widgets and
    // belongs to the window's thread.
    const DecSrcFactoryMgr* profiles = profiles_;
    jobs_->run([path, profiles] { return std::make_shared<ImportFile>(readImportFile(path, profiles)); },
               [this](std::shared_ptr<ImportFile> file) { importRead(std::move(file)); });
}

// Second stage of a file import. A file that brings a catalogue has its rows made directly; one
// with a layout of its own needs no questions; any other first asks which column means what. The
// last two go through importRows(). All three ways end in importMade().
void DecoderSourceForm::importRead(std::shared_ptr<ImportFile> file) {
    if (file->tooMany() || !file->error.isEmpty()) {
        // Busy ends before the message, so the user does not face a dialog under a busy cursor.
        setBusy(false);
        showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") +
                      (file->tooMany() ? tooManySourcesText(file->sourceRows) : file->error),
                  this);
        return;
    }
    if (file->catalogue) {
        // Its rows are made on the worker too.
        jobs_->run(
            [file] {
                auto made = std::make_shared<MadeImport>();
                made->rows = SourceRowTree::rowsOf(*file->catalogue);
                made->sources = file->catalogue->localSources.count();
                // This way does not pass through importRows(), which fills the report otherwise;
                // without the flag importMade() would take the import for a failed one.
                made->report.ok = true;
                return made;
            },
            [this](std::shared_ptr<MadeImport> made) { importMade(*made); });
        return;
    }
    CsvMapping mapping;
    if (!file->ownLayout) {
        // The operator maps the columns; the editor is not busy while asking.
        setBusy(false);
        const std::optional<CsvMapping> asked =
            hooks.askMapping ? hooks.askMapping(file->titles) : std::nullopt;
        // Cancelled: busy was ended above and the old rows have not been touched, so there is
        // nothing to put back.
        if (!asked)
            return;
        mapping = *asked;
        setBusy(true);
    }
    const DecSrcFactoryMgr* profiles = profiles_;
    // `file` is shared with the worker, which keeps the parsed lines alive after this function
    // returns. The mapping is copied; for a file with its own layout it is the default one.
    jobs_->run(
        [file, mapping, profiles] {
            auto made = std::make_shared<MadeImport>();
            DecSourceMgr imported;
            imported.factories = profiles;
            made->report = importRows(*file, imported, profiles, mapping);
            // The rows are taken out of `imported` before it ends with this function; what goes
            // back to the form must not refer to it.
            made->rows = SourceRowTree::rowsOf(imported);
            made->sources = imported.localSources.count();
            return made;
        },
        [this](std::shared_ptr<MadeImport> made) { importMade(*made); });
}

// Last stage of a file import, back in the form. Every refusal comes before replaceRows(), so a
// failed import leaves the list as it was; a good one replaces the list rather than adding to it.
void DecoderSourceForm::importMade(MadeImport& made) {
    setBusy(false);
    const ImportReport& r = made.report;
    if (!r.ok) {
        showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") + r.error, this);
        return;
    }
    if (const QString why = tooManySourcesText(made.sources); !why.isEmpty()) {
        showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") + why, this);
        return;
    }
    rows_.replaceRows(std::move(made.rows));
    // Skipped lines do not stop the import. At most the first 20 are listed, which keeps the
    // message on the screen when a large file has many.
    if (!r.skippedLines.isEmpty())
        showWarning(QString(srcText("SDecSrcImportRowsSkipped"))
                        .replace(QLatin1String("%s"), QStringLiteral("\n") +
                                                          r.skippedLines.mid(0, 20).join(u'\n')),
                    this);
}

// Calls must come in pairs: the application keeps override cursors on a stack, and two calls with
// true would need two with false before the normal cursor returns. A path that returns early after
// setBusy(true) must end the busy state first.
void DecoderSourceForm::setBusy(bool busy) {
    // Set before applyMode(), which reads it to enable or disable the buttons.
    searching_ = busy;
    btnOk->setEnabled(!busy);
    applyMode();
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void DecoderSourceForm::startOnvif(const QString& xlsPath) {
    if (searching_)
        return;
    setBusy(true);
    // The worker gets its own copy of the options. The stop flag added to it lets the search end
    // early when the worker is to stop.
    OnvifSearchOptions o = hooks.onvif;
    o.stop = jobs_->stopFlag();
    struct Found {
        std::vector<OnvifDevice> devices;
        QString xlsError;
    };
    jobs_->run(
        [o, xlsPath]() mutable {
            Found f;
            auto xls = std::make_shared<XlsCredentials>();
            // A spreadsheet that cannot be read does not end the search: the object is dropped,
            // each lookup then answers false, and the error travels back in Found to be shown as a
            // warning afterwards.
            if (!xlsPath.isEmpty() && !xls->load(xlsPath, &f.xlsError))
                xls.reset();
            o.credentials = [xls](const QString& a, QString& u, QString& p) {
                return xls && xls->lookup(a, u, p);
            };
            f.devices = onvifSearch(o);
            return f;
        },
        [this](Found f) {
            setBusy(false);
            if (!f.xlsError.isEmpty())
                showWarning(QString(srcText("SDecSrcXlsFail")).replace(QLatin1String("%s"),
                                                                       f.xlsError),
                            this);
            DecSourceMgr imported;
            // Without a usable device the present rows stay; fromCatalogue() would otherwise
            // replace them with an empty list.
            if (!importOnvifDevices(f.devices, imported)) {
                showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") +
                              srcText("SDecSrcOnvifNone"),
                          this);
                return;
            }
            rows_.fromCatalogue(imported);
        });
}

// Writes the rows as they stand in the editor, edits not yet confirmed included. They go through a
// temporary catalogue, so the caller's own is not changed by an export.
void DecoderSourceForm::exportSources() {
    bool csvFilter = false;
    QString path = hooks.saveFile ? hooks.saveFile(csvFilter) : QString();
    if (path.isEmpty())
        return;
    // The suffix is settled before the format is judged: "list" with the CSV filter becomes
    // "list.csv" and is then treated as any CSV file.
    if (QFileInfo(path).suffix().isEmpty())
        path += csvFilter ? QStringLiteral(".csv") : QStringLiteral(".dsdat");
    DecSourceMgr out;
    rows_.toCatalogue(out, profiles_);
    ExportOptions options;
    const bool dsdat =
        QFileInfo(path).suffix().compare(QLatin1String("dsdat"), Qt::CaseInsensitive) == 0;
    bool anyPassword = false;
    for (int i = 0; i < out.localSources.count(); ++i)
        anyPassword = anyPassword || !out.localSources.at(i)->password.isEmpty();
    // Asked for formats other than .dsdat, and only when some source has a password. The second
    // argument false differs from the true passed for deletions.
    if (!dsdat && anyPassword)
        options.withPasswords = askYesNo(srcText("SDecSrcExportPasswords"), false, this);
    // The namespace is needed: inside the class the plain name means this method, which takes no
    // arguments.
    if (!codecs::exportSources(path, out, options))
        showError(srcText("SDecSrcExportFail"), this);
}

void DecoderSourceForm::addServer() {
    // The new entry starts with an empty name and zero values that are meant to be typed over in
    // place.
    auto* item = new QTreeWidgetItem(lstSrvList, {QString(), QStringLiteral("0.0.0.0"),
                                                  QStringLiteral("0")});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void DecoderSourceForm::deleteServers() {
    const auto selected = lstSrvList->selectedItems();
    if (selected.isEmpty() || !askYesNo(srcText("SDecSrcDeleteQuery"), true, this))
        return;
    // Deleting an item also takes it out of the tree. The selection is a copied list, so this does
    // not disturb the loop.
    qDeleteAll(selected);
}

// False means refused, with the editor still open. True means accepted or, where files are
// written, merely that the writing has begun; whether it worked comes later through storeEnded.
bool DecoderSourceForm::confirm() {
    if (searching_) {
        // The rows are still being searched for, read or made, or stored: nothing to store yet.
        showInformation(srcText("SDecSrcBusyOk"), this);
        return false;
    }
    if (!rbManual->isChecked()) {
        // Automatic mode keeps just the platform fields. Changes made to the rows in the list are
        // not stored on this way.
        catalogue_.serverMode = true;
        catalogue_.serverUrl = edtServer->text().trimmed();
        catalogue_.userName = edtUser->text();
        catalogue_.password = edtPassword->text();
        catalogue_.decSrcFactory = cbbDecSrc->currentText();
        catalogue_.addToLocalList = true;
        catalogue_.factories = profiles_;
        confirmed();
        return true;
    }
    if (const QString why = tooManySourcesText(rows_.sourceCount()); !why.isEmpty()) {
        showError(srcText("SDecSrcSaveFail") + QStringLiteral("\n") + why, this);
        return false;
    }
    if (!ini_) {
        // Without a settings file nothing is written: the mode and the server list are handed
        // over, and the rows are left in the editor.
        catalogue_.serverMode = false;
        confirmed();
        return true;
    }
    // The settings keys here (the configuration is the window's); the platform settings stay
    // for a later switch back to automatic mode.
    DecSourceMgr settings;
    settings.serverUrl = catalogue_.serverUrl;
    settings.userName = catalogue_.userName;
    settings.password = catalogue_.password;
    settings.decSrcFactory = catalogue_.decSrcFactory;
    saveCatalogueSettings(settings, *ini_, QStringLiteral("DEC"));
    // The rows become the catalogue's files on the worker while the editor is busy and its
    // list cannot be edited; it closes once they are written, and stays open when not. Files
    // half written are not left behind by a closed editor: it closes when they are.
    storing_ = true;
    // storing_ has to be set before this call, because applyMode() runs inside it and locks the
    // list and the mode buttons by that flag.
    setBusy(true);
    btnCancel->setEnabled(false);
    // The worker reads the tree itself, not a copy. This holds because nothing changes the rows
    // meanwhile: the list is locked by storing_, and the row buttons by searching_.
    const SourceRowTree* rows = &rows_;  // the worker ends before the editor's rows go
    jobs_->run(
        [rows, profiles = profiles_, folder = configFolder_] {
            DecSourceMgr working;
            working.factories = profiles;
            rows->toCatalogue(working, profiles);
            return saveCatalogueFiles(working, folder);
        },
        [this](bool stored) {
                   // Both flags are cleared before the result is looked at, so after a failure the
                   // editor is fully usable again and the user can retry or cancel.
                   storing_ = false;
                   btnCancel->setEnabled(true);
                   setBusy(false);
                   if (!stored) {
                       showError(srcText("SDecSrcSaveFail"), this);
                       Q_EMIT storeEnded(false);
                       return;
                   }
                   catalogue_.serverMode = false;
                   confirmed();
               });
    return true;
}

// Escape and the window's close button arrive here too, not just Cancel, so disabling that button
// alone would not keep the dialog open while files are written.
void DecoderSourceForm::reject() {
    if (!storing_)
        QDialog::reject();
}

// Common end of each successful confirm(): rebuilds the server list from the second page,
// announces the result and closes the dialog. The servers are read at this moment, so edits made
// there while the rows were being stored are included.
void DecoderSourceForm::confirmed() {
    servers_.servers.clear();
    for (int i = 0; i < lstSrvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrvList->topLevelItem(i);
        StrmMediaSrvItem& s = servers_.add();
        s.serverName = item->text(0);
        s.serverIp = item->text(1);
        // A text that is not a number becomes port 0.
        s.serverPort = item->text(2).trimmed().toInt();
    }
    Q_EMIT storeEnded(true);
    accept();
}

// Runs the editor modally and tells whether it was accepted. A given `exec` takes the place of the
// modal loop and must return a dialog code; the form lives on this stack, so a pointer to it must
// not be kept past the call.
bool showDecoderSourceForm(DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                           StrmMediaSrvMgr& servers, EncryptIniFile* ini,
                           const QString& configFolder, QWidget* parent,
                           const std::function<int(DecoderSourceForm&)>& exec) {
    DecoderSourceForm form(catalogue, profiles, servers, ini, configFolder, parent);
    const int result = exec ? exec(form) : form.exec();
    return result == QDialog::Accepted;
}

}  // namespace vx::codecs
