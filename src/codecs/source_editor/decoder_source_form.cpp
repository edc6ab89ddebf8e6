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
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_set>

namespace vx::codecs {

namespace {

enum Column {
    kColId,
    kColType,
    kColIP,
    kColPort,
    kColProtocol,
    kColQuality,
    kColUser,
    kColPassword,
    kColDisp,
    kColChannel,
    kColSubChannel,
    kColSDKPort,
    kColLocalID,
    kColLocalPwd,
    kColServerIP,
    kColServerPort,
    kColumnCount
};

constexpr int kEditorRowRole = Qt::UserRole + 1;
const QString kEditorMasked = QStringLiteral("******");
const QStringList kEditorProtocols{QStringLiteral("Default"), QStringLiteral("UDP"),
                                 QStringLiteral("TCP")};
const QStringList kEditorQualities{QStringLiteral("1080P"), QStringLiteral("720P"),
                                QStringLiteral("D1"), QStringLiteral("CIF")};

QPushButton* editorButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(srcText(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The longest text (GBK bytes) the catalogue keeps of a column; 0 for columns without text.
int columnTextLimit(int column, bool group) {
    if (group)
        return column == kColDisp ? kSourceNameBytes : 0;
    switch (column) {
        case kColIP:
            return kSourceAddressBytes;
        case kColUser:
        case kColPassword:
            return kSourceAccountBytes;
        case kColDisp:
            return kSourceNameBytes;
        case kColLocalID:
        case kColLocalPwd:
            return kSourceLocalBytes;
        case kColServerIP:
            return kSourceServerIpBytes;
        default:
            return 0;
    }
}

SourceRow* editorRowAt(const QVariant& rowData) {
    return reinterpret_cast<SourceRow*>(rowData.value<quintptr>());
}

SourceRow* editorRowAt(const QModelIndex& index) {
    return editorRowAt(index.siblingAtColumn(0).data(kEditorRowRole));
}

// An item of the source list: its running number is looked up when shown, so an added or
// deleted row changes its own item only, not the numbers of every item after it.
class SourceListItem final : public QTreeWidgetItem {
public:
    explicit SourceListItem(const SourceRowTree& rows) : rows_(rows) {}
    QVariant data(int column, int role) const override {
        if (column != kColId || role != Qt::DisplayRole)
            return QTreeWidgetItem::data(column, role);
        const SourceRow* r = editorRowAt(QTreeWidgetItem::data(0, kEditorRowRole));
        return r && !r->group ? QString::number(rows_.number(r)) : QString();
    }

private:
    const SourceRowTree& rows_;
};

// Cell editors: fixed lists, numbers in their ranges, passwords typed masked.
class SourceCellDelegate : public QStyledItemDelegate {
public:
    SourceCellDelegate(QStringList factories, QObject* parent)
        : QStyledItemDelegate(parent), factories_(std::move(factories)) {}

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
            c->setCurrentIndex(std::max(0, c->findText(index.data(Qt::DisplayRole).toString())));
        } else if (auto* s = qobject_cast<QSpinBox*>(editor)) {
            s->setValue(index.data(Qt::DisplayRole).toInt());
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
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
};

}  // namespace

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
    lstList = new QTreeWidget(page);
    lstList->setObjectName(QStringLiteral("lstList"));
    lstList->setColumnCount(kColumnCount);
    const char* headers[] = {"SDecSrcColId",        "SDecSrcColType",       "SDecSrcColIP",
                             "SDecSrcColPort",      "SDecSrcColProtocol",   "SDecSrcColQuality",
                             "SDecSrcColUser",      "SDecSrcColPassword",   "SDecSrcColDisp",
                             "SDecSrcColChannel",   "SDecSrcColSubChannel", "SDecSrcColSDKPort",
                             "SDecSrcColLocalID",   "SDecSrcColLocalPwd",   "SDecSrcColServerIP",
                             "SDecSrcColServerPort"};
    QStringList labels;
    for (const char* h : headers)
        labels << srcText(h);
    lstList->setHeaderLabels(labels);
    lstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row is one line high: the view need not lay out the rows' texts to find their
    // heights, which it would do for the whole list after each added or deleted row.
    lstList->setUniformRowHeights(true);
    lstList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    QStringList factories;
    for (int i = 0; profiles_ && i < profiles_->count(); ++i)
        factories << profiles_->at(i).factory;
    factories << srcText("SDecSrcCustom");
    lstList->setItemDelegate(new SourceCellDelegate(factories, lstList));
    lstList->header()->resizeSection(kColId, 60);
    lstList->header()->resizeSection(kColIP, 220);
    lstList->header()->resizeSection(kColDisp, 180);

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
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstList, &QTreeWidget::itemChanged, this, &DecoderSourceForm::onItemChanged);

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
    rows_.fromCatalogue(catalogue_);
    rebuild();
    for (const StrmMediaSrvItem& s : servers_.servers) {
        auto* item = new QTreeWidgetItem(
            lstSrvList, {s.serverName, s.serverIp, QString::number(s.serverPort)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    for (const DecSrcProxyInfo& p : decSrcProxies())
        cbbDecSrc->addItem(applyModifyStrings(p.displayName));
    cbbDecSrc->addItem(QString());
    int pick = cbbDecSrc->count() - 1;
    for (int i = 0; i < cbbDecSrc->count() - 1; ++i) {
        if (cbbDecSrc->itemText(i).compare(catalogue_.decSrcFactory, Qt::CaseInsensitive) == 0) {
            pick = i;
            break;
        }
    }
    cbbDecSrc->setCurrentIndex(pick);
    cbbDecSrc->setVisible(false);
    lblinterface->setVisible(false);
    chkAddLocalList->setVisible(false);
    applyMode();
    applyAdvanced();
}

DecoderSourceForm::~DecoderSourceForm() = default;

void DecoderSourceForm::showInterfaceChoice() {
    if (getOEMConfig().disableMatrixFactoryList)
        return;
    cbbDecSrc->setVisible(true);
    lblinterface->setVisible(true);
    chkAddLocalList->setVisible(true);
}

void DecoderSourceForm::applyMode() {
    const bool manual = rbManual->isChecked();
    lstList->setEnabled(manual);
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
    for (int c = kColPort; c <= kColServerPort; ++c) {
        if (c != kColDisp)
            lstList->setColumnHidden(c, !on);
    }
}

SourceRow* DecoderSourceForm::rowOf(const QTreeWidgetItem* item) const {
    return item ? editorRowAt(item->data(0, kEditorRowRole)) : nullptr;
}

QTreeWidgetItem* DecoderSourceForm::itemOf(const SourceRow* row) const {
    for (QTreeWidgetItemIterator it(lstList); *it; ++it) {
        if (rowOf(*it) == row)
            return *it;
    }
    return nullptr;
}

void DecoderSourceForm::fillItem(QTreeWidgetItem* item, const SourceRow& r) {
    item->setData(0, kEditorRowRole, QVariant::fromValue(quintptr(&r)));
    // A source never holds rows: the view neither asks for its children nor keeps it expanded.
    item->setFlags(item->flags() | Qt::ItemIsEditable |
                   (r.group ? Qt::ItemFlags() : Qt::ItemNeverHasChildren));
    if (r.group) {
        item->setText(kColDisp, r.name);
        return;
    }
    item->setText(kColType, r.factory.isEmpty() ? srcText("SDecSrcCustom") : r.factory);
    item->setText(kColIP, r.ip);
    item->setText(kColPort, QString::number(r.port));
    item->setText(kColProtocol, decSrcProtocolName(r.protocol));
    item->setText(kColQuality, decSrcQualityName(r.quality));
    item->setText(kColUser, r.userName);
    item->setText(kColPassword, r.password.isEmpty() ? QString() : kEditorMasked);
    item->setText(kColDisp, r.name);
    item->setText(kColChannel, QString::number(r.channel));
    item->setText(kColSubChannel, QString::number(r.subChannel));
    item->setText(kColSDKPort, QString::number(r.sdkPort));
    item->setText(kColLocalID, r.localId);
    item->setText(kColLocalPwd, r.localPwd.isEmpty() ? QString() : kEditorMasked);
    item->setText(kColServerIP, r.server28181Ip);
    item->setText(kColServerPort, QString::number(r.server28181Port));
}

void DecoderSourceForm::expandGroups() {
    // The groups' indexes from the rows' places: no walk of the view's items, and no
    // expanded mark on the sources (the view keeps a tracked index for each mark, and every
    // added or removed row then moves all the marks after it).
    QAbstractItemModel* model = lstList->model();
    std::vector<std::pair<const SourceRow*, QModelIndex>> groups{{&rows_.root(), QModelIndex()}};
    while (!groups.empty()) {
        const auto [group, index] = groups.back();
        groups.pop_back();
        if (index.isValid())
            lstList->expand(index);
        for (std::size_t i = 0; i < group->children.size(); ++i) {
            if (group->children[i]->group)
                groups.emplace_back(group->children[i].get(), model->index(int(i), 0, index));
        }
    }
}

void DecoderSourceForm::rebuild(const std::vector<SourceRow*>& select) {
    filling_ = true;
    lstList->clear();
    // The items are made off the tree and go in at once; the rows to select are found in the
    // same walk, so the cost grows with the rows, not with their square.
    const std::unordered_set<const SourceRow*> wanted(select.begin(), select.end());
    QList<QTreeWidgetItem*> top;
    struct Level {
        SourceRow* row;
        QTreeWidgetItem* item;  // nullptr at the top
        size_t next = 0;
    };
    std::vector<Level> stack{{&rows_.root(), nullptr}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.row->children.size()) {
            stack.pop_back();
            continue;
        }
        SourceRow* c = level.row->children[level.next++].get();
        auto* item = new SourceListItem(rows_);
        fillItem(item, *c);
        if (level.item)
            level.item->addChild(item);
        else
            top.append(item);
        if (!c->children.empty())
            stack.push_back({c, item});
    }
    lstList->addTopLevelItems(top);
    expandGroups();
    if (!wanted.empty()) {
        // The selected rows' model indexes, next siblings merged into one range.
        QAbstractItemModel* model = lstList->model();
        QItemSelection selection;
        QModelIndex current;
        std::vector<QModelIndex> parents{QModelIndex()};
        while (!parents.empty()) {
            const QModelIndex parent = parents.back();
            parents.pop_back();
            const int rows = model->rowCount(parent);
            for (int i = 0; i < rows; ++i) {
                const QModelIndex index = model->index(i, 0, parent);
                const SourceRow* r = rowOf(lstList->itemFromIndex(index));
                if (r && wanted.contains(r)) {
                    const QModelIndex last = model->index(i, model->columnCount(parent) - 1, parent);
                    if (!selection.isEmpty() && selection.back().parent() == parent &&
                        selection.back().bottom() == i - 1)
                        selection.back() = QItemSelectionRange(selection.back().topLeft(), last);
                    else
                        selection.append(QItemSelectionRange(index, last));
                    current = index;
                }
                if (model->hasChildren(index))
                    parents.push_back(index);
            }
        }
        lstList->selectionModel()->select(selection, QItemSelectionModel::Select);
        if (current.isValid())
            lstList->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    filling_ = false;
}

void DecoderSourceForm::onItemChanged(QTreeWidgetItem* item, int column) {
    if (filling_)
        return;
    SourceRow* r = rowOf(item);
    if (!r)
        return;
    const QString text = item->text(column);
    const auto number = [&](int max) { return std::clamp(text.trimmed().toInt(), 0, max); };
    // A text longer than the catalogue keeps is refused with its limit, not cut when saved.
    const int limit = columnTextLimit(column, r->group);
    const bool address = column == kColIP || column == kColServerIP;
    const bool masked = (column == kColPassword || column == kColLocalPwd) && text == kEditorMasked;
    if (limit > 0 && !masked && gbk::encode(address ? text.trimmed() : text).size() > limit) {
        filling_ = true;
        fillItem(item, *r);
        filling_ = false;
        showInformation(delphiFormat(srcText("SDecSrcTooLong"),
                                     {lstList->headerItem()->text(column), QString::number(limit)}),
                        this);
        return;
    }
    if (r->group) {
        if (column == kColDisp)
            r->name = text;
        return;
    }
    switch (column) {
        case kColType:
            r->factory = text == srcText("SDecSrcCustom") ? QString() : text;
            break;
        case kColIP:
            r->ip = text.trimmed();
            break;
        case kColPort:
            r->port = number(65535);
            break;
        case kColProtocol:
            r->protocol = decSrcProtocolFromText(text);
            break;
        case kColQuality:
            r->quality = decSrcQualityFromText(text);
            break;
        case kColUser:
            r->userName = text;
            break;
        case kColPassword:
            if (text != kEditorMasked)
                r->password = text;
            break;
        case kColDisp:
            r->name = text;
            break;
        case kColChannel:
            r->channel = number(255);
            break;
        case kColSubChannel:
            r->subChannel = number(255);
            break;
        case kColSDKPort:
            r->sdkPort = number(65535);
            break;
        case kColLocalID:
            r->localId = text;
            break;
        case kColLocalPwd:
            if (text != kEditorMasked)
                r->localPwd = text;
            break;
        case kColServerIP:
            r->server28181Ip = text.trimmed();
            break;
        case kColServerPort:
            r->server28181Port = number(65535);
            break;
        default:
            break;
    }
    // Show the stored value (masked passwords, numbers as read).
    filling_ = true;
    fillItem(item, *r);
    filling_ = false;
}

std::vector<SourceRow*> DecoderSourceForm::selectedRows() const {
    std::vector<SourceRow*> out;
    // In tree order.
    for (QTreeWidgetItemIterator it(lstList); *it; ++it) {
        if ((*it)->isSelected())
            out.push_back(rowOf(*it));
    }
    return out;
}

void DecoderSourceForm::addSource() {
    if (const QString why = tooManySourcesText(rows_.sourceCount() + 1); !why.isEmpty()) {
        showError(why, this);
        return;
    }
    QTreeWidgetItem* focused = lstList->currentItem();
    showAdded({rows_.addSource(rowOf(focused))}, focused);
}

void DecoderSourceForm::addGroup() {
    QTreeWidgetItem* focused = lstList->currentItem();
    showAdded({rows_.addGroup(rowOf(focused), srcText("SDecSrcNewGroup"))}, focused);
}

void DecoderSourceForm::showAdded(const std::vector<SourceRow*>& rows, QTreeWidgetItem* focused) {
    if (rows.empty())
        return;
    // The parent row's item is the focused item or one above it; none for the top level.
    QTreeWidgetItem* parent = focused;
    while (parent && rowOf(parent) != rows.front()->parent)
        parent = parent->parent();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const SourceRow* row : rows) {
        auto* item = new SourceListItem(rows_);
        fillItem(item, *row);
        items.append(item);
    }
    // One insertion of the rows after the parent's last one: the view hears of these rows only.
    filling_ = true;
    if (parent) {
        parent->addChildren(items);
        parent->setExpanded(true);
    } else {
        lstList->addTopLevelItems(items);
    }
    filling_ = false;
    lstList->viewport()->update();  // the numbers after the rows
    const QModelIndex first = lstList->indexFromItem(items.front());
    const QModelIndex last = lstList->indexFromItem(items.back());
    lstList->selectionModel()->select(
        QItemSelection(first, last.siblingAtColumn(lstList->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    lstList->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void DecoderSourceForm::deleteSelected() {
    const QList<QTreeWidgetItem*> items = lstList->selectedItems();
    if (items.empty() || !askYesNo(srcText("SDecSrcDeleteQuery"), true, this))
        return;
    std::vector<SourceRow*> rows;
    rows.reserve(size_t(items.size()));
    for (const QTreeWidgetItem* item : items)
        rows.push_back(rowOf(item));
    // Few rows go item by item (each a search of its siblings); many in one rebuild.
    constexpr qsizetype kDeletedOneByOne = 64;
    if (items.size() > kDeletedOneByOne) {
        rows_.remove(rows);
        rebuild();
        return;
    }
    const QSet<QTreeWidgetItem*> chosen(items.begin(), items.end());
    QList<QTreeWidgetItem*> top;  // an item below a chosen one goes with it
    for (QTreeWidgetItem* item : items) {
        bool covered = false;
        for (QTreeWidgetItem* p = item->parent(); p && !covered; p = p->parent())
            covered = chosen.contains(p);
        if (!covered)
            top.append(item);
    }
    filling_ = true;
    qDeleteAll(top);
    filling_ = false;
    rows_.remove(rows);
    lstList->viewport()->update();  // the numbers after the rows
}

void DecoderSourceForm::moveUp() {
    const auto rows = selectedRows();
    if (rows_.moveUp(rows))
        rebuild(rows);
}

void DecoderSourceForm::moveDown() {
    const auto rows = selectedRows();
    if (rows_.moveDown(rows))
        rebuild(rows);
}

void DecoderSourceForm::moveLeft() {
    const auto rows = selectedRows();
    if (rows_.moveOut(rows))
        rebuild(rows);
}

void DecoderSourceForm::moveRight() {
    const auto rows = selectedRows();
    if (rows_.moveIn(rows, srcText("SDecSrcNewGroup")))
        rebuild(rows);
}

void DecoderSourceForm::batchAdd() {
    const auto request = hooks.batchAdd ? hooks.batchAdd(profiles_) : std::nullopt;
    if (!request)
        return;
    QTreeWidgetItem* focused = lstList->currentItem();
    const BatchAddOutcome out = rows_.batchAdd(rowOf(focused), *request);
    if (!out.reason.isEmpty()) {
        showInformation(QString(srcText("SDecSrcNotAdded")).replace(QLatin1String("%s"), out.reason),
                        this);
        return;
    }
    showAdded(out.added, focused);
}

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
    DecSourceMgr imported;
    imported.factories = profiles_;
    const ImportReport r = codecs::importSources(path, imported, profiles_, hooks.askMapping);
    if (!r.ok) {
        if (r.error != QLatin1String("cancelled"))
            showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") + r.error, this);
        return;
    }
    if (const QString why = tooManySourcesText(imported.localSources.count()); !why.isEmpty()) {
        showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") + why, this);
        return;
    }
    rows_.fromCatalogue(imported);
    rebuild();
    if (!r.skippedLines.isEmpty())
        showWarning(QString(srcText("SDecSrcImportRowsSkipped"))
                        .replace(QLatin1String("%s"), QStringLiteral("\n") +
                                                          r.skippedLines.mid(0, 20).join(u'\n')),
                    this);
}

void DecoderSourceForm::setBusy(bool busy) {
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
            if (!importOnvifDevices(f.devices, imported)) {
                showError(srcText("SDecSrcImportFail") + QStringLiteral("\n") +
                              srcText("SDecSrcOnvifNone"),
                          this);
                return;
            }
            rows_.fromCatalogue(imported);
            rebuild();
        });
}

void DecoderSourceForm::exportSources() {
    bool csvFilter = false;
    QString path = hooks.saveFile ? hooks.saveFile(csvFilter) : QString();
    if (path.isEmpty())
        return;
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
    if (!dsdat && anyPassword)
        options.withPasswords = askYesNo(srcText("SDecSrcExportPasswords"), false, this);
    if (!codecs::exportSources(path, out, options))
        showError(srcText("SDecSrcExportFail"), this);
}

void DecoderSourceForm::addServer() {
    auto* item = new QTreeWidgetItem(lstSrvList, {QString(), QStringLiteral("0.0.0.0"),
                                                  QStringLiteral("0")});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void DecoderSourceForm::deleteServers() {
    const auto selected = lstSrvList->selectedItems();
    if (selected.isEmpty() || !askYesNo(srcText("SDecSrcDeleteQuery"), true, this))
        return;
    qDeleteAll(selected);
}

bool DecoderSourceForm::confirm() {
    if (searching_)
        return false;
    if (rbManual->isChecked()) {
        DecSourceMgr working;
        working.factories = profiles_;
        if (const QString why = tooManySourcesText(rows_.sourceCount()); !why.isEmpty()) {
            showError(srcText("SDecSrcSaveFail") + QStringLiteral("\n") + why, this);
            return false;
        }
        rows_.toCatalogue(working, profiles_);
        // The platform settings stay for a later switch back to automatic mode.
        working.serverUrl = catalogue_.serverUrl;
        working.userName = catalogue_.userName;
        working.password = catalogue_.password;
        working.decSrcFactory = catalogue_.decSrcFactory;
        if (ini_ && !saveToLegacyFiles(working, *ini_, QStringLiteral("DEC"), configFolder_)) {
            showError(srcText("SDecSrcSaveFail"), this);
            return false;
        }
        catalogue_.serverMode = false;
    } else {
        catalogue_.serverMode = true;
        catalogue_.serverUrl = edtServer->text().trimmed();
        catalogue_.userName = edtUser->text();
        catalogue_.password = edtPassword->text();
        catalogue_.decSrcFactory = cbbDecSrc->currentText();
        catalogue_.addToLocalList = true;
        catalogue_.factories = profiles_;
    }
    servers_.servers.clear();
    for (int i = 0; i < lstSrvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrvList->topLevelItem(i);
        StrmMediaSrvItem& s = servers_.add();
        s.serverName = item->text(0);
        s.serverIp = item->text(1);
        s.serverPort = item->text(2).trimmed().toInt();
    }
    return true;
}

bool showDecoderSourceForm(DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                           StrmMediaSrvMgr& servers, EncryptIniFile* ini,
                           const QString& configFolder, QWidget* parent,
                           const std::function<int(DecoderSourceForm&)>& exec) {
    DecoderSourceForm form(catalogue, profiles, servers, ini, configFolder, parent);
    const int result = exec ? exec(form) : form.exec();
    return result == QDialog::Accepted;
}

}  // namespace vx::codecs
