/*
 * Runs a dialog that searches a network adapter for media servers, edits their addresses and
 * manages the MCU list of the focused one. Rows of the server grid refer to helper_.servers() by
 * index, and a search fills that list on a job thread, so the row handlers keep away from it while
 * searching_ is set. MCU requests answer through callbacks and are matched by mcuRequest_.
 * filling_ mutes handlers while code, not the user, changes a widget. The adapter choice is read
 * from the ini file at the start and written back by the destructor.
 */
#include "codecs/media/media_server_dlg.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/job_thread.h"
#include "codecs/media/network_server.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

const QString kSection = QStringLiteral("Adapter");
// Holds different things in the two grids: an index into helper_.servers() for a server row, the
// raw list entry for an MCU row.
constexpr int kServerRole = Qt::UserRole + 1;
constexpr int kMcuServerRole = Qt::UserRole + 2;  // an MCU row: the server whose list holds it

QTreeWidget* grid(QWidget* parent, const char* name, const QStringList& headers) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setRootIsDecorated(false);
    t->setHeaderLabels(headers);
    return t;
}

void info(const QString& text, QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Information;
    r.text = text;
    r.parent = parent;
    prompts().ask(r);
}

}  // namespace

// The order matters: widgets are built, then connected, and only then is the adapter list filled,
// so that choosing an adapter already runs through onAdapterChanged(). The stored choice is
// applied over the preferred one, and translation comes last, when all the captions exist.
MediaServerDlg::MediaServerDlg(EncryptIniFile* ini, NetworkServerHelper& helper, QWidget* parent)
    : QDialog(parent), ini_(ini), helper_(helper), jobs_(std::make_unique<JobThread>()) {
    setObjectName(QStringLiteral("MediaServerDlg"));
    setWindowTitle(QStringLiteral("网络服务器"));
    auto* query = new QGroupBox(QStringLiteral("查询参数设置"), this);
    cxcbbAdapterList = new QComboBox(query);
    cxcbbAdapterList->setObjectName(QStringLiteral("cxcbbAdapterList"));
    cxcbbLocalIPList = new QComboBox(query);
    cxcbbLocalIPList->setObjectName(QStringLiteral("cxcbbLocalIPList"));
    // Stands in until an adapter is chosen; onAdapterChanged() then replaces it with that
    // adapter's own addresses.
    cxcbbLocalIPList->addItem(QStringLiteral("0.0.0.0"));
    // Room for any IPv4 address from the start, and more when an adapter's list brings a
    // longer entry: the box never shows an address cut.
    cxcbbLocalIPList->setMinimumContentsLength(15);
    cxcbbLocalIPList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cxBtnSearchIP = new QPushButton(QStringLiteral("查找"), query);
    cxBtnSearchIP->setObjectName(QStringLiteral("cxBtnSearchIP"));
    auto* q = new QHBoxLayout(query);
    q->addWidget(new QLabel(QStringLiteral("选择网卡"), query));
    q->addWidget(cxcbbAdapterList, 1);
    q->addWidget(new QLabel(QStringLiteral("选择IP"), query));
    q->addWidget(cxcbbLocalIPList);
    q->addWidget(cxBtnSearchIP);

    auto* servers = new QGroupBox(QStringLiteral("服务器列表"), this);
    cxTreeListIP = grid(servers, "cxTreeListIP",
                        {QStringLiteral("IP"), QStringLiteral("子网掩码"), QStringLiteral("网关"),
                         QStringLiteral("操作")});
    (new QVBoxLayout(servers))->addWidget(cxTreeListIP);
    auto* terms = new QGroupBox(QStringLiteral("终端信息"), this);
    cxTreeListTerm =
        grid(terms, "cxTreeListTerm",
             {QStringLiteral("MCU IP"), QStringLiteral("MCU端口"), QStringLiteral("终端 IP"),
              QStringLiteral("终端端口"), QStringLiteral("类型")});
    (new QVBoxLayout(terms))->addWidget(cxTreeListTerm);
    auto* mcus = new QGroupBox(QStringLiteral("MCU列表"), this);
    cxTreeListMCU = grid(mcus, "cxTreeListMCU", {QStringLiteral("MCU IP"), QStringLiteral("操作")});
    cxbtnRefreshMCUList = new QPushButton(QStringLiteral("刷新列表"), mcus);
    cxbtnRefreshMCUList->setObjectName(QStringLiteral("cxbtnRefreshMCUList"));
    cxbtnAddNewMCUIP = new QPushButton(QStringLiteral("增加MCU"), mcus);
    cxbtnAddNewMCUIP->setObjectName(QStringLiteral("cxbtnAddNewMCUIP"));
    auto* m = new QVBoxLayout(mcus);
    m->addWidget(cxTreeListMCU);
    auto* mb = new QHBoxLayout;
    mb->addWidget(cxbtnRefreshMCUList);
    mb->addWidget(cxbtnAddNewMCUIP);
    m->addLayout(mb);

    cxBtnOK = new QPushButton(QStringLiteral("确定"), this);
    cxBtnOK->setObjectName(QStringLiteral("cxBtnOK"));
    cxBtnclose = new QPushButton(QStringLiteral("取消"), this);
    cxBtnclose->setObjectName(QStringLiteral("cxBtnclose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxBtnOK);
    buttons->addWidget(cxBtnclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(query);
    layout->addWidget(servers, 1);
    layout->addWidget(terms, 1);
    layout->addWidget(mcus, 1);
    layout->addLayout(buttons);

    connect(cxBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxBtnclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxBtnSearchIP, &QPushButton::clicked, this, &MediaServerDlg::search);
    connect(cxbtnRefreshMCUList, &QPushButton::clicked, this, &MediaServerDlg::refreshMcuList);
    connect(cxbtnAddNewMCUIP, &QPushButton::clicked, this, &MediaServerDlg::addMcu);
    connect(cxTreeListIP, &QTreeWidget::currentItemChanged, this, [this] {
        // The MCU grid is the focused server's: another server's list (or its answer still
        // under way) is not shown with it.
        cxTreeListMCU->clear();
        ++mcuRequest_;
        showTermsOfFocusedServer();
    });
    // Column 3 is the action cell. A click elsewhere shows the terminals again because clicking
    // the row that is already current raises no currentItemChanged, and the list may have been
    // narrowed to one MCU in between.
    connect(cxTreeListIP, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row, int col) {
        if (col == 3)
            applyServerRow(row);
        else
            showTermsOfFocusedServer();
    });
    // This signal also comes when code changes a cell, which is why such changes are wrapped in
    // filling_.
    connect(cxTreeListIP, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* row, int col) { checkEditedCell(row, col); });
    connect(cxTreeListMCU, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row, int col) {
        if (col == 1)
            deleteMcu(row);
    });
    connect(cxTreeListMCU, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { showTermsOfMcu(row); });
    connect(cxcbbAdapterList, &QComboBox::currentIndexChanged, this,
            &MediaServerDlg::onAdapterChanged);

    if (helper_.getAdapters()) {
        // Adding items to an empty combo box selects the first one and emits the index signal.
        // filling_ keeps that from fetching addresses for an adapter nobody chose.
        filling_ = true;
        cxcbbAdapterList->addItems(helper_.adapterDescs);
        filling_ = false;
        // Going through -1 makes sure the next line counts as a change. If the preferred adapter
        // is 0, which addItems() has already selected, setting 0 alone would emit nothing and the
        // address list would not be filled; the -1 itself is ignored by onAdapterChanged().
        cxcbbAdapterList->setCurrentIndex(-1);
        cxcbbAdapterList->setCurrentIndex(helper_.preferredAdapter());
        cxcbbAdapterList->setEnabled(true);
    } else {
        const QString why = helper_.lastError();
        info(why.isEmpty() ? resText("sGetAdapterFail") : why, this);
    }
    if (ini_) {
        const QString name = ini_->readString(kSection, QStringLiteral("AdapterName"));
        const QString desc = ini_->readString(kSection, QStringLiteral("AdapterDesc"));
        const QString local = ini_->readString(kSection, QStringLiteral("LocalIP"));
        if (!name.isEmpty() && !desc.isEmpty() && !local.isEmpty() &&
            !helper_.adapterNames.isEmpty()) {
            // The adapter is found by its name; the description only has to be present. Selecting
            // it refills cxcbbLocalIPList within the call, so the stored address can be looked up
            // only afterwards. An adapter or address that no longer exists leaves the selection
            // made above.
            const qsizetype at = helper_.adapterNames.indexOf(name);
            if (at >= 0)
                cxcbbAdapterList->setCurrentIndex(int(at));
            const int ipAt = cxcbbLocalIPList->findText(local);
            if (ipAt >= 0)
                cxcbbLocalIPList->setCurrentIndex(ipAt);
        }
    }
    // In the chosen language, by the texts' own keys.
    translateForm(this, translationClassName(this), getLangManager());
}

MediaServerDlg::~MediaServerDlg() {
    // A search in progress ends now; its servers are not shown.
    helper_.cancelDiscovery();
    jobs_.reset();
    // When the dialog goes away during a search, the job's callback does not do this clean-up. The
    // override cursor belongs to the whole application and would otherwise outlive the dialog.
    endDiscovery();
    // Happens however the dialog was closed, so Cancel keeps the adapter choice too. The combo
    // boxes still exist here, as child widgets are deleted only after this body.
    saveAdapter();
}

void MediaServerDlg::saveAdapter() {
    if (!ini_)
        return;
    const int i = cxcbbAdapterList->currentIndex();
    if (i >= 0 && i < helper_.adapterNames.size()) {
        ini_->writeString(kSection, QStringLiteral("AdapterName"), helper_.adapterNames[i]);
        ini_->writeString(kSection, QStringLiteral("AdapterDesc"), helper_.adapterDescs[i]);
    }
    // With no address selected the stored one is left as it was.
    if (cxcbbLocalIPList->currentIndex() >= 0)
        ini_->writeString(kSection, QStringLiteral("LocalIP"), cxcbbLocalIPList->currentText());
}

void MediaServerDlg::onAdapterChanged(int index) {
    // Index -1 arrives when the constructor resets the selection and names no adapter.
    if (filling_ || index < 0 || index >= helper_.adapterNames.size())
        return;
    helper_.getAdapterAddresses(helper_.adapterNames[index]);
    cxcbbLocalIPList->clear();
    cxcbbLocalIPList->addItems(helper_.ipAddresses);
    cxcbbLocalIPList->setCurrentIndex(helper_.ipAddresses.isEmpty() ? -1 : 0);
}

// Gives the row's index into helper_.servers(), or -1 when the list must not or cannot be used.
// The range check also covers rows left from an earlier search: search() empties the list at once,
// but the rows stay until servers are found.
int MediaServerDlg::serverIndexOf(const QTreeWidgetItem* row) const {
    // The worker fills the server list while a discovery runs.
    if (!row || searching_)
        return -1;
    const int i = row->data(0, kServerRole).toInt();
    return i >= 0 && i < int(helper_.servers().size()) ? i : -1;
}

void MediaServerDlg::search() {
    if (searching_)
        return;
    cxBtnSearchIP->setEnabled(false);
    // Emptied before the job starts, while the worker is not yet using the list.
    helper_.servers().clear();
    const int i = cxcbbAdapterList->currentIndex();
    const QString name =
        i >= 0 && i < helper_.adapterNames.size() ? helper_.adapterNames[i] : QString();
    discover(name, [this](int found) {
        if (found < 0) {
            // Nothing went out: that is no empty segment.
            info(delphiFormat(resText("sSrvSearchNotSent"), {helper_.lastError()}), this);
        } else if (found == 0) {
            info(resText("sSrvIPNotFound"), this);
        } else {
            // Setting data and flags on a row emits itemChanged, which would otherwise send
            // half-built rows through checkEditedCell().
            filling_ = true;
            cxTreeListIP->clear();
            cxTreeListTerm->clear();
            for (int k = 0; k < int(helper_.servers().size()); ++k) {
                const NetworkServer& s = helper_.servers()[size_t(k)];
                auto* row = new QTreeWidgetItem(cxTreeListIP,
                                                {s.ip, s.subMask, s.gateway, resText("sModify")});
                row->setData(0, kServerRole, k);
                row->setFlags(row->flags() | Qt::ItemIsEditable);
            }
            filling_ = false;
            // Focus can be taken because endDiscovery() enabled the grid before this callback ran.
            // Making the first row current then fires currentItemChanged, which fills the terminal
            // list.
            cxTreeListIP->setFocus();
            cxTreeListIP->setCurrentItem(cxTreeListIP->topLevelItem(0));
        }
        cxBtnSearchIP->setEnabled(true);
    });
}

// Runs one search on the job thread and hands its count to `then`. Both search() and
// applyServerRow() come through here; the search button is not among the widgets handled, so each
// of them disables it before and enables it afterwards.
void MediaServerDlg::discover(const QString& adapter, std::function<void(int)> then) {
    // The lists and buttons wait with the search; the dialog keeps painting.
    searching_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* w : std::initializer_list<QWidget*>{cxTreeListIP, cxTreeListTerm, cxTreeListMCU,
                                                       cxbtnRefreshMCUList, cxbtnAddNewMCUIP})
        w->setEnabled(false);
    helper_.stop = jobs_->stopFlag();
    // The job gets the helper and plain copies instead of `this`, so that it touches no widget
    // from the worker thread.
    NetworkServerHelper* helper = &helper_;
    const int timeoutMs = searchTimeoutMs;
    jobs_->run([helper, adapter, timeoutMs] { return helper->discoverServers(adapter, timeoutMs); },
               [this, then = std::move(then)](int found) {
                   // Comes before `then`, which works with the grids: with searching_ still set,
                   // serverIndexOf() would give -1 and showTermsOfFocusedServer() would return
                   // without showing anything.
                   endDiscovery();
                   then(found);
               });
}

void MediaServerDlg::endDiscovery() {
    // Qt stacks override cursors, so each one set needs exactly one restore. This check makes the
    // destructor's call do nothing when the search has already ended.
    if (!searching_)
        return;
    searching_ = false;
    // The stop flag is lent to the helper for the length of one search.
    helper_.stop = nullptr;
    QApplication::restoreOverrideCursor();
    for (QWidget* w : std::initializer_list<QWidget*>{cxTreeListIP, cxTreeListTerm, cxTreeListMCU,
                                                       cxbtnRefreshMCUList, cxbtnAddNewMCUIP})
        w->setEnabled(true);
}

void MediaServerDlg::showTermsOfFocusedServer() {
    // The worker may be changing the list at this moment, so it must not be walked.
    if (searching_)
        return;
    cxTreeListTerm->clear();
    QTreeWidgetItem* row = cxTreeListIP->currentItem();
    if (!row)
        return;
    for (const NetworkServer& s : helper_.servers()) {
        if (s.ip != row->text(0))
            continue;
        for (const TermInfo& t : s.terms)
            new QTreeWidgetItem(cxTreeListTerm,
                                {t.mcuIP, t.mcuPort, t.termIP, t.termPort, t.streamTypeCaption()});
    }
}

// Narrows the terminal list to one MCU of the focused server. The row is null when the MCU grid
// loses its current item, for example when it is cleared; the terminals shown then stay as they
// are.
void MediaServerDlg::showTermsOfMcu(QTreeWidgetItem* mcuRow) {
    const int k = serverIndexOf(cxTreeListIP->currentItem());
    if (!mcuRow || k < 0)
        return;
    cxTreeListTerm->clear();
    const QString mcu = mcuRow->text(0).trimmed();
    for (const TermInfo& t : helper_.servers()[size_t(k)].terms)
        if (t.mcuIP == mcu)
            new QTreeWidgetItem(cxTreeListTerm,
                                {t.mcuIP, t.mcuPort, t.termIP, t.termPort, t.streamTypeCaption()});
}

void MediaServerDlg::checkEditedCell(QTreeWidgetItem* row, int column) {
    const int k = serverIndexOf(row);
    if (filling_ || k < 0 || column > 2)
        return;
    // Mask and gateway pass through the same address check as the IP.
    if (acceptsAddress(AddressField::Codec, row->text(column)))
        return;
    const NetworkServer& s = helper_.servers()[size_t(k)];
    // Indexed by column, in the order of the grid's headers; the check above has limited it to 0
    // to 2.
    static const char* const texts[] = {"sIPInvalid", "sSubMaskInvalid", "sGatwayInvalid"};
    info(resText(texts[column]), this);
    filling_ = true;
    // Puts back the value the list still holds. Under filling_ because setText() emits itemChanged
    // and would call this method again.
    row->setText(column, column == 0 ? s.ip : column == 1 ? s.subMask : s.gateway);
    filling_ = false;
}

// Sends the edited settings, then searches again to see whether the server took them. Until that
// is confirmed the new values exist only in the row, while helper_.servers() keeps the old ones;
// comparing the two shows whether anything was edited, and the old ones serve to restore the row.
void MediaServerDlg::applyServerRow(QTreeWidgetItem* row) {
    const int k = serverIndexOf(row);
    if (k < 0)
        return;
    NetworkServer& s = helper_.servers()[size_t(k)];
    const QString ip = row->text(0), mask = row->text(1), gateway = row->text(2);
    if (ip == s.ip && mask == s.subMask && gateway == s.gateway) {
        info(resText("sNoModifyItem"), this);
        return;
    }
    // The server takes new address settings without answering; ask first, and keep the new
    // values only once the server reports them.
    if (!askYesNo(boxText("SMediaSrvChangeQuery", {s.ip}), false, this))
        return;
    const int i = cxcbbAdapterList->currentIndex();
    const QString adapter =
        i >= 0 && i < helper_.adapterNames.size() ? helper_.adapterNames[i] : QString();
    // Copied because `s` refers into the list that is emptied below, while the MAC is still needed
    // when the search has ended.
    const std::array<quint8, 6> mac = s.mac;
    const QString oldIp = s.ip;
    if (!helper_.setServerNetwork(adapter, mac, oldIp, ip, mask, gateway)) {
        info(helper_.lastError(), this);
        return;
    }
    info(resText("sPacketSendOk"), this);
    // Search again: the server's own reply confirms what it now uses.
    std::vector<NetworkServer> before = helper_.servers();
    // The search refills this list, so the old one travels along in `before`, where k remains the
    // right index.
    helper_.servers().clear();
    cxBtnSearchIP->setEnabled(false);
    // Remembered by position and looked up again after the search, so the row pointer is not held
    // across it.
    const int rowAt = cxTreeListIP->indexOfTopLevelItem(row);
    discover(adapter, [this, before = std::move(before), k, rowAt, mac, ip, mask,
                       gateway](int) mutable {
        cxBtnSearchIP->setEnabled(true);
        // The reply must come from the same device, known by its MAC, and carry all three new
        // values. A server that returns with the new IP but its old mask is not confirmed, and the
        // row goes back to the old IP, mask and gateway.
        bool confirmed = false;
        for (const NetworkServer& now : helper_.servers())
            if (now.mac == mac && now.ip == ip && now.subMask == mask && now.gateway == gateway)
                confirmed = true;
        if (confirmed) {
            before[size_t(k)].ip = ip;
            before[size_t(k)].subMask = mask;
            before[size_t(k)].gateway = gateway;
        } else if (QTreeWidgetItem* shown = cxTreeListIP->topLevelItem(rowAt)) {
            filling_ = true;
            shown->setText(0, before[size_t(k)].ip);
            shown->setText(1, before[size_t(k)].subMask);
            shown->setText(2, before[size_t(k)].gateway);
            filling_ = false;
            info(boxText("SMediaSrvNotConfirmed"), this);
        }
        // The search served only as confirmation. The grid's rows still hold indexes into the old
        // list, and the new result may have another order or lack a server, so the old list is put
        // back.
        helper_.servers() = std::move(before);
    });
}

void MediaServerDlg::refreshMcuList() {
    // Told apart from the next case: here no server is listed at all, there none is usable as the
    // focused one.
    if (cxTreeListIP->topLevelItemCount() == 0) {
        info(resText("sNoConnectServer"), this);
        return;
    }
    const int k = serverIndexOf(cxTreeListIP->currentItem());
    if (k < 0) {
        info(resText("sConnectServerNull"), this);
        return;
    }
    // The list comes over TCP without waiting; the rows follow its answer, when it is the
    // answer to the last request and the server asked is still the focused one.
    const QString server = helper_.servers()[size_t(k)].ip;
    // Each request takes a new number, and a change of the focused server raises it as well. With
    // requests 4 and 5 both under way, only the answer to 5 may fill the grid, whichever comes
    // first.
    const int request = ++mcuRequest_;
    helper_.getMCUList(server, this, [this, server, request](QList<QByteArray> list) {
        // The focus is looked up anew and compared by IP, because a search in between can give the
        // same index to another server.
        const int focused = serverIndexOf(cxTreeListIP->currentItem());
        if (request != mcuRequest_ || focused < 0 ||
            helper_.servers()[size_t(focused)].ip != server)
            return;
        cxTreeListMCU->clear();
        for (const QByteArray& entry : list) {
            // The address is the text before the first zero byte; an entry without one is shown in
            // full.
            auto* row = new QTreeWidgetItem(
                cxTreeListMCU, {QString::fromLatin1(entry.left(
                                    entry.indexOf('\0') < 0 ? entry.size() : entry.indexOf('\0'))),
                                resText("sDelete")});
            // The entry is kept byte for byte, since deleteMcu() passes it back as it came and not
            // as the text shown.
            row->setData(0, kServerRole, entry);
            row->setData(0, kMcuServerRole, server);
        }
    });
}

void MediaServerDlg::addMcu() {
    TextPromptRequest r;
    r.caption = resText("sAddMCU");
    r.label = resText("sInputMCUIP");
    r.parent = this;
    const std::optional<QString> typed = askText(r);
    // Blanks around the address are no part of it; the rest is read by the one strict rule.
    const QString text = typed ? typed->trimmed() : QString();
    // Cancelling and entering nothing but blanks both end here, without a message.
    if (text.isEmpty())
        return;
    if (!acceptsAddress(AddressField::Codec, text)) {
        info(resText("sMCUIPInvalid"), this);
        return;
    }
    // Taken after the prompt has closed, so the MCU goes to the server focused at that time.
    const int k = serverIndexOf(cxTreeListIP->currentItem());
    if (k < 0)
        return;
    // No row is added here: after sending, the list is read again, so the grid shows what the
    // server reports.
    helper_.addMCU(helper_.servers()[size_t(k)].ip, text, this, [this](bool sent) {
        if (sent)
            refreshMcuList();
    });
}

void MediaServerDlg::deleteMcu(QTreeWidgetItem* mcuRow) {
    // The server whose list the row came from, never merely the focused one.
    const QString server = mcuRow ? mcuRow->data(0, kMcuServerRole).toString() : QString();
    if (server.isEmpty())
        return;
    // Read before the question is asked, so the row is not needed any more once the user has
    // answered.
    const QByteArray entry = mcuRow->data(0, kServerRole).toByteArray();
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return;
    helper_.deleteMCU(server, entry, this, [this](bool sent) {
        if (sent)
            refreshMcuList();
    });
}

// Runs the dialog through `exec` when one is given, which lets a caller drive it in its own way,
// and through QDialog::exec() otherwise. The dialog is a local object, so its destructor has
// stored the adapter choice before the caller gets the result.
bool showMediaServerDlg(EncryptIniFile* ini, NetworkServerHelper& helper, QWidget* parent,
                        const std::function<int(QDialog&)>& exec) {
    MediaServerDlg dlg(ini, helper, parent);
    return (exec ? exec(dlg) : dlg.exec()) == QDialog::Accepted;
}

}  // namespace vx::codecs
