#include "sim_alarm_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace vx::sim {
namespace {

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// UTF-8 to UTF-16 (the messages may be Chinese).
std::u16string widenUtf8(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

}  // namespace

SimAlarmHost::~SimAlarmHost() {
    closeAlarm();
    closeSocket();
}

void* SimAlarmHost::queryInterface(const char* iid) {
    return iid && std::strcmp(iid, kIID_IxAlarmHost) == 0 ? static_cast<IxAlarmHost*>(this)
                                                          : nullptr;
}

void SimAlarmHost::logLine(const std::string& text) {
    // The console's output carries every line too (the rehearsal's plug-in log).
    std::fprintf(stderr, "HKNetSDK %s:%s %s\n", narrow(ip_).c_str(), narrow(port_).c_str(),
                 text.c_str());
    if (frame_) {
        const std::u16string line = u"HKNetSDK " + ip_ + u":" + port_ + u" " + widenUtf8(text);
        frame_->addPluginLog(line.c_str());
    }
}

void SimAlarmHost::closeSocket() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

std::int32_t SimAlarmHost::login() {
    // An armed host keeps its session and its socket.
    if (thread_.joinable())
        return session_;
    closeSocket();
    session_ = -1;
    if (user_.empty() || password_.empty()) {
        logLine("login refused: user name and password are required");
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    const int port = std::atoi(narrow(port_).c_str());
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, narrow(ip_).c_str(), &addr.sin_addr) != 1) {
        logLine("login failed: bad address");
        return -1;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        logLine("login failed: the host is not reachable");
        return -1;
    }
    socket_ = s;
    static std::atomic<int> sessions{1};
    session_ = sessions++;
    logLine("logged in as " + narrow(user_));
    return session_;
}

std::int32_t SimAlarmHost::setupAlarm(const AlarmCallbacks& callbacks) {
    if (session_ < 0 || socket_ < 0)
        return -1;
    if (thread_.joinable())
        return 0;
    callbacks_ = callbacks;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    logLine("armed");
    return 0;
}

bool SimAlarmHost::closeAlarm() {
    if (!thread_.joinable())
        return session_ >= 0;
    stop_ = true;
    thread_.join();
    callbacks_ = {};
    logLine("disarmed");
    return true;
}

bool SimAlarmHost::clearAlarm(std::int32_t session, std::int32_t zone) {
    if (session_ < 0 || session != session_)
        return false;
    logLine("alarms cleared (zone " + std::to_string(zone) + ")");
    return true;
}

void SimAlarmHost::run() {
    char buffer[2048];
    while (!stop_) {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer - 1, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        std::string line(buffer, std::size_t(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::string reply;
        handle(line, reply);
        reply += '\n';
        ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void SimAlarmHost::handle(const std::string& line, std::string& reply) {
    std::istringstream in(line);
    std::string kind;
    int type = 0, input = 0;
    in >> kind >> type;
    const bool withInput = kind == "switch" || kind == "cid";
    if (withInput)
        in >> input;
    std::string message;
    std::getline(in >> std::ws, message);
    if (kind.empty() || type == 0) {
        reply = "ERR usage: switch|cid <type> <input> [message] | fault <code> [message]";
        return;
    }
    if (message.empty())
        message = kind + " " + std::to_string(type) + (withInput ? " input " + std::to_string(input) : "");
    const std::u16string host = ip_;
    const std::u16string text = widenUtf8(message);
    logLine("fired " + line);
    if (kind == "switch" && callbacks_.switchAlarm)
        callbacks_.switchAlarm(callbacks_.context, host.c_str(), type, input, text.c_str());
    else if (kind == "cid" && callbacks_.cidAlarm)
        callbacks_.cidAlarm(callbacks_.context, host.c_str(), type, input, text.c_str());
    else if (kind == "fault" && callbacks_.fault)
        callbacks_.fault(callbacks_.context, host.c_str(), type, text.c_str());
    else {
        reply = "ERR usage: switch|cid <type> <input> [message] | fault <code> [message]";
        return;
    }
    reply = "OK " + line;
}

}  // namespace vx::sim
