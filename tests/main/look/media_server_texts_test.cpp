// What the media server's tools show follows the chosen language: why an exchange with a
// server ended, the server's refusal of a source, the names of a terminal's streams (their
// stored form stays as it is) and the video-conference list's entries. So does why an exchange
// of the decoder cards' web client failed.

#include "codecs/codec_http.h"
#include "codecs/media/mcu_command.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/media/network_server.h"
#include "codecs/media/tcp_exchange.h"
#include "codecs/switching/strm_server_switching.h"
#include "codecs/sources/meeting_sources.h"
#include "foundation/lang/lang_mgr.h"
#include "main/look/shipped_files.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {

using codecs::LinkFailure;

TEST(MediaServerTexts, FailuresAndStreamNamesFollowTheChosenLanguage) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const struct {
        int code;
        std::array<const char16_t*, 4> failures;  // connect, write, read, closed
        std::array<const char16_t*, 3> streams;   // main, sub, audio
        const char16_t* listEntry;
        std::array<const char16_t*, 3> statuses;  // the server's open-stream status -2, -1, 7
    } languages[] = {
        {1033,
         {u"Connect timed out", u"Write timed out", u"Read timed out",
          u"The other side closed the connection."},
         {u"Main stream", u"Sub stream", u"Audio stream"},
         u"127.0.97.21 Main stream (server 127.0.97.10)",
         {u"Cannot open the playback",
          u"Cannot reach the camera! Possible causes: 1. wrong user name or password 2. no network",
          u"occurred error, code:7"}},
        {2052,
         {u"连接超时", u"发送超时", u"读取超时", u"对方已关闭连接。"},
         {u"主码流", u"辅码流", u"音频流"},
         u"127.0.97.21主码流（服务器 127.0.97.10）",
         {u"无法打开播放", u"无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通",
          u"occurred error, code:7"}},
    };
    const int statuses[] = {-2, -1, 7};
    const LinkFailure failures[] = {LinkFailure::ConnectTimedOut, LinkFailure::WriteTimedOut,
                                    LinkFailure::ReadTimedOut, LinkFailure::ClosedByPeer};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(language.code)));
        for (size_t i = 0; i < std::size(failures); ++i)
            EXPECT_EQ(codecs::linkFailureText(failures[i]), QString::fromUtf16(language.failures[i]));
        for (size_t i = 0; i < std::size(statuses); ++i)
            EXPECT_EQ(codecs::strmServerFailureText(statuses[i], {}, {}, 0),
                      QString::fromUtf16(language.statuses[i]));
        for (int type = 1; type <= 3; ++type) {
            codecs::TermInfo t;
            t.streamType = type;
            EXPECT_EQ(t.streamTypeCaption(), QString::fromUtf16(language.streams[size_t(type - 1)]));
        }
        // Stored lists keep the names they were written with, in every language.
        codecs::NetworkServer server;
        server.ip = QStringLiteral("127.0.97.10");
        codecs::TermInfo main;
        main.termIP = QStringLiteral("127.0.97.21");
        main.streamType = 1;
        server.terms.push_back(main);
        const codecs::RdvSourceMgr list = codecs::meetingSourcesFromServers({server});
        ASSERT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.items[0].name, QStringLiteral("127.0.97.21主码流"));
        EXPECT_EQ(codecs::meetingSourceCaption(list.items[0]), QString::fromUtf16(language.listEntry));
    }
}

// A peer on a loopback port for one exchange: it reads the request, then sends `answer`
// (closing at once when it is empty) or, when `silent`, holds the connection open until the
// client gives up.
class OneExchangePeer {
public:
    OneExchangePeer(QByteArray answer, bool silent) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, answer = std::move(answer), silent] {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0)
                return;
            char buffer[4096];
            (void)::recv(c, buffer, sizeof buffer, 0);
            if (silent) {
                // Until the client closes its side.
                while (::recv(c, buffer, sizeof buffer, 0) > 0) {
                }
            } else if (!answer.isEmpty()) {
                (void)::send(c, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            ::close(c);
        });
    }
    ~OneExchangePeer() {
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    OneExchangePeer(const OneExchangePeer&) = delete;
    OneExchangePeer& operator=(const OneExchangePeer&) = delete;
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

TEST(MediaServerTexts, TheDecoderCardClientsFailuresFollowTheChosenLanguage) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const struct {
        const char* what;
        QByteArray answer;
        bool silent;
        const char16_t* english;
        const char16_t* chinese;
    } peers[] = {
        {"a card that does not answer", {}, true, u"Read timed out", u"读取超时"},
        {"a card that closes without an answer", {}, false,
         u"The other side closed the connection.", u"对方已关闭连接。"},
        {"a card that answers no HTTP", "junk without an end of header", false,
         u"Malformed HTTP reply.", u"应答不是有效的 HTTP 应答。"},
        {"a card that answers less than it announced",
         "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n{}", false,
         u"The reply ended after 2 of 10 bytes.", u"应答在 2 字节处中断（应有 10 字节）。"},
    };
    for (const auto& [code, english] : {std::pair{1033, true}, {2052, false}}) {
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(code)));
        for (const auto& p : peers) {
            SCOPED_TRACE(std::string(p.what) + (english ? ", English" : ", Chinese"));
            const OneExchangePeer peer(p.answer, p.silent);
            ASSERT_NE(peer.port(), 0);
            codecs::HttpPostOptions o;
            o.connectTimeoutMs = 10000;
            o.readTimeoutMs = p.silent ? 300 : 10000;
            // The exchange that holds an answer to its announced length (the decoder
            // cards' POST reads to the end).
            const codecs::HttpPostResult r =
                codecs::httpSend("POST", QStringLiteral("http://127.0.0.1:%1/").arg(peer.port()),
                                 "application/json", "{}", o);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, QString::fromUtf16(english ? p.english : p.chinese));
        }
    }
}

// A server whose answer is longer than any the client takes: the channel answer and the MCU
// list are refused unread, and the reason says so, with the length, in either language.
TEST(MediaServerTexts, AnOverLongAnswerIsToldAsRefused) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const QByteArray head = QByteArray::fromHex("0000000070000000");  // 1879048192 bytes
    const struct {
        int code;
        const char16_t* channel;
        const char16_t* mcuList;
    } languages[] = {
        {1033, u"The channel answer of 1879048192 bytes was refused",
         u"The MCU list answer of 1879048192 bytes was refused"},
        {2052, u"通道信息应答长 1879048192 字节，不予接收", u"MCU 列表应答长 1879048192 字节，不予接收"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(language.code)));
        {
            const OneExchangePeer peer(head, false);
            ASSERT_NE(peer.port(), 0);
            codecs::StrmMediaServerHelper helper =
                codecs::StrmMediaServerHelper::at(QStringLiteral("127.0.0.1"), peer.port(), 10000);
            QByteArray block;
            EXPECT_FALSE(helper.queryChannelInfo(1, block));
            EXPECT_EQ(helper.lastError(), QString::fromUtf16(language.channel));
        }
        {
            const OneExchangePeer peer(head, false);
            ASSERT_NE(peer.port(), 0);
            QObject owner;
            std::optional<codecs::McuCommand::Outcome> outcome;
            codecs::McuCommand::start(QStringLiteral("127.0.0.1"), peer.port(), 10000,
                                      QByteArray(16, '\0'), codecs::McuCommand::Kind::List, &owner,
                                      [&outcome](codecs::McuCommand::Outcome o) { outcome = o; });
            ASSERT_TRUE(test::pumpUntil([&outcome] { return outcome.has_value(); }, 30000));
            EXPECT_FALSE(outcome->ok);
            EXPECT_EQ(outcome->error, QString::fromUtf16(language.mcuList));
        }
    }
}

}  // namespace
}  // namespace vx
