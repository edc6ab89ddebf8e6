/*
 * Fills the keypad and looks up its rows, items and number fields. Rows and items are held through
 * unique_ptr, so a pointer or reference given out stays valid while more are appended, and ends
 * with its owner. An index is the order of appending; the position is stored but never sorts
 * anything.
 */
#include "drivers/matrix/remote_keys.h"

namespace vx::matrix {

int RemoteKeyRow::addKey(int keyCode, const QString& caption, double pos,
                         const QKeySequence& shortCut) {
    auto key = std::make_unique<RemoteKey>();
    key->keyCode = keyCode;
    key->caption = caption;
    key->position = pos;
    key->shortCut = shortCut;
    items_.push_back(std::move(key));
    return count() - 1;
}

int RemoteKeyRow::addParam(const QString& name, int minValue, double pos, int maxValue, int value) {
    auto param = std::make_unique<RemoteParam>();
    param->name = name;
    param->minValue = minValue;
    param->position = pos;
    param->maxValue = maxValue;
    param->value = value;
    items_.push_back(std::move(param));
    return count() - 1;
}

RemoteItem* RemoteKeyRow::getItem(int index) const {
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && index < count() ? items_[size_t(index)].get() : nullptr;
}

RemoteKeyRow& RemoteCtrl::addRow(int colCount, double position) {
    rows_.push_back(std::make_unique<RemoteKeyRow>(colCount, position));
    return *rows_.back();
}

RemoteKeyRow* RemoteCtrl::getRow(int index) const {
    return index >= 0 && index < count() ? rows_[size_t(index)].get() : nullptr;
}

RemoteParam* RemoteCtrl::findParam(const QString& name) const {
    for (const auto& row : rows_) {
        for (int i = 0; i < row->count(); ++i) {
            // The cast gives null for a RemoteKey, which is how keys are passed over.
            auto* param = dynamic_cast<RemoteParam*>(row->getItem(i));
            if (param && param->name.compare(name, Qt::CaseInsensitive) == 0)
                return param;
        }
    }
    return nullptr;
}

}  // namespace vx::matrix
