#pragma once
// The decoder source editor's rows as an item model: one list of rows in the rows' order (a
// group, then the rows under it; the view shows the groups by indenting), the editor's
// columns, texts worked out from the rows when shown (no copy per row), typed values checked
// and kept. The model watches the rows, so an add or a delete tells the view of the touched
// rows only, a range add of its rows in one step, and a move or a fresh fill as one reset. A
// row's place and number are read from the rows' order, so no edit walks the list.

#include "codecs/source_editor/source_rows.h"

#include <QAbstractItemModel>
#include <functional>

namespace vx::codecs {

class SourceRowModel final : public QAbstractItemModel, private SourceRowWatcher {
    Q_OBJECT
public:
    enum Column {
        kColId,
        kColType,
        kColIP,
        kColPort,
        kColProtocol,
        kColQuality,
        kColUser,
        kColPassword,
        kColDisp,
        kColChannel,
        kColSubChannel,
        kColSDKPort,
        kColLocalID,
        kColLocalPwd,
        kColServerIP,
        kColServerPort,
        kColumnCount
    };

    SourceRowModel(SourceRowTree& rows, QObject* parent = nullptr);
    ~SourceRowModel() override;

    // Told of a typed text longer than the catalogue keeps (the column's title and its limit
    // in bytes); the row keeps its value.
    std::function<void(const QString& column, int limit)> tooLong;

    SourceRow* rowAt(const QModelIndex& index) const;
    QModelIndex indexOf(const SourceRow* row, int column = 0) const;
    // Every row shown anew (after a change the rows were not told of).
    void reload();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A typed text in the edit role: kept as the row's value, or refused (false) when longer
    // than the catalogue keeps.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void addingRows(int first, int last) override;
    void addedRows() override;
    void removingRows(int first, int last) override;
    void removedRows() override;
    void reshaping() override;
    void reshaped() override;

    QString text(const SourceRow& row, int column) const;

    SourceRowTree& rows_;
    QStringList headers_;
};

}  // namespace vx::codecs
