// The dialogs that write the console's shared settings (Config/Setting.ini, held in memory by
// the one settings object): when one's write fails (a full disk) and it says so, the values it
// could not store must not reach the file with a later successful save of another dialog.
// A table over the writers: each fails, then each other one saves, and the file is compared.

#include "extender/extender_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "remote/remote_control.h"
#include "remote/web_server_form.h"
#include "settings/io_setting_form.h"
#include "settings/settings_fixture.h"
#include "testsupport/full_disk.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <functional>

namespace vx::test {
namespace {

class SharedSettingsWrites : public SettingsTest {
public:
    DeviceMagr& deviceMagr() { return *magr; }
};

struct SettingsWriter {
    const char* name;
    // Stores `version` through the dialog's own OK; true when it says it was stored.
    std::function<bool(SharedSettingsWrites&, int version)> write;
    // The version of this writer's values the file holds (0: none).
    std::function<int(const EncryptIniFile&)> stored;
};

int numberAfter(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()).toInt() : 0;
}

TEST_F(SharedSettingsWrites, AFailedWriteIsNotStoredByAnotherDialogsSave) {
    const SettingsWriter writers[] = {
        {"box account",
         [](SharedSettingsWrites&, int v) {
             return extender::storeBoxAccount(QStringLiteral("user%1").arg(v),
                                              QStringLiteral("pw"));
         },
         [](const EncryptIniFile& f) {
             return numberAfter(f.readString(QStringLiteral("Extender"), QStringLiteral("BoxUser")),
                                QStringLiteral("user"));
         }},
        {"communication",
         [](SharedSettingsWrites& t, int v) {
             IOSettingOptions o;
             o.isAdmin = [] { return true; };
             o.serialPorts = [] { return QStringList{QStringLiteral("ttyS0")}; };
             FrmIOSet form(t.deviceMagr(), getIniSetting(), o);
             form.edtIP->setText(QStringLiteral("127.0.%1.1").arg(v));
             form.confirm();
             return form.result() == QDialog::Accepted;
         },
         [](const EncryptIniFile& f) {
             const QString ip = f.readString(QStringLiteral("CtlSet"), QStringLiteral("NetIP"));
             return ip.startsWith(QStringLiteral("127.0.")) && ip != QStringLiteral("127.0.0.1")
                        ? ip.section(u'.', 2, 2).toInt()
                        : 0;
         }},
        {"web server", [](SharedSettingsWrites&, int v) {
             remote::RemoteControl control;
             control.setFormRunner([v](remote::WebServerForm& form) {
                 form.useBox()->setChecked(false);  // no page service in this test
                 form.portEdit()->setValue(8000 + v);
                 form.accept();
                 return form.result();
             });
             return control.showSettings(nullptr, true);
         },
         [](const EncryptIniFile& f) {
             const int port = f.readInteger(QStringLiteral("WebServer"), QStringLiteral("Port"), 0);
             return port > 8000 && port < 8100 ? port - 8000 : 0;
         }},
    };
    const QString file = root.file(QStringLiteral("Config/Setting.ini"));
    for (const SettingsWriter& failing : writers) {
        for (const SettingsWriter& other : writers) {
            if (&failing == &other)
                continue;
            SCOPED_TRACE(std::string(failing.name) + " fails, then " + other.name + " saves");
            {
                FullDisk full(root.file(QStringLiteral("Config")));
                EXPECT_FALSE(failing.write(*this, 1));
            }
            prompts.shown.clear();
            EXPECT_TRUE(other.write(*this, 2));
            const EncryptIniFile stored(file, false);
            EXPECT_EQ(failing.stored(stored), 0);
            EXPECT_EQ(other.stored(stored), 2);
            // The next pair starts from a file without either's values.
            freeIniSetting();  // writes what it holds: the file goes after it
            ASSERT_TRUE(QFile::remove(file));
            startEmulator(emu::defaultState());
        }
    }
}

}  // namespace
}  // namespace vx::test
