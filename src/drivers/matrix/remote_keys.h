#pragma once
// The keypad of a matrix that is driven by the keys of its own control keypad: rows of keys
// and number fields. A driver fills it; the matrix panel draws it and hands it back with the
// current field values when a key is pressed or released.

#include <QKeySequence>
#include <QString>
#include <memory>
#include <vector>

namespace vx::matrix {

class RemoteItem {
public:
    virtual ~RemoteItem() = default;
    QString caption;
    double position = 0;  // place within the row, counted from 1
};

class RemoteKey : public RemoteItem {
public:
    int keyCode = 0;        // the device's code of the key
    QKeySequence shortCut;  // empty: none
};

class RemoteParam : public RemoteItem {
public:
    QString name;
    int minValue = 0;
    int maxValue = 0;
    int value = 0;
};

// One row: divided into colCount equal columns, at line `position` among the rows. Owns
// its items.
class RemoteKeyRow {
public:
    RemoteKeyRow(int colCount, double position) : colCount(colCount), position(position) {}

    int colCount;
    double position;

    // Append an item and return its index in the row.
    int addKey(int keyCode, const QString& caption, double position,
               const QKeySequence& shortCut = {});
    int addParam(const QString& name, int minValue, double position, int maxValue, int value);
    int count() const { return int(items_.size()); }
    // 0-based; nullptr outside the row.
    RemoteItem* getItem(int index) const;

private:
    std::vector<std::unique_ptr<RemoteItem>> items_;
};

// The keypad: owns its rows.
class RemoteCtrl {
public:
    RemoteKeyRow& addRow(int colCount, double position);
    int count() const { return int(rows_.size()); }
    RemoteKeyRow* getRow(int index) const;
    // The first parameter field, rows and items in order, whose name equals `name` without
    // regard to case; keys are skipped. nullptr when none.
    RemoteParam* findParam(const QString& name) const;

private:
    std::vector<std::unique_ptr<RemoteKeyRow>> rows_;
};

}  // namespace vx::matrix
