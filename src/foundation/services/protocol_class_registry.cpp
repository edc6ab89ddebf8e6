/*
 * Keeps two process-wide slots, one for matrix switchers and one for display panels, and answers
 * class lookups from whichever registry each holds. The setters replace a slot's registry, the
 * getters hand out a reference to it, and the count, id and name shorthands go through those
 * getters, so a newly installed registry shows at the next call.
 */
#include "foundation/services/protocol_class_registry.h"

namespace vx {
namespace {

struct Slot {
    std::shared_ptr<const ProtocolClassRegistry> registry =
        std::make_shared<EmptyProtocolClassRegistry>();

    void set(std::shared_ptr<const ProtocolClassRegistry> r) {
        // Null never gets stored, so the getters can dereference the pointer without a check.
        registry = r ? std::move(r) : std::make_shared<EmptyProtocolClassRegistry>();
    }
};

Slot& matrixSlot() {
    static Slot slot;
    return slot;
}

Slot& largeScrSlot() {
    static Slot slot;
    return slot;
}

QString idAt(const ProtocolClassRegistry& r, int index) {
    const auto info = r.classAt(index);
    return info ? info->id : QString();
}

QString nameAt(const ProtocolClassRegistry& r, int index) {
    const auto info = r.classAt(index);
    return info ? info->name : QString();
}

}  // namespace

void setMatrixClassRegistry(std::shared_ptr<const ProtocolClassRegistry> registry) {
    matrixSlot().set(std::move(registry));
}

void setLargeScrClassRegistry(std::shared_ptr<const ProtocolClassRegistry> registry) {
    largeScrSlot().set(std::move(registry));
}

// The slot shares ownership of the registry; do not keep this reference across
// setMatrixClassRegistry(), which may destroy the object behind it.
const ProtocolClassRegistry& matrixClassRegistry() {
    return *matrixSlot().registry;
}

const ProtocolClassRegistry& largeScrClassRegistry() {
    return *largeScrSlot().registry;
}

int matrixClassCount() {
    return matrixClassRegistry().count();
}

QString matrixClassId(int index) {
    return idAt(matrixClassRegistry(), index);
}

QString matrixClassName(int index) {
    return nameAt(matrixClassRegistry(), index);
}

int largeScrClassCount() {
    return largeScrClassRegistry().count();
}

QString largeScrClassId(int index) {
    return idAt(largeScrClassRegistry(), index);
}

QString largeScrClassName(int index) {
    return nameAt(largeScrClassRegistry(), index);
}

}  // namespace vx
