/*
 * Keeps the state that the main window's logic classes share. The main configuration file is
 * opened with the context, while the device-data file comes and goes with openDeviceData() and
 * closeDeviceData(). Both report failed writes through the same handler and are written on demand
 * by flushFiles(). The group setters ignore a number outside the range, so the current group stays
 * a valid index.
 */
#include "main/context/main_context.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "main/channels/channel_list.h"
#include "wall/wnd_mgr.h"

namespace vx {
namespace {

class DebugLogWriter final : public OperationLogWriter {
public:
    void addOperationLog(const QString& action, const QString& content) override {
        debugLog(QStringLiteral("OptLog"), action + u' ' + content);
    }
};

}  // namespace

MainContext::MainContext(MainServices services)
    : config_(std::make_unique<EncryptIniFile>(configFile(QStringLiteral("Config.ini")), true)),
      channels_(std::make_unique<ChannelList>()),
      services_(std::move(services)),
      opLog_(std::make_shared<DebugLogWriter>()) {
    completeWithUnavailable(services_);
    watchWrites(*config_);
}

void MainContext::watchWrites(EncryptIniFile& file) {
    // The handler shares ownership of the set of failing paths, so it needs no pointer to the
    // context. A path enters the set at its first failed write and leaves it at the next good one:
    // fail, fail, good, fail gives two notes.
    QObject::connect(&file, &EncryptIniFile::fileUpdated, &file,
                     [failing = failingWrites_, path = file.fileName()](bool ok) {
                         if (ok) {
                             failing->remove(path);
                         } else if (!failing->contains(path)) {
                             failing->insert(path);
                             refusedFileNotices().addNote(fileNotWrittenText(path));
                         }
                     });
}

MainContext::~MainContext() {
    // The services may still refer to the files: free them first.
    services_ = MainServices{};
    deviceData_.reset();
    config_.reset();
}

EncryptIniFile& MainContext::openDeviceData() {
    // The old file must be gone before the new one opens: with the same path, opening first would
    // read the content from before the old one's last write. References from an earlier call end
    // here.
    deviceData_.reset();
    deviceData_ = std::make_unique<EncryptIniFile>(
        getDeviceConfigPath() + QStringLiteral("/Config.ini"), true);
    watchWrites(*deviceData_);
    return *deviceData_;
}

void MainContext::closeDeviceData() {
    deviceData_.reset();
}

namespace {

// False when the file had changes and they could not be written.
bool flush(EncryptIniFile* file) {
    // A missing file counts as written, so flushFiles() also works without device data.
    if (file && (file->isSavePending() || file->ini().text() != file->loadedText()))
        return file->updateFile();
    return true;
}

}  // namespace

QStringList MainContext::flushFiles() {
    QStringList failed;
    for (EncryptIniFile* file : {config_.get(), deviceData_.get()}) {
        if (!flush(file))
            failed << file->fileName();
    }
    return failed;
}

void MainContext::releaseServices() {
    services_ = MainServices{};
    completeWithUnavailable(services_);
}

WndMgr* MainContext::canvas(int group) const {
    if (group < 0 || group >= kGroupCount)
        return nullptr;
    return canvases_[size_t(group)].data();
}

void MainContext::setCanvas(int group, WndMgr* canvas) {
    if (group >= 0 && group < kGroupCount)
        canvases_[size_t(group)] = canvas;
}

void MainContext::setCurrentGroup(int group) {
    if (group >= 0 && group < kGroupCount)
        currentGroup_ = group;
}

QString MainContext::sceneFolder(int group) {
    const QString name = group > 0 ? QStringLiteral("Scene%1").arg(group) : QStringLiteral("Scene");
    return appFile(name) + u'/';
}

void MainContext::endBusy() {
    // An extra call stops at zero; from a negative count the next beginBusy() would not make
    // isBusy() true.
    if (busy_ > 0)
        --busy_;
}

void MainContext::setOperationLog(std::shared_ptr<OperationLogWriter> writer) {
    // operationLog() dereferences the writer, so null is replaced and not stored.
    opLog_ = writer ? std::move(writer) : std::make_shared<DebugLogWriter>();
}

}  // namespace vx
