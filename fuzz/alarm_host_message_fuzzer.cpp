// Feeds arbitrary bytes to the alarm runtime as the messages an alarm-host plug-in hands the
// console: switch, CID and fault callbacks with their host address, type, input and UTF-16
// message, plug-in log lines, and now and then a replaced or reloaded configuration, with
// turns of the event loop between them in which the linkage runs its steps (one per turn)
// and mails go out on a worker. Each message is one record of the input:
//
//   byte 0   what: 0 switch, 1 CID, 2 fault, 3 plug-in log line, 4 configuration replaced,
//            5 configuration reloaded, 6 turns of the event loop
//   byte 1   the type: 0..6 a type the hosts report (1024 1026 1027 1028 2000 2001 2002),
//            otherwise the next two bytes as a signed number
//   byte 2   the input (signed)
//   byte 3   the host: 0..2 a configured address, 3 an unknown one, else the address is the
//            next bytes up to a zero byte
//   bytes    the message: a 16-bit length (units) and as many UTF-16 units, read up to the
//            first zero unit as a plug-in's text
//
// After the last record the runs drain; the backlog never holds more runs than entries, it
// is empty at the end, and every entry is idle or in one of the alarm types that start
// linkage. Any crash, address fault or signed integer overflow ends the run.

#include "alarms/alarm_runtime.h"
#include "alarms/wide_text.h"
#include "foundation/plugins/alarm_log.h"

#include <functional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace vx::alarms;

constexpr int kMaxRecords = 256;
constexpr const char16_t* kAddresses[] = {u"10.0.0.5", u"10.0.0.6", u"10.0.0.7", u"10.9.9.9"};

// Every step answers at once; nothing reaches a device.
class QuietLinkage final : public AlarmLinkage {
public:
    bool playSound(const QString&) override { return ++steps, true; }
    void capturePicture(const QString&, const QString&, int,
                        std::function<void(QString)> done) override {
        ++steps;
        done(QString());
    }
    QString cameraName(const QString& ip) override { return ip; }
    void popupCamera(const IpcItem&) override { ++steps; }
    bool hasInput(const QString& key) override { return !key.isEmpty(); }
    bool showInputOnScreen(const QString&, int) override { return ++steps, true; }
    PlanCall callPlan(const QString& guid, QString* why) override {
        ++steps;
        *why = guid;
        return guid.size() % 2 ? PlanCall::Taken : PlanCall::NotTaken;
    }
    void recallScene(int sceneId, int, std::function<void(SceneRecall)> done) override {
        ++steps;
        done(sceneId % 3 == 0   ? SceneRecall::Recalled
             : sceneId % 3 == 1 ? SceneRecall::NotRecalled
                                : SceneRecall::NoAnswer);
    }
    void showCameraOnScreen(const QString&, int, int screenId, std::function<void(int)> done) override {
        ++steps;
        done(screenId % 3 - 1);
    }
    int steps = 0;
};

AlarmConfig configuration(int variant) {
    AlarmConfig c;
    const char* names[] = {"Hall", "Gate", "Yard"};
    for (int h = 0; h < 3; ++h) {
        HostInfo host;
        host.hostName = QString::fromLatin1(names[h]);
        host.host = QString::fromUtf16(kAddresses[h]);
        c.hosts.push_back(host);
    }
    c.smtp = QStringLiteral("127.0.0.1");
    c.userName = QStringLiteral("u");
    c.password = QStringLiteral("p");
    c.setRecipientsText(QStringLiteral("a@x.org"));
    c.sFrom = QStringLiteral("c@x.org");
    c.localSavePath = QStringLiteral("/nonexistent-alarm-pictures");
    // Entries of every kind, several per input, some hosts without any.
    for (int i = 0; i < 12 + variant % 4; ++i) {
        AlarmCfgItem e;
        e.alarmHostName = QString::fromLatin1(names[(i + variant) % 2]);
        e.alarmInPortNum = i % 5 - 1;
        switch ((i + variant) % 6) {
            case 0:
                e.sceneId = encodeSceneId(i % 4, i + 1);
                break;
            case 1:
                e.vxProjectId = QString(i % 3 + 1, u'G');
                break;
            case 2:
                e.sourceType = QStringLiteral("IPC");
                e.deviceIP = QStringLiteral("10.0.1.%1").arg(i);
                e.deviceUserName = QStringLiteral("cam");
                e.devicePassword = QStringLiteral("pw");
                e.screenId = i % 3;
                break;
            case 3:
                e.sourceType = QStringLiteral("INPUT");
                e.inputSrc = QStringLiteral("InCard_%1.0").arg(i);
                e.screenId = 1;
                break;
            case 4:
                e.sendEmail = 1;
                e.capturePicture = 1;
                e.playVoice = 1;
                break;
            default:
                break;
        }
        c.items.push_back(e);
    }
    return c;
}

class Reader {
public:
    Reader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int16_t int16() {
        const std::uint16_t lo = byte();
        const std::uint16_t hi = byte();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    // A plug-in's text: the units as given, ended by a zero unit (added when missing).
    std::vector<char16_t> wide() {
        const std::uint16_t units = static_cast<std::uint16_t>(int16());
        std::vector<char16_t> out;
        for (std::uint16_t i = 0; i < units && !atEnd(); ++i) {
            const std::uint16_t lo = byte();
            const std::uint16_t hi = byte();
            out.push_back(char16_t(lo | (hi << 8)));
        }
        out.push_back(0);
        return out;
    }
    std::vector<char16_t> narrowText() {
        std::vector<char16_t> out;
        while (!atEnd() && out.size() < 64) {
            const std::uint8_t b = byte();
            if (b == 0)
                break;
            out.push_back(char16_t(b));
        }
        out.push_back(0);
        return out;
    }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void turn() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Reader in(data, size);
    QuietLinkage linkage;
    AlarmRuntime runtime(nullptr, linkage);
    runtime.setMailSender([](const vx::MailRequest&, QString* error) {
        *error = QStringLiteral("no server");
        return -1;
    });
    int variant = 0;
    runtime.setConfig(configuration(variant));
    const int types[] = {1024, 1026, 1027, 1028, 2000, 2001, 2002};

    for (int record = 0; record < kMaxRecords && !in.atEnd(); ++record) {
        const int what = in.byte() % 7;
        const std::uint8_t typeByte = in.byte();
        const int type = typeByte < 7 ? types[typeByte] : int(in.int16());
        const int input = static_cast<std::int8_t>(in.byte());
        const std::uint8_t hostByte = in.byte();
        const std::vector<char16_t> host =
            hostByte < 4 ? std::vector<char16_t>(kAddresses[hostByte],
                                                 kAddresses[hostByte] +
                                                     std::char_traits<char16_t>::length(kAddresses[hostByte]) + 1)
                         : in.narrowText();
        const std::vector<char16_t> message = in.wide();
        const QString hostText = fromWide(host.data());
        const QString messageText = fromWide(message.data());
        check(messageText.size() <= kMaxWideText);
        switch (what) {
            case 0:
                runtime.onSwitch(hostText, type, input, messageText);
                break;
            case 1:
                runtime.onCid(hostText, type, input, messageText);
                break;
            case 2:
                runtime.onFault(hostText, type, messageText);
                break;
            case 3:
                vx::alarmLogChannel().addPluginLog(messageText);
                break;
            case 4:
                runtime.setConfig(configuration(++variant));
                break;
            case 5:
                runtime.reloadConfig(configuration(variant));
                break;
            default:
                for (int i = 0; i < (typeByte & 7); ++i)
                    turn();
                break;
        }
        check(runtime.queuedRuns() <= int(runtime.config().items.size()));
    }

    // The runs drain (mail answers on a worker at once).
    QElapsedTimer t;
    t.start();
    while (runtime.pendingEvents() > 0 && t.elapsed() < 5000) {
        turn();
        if (runtime.pendingEvents() > 0)
            QThread::usleep(100);
    }
    check(runtime.pendingEvents() == 0);
    const AlarmConfig after = runtime.config();
    for (int i = 0; i < int(after.items.size()); ++i) {
        const int state = runtime.alarmState(i);
        check(state == 0 || triggersLinkage(state));
    }
    while (vx::alarmLogChannel().waitingRecords() > 0 && t.elapsed() < 10000)
        turn();
    return 0;
}
