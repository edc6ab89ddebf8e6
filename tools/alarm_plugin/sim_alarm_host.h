#pragma once
// The simulated network alarm host of the "HKNetSDK" plug-in. Logging in binds a UDP socket
// to the host's own address and port (a loopback address on the rehearsal machine); once
// armed, a thread of its own reads trigger datagrams there and calls the console's alarm
// callbacks from that thread, as a maker's SDK calls them from its threads:
//
//     switch <type> <input> [message]   a switch-input alarm (2000 normal, 2001 short, 2002 open)
//     cid <type> <input> [message]      a CID zone alarm (1027 alarm, 1028 cleared)
//     fault <code> [message]            a host fault or report (1026 a CID report)
//
// Inputs are 0-based. Every datagram is answered ("OK ..." or "ERR ..."), and logged through
// the host's plug-in log.

#include "foundation/plugins/plugin_interfaces.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vx::sim {

class SimAlarmHost final : public IxAlarmHost {
public:
    explicit SimAlarmHost(IxFrameSrv* frame) : frame_(frame) {}
    ~SimAlarmHost();

    std::int32_t addRef() override { return 1; }  // owned by the plug-in
    std::int32_t release() override { return 1; }
    void* queryInterface(const char* iid) override;

    const char16_t* getIP() override { return ip_.c_str(); }
    void setIP(const char16_t* address) override { ip_ = address ? address : u""; }
    void setPort(const char16_t* port) override { port_ = port ? port : u""; }
    void setUserName(const char16_t* userName) override { user_ = userName ? userName : u""; }
    void setPassword(const char16_t* password) override { password_ = password ? password : u""; }
    std::int32_t getSession() override { return session_; }
    std::int32_t login() override;
    std::int32_t setupAlarm(const AlarmCallbacks& callbacks) override;
    bool closeAlarm() override;
    bool clearAlarm(std::int32_t session, std::int32_t zone) override;
    std::int32_t getAlarmInCount() override { return session_ >= 0 ? 16 : 0; }

private:
    void run();
    void handle(const std::string& line, std::string& reply);
    void logLine(const std::string& text);
    void closeSocket();

    IxFrameSrv* frame_;
    std::u16string ip_, port_, user_, password_;
    std::int32_t session_ = -1;
    int socket_ = -1;
    AlarmCallbacks callbacks_{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace vx::sim
