#pragma once
// Base of every configuration object kept as a file of its own. The file is a 4-byte
// signature (AA 55 FF 00) followed by the object's component stream, so its published
// properties are the file's keys: files of older or newer editions still load (unknown
// keys skipped, missing keys keep the defaults).
//
// Wrapped classes XOR the whole file with one fixed key byte. They read the wrapped form
// first and the plain form second, and always write the wrapped form.

#include "foundation/app/unread_files.h"
#include "foundation/config/component.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>

namespace vx {

class DataComponent : public Component {
public:
    static constexpr std::uint32_t kSignature = 0x00FF55AA;
    enum class FileWrapping { Plain, Xor };

    std::uint32_t signature() const { return kSignature; }
    FileWrapping wrapping() const { return wrapping_; }

    enum class FileLoad {
        Loaded,
        Missing,     // no file of that name: the properties keep what they held
        Unreadable,  // there but not readable: nothing read, and nothing written over it
        Damaged,     // read (or far too large) and not such a file
    };
    // What a load of the file found. An unreadable file is held for this run (unread_files.h:
    // logged and told once); this object's saves of it are refused until its own load of it
    // reads it.
    FileLoad loadFile(const QString& fileName);
    // False when the file is missing or does not load.
    bool loadFromFile(const QString& fileName) { return loadFile(fileName) == FileLoad::Loaded; }
    // loadFile for an object whose defaults stand in for a damaged file: a damaged or cut
    // file leaves the object as it was, keeps a copy beside it and is told
    // (keepAndTellDamagedFile); the file stays until a save replaces it.
    FileLoad loadFileOrKeepDamaged(const QString& fileName);
    // Creates missing folders and replaces the file atomically: a failed save leaves the
    // previous file whole. The file is readable by its owner only (accounts, passwords).
    // Refused (false, told) for a file this object's last load of it found unreadable.
    bool saveToFile(const QString& fileName) const;
    // The file this object's last load found unreadable, and why; empty when none.
    QString unreadFile() const { return unreadFile_; }
    UnreadReason unreadReason() const { return unreadWhy_; }

    // The whole content of a file or memory stream, taken only whole: false, having set
    // nothing, when the signature does not match or the stream is cut or broken anywhere.
    // (The stream is read into a blank object of the class first, makeBlank(); a class
    // without one is read directly and keeps what was read before a break.)
    bool loadFromStream(QByteArrayView stream);
    QByteArray saveToStream() const;

    // Copies the properties whose names both objects have: the source is written and read
    // back into this object (properties the source does not write keep their values here).
    bool assign(const DataComponent& source);

protected:
    explicit DataComponent(FileWrapping wrapping = FileWrapping::Plain) : wrapping_(wrapping) {}

    // A blank object of this object's class, with its defaults and nothing read from disk, on
    // which a stream is tried before this object takes any of it. Every class whose files or
    // records are loaded into a live object has one; nullptr only for a class whose streams
    // its owner reads into fresh objects itself (the plan tree).
    virtual std::unique_ptr<DataComponent> makeBlank() const { return nullptr; }
    // Whether what was read holds only values the console can use; a stream that reads whole
    // but gives others is damaged as well (checked on the blank object, so nothing of it is
    // taken).
    virtual bool holdsUsableValues() const { return true; }

private:
    bool loadPlain(QByteArrayView bytes);
    QByteArray savePlain() const;

    FileWrapping wrapping_;
    QString unreadFile_;
    UnreadReason unreadWhy_ = UnreadReason::ReadError;
};

}  // namespace vx
