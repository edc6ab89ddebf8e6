// The texts the input card commands build while they run (the decoding capability's verdict
// and port, a channel's connection state, the decoder scene tour's step) follow the chosen language: none shows Chinese with
// English chosen, and Chinese comes back with Chinese.

#include "codecs/boxes/box_texts.h"
#include "codecs/switching/decode_capability.h"
#include "foundation/lang/lang_mgr.h"
#include "main/look/shell_texts.h"
#include "main/look/shipped_files.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

namespace vx {
namespace {

using codecs::DecMode;
using codecs::DecoderInput;

// Builds the texts in whatever language is chosen at the time, so the caller selects the language
// first. Three signals on two ports give six rounds, each with a port label and the outcome of two
// capability runs.
QStringList cardTexts() {
    QStringList out;
    for (const int signal : {codecs::kSigIph24k, codecs::kSigIph2, codecs::kSigDecoder2}) {
        for (const int port : {0, 1}) {
            DecoderInput in;
            // Port 0 gets channel 1 and port 1 gets channel 3, which is why the Chinese label
            // expected below names port 2 with the main channels 3 and 4.
            in.channel = 1 + 2 * port;
            in.signal = signal;
            in.mode = DecMode::single;
            in.netPort = port;
            out << codecs::capabilityPortLabel(in);
            // Within and beyond the card's capability.
            for (const int result : {0, 1}) {
                codecs::CapabilityQuery q;
                q.mayFillSummary = true;
                // The lambda takes the place of the card's answer: it fills in the same ability
                // each time and returns 0 or 1 as the result, so both verdicts are reached without
                // hardware.
                const auto report = codecs::runCapability(
                    in, {q}, [result](const codecs::CapabilityQuery&, codecs::DecodeAbility& a) {
                        a.total = 16;
                        a.count = 1;
                        a.channels = QJsonArray{QJsonObject{{QStringLiteral("ChnId"), 1}}};
                        return result;
                    });
                // A run without a summary leaves an empty string in the list, which the test
                // reports as a failure; skipping it would let a lost text go unnoticed.
                if (report && !report->summary.isEmpty())
                    out << report->summary[0] << report->summary[1];
                else
                    out << QString();
            }
        }
    }
    out << codecs::boxText("SCardChlDisconnected", {QStringLiteral("Channel1")})
        << codecs::boxText("SCardChlConnected", {QStringLiteral("Channel1")})
        << codecs::boxText("SCardConnStatusFailed")
        << codecs::boxText("SDecTourStatus", {QStringLiteral("00:11:34"), 2});
    return out;
}

// English is checked text by text for emptiness and Chinese characters; the Chinese pass only
// looks for two known texts.
TEST(CardTextsLanguage, CapabilityAndConnectionTextsFollowTheChosenLanguage) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    // setCurrentIndex() takes a position in the list of languages, so the language code is
    // translated into one first.
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    const QStringList english = cardTexts();
    for (const QString& t : english)
        EXPECT_TRUE(!t.isEmpty() && !test::showsChinese(t)) << t.toStdString();
    // The whole sentence is compared to show that the channel name was put into the translated
    // pattern.
    EXPECT_TRUE(english.contains(QStringLiteral("Channel1: disconnected.")));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    const QStringList chinese = cardTexts();
    EXPECT_TRUE(chinese.contains(QStringLiteral("解码正常")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("网口2(主通道3和4)")));
}

// The source editor names the screen-capture group as the navigation bar does, in either
// language.
TEST(CardTextsLanguage, TheCaptureGroupHasOneNameInEveryList) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        SCOPED_TRACE(s.folder);
        // Any folder other than "English" is taken to be Chinese.
        ASSERT_TRUE(manager.setCurrentIndex(
            manager.indexOfLanguage(QLatin1String(s.folder) == QLatin1String("English") ? 1033 : 2052)));
        // The caption is read straight from the language file, while shellText() goes through the
        // language manager; the two must agree.
        const QString navBar = s.file.value(QStringLiteral("TFrmMain.dxNavBarGroupVNC.Caption"));
        ASSERT_FALSE(navBar.isEmpty());
        EXPECT_EQ(shellText("SAvailVncInputs"), navBar);
    }
    // The manager is shared by the whole test program, so it is left with Chinese chosen whichever
    // folder came last.
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
}

}  // namespace
}  // namespace vx
