#include "foundation/config/data_component.h"

#include "foundation/app/file_io.h"
#include "foundation/app/stored_file.h"
#include "foundation/config/component_stream.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"

#include <QDir>
#include <QFileInfo>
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
    const std::unique_ptr<DataComponent> blank = makeBlank();
    if (!blank) {
        if (wrapping_ == FileWrapping::Xor && loadPlain(xorBytes(stream, keys::kComponentFileXor)))
            return true;
        return loadPlain(stream);
    }
    // The form that reads whole on a blank object is the one this object reads; a form that
    // breaks part-way never reaches it.
    if (wrapping_ == FileWrapping::Xor) {
        const QByteArray unwrapped = xorBytes(stream, keys::kComponentFileXor);
        if (blank->loadPlain(unwrapped))
            return blank->holdsUsableValues() && loadPlain(unwrapped);
    }
    const std::unique_ptr<DataComponent> plainBlank =
        wrapping_ == FileWrapping::Xor ? makeBlank() : nullptr;
    DataComponent& probe = plainBlank ? *plainBlank : *blank;
    if (!probe.loadPlain(stream) || !probe.holdsUsableValues())
        return false;
    return loadPlain(stream);
}

QByteArray DataComponent::saveToStream() const {
    const QByteArray plain = savePlain();
    return wrapping_ == FileWrapping::Xor ? xorBytes(plain, keys::kComponentFileXor) : plain;
}

namespace {

QString componentFileKey(const QString& fileName) {
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

}  // namespace

DataComponent::FileLoad DataComponent::loadFile(const QString& fileName) {
    constexpr qint64 kMaxComponentFileBytes = qint64{256} * 1024 * 1024;
    const StoredFileRead file = loadStoredFile(fileName, kMaxComponentFileBytes);
    if (!unreadFile_.isEmpty() && componentFileKey(fileName) == unreadFile_)
        unreadFile_.clear();
    switch (file.status) {
        case StoredFileRead::Status::Missing:
            return FileLoad::Missing;
        case StoredFileRead::Status::Unreadable:
            unreadFile_ = componentFileKey(fileName);
            unreadWhy_ = file.why;
            return FileLoad::Unreadable;
        case StoredFileRead::Status::TooLarge:
            return FileLoad::Damaged;
        case StoredFileRead::Status::Read:
            break;
    }
    return loadFromStream(file.bytes) ? FileLoad::Loaded : FileLoad::Damaged;
}

DataComponent::FileLoad DataComponent::loadFileOrKeepDamaged(const QString& fileName) {
    const FileLoad load = loadFile(fileName);
    if (load == FileLoad::Damaged)
        keepAndTellDamagedFile(fileName);
    return load;
}

bool DataComponent::saveToFile(const QString& fileName) const {
    // What this object holds stands in for a file it could not read: never written over it,
    // even when another load has read the file since.
    if (!unreadFile_.isEmpty() && componentFileKey(fileName) == unreadFile_) {
        tellSaveRefused(fileName, unreadWhy_);
        return false;
    }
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
