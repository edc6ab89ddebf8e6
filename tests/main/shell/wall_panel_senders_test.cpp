// Every sender of operator-made display-panel bytes reaches the panels over every link the
// main wall may have: display serial control, the custom command buttons, plan custom
// commands and the wall's runtime, over a serial port, UDP, TCP and the controller's loop-out.
// The bytes are checked where they arrive: at the panel emulator, or (loop-out) at the
// controller emulator's loop-out port.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "main/shell/wall_link_port.h"
#include "panel_emulator/panel_emulator.h"
#include "settings/veltrix_form.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "foundation/ui/prompt.h"
#include "testsupport/loopback_links.h"
#include "testsupport/temp_data_root.h"
#include "testsupport/wall_serial_link.h"

#include <gtest/gtest.h>
#include <QTableWidget>

#include <cctype>
#include <functional>
#include <memory>

namespace vx {
namespace {

// Power on for display 1 of a maker's serial control set ("AA 11 01 01 01 14").
const QByteArray kPowerOn = QByteArray::fromHex("AA1101010114");

enum class Link { Serial, Udp, Tcp, LoopOut };

// What a sender keeps while its bytes go out.
struct Kept {
    std::unique_ptr<FrmVeltrix> form;
    std::unique_ptr<matrix::DeviceMagrMatrixPort> inner;
    std::unique_ptr<WallLinkPort> port;
    std::unique_ptr<matrix::CustomCommandRunner> runner;
};

struct Sender {
    const char* name;
    // Sends kPowerOn to every panel of `wall`; false when it refused at once.
    std::function<bool(LargeControl& wall, Kept& kept)> send;
};

const Sender kSenders[] = {
    {"display serial control",
     [](LargeControl& wall, Kept& kept) {
         VeltrixSet set;
         set.enabled = true;
         set.product = QStringLiteral("samsung");
         set.commands = {{QStringLiteral("On"), QStringLiteral("11"), QStringLiteral("11"),
                          QStringLiteral("01")}};
         kept.form = std::make_unique<FrmVeltrix>(set, 1, 1, veltrixWallSend(&wall));
         kept.form->grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
         return kept.form->runCommand(0);
     }},
    {"custom command button",
     [](LargeControl& wall, Kept& kept) {
         kept.inner = std::make_unique<matrix::DeviceMagrMatrixPort>(getDeviceMagr());
         kept.port = std::make_unique<WallLinkPort>(*kept.inner, [&wall] { return &wall; });
         kept.runner = std::make_unique<matrix::CustomCommandRunner>(*kept.port);
         CustomInfo on;
         on.caption = QStringLiteral("全部开屏");
         on.cmd = QStringLiteral("On");
         on.data = {QStringLiteral("AA 11 01 01 01 14")};
         return kept.runner->run({on}, QStringLiteral("On"));
     }},
    {"plan custom command",
     [](LargeControl& wall, Kept&) {
         return wall.sendCmdLines({QStringLiteral("AA 11 01 01 01 14")});
     }},
    {"panel runtime",
     [](LargeControl& wall, Kept&) {
         CmdList list;
         list.add(kPowerOn);
         return wall.sendCmdList(Rect(), true, list);
     }},
};

struct Case {
    const Sender* sender;
    Link link;
};

class WallPanelSenders : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        freeLargeConfigs();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
        root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=300\r\n");
        LargeConfig* cfg = getLargeConfig(0, 0);
        cfg->factory = QStringLiteral("Korvane");
        cfg->useCmdDelay = true;
        cfg->cmdDelay = 0;
        cfg->localPort = 0;
        emu::PanelEmulator::Options o;
        o.rows = 1;
        o.cols = 1;
        o.pty = GetParam().link == Link::Serial;
        panels = std::make_unique<emu::PanelEmulator>(o);
        QString error;
        ASSERT_TRUE(panels->start(&error)) << error.toStdString();
        switch (GetParam().link) {
            case Link::Serial:
                ASSERT_TRUE(test::openWallOnSerial(panels->ptyPath(), &error))
                    << error.toStdString();
                cfg->connMode = ConnMode::cmCOM;
                break;
            case Link::Udp:
                cfg->connMode = ConnMode::cmUDP;
                cfg->remoteIP = QStringLiteral("127.0.0.2");
                cfg->remotePort = panels->udpPort();
                break;
            case Link::Tcp:
                cfg->connMode = ConnMode::cmTCP;
                cfg->remoteIP = QStringLiteral("127.0.0.1");
                cfg->remotePort = panels->tcpPort();
                break;
            case Link::LoopOut: {
                controller = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
                emu::EmulatorOptions eo;
                eo.udpPort = 0;
                eo.forwardPort = 0;
                ASSERT_TRUE(controller->start(eo, &error)) << error.toStdString();
                auto links = std::make_shared<StaticLinkSettings>();
                test::linkControllerOnLoopback(*links, controller->udpPort(),
                                               controller->forwardPort());
                links->ctl.netSelect = true;
                links->editionFlags.supportLargeScr = true;
                WallLinkSettings& wall = links->walls[toIndex(ComType::ctLargeScr)];
                wall.exists = true;
                wall.connMode = ConnMode::cmCtrl;
                DeviceMagr::Options mo;
                mo.settings = links;
                mo.deviceSocketBasePort = 0;
                DeviceMagr& magr = resetDeviceMagr(std::move(mo));
                magr.setActive(true);
                ASSERT_TRUE(magr.connectNet(0, controller->udpPort(), controller->forwardPort(),
                                            QStringLiteral("127.0.0.1"), false));
                cfg->connMode = ConnMode::cmCtrl;
                break;
            }
        }
        LargeRuntime::Options ro;
        ro.relayBasePort = 0;
        ro.openFile = [](const QString&) {};
        wall = std::make_unique<LargeRuntime>(0, 0, ro);
        wall->setRows(1);
        wall->setCols(1);
        wall->updateProtocol();
        ASSERT_TRUE(wall->updateConnectionOk());
    }
    void TearDown() override {
        kept = {};
        wall.reset();
        if (GetParam().link == Link::Serial || GetParam().link == Link::LoopOut)
            test::closeWallOnSerial();
        controller.reset();
        panels.reset();
        freeLargeConfigs();
        setCurrentDeviceId(QString());
    }

    // Every byte that arrived where the wall's link ends.
    QByteArray arrived() const {
        QByteArray all;
        if (controller) {
            for (const auto& r : controller->loopOutTraffic())
                all += r.bytes;
            return all;
        }
        for (const QString& line : panels->log()) {
            if (!line.startsWith(QStringLiteral("rx ")))
                continue;
            const QStringList parts = line.section(u';', 0, 0).split(u' ', Qt::SkipEmptyParts);
            for (qsizetype i = 2; i < parts.size(); ++i)
                all += QByteArray::fromHex(parts[i].toLatin1());
        }
        return all;
    }

    test::TempDataRoot root;
    std::unique_ptr<emu::PanelEmulator> panels;
    std::unique_ptr<emu::ControllerEmulator> controller;
    std::unique_ptr<LargeRuntime> wall;
    Kept kept;
};

TEST_P(WallPanelSenders, TheBytesReachThePanelsOverTheWallsLink) {
    ASSERT_TRUE(GetParam().sender->send(*wall, kept));
    EXPECT_TRUE(test::eventually([&] { return arrived().contains(kPowerOn); }, 20000))
        << "arrived: " << arrived().toHex(' ').toStdString();
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Sender& s : kSenders) {
        for (Link l : {Link::Serial, Link::Udp, Link::Tcp, Link::LoopOut})
            cases.push_back({&s, l});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.sender->name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    static const char* const kLinks[] = {"Serial", "Udp", "Tcp", "LoopOut"};
    return name + kLinks[int(info.param.link)];
}

INSTANTIATE_TEST_SUITE_P(SendersAndLinks, WallPanelSenders, ::testing::ValuesIn(allCases()),
                         caseName);

// A custom command line of 64 KB is more than a UDP datagram carries: over a UDP link the
// command is refused with the limit and told (a plan's custom command is refused too), and
// nothing arrives. The controller's loop-out does not carry it either: queued, it does not go
// out, which is told. A serial line and TCP take it.
class WallPanelSendLimit : public WallPanelSenders {};

TEST_P(WallPanelSendLimit, ACustomCommandOverADatagramIsRefusedWithTheLimit) {
    kept.inner = std::make_unique<matrix::DeviceMagrMatrixPort>(getDeviceMagr());
    kept.port = std::make_unique<WallLinkPort>(*kept.inner, [this] { return wall.get(); });
    kept.runner = std::make_unique<matrix::CustomCommandRunner>(*kept.port);
    QStringList told;
    kept.runner->setNotice([&told](const QString& text) { told << text; });
    CustomInfo big;
    big.caption = QStringLiteral("Big");
    big.cmd = QStringLiteral("Big");
    big.data = {QStringLiteral("AA ").repeated(65536)};
    const bool udp = GetParam().link == Link::Udp;

    EXPECT_EQ(kept.runner->send(big), !udp);

    // A plan's custom command is refused the same way.
    EXPECT_EQ(wall->sendCmdLines(big.data), !udp);

    if (GetParam().link == Link::LoopOut) {
        ASSERT_TRUE(test::eventually([&] { return !told.isEmpty(); }, 20000));
        EXPECT_EQ(told, QStringList{matrix::customLineNotSentText(QStringLiteral("Big"), 1)});
    } else if (udp) {
        EXPECT_EQ(told, QStringList{matrix::customLineOverLimitText(QStringLiteral("Big"), 1,
                                                                    65536, 65507)});
        // The panels still take what fits.
        EXPECT_TRUE(kSenders[1].send(*wall, kept));
        EXPECT_TRUE(test::eventually([&] { return arrived().contains(kPowerOn); }, 20000));
        EXPECT_FALSE(arrived().contains(QByteArray(16, char(0xAA))));
    } else {
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    }
}

// Every sender of operator-made panel bytes tells where it was asked when its bytes did not
// go out: a TCP wall that refuses the connection, a serial line that is gone (its panels
// unplugged). Display serial control tells it in a box that stops nothing, the custom command
// buttons on their notice line, a plan's custom command and a protocol action through the
// completion their callers tell from.
class WallPanelSendersTold : public WallPanelSenders {};

struct Told {
    const char* sender;
    // Sends kPowerOn; `told` collects what the sender told of bytes that did not go out.
    std::function<bool(LargeControl& wall, Kept& kept, QStringList& told)> send;
    // What its telling holds.
    std::function<QString()> says;
};

const Told kTellingSenders[] = {
    {"display serial control",
     [](LargeControl& wall, Kept& kept, QStringList&) { return kSenders[0].send(wall, kept); },
     [] { return QStringLiteral("AA 11 01 01 01 14"); }},
    {"custom command button",
     [](LargeControl& wall, Kept& kept, QStringList& told) {
         kept.inner = std::make_unique<matrix::DeviceMagrMatrixPort>(getDeviceMagr());
         kept.port = std::make_unique<WallLinkPort>(*kept.inner, [&wall] { return &wall; });
         kept.runner = std::make_unique<matrix::CustomCommandRunner>(*kept.port);
         kept.runner->setNotice([&told](const QString& text) { told << text; });
         CustomInfo on;
         on.caption = QStringLiteral("全部开屏");
         on.cmd = QStringLiteral("On");
         on.data = {QStringLiteral("AA 11 01 01 01 14")};
         return kept.runner->run({on}, QStringLiteral("On"));
     },
     [] { return matrix::customLineNotSentText(QStringLiteral("全部开屏"), 1); }},
    {"plan custom command",
     [](LargeControl& wall, Kept&, QStringList& told) {
         return wall.sendCmdLines({QStringLiteral("AA 11 01 01 01 14")}, [&told](bool sent) {
             if (!sent)
                 told << QStringLiteral("not sent");
         });
     },
     [] { return QStringLiteral("not sent"); }},
    {"panel runtime",
     [](LargeControl& wall, Kept&, QStringList& told) {
         CmdList list;
         list.add(kPowerOn);
         return wall.sendCmdList(Rect(), true, list, [&told](bool sent) {
             if (!sent)
                 told << QStringLiteral("not sent");
         });
     },
     [] { return QStringLiteral("not sent"); }},
};

TEST_P(WallPanelSendersTold, BytesThatDoNotGoOutAreToldWhereTheyWereAsked) {
    auto prompts = std::make_shared<test::RecordingPrompts>();
    const std::shared_ptr<PromptService> previous = setPromptService(prompts);
    for (const Told& sender : kTellingSenders) {
        SCOPED_TRACE(sender.sender);
        // The wall's far end is gone: the TCP port refuses, the serial line hangs up.
        panels.reset();
        prompts->requests.clear();
        Kept keep;
        QStringList told;
        // Queued: nothing stopped it at once.
        ASSERT_TRUE(sender.send(*wall, keep, told));
        const auto toldIt = [&] {
            return (told + prompts->texts()).filter(sender.says()).size();
        };
        ASSERT_TRUE(test::eventually([&] { return toldIt() > 0; }, 30000))
            << (told + prompts->texts()).join(u'\n').toStdString();
        EXPECT_EQ(toldIt(), 1);  // once
        keep = {};
    }
    setPromptService(previous);
}

std::vector<Case> lostLinkCases() {
    std::vector<Case> cases;
    for (Link l : {Link::Serial, Link::Tcp})
        cases.push_back({&kSenders[0], l});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LostLinks, WallPanelSendersTold, ::testing::ValuesIn(lostLinkCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.link == Link::Serial ? "Serial" : "Tcp");
                         });

std::vector<Case> buttonCases() {
    std::vector<Case> cases;
    for (Link l : {Link::Serial, Link::Udp, Link::Tcp, Link::LoopOut})
        cases.push_back({&kSenders[1], l});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CustomCommandOverLinks, WallPanelSendLimit,
                         ::testing::ValuesIn(buttonCases()), caseName);

}  // namespace
}  // namespace vx
