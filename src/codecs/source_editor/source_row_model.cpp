/*
 * Presents the rows of a SourceRowTree to Qt views as a flat table and writes edited cells
 * straight back into those rows. A read goes from an index through rowAt() to the row and then to
 * text(), which formats one cell. An edit has to pass flags() and the length check in setData()
 * before a field changes. Adds, removals and reorderings come in through the watcher calls, which
 * have to arrive in pairs around the change so that Qt's begin and end functions enclose it.
 */
#include "codecs/source_editor/source_row_model.h"

#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "foundation/text/gbk_codec.h"

#include <algorithm>

namespace vx::codecs {

namespace {

// Shown for a password of whatever length, and recognised again in setData() as "not changed".
const QString kRowModelMasked = QStringLiteral("******");

// The longest text (GBK bytes) the catalogue keeps of a column; 0 for columns without text.
int rowModelTextLimit(int column, bool group) {
    using M = SourceRowModel;
    // A group has a name and nothing else to type. The 0 makes setData() skip its length check.
    if (group)
        return column == M::kColDisp ? kSourceNameBytes : 0;
    switch (column) {
        case M::kColIP:
            return kSourceAddressBytes;
        case M::kColUser:
        case M::kColPassword:
            return kSourceAccountBytes;
        case M::kColDisp:
            return kSourceNameBytes;
        case M::kColLocalID:
        case M::kColLocalPwd:
            return kSourceLocalBytes;
        case M::kColServerIP:
            return kSourceServerIpBytes;
        default:
            return 0;
    }
}

}  // namespace

SourceRowModel::SourceRowModel(SourceRowTree& rows, QObject* parent)
    : QAbstractItemModel(parent), rows_(rows) {
    // Listed in the order of the Column enum, because headerData() uses the column number as the
    // index. The assertion below catches a missing or extra title, but not two that are swapped.
    const char* keys[] = {
        "SDecSrcColId",       "SDecSrcColType",     "SDecSrcColIP",         "SDecSrcColPort",
        "SDecSrcColProtocol", "SDecSrcColQuality",  "SDecSrcColUser",       "SDecSrcColPassword",
        "SDecSrcColDisp",     "SDecSrcColChannel",  "SDecSrcColSubChannel", "SDecSrcColSDKPort",
        "SDecSrcColLocalID",  "SDecSrcColLocalPwd", "SDecSrcColServerIP",   "SDecSrcColServerPort"};
    static_assert(std::size(keys) == kColumnCount);
    for (const char* key : keys)
        headers_ << srcText(key);
    // From here on the rows report their changes to this model. It holds them by reference, so
    // they have to outlive it; the destructor still calls them to sign off.
    rows_.setWatcher(this);
}

SourceRowModel::~SourceRowModel() {
    rows_.setWatcher(nullptr);
}

// An index of another model, such as a proxy, is turned away, since its internal pointer need not
// be a SourceRow.
SourceRow* SourceRowModel::rowAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == this
               ? static_cast<SourceRow*>(index.internalPointer())
               : nullptr;
}

// A row that is not in the order has a negative place and gives an invalid index.
QModelIndex SourceRowModel::indexOf(const SourceRow* row, int column) const {
    const int place = rows_.order().placeOf(row);
    return place < 0 || column < 0 || column >= kColumnCount
               ? QModelIndex()
               : createIndex(place, column, const_cast<SourceRow*>(row));
}

// An empty reset: views drop their indexes and selection and read everything again.
void SourceRowModel::reload() {
    beginResetModel();
    endResetModel();
}

QModelIndex SourceRowModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column < 0 || column >= kColumnCount)
        return {};
    SourceRow* r = rows_.order().at(row);
    return r ? createIndex(row, column, r) : QModelIndex();
}

QModelIndex SourceRowModel::parent(const QModelIndex&) const {
    return {};
}

// Zero under a valid parent keeps the table flat; without it each row would seem to contain the
// whole list again.
int SourceRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.order().size();
}

int SourceRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

bool SourceRowModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

// The editor gets this same text, so setData() has to be able to read back what is produced here,
// including the custom type name and the password mask.
QString SourceRowModel::text(const SourceRow& r, int column) const {
    if (r.group)
        return column == kColDisp ? r.name : QString();
    switch (column) {
        case kColId:
            return QString::number(rows_.number(&r));
        case kColType:
            return r.factory.isEmpty() ? srcText("SDecSrcCustom") : r.factory;
        case kColIP:
            return r.ip;
        case kColPort:
            return QString::number(r.port);
        case kColProtocol:
            return decSrcProtocolName(r.protocol);
        case kColQuality:
            return decSrcQualityName(r.quality);
        case kColUser:
            return r.userName;
        case kColPassword:
            return r.password.isEmpty() ? QString() : kRowModelMasked;
        case kColDisp:
            return r.name;
        case kColChannel:
            return QString::number(r.channel);
        case kColSubChannel:
            return QString::number(r.subChannel);
        case kColSDKPort:
            return QString::number(r.sdkPort);
        case kColLocalID:
            return r.localId;
        case kColLocalPwd:
            return r.localPwd.isEmpty() ? QString() : kRowModelMasked;
        case kColServerIP:
            return r.server28181Ip;
        case kColServerPort:
            return QString::number(r.server28181Port);
        default:
            return {};
    }
}

QVariant SourceRowModel::data(const QModelIndex& index, int role) const {
    const SourceRow* r = rowAt(index);
    if (!r || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(*r, index.column());
}

// Refusals leave the row untouched and send no signal. The flags test also turns away the id
// column and, on a group, everything except its name.
bool SourceRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    SourceRow* r = rowAt(index);
    const int column = index.column();
    if (!r || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString typed = value.toString();
    // Out-of-range numbers are clamped and unreadable ones become 0: with a maximum of 65535,
    // "70000" gives 65535, "-5" gives 0 and "abc" gives 0.
    const auto number = [&](int max) { return std::clamp(typed.trimmed().toInt(), 0, max); };
    // A text longer than the catalogue keeps is refused with its limit, not cut when saved.
    const int limit = rowModelTextLimit(column, r->group);
    const bool address = column == kColIP || column == kColServerIP;
    const bool masked =
        (column == kColPassword || column == kColLocalPwd) && typed == kRowModelMasked;
    // The limit counts encoded bytes, not characters: in GBK a Chinese character takes two, so six
    // of them count as 12. Addresses are measured trimmed because they are stored trimmed. The
    // mask is exempt, as it is never stored.
    if (limit > 0 && !masked && gbk::encode(address ? typed.trimmed() : typed).size() > limit) {
        if (tooLong)
            tooLong(headers_.value(column), limit);
        return false;
    }
    switch (r->group ? int(kColDisp) : column) {
        case kColType:
            // The counterpart of text(): the shown name for a custom source is stored as an empty
            // factory.
            r->factory = typed == srcText("SDecSrcCustom") ? QString() : typed;
            break;
        case kColIP:
            r->ip = typed.trimmed();
            break;
        case kColPort:
            r->port = number(65535);
            break;
        case kColProtocol:
            r->protocol = decSrcProtocolFromText(typed);
            break;
        case kColQuality:
            r->quality = decSrcQualityFromText(typed);
            break;
        case kColUser:
            r->userName = typed;
            break;
        case kColPassword:
            // An editor closed without a change returns the mask, and the stored password then
            // stays. The call still reports success.
            if (!masked)
                r->password = typed;
            break;
        case kColDisp:
            r->name = typed;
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
            r->localId = typed;
            break;
        case kColLocalPwd:
            if (!masked)
                r->localPwd = typed;
            break;
        case kColServerIP:
            r->server28181Ip = typed.trimmed();
            break;
        case kColServerPort:
            r->server28181Port = number(65535);
            break;
        default:
            return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SourceRowModel::flags(const QModelIndex& index) const {
    const SourceRow* r = rowAt(index);
    if (!r)
        return Qt::NoItemFlags;
    // The rows under a group follow it in the same list.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A source can be edited in every column except its id, a group only in kColDisp.
    if (index.column() != kColId && (!r->group || index.column() == kColDisp))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SourceRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range is tested because at() must not be given a section outside the list.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return headers_.at(section);
}

// Has to be called before the rows are inserted. Both positions are inclusive, so three rows added
// at place 5 are announced as 5 and 7.
void SourceRowModel::addingRows(int first, int last) {
    beginInsertRows({}, first, last);
}

void SourceRowModel::addedRows() {
    endInsertRows();
}

// Called while the rows are still in the order, since Qt needs the old positions to adjust its
// persistent indexes; removedRows() follows once they are gone.
void SourceRowModel::removingRows(int first, int last) {
    beginRemoveRows({}, first, last);
}

void SourceRowModel::removedRows() {
    endRemoveRows();
}

// A reset discards the views' indexes, so no single moves need to be described. Until reshaped()
// runs, views should not read the model.
void SourceRowModel::reshaping() {
    beginResetModel();
}

void SourceRowModel::reshaped() {
    endResetModel();
}

}  // namespace vx::codecs
