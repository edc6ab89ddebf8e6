#pragma once
// What the foundation and the main window see of the registries of device protocol classes
// (matrix switchers and display panels). The driver families install their registries at
// start-up; until then each slot holds an empty registry, so every lookup finds nothing.

#include <QString>
#include <memory>
#include <optional>

namespace vx {

struct ProtocolClassInfo {
    QString id;    // stored in settings, e.g. "Korvane"
    QString name;  // display name
};

// Registered protocol classes, kept sorted by display name.
class ProtocolClassRegistry {
public:
    virtual ~ProtocolClassRegistry() = default;
    virtual int count() const = 0;
    // Nullopt for an index outside 0 .. count() - 1.
    virtual std::optional<ProtocolClassInfo> classAt(int index) const = 0;
};

class EmptyProtocolClassRegistry final : public ProtocolClassRegistry {
public:
    int count() const override { return 0; }
    std::optional<ProtocolClassInfo> classAt(int) const override { return std::nullopt; }
};

// Installs a registry (nullptr: back to the empty one). Main thread, at start-up.
void setMatrixClassRegistry(std::shared_ptr<const ProtocolClassRegistry> registry);
void setLargeScrClassRegistry(std::shared_ptr<const ProtocolClassRegistry> registry);
const ProtocolClassRegistry& matrixClassRegistry();
const ProtocolClassRegistry& largeScrClassRegistry();

// Shorthands over the installed registries; id and name are empty outside the range.
int matrixClassCount();
QString matrixClassId(int index);
QString matrixClassName(int index);
int largeScrClassCount();
QString largeScrClassId(int index);
QString largeScrClassName(int index);

}  // namespace vx
