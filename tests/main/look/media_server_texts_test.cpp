// What the media server's tools show follows the chosen language: why an exchange with a
// server ended, the names of a terminal's streams (their stored form stays as it is) and the
// video-conference list's entries.

#include "codecs/media/network_server.h"
#include "codecs/media/tcp_exchange.h"
#include "codecs/sources/meeting_sources.h"
#include "foundation/lang/lang_mgr.h"
#include "main/look/shipped_files.h"

#include <gtest/gtest.h>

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
    } languages[] = {
        {1033,
         {u"Connect timed out", u"Write timed out", u"Read timed out",
          u"The other side closed the connection."},
         {u"Main stream", u"Sub stream", u"Audio stream"},
         u"127.0.97.21 Main stream (server 127.0.97.10)"},
        {2052,
         {u"连接超时", u"发送超时", u"读取超时", u"对方已关闭连接。"},
         {u"主码流", u"辅码流", u"音频流"},
         u"127.0.97.21主码流（服务器 127.0.97.10）"},
    };
    const LinkFailure failures[] = {LinkFailure::ConnectTimedOut, LinkFailure::WriteTimedOut,
                                    LinkFailure::ReadTimedOut, LinkFailure::ClosedByPeer};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(language.code)));
        for (size_t i = 0; i < std::size(failures); ++i)
            EXPECT_EQ(codecs::linkFailureText(failures[i]), QString::fromUtf16(language.failures[i]));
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

}  // namespace
}  // namespace vx
