#pragma once
// The management window's lists without widgets: the RX and TX rows, the queue of pending box
// records (at most one discovery, status and offline record per box) that a tick applies, the MAC and address keys, the discovery and
// status-cycle flags, the checks, the search and the TX filter by an RX box.
//
// Everything runs on the window's thread: discovery, box tasks and commands feed records in,
// the window's timer calls applyNext().

#include "extender/box_records.h"
#include "extender/box_tasks.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <list>
#include <utility>

namespace vx::extender {

struct BoxRow {
    BoxRecord box;
    // Silent through a whole discovery cycle: taken off the network, as far as the console
    // can tell. The row stays, marked, until the box answers again.
    bool gone = false;
    bool checked = false;  // TX rows only
    bool hidden = false;
    QString usb1Text, usb2Text;  // TX: "USB1", "USB2"; RX: usb1Text is the "USB" column
    QString stateText;           // TX: the link state
    QString displayName() const { return box.alias.isEmpty() ? box.deviceId : box.alias; }
};

class ExtenderModel : public QObject {
    Q_OBJECT
public:
    explicit ExtenderModel(QObject* parent = nullptr);

    // Inputs.
    void discoveryStarted();
    // The answer window of a cycle passed: the commands and the filter wait no longer.
    void discoveryEnded();
    void boxDiscovered(BoxRecord box);
    void boxOffline(const OfflineBox& box);
    void boxStatus(const BoxStatusReport& report);
    void taskDone(int kind);

    // Applies the oldest pending record; false when there was none.
    bool applyNext();
    // Applies every pending record (at most one of each kind waits per box), then tells the
    // rows changed once; the number applied.
    int applyPending();
    int pendingCount() const { return int(pending_.size()); }
    // "name (address)" of the boxes whose rows were marked as not answering since the last
    // call (each once per silence).
    QStringList takeNewlySilent() { return std::exchange(newlySilent_, {}); }
    // "name (address)" of the boxes whose rows were marked as not answering and that answered
    // a check since the last call (each once per return). A discovery answer alone does not
    // clear the mark: such a box is on the network but does not answer its checks.
    QStringList takeNewlyBack() { return std::exchange(newlyBack_, {}); }
    // Rows marked as not answering now (gone ones too).
    int silentCount() const { return silentCount_; }
    // "name (address)" of the boxes whose rows were marked gone since the last call: silent
    // when a discovery cycle started, they answered nothing (discovery or check) until it
    // ended.
    QStringList takeNewlyGone() { return std::exchange(newlyGone_, {}); }

    // Status query cycle: due when more than `cycleMs` passed since the last one, neither a
    // cycle nor discovery is running and a list has rows. start... returns its tasks (TX rows
    // first) and marks the cycle busy.
    bool statusCycleDue(qint64 nowMs, qint64 cycleMs) const;
    QList<BoxTaskData> startStatusCycle(qint64 nowMs);
    void setLastCycle(qint64 nowMs) { lastCycleMs_ = nowMs; }

    bool discovering() const { return discovering_; }
    bool cycleBusy() const { return cycleBusy_; }
    int cycleTotal() const { return cycleTotal_; }
    int cycleDone() const { return cycleDone_; }

    const QList<BoxRow>& rows(int deviceType) const;
    const QList<BoxRow>& txRows() const { return tx_; }
    const QList<BoxRow>& rxRows() const { return rx_; }
    int indexOfMac(int deviceType, const QString& mac) const;
    BoxRow* row(int deviceType, int index);

    // Checks of the TX rows.
    void setChecked(int txRow, bool checked);
    void checkAllShown();    // shown rows checked, hidden rows unchecked
    void invertShown();      // shown rows flip, hidden rows unchecked
    QList<int> checkedTxRows() const;

    // Shows only the TX rows without a link or linked to `rxAddress`; empty: all.
    void filterTxByRx(const QString& rxAddress);
    // Search of one list: empty shows all; a valid IPv4 address shows rows of that address;
    // other text shows rows whose name holds it (letter case counting).
    void search(int deviceType, const QString& text);

    // After a command changed a box.
    void setAlias(int deviceType, int index, const QString& alias);
    // The box of that MAC is reached at the interface's address from now on (its row follows
    // it; a discovery answer from a new address moves the row the same way).
    void moveBox(int deviceType, const QString& mac, const BoxInterface& now);
    void setRelation(int txIndex, const QString& relationIp);

    // Cell texts: -1 "Boot", 0 "无", 1 "鼠标", 2 "键盘".
    static QString usbText(int state);

Q_SIGNALS:
    void rowsChanged();
    void flagsChanged();

private:
    void enqueue(BoxRecord record);
    void rebuildKeys();
    void addRow(const BoxRecord& record);
    void updateRow(const BoxRecord& record);
    // The row's box answered a check: its mark goes.
    void answeredAgain(BoxRow& row);
    // The row's box answered discovery: it is on the network, not gone, at the answer's
    // address; a mark of not answering its checks stays.
    void heardOnTheNetwork(BoxRow& row, const BoxRecord& answer);
    bool macKnown(const QString& mac) const;
    // A box answered (discovery or a check): it is not gone in the cycle open now.
    void heardFrom(int deviceType, const QString& mac);
    void markGone();

    std::list<BoxRecord> pending_;
    QHash<QString, std::list<BoxRecord>::iterator> pendingIndex_;  // by pendingKeyOf
    QSet<QString> macs_;  // every listed or waiting box's MAC, case-folded
    QSet<QString> addresses_;
    QList<BoxRow> tx_, rx_;
    QHash<QString, int> txRowOfMac_, rxRowOfMac_;  // a row's index by its box's MAC
    QStringList newlySilent_, newlyGone_, newlyBack_;
    bool cycleOpen_ = false;           // a discovery cycle's answer window is open
    QSet<QString> silentAtCycleStart_; // rows silent when it opened (type|MAC)
    QSet<QString> heardInCycle_;       // boxes that answered since (type|MAC)
    int silentCount_ = 0;
    bool discovering_ = false;
    bool cycleBusy_ = false;
    int cycleTotal_ = 0, cycleDone_ = 0;
    qint64 lastCycleMs_ = 0;
};

}  // namespace vx::extender
