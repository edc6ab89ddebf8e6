#include "foundation/monitor/monitor_data_list.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/text/gbk_codec.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vx {

namespace {

bool isHiddenRead(QByteArrayView data) {
    if (data.size() < 6)
        return false;
    return data.startsWith("<REID") || data.startsWith("<RIS1") || data.startsWith("<RIS2");
}

// A codec message passed through the controller: "<TMSG,slot,port,base64>".
std::optional<QByteArray> decodedCodecFrame(QByteArrayView data) {
    QStringList fields = splitCommaText(gbk::decode(data));
    if (fields.size() < 4)
        return std::nullopt;
    const bool exactForm = fields.size() == 4 && fields[0] == u"<TMSG";
    QString head = fields[0];
    head.remove(u'<');
    if (!exactForm && head.compare(u"TMSG", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString json =
        gbk::decode(QByteArray::fromBase64(fields[3].toLatin1(), QByteArray::Base64Encoding));
    // Other TMSG layouts are shown as they came, unless their payload holds an account.
    if (!exactForm && !hasJsonSecrets(json))
        return std::nullopt;
    fields[3] = maskJsonSecrets(json);
    return gbk::encode(joinCommaText(fields));
}

}  // namespace

std::optional<QByteArray> monitorDataFor(QByteArrayView data) {
    if (data.isEmpty() || data[0] == '\0')
        return std::nullopt;
    if (isHiddenRead(data))
        return std::nullopt;
    // A secret that the cut would split is still seen whole in the margin and masked.
    constexpr qsizetype kLookedAt = MonitorDataList::kMaxRecordBytes + 1024;
    const QByteArrayView head = data.first(qMin(data.size(), kLookedAt));
    std::optional<QByteArray> decoded = decodedCodecFrame(head);
    QByteArray shown = maskSecretsInBytes(decoded ? QByteArrayView(*decoded) : head);
    shown.truncate(MonitorDataList::kMaxRecordBytes);
    shown.squeeze();
    return shown;
}

MonitorDataList::MonitorDataList(QObject* parent) : QObject(parent) {}

void MonitorDataList::add(const QString& kindText, const QString& portText, QByteArrayView data) {
    std::optional<QByteArray> bytes = monitorDataFor(data);
    if (!bytes)
        return;
    MonitorRecord record{kindText, maskSecrets(portText), QDateTime::currentDateTime(),
                         std::move(*bytes)};
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, record = std::move(record)]() mutable { append(std::move(record)); },
            Qt::QueuedConnection);
        return;
    }
    append(std::move(record));
}

void MonitorDataList::append(MonitorRecord record) {
    records_.append(std::move(record));
    while (records_.size() > kCapacity)
        records_.removeFirst();
    Q_EMIT recordsChanged();
}

void MonitorDataList::clear() {
    records_.clear();
    Q_EMIT recordsChanged();
}

void MonitorDataList::countDropped(const QString& portText) {
    ++droppedCount_;
    lastDroppedPeer_ = portText;
}

void countStrangerDatagram(const QString& portText) {
    monitorDataList().countDropped(portText);
}

MonitorDataList& monitorDataList() {
    // Lives until the process ends, on the application's thread.
    static MonitorDataList* list = [] {
        auto* l = new MonitorDataList();
        if (QCoreApplication::instance())
            l->moveToThread(QCoreApplication::instance()->thread());
        return l;
    }();
    return *list;
}

void addMonitorData(const QString& kindText, const QString& portText, QByteArrayView data) {
    monitorDataList().add(kindText, portText, data);
}

}  // namespace vx
