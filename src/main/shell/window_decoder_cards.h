#pragma once
// The main window's card operations on the selected input: the preview preference
// ("预览偏好"), the decoder card settings ("解码卡设置"), the input card network settings
// ("输入卡配置"), the IP encoder dialogs ("网络设置", "用户管理", "视频设置", "视频OSD"), the
// encoder relation ("编码卡") and the information of inputs a stream media server feeds. The
// rules live in the codecs library; this class connects them to the window, the controller
// and the user's rights.

#include <memory>

namespace vx {

namespace codecs {
class CodecCardDialogs;
class DecoderCardActions;
}  // namespace codecs
class ChannelData;
class DeviceMagr;
class InputSourcePanels;
class MainWindow;
class WindowDecoders;
class WindowSourcePanels;

class WindowDecoderCards {
public:
    WindowDecoderCards(MainWindow& window, DeviceMagr& magr, WindowDecoders& decoders,
                       WindowSourcePanels* sources);
    ~WindowDecoderCards();
    WindowDecoderCards(const WindowDecoderCards&) = delete;
    WindowDecoderCards& operator=(const WindowDecoderCards&) = delete;

    codecs::DecoderCardActions* actions() const { return actions_.get(); }
    // "信号源信息": inputs a stream media server feeds here, the rest as the decoders show it.
    void showInputInfo();

private:
    class Host;
    ChannelData* selectedChannel() const;
    void wire();

    MainWindow& window_;
    WindowDecoders& decoders_;
    InputSourcePanels* panels_ = nullptr;
    std::unique_ptr<codecs::CodecCardDialogs> dialogs_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<codecs::DecoderCardActions> actions_;
};

}  // namespace vx
