#include "codecs/switching/strm_server_switching.h"

#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"

#include <algorithm>

namespace vx::codecs {

QString strmServerFailureText(int status, const QString& lastMessage) {
    switch (status) {
        case 0:
            return QString();
        case StrmMediaServerHelper::kLocalFailure:
            return lastMessage;
        case -2:
            return QStringLiteral("无法打开播放");
        case -1:
            return QStringLiteral("无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通");
        default:
            return QStringLiteral("occurred error, code:") + QString::number(status);
    }
}

int strmWindowIndex(DecMode mode, int clickedPane) {
    if (mode != DecMode::sub4 && mode != DecMode::sub9)
        return 0;
    return std::max(0, clickedPane - 1);
}

bool StrmServerSwitcher::pointAt(const StrmServerInput& in) {
    if (in.serverIndex < 0 || in.serverIndex >= int(servers_.servers.size()))
        return false;
    const StrmMediaSrvItem& server = servers_.servers[size_t(in.serverIndex)];
    helper_.host = server.serverIp;
    helper_.port = server.serverPort;
    return true;
}

bool StrmServerSwitcher::switchSource(const DecSource& source, const StrmServerInput& in,
                                      int window, bool showErrors) {
    const auto tell = [&](const QString& text) {
        if (showErrors && show_ && !text.isEmpty())
            show_(text);
    };
    if (!source.factory || source.factory->factoryId < 0) {
        tell(QStringLiteral("未设置厂家信息或选择厂家不支持！"));
        return false;
    }
    if (!pointAt(in))
        return false;
    OpenStreamRequest r;
    r.channel = std::max(0, strmChannelIndex(in.serverOutput));
    r.window = window;
    r.factoryId = source.factory->factoryId;
    r.sourceChannel = source.channel;
    r.sourceSubChannel = source.subChannel;
    r.address = source.ip;
    r.sdkPort = source.effectiveSdkPort();
    r.userName = source.effectiveUserName();
    r.password = source.effectivePassword();
    const int status = helper_.openStream(r);
    if (status == 0)
        return true;
    tell(strmServerFailureText(status, helper_.lastError()));
    return false;
}

bool StrmServerSwitcher::setChannelMode(const StrmServerInput& in, DecMode mode) {
    if (!pointAt(in))
        return false;
    helper_.setChannelMode(std::max(0, strmChannelIndex(in.serverOutput)),
                           streamServerModeOf(mode));
    return true;
}

}  // namespace vx::codecs
