#include "foundation/config/data_component.h"

#include "foundation/app/file_io.h"
#include "foundation/config/component_stream.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"

#include <QtEndian>

namespace vx {

bool DataComponent::loadPlain(QByteArrayView bytes) {
    if (bytes.size() < 4 || qFromLittleEndian<std::uint32_t>(bytes.data()) != signature())
        return false;
    return readComponentStream(bytes.sliced(4), *this);
}

QByteArray DataComponent::savePlain() const {
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(signature(), out.data());
    out.append(writeComponentStream(*this));
    return out;
}

bool DataComponent::loadFromStream(QByteArrayView stream) {
    if (wrapping_ == FileWrapping::Xor && loadPlain(xorBytes(stream, keys::kComponentFileXor))) {
        return true;
    }
    return loadPlain(stream);
}

QByteArray DataComponent::saveToStream() const {
    const QByteArray plain = savePlain();
    return wrapping_ == FileWrapping::Xor ? xorBytes(plain, keys::kComponentFileXor) : plain;
}

bool DataComponent::loadFromFile(const QString& fileName) {
    const auto bytes = readWholeFile(fileName);
    return bytes && loadFromStream(*bytes);
}

bool DataComponent::saveToFile(const QString& fileName) const {
    // Accounts, edition passwords and device links: readable by their owner only.
    return writeFileAtomic(fileName, saveToStream(), FileAccess::OwnerOnly);
}

bool DataComponent::assign(const DataComponent& source) {
    if (&source == this)
        return true;
    // The unwrapped form, so that wrapped and plain classes can copy from each other.
    return loadPlain(source.savePlain());
}

}  // namespace vx
