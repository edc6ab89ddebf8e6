/*
 * Answers host questions from a table of past look-ups and starts a look-up when the table has
 * nothing current. resolve asks known first; without a result there, it queues the callback in the
 * name's entry and calls lookup_ unless one is already pending. answer then stores the outcome
 * with its expiry and runs the queued callbacks. Blank hosts and address texts are settled in
 * known and get no entry.
 */
#include "foundation/device/host_resolver.h"

#include "foundation/device/monotonic_clock.h"

#include <QHostInfo>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// Names compare without case, as the resolver treats them.
QString nameKey(const QString& host) {
    return host.trimmed().toLower();
}

}  // namespace

HostResolver::Lookup HostResolver::systemLookup() {
    return [](const QString& name, QObject* context, Answer answer) {
        QHostInfo::lookupHost(name, context, [answer = std::move(answer)](const QHostInfo& info) {
            if (info.error() != QHostInfo::NoError)
                answer({}, info.errorString());
            else
                answer(info.addresses(), QString());
        });
    };
}

HostResolver::HostResolver(const MonotonicClock& clock, Lookup lookup, QObject* parent)
    : QObject(parent), clock_(clock), lookup_(lookup ? std::move(lookup) : systemLookup()) {}

HostResolver::~HostResolver() = default;

HostResolver::Result HostResolver::known(const QString& host) const {
    const QString text = host.trimmed();
    if (text.isEmpty())
        return {State::Failed, {}, QStringLiteral("no host given")};
    QHostAddress address;
    // An IPv6 address text is accepted here, although look-ups yield IPv4 only.
    if (address.setAddress(text))
        return {State::Known, address, {}};
    const auto it = entries_.constFind(nameKey(text));
    // An expired entry stays in the table but reads as Unknown; resolve then reuses it.
    if (it == entries_.constEnd() || it->pending || clock_.nowMs() >= it->until)
        return {};
    return it->result;
}

bool HostResolver::lookingUp(const QString& host) const {
    const auto it = entries_.constFind(nameKey(host));
    return it != entries_.constEnd() && it->pending;
}

void HostResolver::resolve(const QString& host, std::function<void(const Result&)> done) {
    const Result now = known(host);
    if (now.state != State::Unknown) {
        // The callback can run before resolve returns, so callers must be ready for that.
        done(now);
        return;
    }
    const QString key = nameKey(host);
    Entry& e = entries_[key];
    e.waiters.push_back(std::move(done));
    if (e.pending)
        return;
    // Set before lookup_ is called, because answer ignores an entry that is not pending and a
    // look-up may answer at once.
    e.pending = true;
    ++lookups_;
    QPointer<HostResolver> self(this);
    const QString name = host.trimmed();
    lookup_(name, this,
            [self, key, name](const QList<QHostAddress>& addresses, const QString& error) {
                if (self)
                    self->answer(key, name, addresses, error);
            });
}

void HostResolver::answer(const QString& key, const QString& name,
                          const QList<QHostAddress>& addresses, const QString& error) {
    const auto it = entries_.find(key);
    if (it == entries_.end() || !it->pending)
        return;
    Result r;
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            r = {State::Known, a, {}};
            break;
        }
    }
    if (r.state != State::Known) {
        const QString why = !error.isEmpty() ? error : QStringLiteral("no IPv4 address");
        r = {State::Failed, {}, QStringLiteral("host %1 not found: %2").arg(name, why)};
    }
    it->pending = false;
    it->result = r;
    // Answered at 1000 ms, an address holds until 301000 and a failure until 11000.
    it->until = clock_.nowMs() + (r.state == State::Known ? kLifetimeMs : kRetryAfterMs);
    std::vector<std::function<void(const Result&)>> waiters;
    waiters.swap(it->waiters);
    // A waiter may ask again (and change the table): the entry is not used after this.
    for (auto& w : waiters)
        w(r);
}

}  // namespace vx
