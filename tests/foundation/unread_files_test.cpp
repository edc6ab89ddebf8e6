// Files a load found in place but could not read: every file the console loads and saves
// again keeps the same rule. The load reads nothing, the operator is told once which file
// and why, no save of the run writes over the file (even once it can be read again) until a
// load reads it, and then saves work again.

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/stored_file.h"
#include "foundation/app/unread_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/users/user_mgr.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;
using namespace vx::test;

namespace {

// One kind of stored file, seen through a fresh object of its class.
class StoredObject {
public:
    virtual ~StoredObject() = default;
    // A load of the file; true when it read the file.
    virtual bool load() = 0;
    virtual bool save() = 0;
    virtual QString marker() const = 0;
    virtual void setMarker(const QString& text) = 0;
};

class StandbyObject final : public StoredObject {
public:
    bool load() override { return config_.load(); }
    bool save() override { return config_.save(); }
    QString marker() const override { return config_.masterIP; }
    void setMarker(const QString& text) override { config_.masterIP = text; }

private:
    HotStandbyConfig config_;
};

class ScheduleObject final : public StoredObject {
public:
    bool load() override { return config_.loadConfig(); }
    bool save() override { return config_.saveConfig(); }
    QString marker() const override { return config_.openDev1Cap; }
    void setMarker(const QString& text) override { config_.openDev1Cap = text; }

private:
    TimeSheduleConfig config_;
};

class AccountsObject final : public StoredObject {
public:
    AccountsObject() : users_(open()) {}
    bool load() override {
        users_.reset();  // a manager that read its file saves on its way out
        users_ = open();
        return users_->unreadFile().isEmpty();
    }
    bool save() override { return users_->save(); }
    QString marker() const override {
        const int i = users_->indexOf(QStringLiteral("Admin"));
        return i < 0 ? QString() : users_->UserCollection.at(i).FullName;
    }
    void setMarker(const QString& text) override {
        const int i = users_->indexOf(QStringLiteral("Admin"));
        UserItem& admin = i < 0 ? users_->UserCollection.add() : users_->UserCollection[i];
        admin.UserName = QStringLiteral("Admin");
        admin.FullName = text;
    }

private:
    static std::unique_ptr<UserMgr> open() {
        return std::make_unique<UserMgr>(UserMgr::defaultFileName(), UserMgr::Defaults{});
    }
    std::unique_ptr<UserMgr> users_;
};

class IniObject final : public StoredObject {
public:
    bool load() override { return ini_.load(path()); }
    bool save() override { return ini_.save(path()); }
    QString marker() const override {
        return ini_.readString(QStringLiteral("Panel"), QStringLiteral("Caption"));
    }
    void setMarker(const QString& text) override {
        ini_.writeString(QStringLiteral("Panel"), QStringLiteral("Caption"), text);
    }
    static QString path() { return configFile(QStringLiteral("Panel.ini")); }

private:
    IniFile ini_;
};

class ScrambledObject final : public StoredObject {
public:
    ScrambledObject() { load(); }
    bool load() override {
        ini_.reset();  // one that holds changes writes them on its way out
        ini_ = std::make_unique<EncryptIniFile>(path(), false);
        QObject::connect(ini_.get(), &EncryptIniFile::fileUpdated,
                         [this](bool ok) { written_ = ok; });
        return !marker().isEmpty();
    }
    bool save() override {
        written_ = false;
        ini_->updateFile();
        return written_;
    }
    QString marker() const override {
        return ini_->readString(QStringLiteral("Panel"), QStringLiteral("Caption"));
    }
    void setMarker(const QString& text) override {
        ini_->writeString(QStringLiteral("Panel"), QStringLiteral("Caption"), text);
    }
    static QString path() { return configFile(QStringLiteral("Scrambled.ini")); }

private:
    std::unique_ptr<EncryptIniFile> ini_;
    bool written_ = false;
};

struct Kind {
    const char* name;
    std::function<QString()> path;
    std::function<std::unique_ptr<StoredObject>()> make;
    // A fresh object saves without a load of its own (the account manager and the scrambled
    // settings load as they are made, so a fresh one reads the file).
    bool freshSaves = true;
};

const Kind kKinds[] = {
    {"hot standby (HSCtr.ldt)", [] { return HotStandbyConfig::getFileName(); },
     [] { return std::make_unique<StandbyObject>(); }},
    {"power buttons (TSCtr.ldt)", [] { return TimeSheduleConfig::getFileName(); },
     [] { return std::make_unique<ScheduleObject>(); }},
    {"accounts (UserData.vdt)", [] { return UserMgr::defaultFileName(); },
     [] { return std::make_unique<AccountsObject>(); }, false},
    {"settings (Panel.ini)", [] { return IniObject::path(); },
     [] { return std::make_unique<IniObject>(); }},
    {"scrambled settings (Scrambled.ini)", [] { return ScrambledObject::path(); },
     [] { return std::make_unique<ScrambledObject>(); }, false},
};

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A way a file in place becomes unreadable, and readable again with its bytes.
struct Way {
    const char* name;
    UnreadReason why;
    std::function<void(const QString& path)> spoil;
    std::function<void(const QString& path, const QByteArray& bytes)> mend;
    bool needsNonRoot = false;
};

std::vector<Way> ways() {
    std::vector<Way> out = {
        {"a folder in its place", UnreadReason::NotAFile,
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkpath(path + QStringLiteral("/inner"));
         },
         [](const QString& path, const QByteArray& bytes) {
             QDir(path).removeRecursively();
             putBytes(path, bytes);
         }},
        // Opened, a pipe would hold the load until something wrote to it.
        {"a pipe in its place", UnreadReason::NotAFile,
         [](const QString& path) {
             QFile::remove(path);
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         },
         [](const QString& path, const QByteArray& bytes) {
             QFile::remove(path);
             putBytes(path, bytes);
         }},
        {"no rights to open it", UnreadReason::NoRights,
         [](const QString& path) { injectReadFailureForTests(path, EACCES); },
         [](const QString& path, const QByteArray&) { injectReadFailureForTests(path, 0); }},
        {"a read error", UnreadReason::ReadError,
         [](const QString& path) { injectReadFailureForTests(path, EIO); },
         [](const QString& path, const QByteArray&) { injectReadFailureForTests(path, 0); }},
        // Mode bits stop no read of the superuser: these run for other users only.
        {"mode 000", UnreadReason::NoRights,
         [](const QString& path) { QFile::setPermissions(path, {}); },
         [](const QString& path, const QByteArray&) {
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true},
        {"its folder cannot be searched", UnreadReason::NoRights,
         [](const QString& path) { QFile::setPermissions(QFileInfo(path).absolutePath(), {}); },
         [](const QString& path, const QByteArray&) {
             QFile::setPermissions(QFileInfo(path).absolutePath(),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
         },
         true},
    };
    return out;
}

class UnreadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        clearUnreadFilesForTests();
        refusedFileNotices().takeNotes();
        setCurrentDeviceId(QStringLiteral("1-2-3-4"));
        freeUserMgr();
    }
    void TearDown() override {
        clearUnreadFilesForTests();
        refusedFileNotices().takeNotes();
        setCurrentDeviceId(QString());
    }
    TempDataRoot root;
};

TEST_F(UnreadFiles, AFileUnreadableAtLoadIsNotWrittenOverUntilALoadReadsIt) {
    for (const Kind& kind : kKinds) {
        for (const Way& way : ways()) {
            if (way.needsNonRoot && ::geteuid() == 0)
                continue;
            SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
            clearUnreadFilesForTests();
            refusedFileNotices().takeNotes();
            const QString path = kind.path();
            QDir(path).removeRecursively();
            QFile::remove(path);
            {
                auto writer = kind.make();
                writer->setMarker(QStringLiteral("as stored"));
                ASSERT_TRUE(writer->save());
            }
            const QByteArray stored = bytesOf(path);
            ASSERT_FALSE(stored.isEmpty());

            way.spoil(path);
            auto object = kind.make();
            EXPECT_FALSE(object->load());
            EXPECT_NE(object->marker(), QStringLiteral("as stored"));
            // Told once, with the file and why.
            const QString told = unreadFileText(path, way.why);
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path)));
            EXPECT_TRUE(told.contains(unreadReasonText(way.why)));
            EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{told});
            EXPECT_FALSE(object->load());
            EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());

            // Readable again, but not read: no save writes over it, neither this object's
            // nor that of one that never loaded it.
            way.mend(path, stored);
            object->setMarker(QStringLiteral("stand-in"));
            EXPECT_FALSE(object->save());
            if (kind.freshSaves) {
                auto other = kind.make();
                other->setMarker(QStringLiteral("another"));
                EXPECT_FALSE(other->save());
            }
            EXPECT_EQ(bytesOf(path), stored);
            EXPECT_TRUE(refusedFileNotices().takeNotes().contains(
                unreadSaveRefusedText(path, way.why)));

            // A load that reads it lets saves work again.
            ASSERT_TRUE(object->load());
            EXPECT_EQ(object->marker(), QStringLiteral("as stored"));
            object->setMarker(QStringLiteral("saved after"));
            EXPECT_TRUE(object->save());
            auto check = kind.make();
            ASSERT_TRUE(check->load());
            EXPECT_EQ(check->marker(), QStringLiteral("saved after"));
        }
    }
}

TEST_F(UnreadFiles, AnObjectThatReadNothingKeepsRefusingAfterAnotherLoadReadTheFile) {
    // The configuration read at start stands in for a file it could not read; a dialog's
    // own copy reads the file later. The first one still never writes over it.
    HotStandbyConfig first;
    first.masterIP = QStringLiteral("10.0.0.1");
    ASSERT_TRUE(first.save());
    const QString path = HotStandbyConfig::getFileName();
    const QByteArray stored = bytesOf(path);
    injectReadFailureForTests(path, EIO);
    HotStandbyConfig atStart;
    EXPECT_FALSE(atStart.load());
    EXPECT_EQ(atStart.unreadFile(), QFileInfo(path).absoluteFilePath());
    injectReadFailureForTests(path, 0);
    HotStandbyConfig dialog;
    ASSERT_TRUE(dialog.load());
    EXPECT_EQ(dialog.masterIP, QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(atStart.save());
    EXPECT_EQ(bytesOf(path), stored);
    dialog.masterIP = QStringLiteral("10.0.0.2");
    EXPECT_TRUE(dialog.save());
}

TEST_F(UnreadFiles, ALoginWithTheAccountFileUnreadableSaysSo) {
    {
        UserMgr users(UserMgr::defaultFileName(), {});
        ASSERT_TRUE(users.save());
    }
    injectReadFailureForTests(UserMgr::defaultFileName(), EACCES);
    UserMgr users(UserMgr::defaultFileName(), {});
    EXPECT_EQ(users.login(QStringLiteral("Admin"), QString()), LoginResult::AccountsUnreadable);
    EXPECT_EQ(users.unreadReason(), UnreadReason::NoRights);
}

TEST_F(UnreadFiles, OnlyANameThatIsNotThereIsMissing) {
    // The reasons of the errors a read may meet, and what a stored read makes of them.
    const struct {
        int error;
        UnreadReason why;
    } reasons[] = {
        {EACCES, UnreadReason::NoRights},       {EPERM, UnreadReason::NoRights},
        {EISDIR, UnreadReason::NotAFile},       {EMFILE, UnreadReason::NoDescriptors},
        {ENFILE, UnreadReason::NoDescriptors},  {EIO, UnreadReason::ReadError},
    };
    for (const auto& r : reasons) {
        SCOPED_TRACE(r.error);
        EXPECT_EQ(unreadReasonOf(r.error), r.why);
    }
    const QString missing = root.file(QStringLiteral("Config/none/Here.dat"));
    EXPECT_EQ(readStoredFile(missing, 1024).status, StoredFileRead::Status::Missing);
    EXPECT_EQ(readSettingsFile(missing).status, SettingsFileRead::Status::Missing);
    // A file below a plain file: its "folder" is not one.
    root.write(QStringLiteral("Config/plain"), "x");
    const QString below = root.file(QStringLiteral("Config/plain/Here.dat"));
    EXPECT_EQ(readStoredFile(below, 1024).status, StoredFileRead::Status::Missing);
    // Held files are let go by a load that finds the name gone.
    root.write(QStringLiteral("Config/Gone.dat"), "x");
    const QString gone = root.file(QStringLiteral("Config/Gone.dat"));
    injectReadFailureForTests(gone, EIO);
    EXPECT_EQ(loadStoredFile(gone, 1024).status, StoredFileRead::Status::Unreadable);
    EXPECT_TRUE(unreadFileHeld(gone).has_value());
    EXPECT_FALSE(writeFileAtomic(gone, "y"));
    QFile::remove(gone);
    EXPECT_EQ(loadStoredFile(gone, 1024).status, StoredFileRead::Status::Missing);
    EXPECT_FALSE(unreadFileHeld(gone).has_value());
    EXPECT_TRUE(writeFileAtomic(gone, "y"));
}

}  // namespace
