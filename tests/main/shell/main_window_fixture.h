#pragma once
// A main window test's surroundings: a temporary data root with a valid edition (screen
// capture off, so the messenger's fixed ports stay untouched) and the channel-name listener
// switched off, fresh process-wide objects, recorded prompts and operation-log records.

#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "main/context/operation_log_writer.h"
#include "main/support/process_state.h"
#include "main/support/prompt_recorder.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <functional>
#include <memory>

namespace vx::test {

class RecordingLog : public OperationLogWriter {
public:
    void addOperationLog(const QString& action, const QString& content) override {
        entries.append(action + u'|' + content);
    }
    QStringList entries;
};

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        freeProcessState();
        edition([](OEMConfig&) {});
        config([](EncryptIniFile& c) {
            c.writeBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), false);
        });
    }
    void TearDown() override { freeProcessState(); }

    // Rewrites the edition: the test's changes over the fixture's defaults.
    void edition(const std::function<void(OEMConfig&)>& edit) {
        writeEdition(root, [&edit](OEMConfig& e) {
            e.supportVNC = false;
            edit(e);
        });
    }
    // Changes Config/Config.ini on disk.
    void config(const std::function<void(EncryptIniFile&)>& edit) {
        EncryptIniFile c(root.file(QStringLiteral("Config/Config.ini")), false);
        edit(c);
        c.updateFile();
    }
    EncryptIniFile storedConfig() const {
        return EncryptIniFile(root.file(QStringLiteral("Config/Config.ini")), false);
    }

    TempDataRoot root;
    PromptRecorder prompts;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
};

}  // namespace vx::test
