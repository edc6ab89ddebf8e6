#pragma once
// Host names of the device links looked up without waiting: an address text stands for
// itself; a name is looked up once in the background and its IPv4 address kept for a
// lifetime (kLifetimeMs); a failed look-up is kept for a short while (kRetryAfterMs), so sends
// meanwhile fail at once with its reason, and the next send after it looks up again. One
// look-up per name runs at a time; everyone who asked for the name meanwhile is answered when
// it ends, in the order they asked.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace vx {

class MonotonicClock;

class HostResolver : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLifetimeMs = 5 * 60 * 1000;
    static constexpr qint64 kRetryAfterMs = 10 * 1000;

    // One look-up of a name, answered once on this object's thread with the name's addresses
    // (none and a reason when it failed); `context` going away drops the answer.
    using Answer = std::function<void(const QList<QHostAddress>& addresses, const QString& error)>;
    using Lookup = std::function<void(const QString& name, QObject* context, Answer answer)>;
    // The system's resolver, in the background (QHostInfo::lookupHost).
    static Lookup systemLookup();

    // `lookup` empty: the system's resolver.
    explicit HostResolver(const MonotonicClock& clock, Lookup lookup = {},
                          QObject* parent = nullptr);
    ~HostResolver() override;
    // Replaces how names are looked up (empty: the system's resolver); for tests.
    void setLookup(Lookup lookup) { lookup_ = lookup ? std::move(lookup) : systemLookup(); }

    enum class State { Known, Failed, Unknown };
    struct Result {
        State state = State::Unknown;
        QHostAddress address;  // Known
        QString error;         // Failed: names the host and says why
    };
    // What is known of `host` now, without asking anyone: an address text at once, a name
    // looked up within its lifetime (or failed within the retry pause).
    Result known(const QString& host) const;
    // `done` gets the outcome: at once when known() has one, else when the look-up it starts
    // (or joins) ends.
    void resolve(const QString& host, std::function<void(const Result&)> done);
    // Whether a look-up of the name runs now.
    bool lookingUp(const QString& host) const;
    // Look-ups started, for tests and the monitor.
    int lookups() const { return lookups_; }

private:
    struct Entry {
        Result result;
        qint64 until = 0;  // the result holds until then
        bool pending = false;
        std::vector<std::function<void(const Result&)>> waiters;
    };
    void answer(const QString& key, const QString& name, const QList<QHostAddress>& addresses,
                const QString& error);

    const MonotonicClock& clock_;
    Lookup lookup_;
    QHash<QString, Entry> entries_;  // by the name without case
    int lookups_ = 0;
};

}  // namespace vx
