/*
 * Packs a source name into drag data behind the process id and a colon, and gives the name back
 * only when that prefix is the running process's own.
 */
#include "wall/drop_source.h"

#include <QCoreApplication>
#include <QMimeData>

namespace vx {
namespace {

QByteArray processTag() {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':';
}

}  // namespace

QMimeData* newWallSourceMimeData(const QString& sourceName) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kWallSourceMimeType), processTag() + sourceName.toUtf8());
    return data;
}

std::optional<QString> wallSourceName(const QMimeData* data) {
    const QString type = QString::fromLatin1(kWallSourceMimeType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    const QByteArray payload = data->data(type);
    const QByteArray tag = processTag();
    // The colon ends the number, so process 12 does not take a payload tagged "123:".
    if (!payload.startsWith(tag))
        return std::nullopt;
    return QString::fromUtf8(payload.mid(tag.size()));
}

}  // namespace vx
