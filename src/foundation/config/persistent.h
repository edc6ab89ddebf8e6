#pragma once
// Base of every object that takes part in the component stream: it names its class for the
// stream and declares its published properties, in order, on a PropertyTable.

#include <QString>

namespace vx {

class PropertyTable;

class Persistent {
public:
    virtual ~Persistent() = default;

    // The class name written into streams ("THotStandbyConfig").
    virtual QString streamClassName() const = 0;

    // Declares the published properties in declaration order, the base class's first.
    // Bindings refer to this object, so the table must not outlive it.
    virtual void declareProperties(PropertyTable& table) = 0;

protected:
    Persistent() = default;
    Persistent(const Persistent&) = default;
    Persistent& operator=(const Persistent&) = default;
};

}  // namespace vx
