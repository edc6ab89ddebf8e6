#pragma once
// A data root with a device folder, so wall configurations load from and save to a
// temporary place, and helpers that print commands as hex.

#include "foundation/commands/cmd_list.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

namespace vx::test {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeLargeConfigs();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
    }
    void TearDown() override {
        freeLargeConfigs();
        setCurrentDeviceId(QString());
    }
    TempDataRoot root;
};

inline QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Every command of a list as hex, joined by " | ".
inline QString hex(const CmdList& list) {
    QStringList parts;
    for (int i = 0; i < list.count(); ++i)
        parts << hex(list.getCmd(i));
    return parts.join(QStringLiteral(" | "));
}

}  // namespace vx::test
