/*
 * Copies an item by writing its published properties to a memory buffer and reading them back
 * through the target's own table, so item classes need no copy code of their own.
 */
#include "foundation/config/data_collection.h"

#include "foundation/config/property_table.h"

namespace vx {

bool DataCollectionItem::assign(const DataCollectionItem& source) {
    if (&source == this)
        return true;
    if (source.streamClassName() != streamClassName())
        return false;
    // Every published property of the source, written and read back by name.
    ComponentWriter w;
    PropertyTable sourceTable;
    const_cast<DataCollectionItem&>(source).declareProperties(sourceTable);
    sourceTable.writeRecords(w, true);
    w.writeListEnd();
    PropertyTable table;
    declareProperties(table);
    try {
        ComponentReader r(w.bytes());
        table.readRecords(r);
    } catch (const ComponentStreamError&) {
        // Properties read before the failure may already have changed.
        return false;
    }
    return true;
}

}  // namespace vx
