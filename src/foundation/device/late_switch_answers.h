#pragma once
// Switches a matrix left unanswered and the answers it gives them later (it was stopped and
// goes on), one record for every link of its own: UDP, TCP and a serial port. Bytes from the
// matrix that come while no read of its reply runs are its late answers: they are collected
// until the line is quiet for kQuietMs (an answer may come in parts, several may come
// together), then cut into answers by the matrix's driver, and each answer settles the
// oldest switch still waiting: made, or refused when its driver reads a refusal in it. A
// switch of several frames waits for one answer per frame left unanswered and is refused by
// any of them. A command the matrix answers in time ends the wait of every earlier switch:
// it answers again, and what it left unanswered is not matched to answers any more.
//
// On the one stream the matrix answers in order: while switches still wait for answers there,
// what a read of a reply receives begins with the answers they owe (oldest first, as many as
// they owe), and only what follows is the read's reply (takeOwedAnswers). An answer cut off at
// the end of what the read received is held until its rest comes; once the read ends, what is
// held is collected as a late answer.
//
// On a TCP link without a long connection every frame goes on a connection of its own, which
// carries only that frame's answer: a switch sent so waits for answers on its connections,
// bytes are collected for each connection apart, and an answer settles the switch whose frame
// went on its connection, whatever came before it elsewhere. Such a switch waits as long as
// its connections are kept (forgetConnection), an answer in time on another connection
// ending nothing of it.
//
// What each switch still waits for is kept in the matrix link's record of owed answers
// (OwedAnswers): an answer on the one stream names nothing and settles the oldest switch
// waiting there; an answer on a connection settles the one whose frame went on it.

#include "foundation/device/link_settings.h"
#include "foundation/device/owed_answers.h"

#include <QByteArray>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

class BaseMatrix;

class LateSwitchAnswers {
public:
    static constexpr size_t kMaxWaiting = 64;
    static constexpr size_t kMaxCollections = 16;
    static constexpr qint64 kQuietMs = 200;

    struct Settled {
        int device = 0;
        int input = 0;  // as the operator numbers it
        int output = 0;
        bool made = false;
    };

    // A route: the input (as the operator numbers it) and the output.
    using Route = std::pair<int, int>;
    // A switch of the device (its routes) went unanswered, `frames` answers owed. With
    // `connections` (each frame left unanswered on a connection of its own), one answer on
    // each of them is owed instead.
    void expect(int device, std::vector<Route> routes, int frames,
                std::vector<quint64> connections = {});
    void answeredInTime(int device);
    // A read of the device's reply begins or ends: what comes while one runs is its reply.
    void readBegins(int device);
    void readEnds(int device);
    // What a read of the device's reply received on the one stream (at `nowMs`): the answers
    // switches still wait for there come first and settle them (appended to `settled`), with
    // late bytes collected before the read ahead of them. Gives what follows, the read's reply:
    // empty when nothing does (the read waits on), `bytes` as they are when no switch waits.
    QByteArray takeOwedAnswers(int device, const QByteArray& bytes, qint64 nowMs,
                               const BaseMatrix* driver, std::vector<Settled>& settled);
    // When the oldest switch of the device waiting on the one stream was expected (in the
    // order of expect() over every device); nothing when none waits there.
    std::optional<quint64> owesSince(int device) const;
    // Whether bytes from the device that come now are late answers.
    bool takes(int device) const;
    // Collects late bytes (that came on `connection`, 0 for the link's one stream); true when
    // they start a collection (judge it once quiet).
    bool collect(int device, const QByteArray& bytes, qint64 nowMs, quint64 connection = 0);
    // When the device's earliest collection is quiet enough to be judged; nothing when none
    // runs.
    std::optional<qint64> judgeAt(int device) const;
    // Ends the collections quiet at `nowMs` (every one without it): the routes of the switches
    // their answers settle, oldest first.
    std::vector<Settled> judge(int device, const BaseMatrix* driver,
                               std::optional<qint64> nowMs = std::nullopt);
    // The connection is gone: what it brought is judged now, and a switch still waiting for
    // an answer on it waits no more.
    std::vector<Settled> forgetConnection(int device, quint64 connection,
                                          const BaseMatrix* driver);
    // The connections switches still wait on.
    std::vector<quint64> connectionsWaiting(int device) const;

private:
    // A switch left unanswered: its routes, and whether an answer refused it. The answers it
    // waits for are in the device's record of owed answers, under its number.
    struct Waiting {
        std::vector<Route> routes;
        int owed = 1;  // answers it still waits for
        bool refused = false;
    };
    struct Collection {
        quint64 connection = 0;
        QByteArray bytes;
        qint64 lastAt = 0;
    };
    struct PerDevice {
        OwedAnswers owed{kMaxWaiting * 4};
        std::map<quint64, Waiting> waiting;  // by the switch's number, in the order expected
        int reads = 0;
        std::vector<Collection> collections;
        QByteArray held;  // an owed answer a read received in part
        qint64 heldAt = 0;
        bool owedInRead = false;  // the running read received owed answers
    };
    PerDevice* at(int device);
    const PerDevice* at(int device) const;
    static void settle(PerDevice& d, int device, const Collection& c, const BaseMatrix* driver,
                       std::vector<Settled>& settled);
    // One answer of a switch came (`owed` what the record settled by it): settled once the
    // switch has all its answers.
    static void answerOf(PerDevice& d, int device, const OwedAnswers::Owed& owed,
                         const QByteArray& answer, const BaseMatrix* driver,
                         std::vector<Settled>& settled);
    // Settles the oldest switch waiting on the one stream by `answer`; false when none waits.
    static bool settleOldestOnStream(PerDevice& d, int device, const QByteArray& answer,
                                     const BaseMatrix* driver, std::vector<Settled>& settled);
    // Switches whose answers are no longer awaited (their connection went, an answer in time
    // came, the bound) wait no more.
    static void dropSwitchesNotOwed(PerDevice& d);
    std::array<PerDevice, kDeviceCount> devices_;
    quint64 expected_ = 0;
};

}  // namespace vx
