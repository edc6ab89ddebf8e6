/*
 * Keeps the TX and RX rows in step with what boxes answer, without touching them at the moment an
 * answer arrives. Discovery answers, check results and offline reports become records in pending_,
 * where a newer record of the same box and kind merges into or replaces the waiting one;
 * applyNext() later turns the oldest into a new row, an update or a silent mark. Two states are
 * kept apart: a row that is not online failed a check, while a gone row also stayed silent through
 * a whole discovery cycle. The MAC hashes rely on rows never being removed or reordered.
 */
#include "extender/extender_model.h"

#include <QSignalBlocker>

#include "extender/box_protocol.h"
#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/link/ip_address.h"

namespace vx::extender {
namespace {

void logLine(const QString& text) {
    debugLog(QStringLiteral("tarnix"), text);
}

// Both device ports must read 1 for "computer"; 1 and 0 give "none". Two values of -1 mean "Boot"
// only on a new row, and on a later update the same pair gives "none".
QString rxUsbText(const BoxRecord& b, bool isNew) {
    if (b.usbD1Status == 1 && b.usbD2Status == 1)
        return kmText("sComputer");
    if (isNew && b.usbD1Status == -1 && b.usbD2Status == -1)
        return QStringLiteral("Boot");
    return kmText("SNone");
}

}  // namespace

ExtenderModel::ExtenderModel(QObject* parent) : QObject(parent) {}

QString ExtenderModel::usbText(int state) {
    switch (state) {
    case -1: return QStringLiteral("Boot");
    case 0: return kmText("SNone");
    case 1: return kmText("sMouse");
    case 2: return kmText("skeyboard");
    default: return {};
    }
}

const QList<BoxRow>& ExtenderModel::rows(int deviceType) const {
    return deviceType == kTxBox ? tx_ : rx_;
}

// The pointer goes into the list itself, so use it at once: addRow() may move the rows in memory.
// Any index outside the list, such as the -1 of a failed look-up, gives null.
BoxRow* ExtenderModel::row(int deviceType, int index) {
    QList<BoxRow>& list = deviceType == kTxBox ? tx_ : rx_;
    return index >= 0 && index < list.size() ? &list[index] : nullptr;
}

// Rows are only ever appended, so a row's index by its MAC holds for as long as the row: a
// record found by a look-up, not by walking every box (a discovery of thousands of boxes
// would walk the list once per answer).
int ExtenderModel::indexOfMac(int deviceType, const QString& mac) const {
    const QHash<QString, int>& index = deviceType == kTxBox ? txRowOfMac_ : rxRowOfMac_;
    return deviceType == kTxBox || deviceType == kRxBox ? index.value(mac, -1) : -1;
}

bool ExtenderModel::macKnown(const QString& mac) const {
    return macs_.contains(mac.toCaseFolded());
}

namespace {

// A waiting record's place: the box and the kind of record (discovery, status, offline).
QString pendingKeyOf(const BoxRecord& r) {
    // The key is worked out again from the record whenever it leaves the queue, so type, MAC,
    // online and fromDiscovery must not change while it waits. Offline is tested first and wins
    // over the discovery mark.
    return QString::number(r.deviceType) + u'|' + r.mac + u'|' +
           (!r.online ? u'o' : r.fromDiscovery ? u'd' : u's');
}

}  // namespace

void ExtenderModel::enqueue(BoxRecord record) {
    // One waiting record of each kind per box: a newer one takes the waiting one's place, so
    // the lists keep up however often boxes answer.
    const QString key = pendingKeyOf(record);
    if (const auto found = pendingIndex_.constFind(key); found != pendingIndex_.cend()) {
        BoxRecord& waiting = *found.value();
        // A second answer carries isNew false, since boxDiscovered() has already stored the MAC.
        // Letting it replace the waiting record would send it to updateRow(), which finds no row,
        // and the box would never be listed.
        if (waiting.fromDiscovery && waiting.isNew) {
            // The row is not there yet: it is made from the first answer, with the newest
            // USB states (what a later answer would change on the row).
            waiting.usbD1Status = record.usbD1Status;
            waiting.usbD2Status = record.usbD2Status;
            waiting.usbH1Status = record.usbH1Status;
            waiting.usbH2Status = record.usbH2Status;
        } else {
            // The newer record takes over the old one's position in the queue, so a box that
            // answers often is not pushed to the back each time.
            waiting = std::move(record);
        }
        return;
    }
    // The key was taken before this move empties the record. pendingIndex_ can hold iterators
    // because those of a std::list stay valid while other entries come and go.
    pending_.push_back(std::move(record));
    pendingIndex_.insert(key, std::prev(pending_.end()));
}

namespace {

QString rowKeyOf(int deviceType, const QString& mac) {
    return QString::number(deviceType) + u'|' + mac;
}

}  // namespace

void ExtenderModel::discoveryStarted() {
    logLine(QStringLiteral("开始设备发现"));
    // The two flags end at different times: discovering_ falls with the first answer and lets
    // status cycles run again, while cycleOpen_ lasts until discoveryEnded() so that late answers
    // still count.
    discovering_ = true;
    cycleOpen_ = true;
    heardInCycle_.clear();
    silentAtCycleStart_.clear();
    for (const QList<BoxRow>* list : {&tx_, &rx_}) {
        for (const BoxRow& r : *list) {
            // Only rows already silent now can become gone at the end of this cycle; rows marked
            // gone earlier are not told again.
            if (!r.box.online && !r.gone)
                silentAtCycleStart_.insert(rowKeyOf(r.box.deviceType, r.box.mac));
        }
    }
    Q_EMIT flagsChanged();
}

// Tests each flag on its own, since an answer may have cleared discovering_ long before the window
// closes. A second call in a row does nothing.
void ExtenderModel::discoveryEnded() {
    if (cycleOpen_) {
        cycleOpen_ = false;
        markGone();
    }
    if (!discovering_)
        return;
    discovering_ = false;
    Q_EMIT flagsChanged();
}

// Noted when the answer arrives, not when its record is applied, so a box whose record still waits
// in the queue is not taken for gone.
void ExtenderModel::heardFrom(int deviceType, const QString& mac) {
    if (cycleOpen_)
        heardInCycle_.insert(rowKeyOf(deviceType, mac));
}

void ExtenderModel::markGone() {
    bool changed = false;
    for (QList<BoxRow>* list : {&tx_, &rx_}) {
        for (BoxRow& r : *list) {
            const QString key = rowKeyOf(r.box.deviceType, r.box.mac);
            // A row turns gone only if it was silent at the start, is silent now and was not heard
            // in between. A box that fell silent halfway through the cycle is missing from the
            // first set and has to stay silent through the next one.
            if (r.box.online || r.gone || !silentAtCycleStart_.contains(key) ||
                heardInCycle_.contains(key))
                continue;
            logLine(QStringLiteral("Tarnix::: %1 整个搜索周期没有应答.").arg(r.box.address()));
            r.gone = true;
            newlyGone_.append(r.displayName() + QStringLiteral(" (") + r.box.address() + u')');
            changed = true;
        }
    }
    silentAtCycleStart_.clear();
    heardInCycle_.clear();
    if (changed)
        Q_EMIT rowsChanged();
}

void ExtenderModel::boxDiscovered(BoxRecord box) {
    discovering_ = false;
    heardFrom(box.deviceType, box.mac);
    box.fromDiscovery = true;
    if (!macKnown(box.mac)) {
        const QString address = box.address();
        // A new MAC at an address already taken is marked as a duplicate, and the address is
        // stored just once. Both keys are stored on arrival, before the row exists, so the next
        // answer of this box is not taken for new.
        box.duplicate = addresses_.contains(address);
        if (!box.duplicate)
            addresses_.insert(address);
        macs_.insert(box.mac.toCaseFolded());
        box.isNew = true;
    } else {
        box.duplicate = false;
        box.isNew = false;
    }
    box.online = true;
    enqueue(std::move(box));
    Q_EMIT flagsChanged();
}

// A report for a box without a row still goes into the queue; applyNext() then finds no index and
// changes nothing.
void ExtenderModel::boxOffline(const OfflineBox& box) {
    logLine(QStringLiteral("Tarnix::: %1 离线状态.").arg(box.ip));
    // A check sent before the box moved to another address tells nothing of the box.
    if (const BoxRow* listed = row(box.deviceType, indexOfMac(box.deviceType, box.mac));
        listed && !box.ip.isEmpty() && listed->box.address() != box.ip)
        return;
    BoxRecord r;
    r.mac = box.mac;
    r.deviceType = box.deviceType;
    r.online = false;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->mac == box.mac) {
            logLine(QStringLiteral("Tarnix::: %1 清除已经离线的未显示设备.").arg(box.ip));
            pendingIndex_.remove(pendingKeyOf(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    enqueue(std::move(r));
}

// A report with online false becomes an offline record here: it does not count as heard, and
// applyNext() uses it only to mark the row.
void ExtenderModel::boxStatus(const BoxStatusReport& s) {
    if (s.online)
        heardFrom(s.deviceType, s.mac);
    BoxRecord r;
    r.usbD1Status = s.usbD1Status;
    r.usbD2Status = s.usbD2Status;
    r.usbH1Status = s.usbH1Status;
    r.usbH2Status = s.usbH2Status;
    r.relationIp = s.relationIp;
    r.linkState = s.linkState;
    r.online = s.online;
    r.mac = s.mac;
    r.deviceType = s.deviceType;
    r.answerOnly = s.answerOnly;
    enqueue(std::move(r));
}

void ExtenderModel::taskDone(int) {
    ++cycleDone_;
    if (cycleDone_ <= cycleTotal_)
        cycleBusy_ = false;
    Q_EMIT flagsChanged();
}

void ExtenderModel::rebuildKeys() {
    macs_.clear();
    addresses_.clear();
    for (const QList<BoxRow>* list : {&tx_, &rx_}) {
        for (const BoxRow& r : *list) {
            macs_.insert(r.box.mac.toCaseFolded());
            addresses_.insert(r.box.address());
        }
    }
}

// A new TX row starts without a link, whatever the record holds; the link is filled in by a later
// status report. A record of any other device type than TX or RX adds nothing.
void ExtenderModel::addRow(const BoxRecord& record) {
    BoxRow row;
    row.box = record;
    if (record.deviceType == kTxBox) {
        row.usb1Text = usbText(record.usbH1Status);
        row.usb2Text = usbText(record.usbH2Status);
        row.stateText = kmText("SNone");
        row.box.relationIp.clear();
        // The size before the append is the index the new row gets. If the MAC is already indexed,
        // the earlier row stays the one that look-ups find.
        if (!txRowOfMac_.contains(record.mac))
            txRowOfMac_.insert(record.mac, int(tx_.size()));
        tx_.append(row);
    } else if (record.deviceType == kRxBox) {
        row.usb1Text = rxUsbText(record, true);
        if (!rxRowOfMac_.contains(record.mac))
            rxRowOfMac_.insert(record.mac, int(rx_.size()));
        rx_.append(row);
    }
}

// silentCount_ drops only when a row changes from silent to online, matching the single increment
// in applyNext(), so it equals the number of rows that are not online.
void ExtenderModel::answeredAgain(BoxRow& row) {
    if (!row.box.online) {
        --silentCount_;
        newlyBack_.append(row.displayName() + QStringLiteral(" (") + row.box.address() + u')');
    }
    row.box.online = true;
    row.gone = false;
}

void ExtenderModel::heardOnTheNetwork(BoxRow& row, const BoxRecord& answer) {
    row.gone = false;
    if (!answer.interfaces.isEmpty()) {
        // The blocker restores the state it found, so inside applyPending() the signals stay
        // blocked after it ends.
        const QSignalBlocker quiet(this);  // the caller tells the change
        moveBox(row.box.deviceType, row.box.mac, answer.interfaces.first());
    }
}

// A discovery answer may move the row and refresh its USB text but leaves the online mark alone; a
// check result sets the row online and, unless it is answerOnly, brings the stored values up to
// date.
void ExtenderModel::updateRow(const BoxRecord& r) {
    if (r.deviceType == kTxBox) {
        const int i = indexOfMac(kTxBox, r.mac);
        if (i < 0)
            return;
        BoxRow& row = tx_[i];
        if (r.fromDiscovery)
            heardOnTheNetwork(row, r);
        else
            answeredAgain(row);
        // Such a record proves only that the box answered. Going on would overwrite the link and
        // USB state with values nobody read.
        if (r.answerOnly)
            return;
        // Values outside 0 to 2 keep the text already shown: with -1 and 1 the first column stays
        // as it was and the second changes to the mouse text.
        if (r.usbH1Status >= 0 && r.usbH1Status <= 2)
            row.usb1Text = usbText(r.usbH1Status);
        if (r.usbH2Status >= 0 && r.usbH2Status <= 2)
            row.usb2Text = usbText(r.usbH2Status);
        if (r.fromDiscovery)
            return;
        row.stateText = linkStateText(r.linkState, kmText("SNone"));
        // An empty relationIp is stored as well; this is how a link that has ended leaves the row.
        row.box.relationIp = r.relationIp;
        row.box.linkState = r.linkState;
        row.box.usbH1Status = r.usbH1Status;
        row.box.usbH2Status = r.usbH2Status;
    } else if (r.deviceType == kRxBox) {
        const int i = indexOfMac(kRxBox, r.mac);
        if (i < 0)
            return;
        BoxRow& row = rx_[i];
        if (r.fromDiscovery)
            heardOnTheNetwork(row, r);
        else
            answeredAgain(row);
        if (r.answerOnly)
            return;
        row.usb1Text = rxUsbText(r, false);
        row.box.usbD1Status = r.usbD1Status;
        row.box.usbD2Status = r.usbD2Status;
    }
}

int ExtenderModel::applyPending() {
    int applied = 0;
    {
        // Holds back the signal of each applyNext(). The inner scope must close before the one
        // emit below, or that signal would be blocked too.
        const QSignalBlocker quiet(this);
        while (applyNext())
            ++applied;
    }
    if (applied > 0)
        Q_EMIT rowsChanged();
    return applied;
}

bool ExtenderModel::applyNext() {
    if (pending_.empty())
        return false;
    // The index entry goes first, because the key is read from the record and the move on the next
    // line empties it.
    pendingIndex_.remove(pendingKeyOf(pending_.front()));
    BoxRecord r = std::move(pending_.front());
    pending_.pop_front();
    if (!r.online) {
        // A box that did not answer keeps its row and its last known values: the row is
        // marked, and a box newly silent is told once.
        const int i = indexOfMac(r.deviceType, r.mac);
        if (i >= 0) {
            BoxRow& row = (r.deviceType == kTxBox ? tx_ : rx_)[i];
            // Only the change from online to silent is counted and told; further failed checks of
            // the same box pass without effect.
            if (row.box.online) {
                logLine(QStringLiteral("Tarnix::: %1 没有应答.").arg(row.box.address()));
                row.box.online = false;
                ++silentCount_;
                newlySilent_.append(row.displayName() + QStringLiteral(" (") + row.box.address() +
                                    u')');
            }
        }
    } else if (r.isNew) {
        addRow(r);
    } else {
        updateRow(r);
    }
    Q_EMIT rowsChanged();
    return true;
}

// A gap of exactly cycleMs is enough: with the last cycle at 60000 and a cycle of 30000, it is due
// from 90000 on.
bool ExtenderModel::statusCycleDue(qint64 nowMs, qint64 cycleMs) const {
    return nowMs - lastCycleMs_ >= cycleMs && !cycleBusy_ && !discovering_ &&
           (!tx_.isEmpty() || !rx_.isEmpty());
}

QList<BoxTaskData> ExtenderModel::startStatusCycle(qint64 nowMs) {
    // Logged before lastCycleMs_ is overwritten, as the text shows the time since the last cycle
    // in whole seconds: 95900 after 60000 gives 35.
    logLine(QStringLiteral("开始业务关系查询：：：%1-%2 = %3秒")
                .arg(nowMs)
                .arg(lastCycleMs_)
                .arg((nowMs - lastCycleMs_) / 1000));
    lastCycleMs_ = nowMs;
    cycleBusy_ = true;
    QList<BoxTaskData> tasks;
    int seq = 0;
    // Silent, gone and hidden rows are asked too. For a silent row this is the way back, since
    // only an answered check makes it online again.
    for (int i = 0; i < tx_.size(); ++i) {
        BoxTaskData t;
        t.kind = TaskKind::TxStatus;
        t.idx = i;
        t.txIp = tx_[i].box.address();
        t.mac = tx_[i].box.mac;
        t.displayName = tx_[i].displayName();
        t.deviceType = kTxBox;
        t.deviceId = tx_[i].box.deviceId;
        t.seq = ++seq;
        tasks.append(t);
    }
    for (int j = 0; j < rx_.size(); ++j) {
        BoxTaskData t;
        t.kind = TaskKind::RxOnline;
        t.idx = j;
        t.rxIp = rx_[j].box.address();
        t.mac = rx_[j].box.mac;
        t.displayName = rx_[j].displayName();
        t.deviceType = kRxBox;
        t.deviceId = rx_[j].box.deviceId;
        // seq runs on across both lists while idx starts again at 0: two TX and three RX rows give
        // seq 1 to 5, and the first RX task has idx 0 and seq 3.
        t.seq = ++seq;
        tasks.append(t);
    }
    cycleDone_ = 0;
    cycleTotal_ = int(tasks.size());
    Q_EMIT flagsChanged();
    return tasks;
}

void ExtenderModel::setChecked(int txRow, bool checked) {
    if (txRow >= 0 && txRow < tx_.size())
        tx_[txRow].checked = checked;
    Q_EMIT rowsChanged();
}

// Hidden rows lose their check, because checkedTxRows() does not look at `hidden` and would return
// them as well.
void ExtenderModel::checkAllShown() {
    for (BoxRow& r : tx_)
        r.checked = !r.hidden;
    Q_EMIT rowsChanged();
}

void ExtenderModel::invertShown() {
    for (BoxRow& r : tx_)
        r.checked = r.hidden ? false : !r.checked;
    Q_EMIT rowsChanged();
}

// Returns indexes in row order. They stay valid as more boxes are found, since new rows go to the
// end.
QList<int> ExtenderModel::checkedTxRows() const {
    QList<int> out;
    for (int i = 0; i < tx_.size(); ++i) {
        if (tx_[i].checked)
            out.append(i);
    }
    return out;
}

// Sets `hidden` anew on each TX row, so it replaces the result of an earlier search of that list,
// just as a TX search replaces this filter.
void ExtenderModel::filterTxByRx(const QString& rxAddress) {
    for (BoxRow& r : tx_)
        r.hidden = !rxAddress.isEmpty() && !r.box.relationIp.isEmpty() &&
                   r.box.relationIp != rxAddress;
    Q_EMIT rowsChanged();
}

void ExtenderModel::search(int deviceType, const QString& rawText) {
    QList<BoxRow>& list = deviceType == kTxBox ? tx_ : rx_;
    const QString text = rawText.trimmed();
    const auto wanted = parseIPv4(text);
    for (BoxRow& r : list) {
        // The order of the cases matters: empty text shows all rows, a text that parses as an
        // address is compared by parsed value and never against names, and the rest is looked for
        // in the alias, or in the device id where no alias is set.
        if (text.isEmpty())
            r.hidden = false;
        else if (wanted)
            r.hidden = parseIPv4(r.box.address()) != wanted;
        else
            r.hidden = !r.displayName().contains(text, Qt::CaseSensitive);
    }
    Q_EMIT rowsChanged();
}

void ExtenderModel::setAlias(int deviceType, int index, const QString& alias) {
    if (BoxRow* r = row(deviceType, index)) {
        r->box.alias = alias;
        Q_EMIT rowsChanged();
    }
}

// Does nothing and emits nothing for an unknown box, an empty address or the address the row
// already has, so repeated discovery answers cost no refresh.
void ExtenderModel::moveBox(int deviceType, const QString& mac, const BoxInterface& now) {
    BoxRow* r = row(deviceType, indexOfMac(deviceType, mac));
    if (!r || now.ip.isEmpty() || r->box.address() == now.ip)
        return;
    logLine(QStringLiteral("Tarnix::: %1 -> %2").arg(r->box.address(), now.ip));
    if (r->box.interfaces.isEmpty())
        r->box.interfaces.append(now);
    else
        r->box.interfaces.first() = now;
    // The keys are rebuilt instead of just dropping the old address, because another row may share
    // that address and still needs it in the set.
    rebuildKeys();
    Q_EMIT rowsChanged();
}

void ExtenderModel::setRelation(int txIndex, const QString& relationIp) {
    if (BoxRow* r = row(kTxBox, txIndex)) {
        r->box.relationIp = relationIp;
        // Only removing the link resets the state text. A new link keeps the old text until a
        // status report brings the state.
        if (relationIp.isEmpty())
            r->stateText = kmText("SNone");
        Q_EMIT rowsChanged();
    }
}

}  // namespace vx::extender
