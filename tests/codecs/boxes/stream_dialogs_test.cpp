/*
 * Drives the video, OSD and multicast dialogs against the codec emulator: load, change the
 * controls, send, then compare what the emulator stored. Answers arrive later as signals, so a spy
 * is set up before the call and waited on after it. Input that a dialog refuses itself is checked
 * straight after send(), by the message it shows. The functions for lists, limits and refusals are
 * tested on their own first.
 */
#include "box_fixture.h"
#include "codecs/boxes/stream_dialogs.h"
#include "codecs/decoder_texts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace vx::codecs::test {
namespace {

TEST(VideoLists, SizesRatesAndFrameRatesFollowStreamAndDevice) {
    EXPECT_EQ(videoImageSizes(0, 0).last(), std::make_pair(QStringLiteral("1920*1080"), 22));
    EXPECT_EQ(videoImageSizes(0, kIpCvbs16DeviceType).last(), std::make_pair(QStringLiteral("D1"), 4));
    // Starts as true, so the false below proves that the call wrote it.
    bool editable = true;
    EXPECT_EQ(videoBitRates(0, 2, kIpCvbs16DeviceType, &editable),
              (QList<int>{512, 1024, 2048, 3072, 4096}));
    EXPECT_FALSE(editable);
    EXPECT_EQ(videoBitRates(1, 2, kIpCvbs16DeviceType), (QList<int>{128, 256, 512}));
    EXPECT_EQ(videoBitRates(0, 2, 0).size(), 12);
    EXPECT_EQ(videoBitRates(0, 3, 0).last(), 40960);
    EXPECT_EQ(videoBitRates(1, 3, 0).last(), 4096);
    // With 0 as the first argument the third one decides: 1 gives 10 and 0 gives 30. With 25
    // there, 25 comes back instead of 10.
    EXPECT_EQ(videoMaxFrameRate(0, 1, 1, 2), 10);
    EXPECT_EQ(videoMaxFrameRate(0, 1, 0, 2), 30);
    EXPECT_EQ(videoMaxFrameRate(25, 1, 1, 2), 25);
    // The largest offset leaves room for the label: 352 - 40 = 312. Negative values become 0.
    EXPECT_EQ(clampOsdOffset(400, 352, 40), 312);
    EXPECT_EQ(clampOsdOffset(-3, 352, 40), 0);
    // An empty text means accepted. The ports 0 and 65536 lie just outside the range 1 to 65535.
    EXPECT_EQ(multicastRefusal(QStringLiteral("239.1.1.1"), QStringLiteral("5000")), QString());
    EXPECT_FALSE(multicastRefusal(QStringLiteral("192.168.1.1"), QStringLiteral("5000")).isEmpty());
    EXPECT_FALSE(multicastRefusal(QStringLiteral("0.1.2.3"), QStringLiteral("5000")).isEmpty());
    EXPECT_FALSE(multicastRefusal(QStringLiteral("224.0.0.1"), QStringLiteral("0")).isEmpty());
    EXPECT_FALSE(multicastRefusal(QStringLiteral("224.0.0.1"), QStringLiteral("65536")).isEmpty());
}

class StreamDialogTest : public BoxDialogTest {};

TEST_F(StreamDialogTest, VideoSettingsAreSentBeforeClosingAndFailuresStayOpen) {
    VideoParamDlg dlg(kCodecA, 2, 2, kIpCvbs16DeviceType, env());
    QSignalSpy loaded(&dlg, &VideoParamDlg::loaded);
    dlg.load(0);
    ASSERT_TRUE(loaded.wait(3000));
    EXPECT_FALSE(dlg.cbbBitRate->isEnabled());
    EXPECT_EQ(dlg.cbbImageSize->itemText(1), QStringLiteral("D1"));
    // The entry D1 goes out as its code, so the emulator must hold ImageSize 4, not the index 1.
    dlg.cbbImageSize->setCurrentIndex(1);
    dlg.cbbFrameRate->setCurrentText(QStringLiteral("20"));
    QSignalSpy sent(&dlg, &VideoParamDlg::sent);
    dlg.send();
    ASSERT_TRUE(sent.wait(3000));
    EXPECT_EQ(sent.last().at(0).toInt(), 0);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const QJsonObject stored = emu().state(kCodecA).videoParams.at({2, 0});
    EXPECT_EQ(stored.value(QStringLiteral("ImageSize")).toInt(), 4);
    EXPECT_EQ(stored.value(QStringLiteral("FrameRate")).toInt(), 20);
    EXPECT_EQ(shown.last(), QStringLiteral("执行正常."));

    // A frame rate above the codec's maximum: each error code shows, the dialog stays open.
    VideoParamDlg again(kCodecA, 2, 2, 0, env());
    QSignalSpy loaded2(&again, &VideoParamDlg::loaded);
    again.load(1);
    ASSERT_TRUE(loaded2.wait(3000));
    EXPECT_EQ(again.cbbStreamId->currentIndex(), 1);
    // The limit drops to 10 after the load, so the dialog cannot know of it and the refusal of 30
    // has to come from the codec.
    emu().withState(kCodecA, [](codecemu::CodecState& s) {
        s.videoParams[{2, 1}].insert(QStringLiteral("MaxFrameRate"), 10);
    });
    again.cbbFrameRate->setCurrentText(QStringLiteral("30"));
    QSignalSpy sent2(&again, &VideoParamDlg::sent);
    again.send();
    ASSERT_TRUE(sent2.wait(3000));
    EXPECT_EQ(sent2.last().at(0).toInt(), -1);
    EXPECT_EQ(shown.last(), decoderErrorText(1801));
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_F(StreamDialogTest, OsdLoadsPlacesAndSendsAnEscapedName) {
    emu().withState(kCodecA, [](codecemu::CodecState& s) {
        s.osd[3].insert(QStringLiteral("OsdColor"), QStringLiteral("#FF0000"));
        s.osd[3].insert(QStringLiteral("ShowAble"), 0);
    });
    OsdParamDlg dlg(kCodecA, 3, env());
    QSignalSpy loaded(&dlg, &OsdParamDlg::loaded);
    dlg.load();
    ASSERT_TRUE(loaded.wait(3000));
    EXPECT_EQ(dlg.cxtxtdt1->text(), QStringLiteral("CH3"));
    EXPECT_EQ(dlg.cxccbOsdColor->currentText(), QStringLiteral("Red"));
    EXPECT_FALSE(dlg.cbbShowAble->isChecked());
    // While the name is hidden its position cannot be edited; the box is checked again before the
    // label is placed.
    EXPECT_FALSE(dlg.edtX->isEnabled());
    dlg.cbbShowAble->setChecked(true);
    dlg.placeLabel(400, 5);
    // 400 lies beyond the 352 wide area, so X stops where the label still fits. The label's width
    // depends on the font and is therefore read, not written as a number.
    EXPECT_EQ(dlg.edtX->text().toInt(), 352 - dlg.lbl_Move->width());

    // An empty position is refused, not sent as 10.
    dlg.edtY->clear();
    // The refusal happens inside send(), so there is no signal to wait for, and request 156 must
    // not have gone out.
    dlg.send();
    EXPECT_EQ(shown.last(), QStringLiteral("坐标不能为空,请输入X和Y."));
    EXPECT_EQ(emu().requestCount(156), 0);

    dlg.edtY->setText(QStringLiteral("20"));
    // Quotes and a backslash must be escaped in JSON; the name has to come back from the emulator
    // unchanged.
    dlg.cxtxtdt1->setText(QStringLiteral("Gate \"A\"\\1"));
    QSignalSpy sent(&dlg, &OsdParamDlg::sent);
    dlg.send();
    ASSERT_TRUE(sent.wait(3000));
    EXPECT_EQ(sent.last().at(0).toInt(), 0);
    const QJsonObject osd = emu().state(kCodecA).osd.at(3);
    EXPECT_EQ(osd.value(QStringLiteral("ChnName")).toString(), QStringLiteral("Gate \"A\"\\1"));
    EXPECT_EQ(osd.value(QStringLiteral("PositionY")).toInt(), 20);
    // The colour was loaded as the text #FF0000 but is sent back as a number.
    EXPECT_EQ(osd.value(QStringLiteral("OsdColor")).toInt(), 0xFF0000);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(StreamDialogTest, MulticastLoadsPerStreamAndRefusesOutsideTheRange) {
    MultiCastDlg dlg(controller(2), 1, env());
    QSignalSpy loaded(&dlg, &MultiCastDlg::loaded);
    dlg.load(1);
    ASSERT_TRUE(loaded.wait(3000));
    EXPECT_EQ(dlg.mskedt_ip->text(), QStringLiteral("239.0.0.1"));
    EXPECT_EQ(dlg.edt_port->text(), QStringLiteral("5003"));
    // The exchange went through the controller, to the port the dialog was given.
    EXPECT_EQ(link->lastPort, 2);
    dlg.cbb_Enable->setChecked(true);
    dlg.mskedt_ip->setText(QStringLiteral("192.168.1.1"));
    dlg.send();
    EXPECT_EQ(shown.last(), QStringLiteral("组播地址必须在224.0.0.0~239.255.255.255之间."));
    EXPECT_EQ(emu().requestCount(246), 0);
    // With the address now in range, the port is the only value left to refuse: 70000 is above
    // 65535.
    dlg.mskedt_ip->setText(QStringLiteral("230.1.2.3"));
    dlg.edt_port->setText(QStringLiteral("70000"));
    dlg.send();
    EXPECT_EQ(shown.last(), QStringLiteral("端口号必须在1~65535之间."));
    dlg.edt_port->setText(QStringLiteral("6000"));
    QSignalSpy sent(&dlg, &MultiCastDlg::sent);
    dlg.send();
    ASSERT_TRUE(sent.wait(3000));
    // The key is channel 1 and stream 1, the stream chosen by load(1).
    const QJsonObject stored = emu().state(kCodecA).multiCast.at({1, 1});
    EXPECT_EQ(stored.value(QStringLiteral("MultiCastAddr")).toString(), QStringLiteral("230.1.2.3"));
    EXPECT_EQ(stored.value(QStringLiteral("Enable")).toInt(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Switched off: only the channel, stream and Enable 0 go out.
    MultiCastDlg off(http(), 1, env());
    off.cbb_Enable->setChecked(false);
    QSignalSpy sentOff(&off, &MultiCastDlg::sent);
    // Sent without a load, so the stream is still 0.
    off.send();
    ASSERT_TRUE(sentOff.wait(3000));
    // Comparing the whole body also proves that no address or port is in it.
    EXPECT_EQ(lastBody(), QByteArray(R"({"MsgType":246,"Param":[{"ChnId":1,"StreamId":0,"Enable":0}]})"));
}

}  // namespace
}  // namespace vx::codecs::test
