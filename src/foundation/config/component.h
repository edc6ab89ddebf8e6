#pragma once
// A named object that is the root of a component stream. Its base property is `Tag`,
// written only when it is not 0; the name is the stream's object name, never a property.

#include "foundation/config/persistent.h"

#include <QString>

namespace vx {

class Component : public Persistent {
public:
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void declareProperties(PropertyTable& table) override;

    // Runs after a component stream was read completely into this object.
    virtual void loaded() {}

private:
    QString name_;
    int tag_ = 0;
};

}  // namespace vx
