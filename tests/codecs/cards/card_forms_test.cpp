/*
 * Covers the network settings, decode ability and system settings forms, together with the helpers
 * that turn a card's network record into texts and back. The helpers are tested as plain functions
 * on records from networkRecord20, so byte positions and field checks are pinned down before a
 * form is involved. The form tests pass a callback that receives the dialog, fills in its fields
 * as the operator would and returns the dialog's result. What counts afterwards is the caller's
 * own record or switches, which may change only when the form ended with OK.
 */
#include "codecs/cards/decode_ability_form.h"
#include "codecs/cards/decoder_cfg_form.h"
#include "codecs/cards/system_set_form.h"
#include "foundation/link/address_fields.h"
#include "foundation/ui/prompt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vx::codecs {
namespace {

// slot 7, 192.168.1.20 / 255.255.255.0 / 192.168.1.1, server 10.0.0.5 port as given.
QByteArray networkRecord20(quint16 port) {
    // Layout the tests rely on: byte 0 slot, 1 to 4 address, 5 to 8 mask, 9 to 12 gateway, 13 to
    // 16 server, 17 reserved, 18 and 19 server port. The array fills bytes 0 to 17; its 0xEE marks
    // the reserved byte, so that a write disturbing it shows up.
    QByteArray r(kCardNetworkRecordBytes, '\0');
    const quint8 bytes[] = {7,   192, 168, 1, 20, 255, 255, 255, 0,
                            192, 168, 1,   1, 10, 0,   0,   5,   0xEE};
    for (int i = 0; i < int(sizeof bytes); ++i)
        r[i] = char(bytes[i]);
    // The port is stored low byte first: 9000 is 0x2328, so byte 18 holds 0x28 and byte 19 holds
    // 0x23.
    r[18] = char(port & 0xFF);
    r[19] = char(port >> 8);
    return r;
}

// A stored port of 0 means no port, and the server text is then the bare address without ":0".
TEST(CardNetworkRecord, ShowsTheServerPortOnlyWhenThereIsOne) {
    EXPECT_EQ(cardNetworkTexts(networkRecord20(0)).server, QStringLiteral("10.0.0.5"));
    const CardNetworkTexts t = cardNetworkTexts(networkRecord20(9000));
    EXPECT_EQ(t.ip, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(t.mask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(t.gateway, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(t.server, QStringLiteral("10.0.0.5:9000"));
}

// firstInvalidField answers with the index of the field to refuse: 0 address, 1 mask, 2 gateway, 3
// server. An empty optional means that the form may be accepted.
TEST(CardNetworkRecord, ChecksTheFieldsInOrder) {
    const CardNetworkTexts good{QStringLiteral("10.1.1.2"), QStringLiteral("255.0.0.0"),
                                QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.9")};
    struct Case {
        const char* what;
        CardNetworkTexts t;
        bool withServer;
        std::optional<int> bad;
    };
    // Starts from the valid texts and replaces a single field, so a refusal can only come from
    // that field. The pointer array refers to the local copy; good itself stays unchanged for the
    // next case.
    auto with = [&good](int field, const QString& text) {
        CardNetworkTexts t = good;
        QString* f[] = {&t.ip, &t.mask, &t.gateway, &t.server};
        *f[field] = text;
        return t;
    };
    // Address, mask and gateway must be real addresses, so zero or empty text is refused there.
    // The server alone may be zero or empty. A port on it must be plain digits from 1 to 65535
    // behind a valid address, which is why ":9000", ":0", ":65536" and ":+80" are refused.
    const Case cases[] = {
        {"all valid", good, true, std::nullopt},
        {"bad address first", with(0, QStringLiteral("10.1.1.256")), true, 0},
        {"zero mask", with(1, QStringLiteral("0.0.0.0")), true, 1},
        {"bad gateway", with(2, QStringLiteral("x")), true, 2},
        {"server with a port", with(3, QStringLiteral("10.1.1.9:9000")), true, std::nullopt},
        {"server port needs a valid address", with(3, QStringLiteral("anything:9000")), true, 3},
        {"server port 0", with(3, QStringLiteral("10.1.1.9:0")), true, 3},
        {"server port above 65535", with(3, QStringLiteral("10.1.1.9:65536")), true, 3},
        {"server port not a number", with(3, QStringLiteral("10.1.1.9:x")), true, 3},
        {"server neither address nor port", with(3, QStringLiteral("server")), true, 3},
        {"hidden server is not checked", with(3, QStringLiteral("server")), false, std::nullopt},
        // An unset server is a state of the card, not a mistake; an address that must reach
        // a peer is never unset.
        {"unset server", with(3, QStringLiteral("0.0.0.0")), true, std::nullopt},
        {"server left empty", with(3, QString()), true, std::nullopt},
        {"unset server with a port", with(3, QStringLiteral("0.0.0.0:9000")), true, std::nullopt},
        {"a port without an address", with(3, QStringLiteral(":9000")), true, 3},
        {"unset address", with(0, QStringLiteral("0.0.0.0")), true, 0},
        {"empty gateway", with(2, QString()), true, 2},
        {"server in another notation", with(3, QStringLiteral("0.0.0.00")), true, 3},
        {"server port with a sign", with(3, QStringLiteral("10.1.1.9:+80")), true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstInvalidField(c.t, c.withServer), c.bad) << c.what;
}

// The starting record has slot 7, reserved byte 0xEE and port 0. All four addresses and the port
// must be replaced while the first two values survive, since the texts have no place for them.
TEST(CardNetworkRecord, WritesTheTextsBackAroundTheSlotAndReservedByte) {
    const CardNetworkTexts t{QStringLiteral("10.1.1.2"), QStringLiteral("255.0.0.0"),
                             QStringLiteral("10.1.1.1"), QStringLiteral("10.9.9.9:9000")};
    const QByteArray r = applyCardNetworkTexts(networkRecord20(0), t, true);
    // In record order: slot, address, mask, gateway, server, reserved byte, then port 9000 as 28
    // 23.
    const QByteArray expected = QByteArray::fromHex(
        "07"
        "0a010102"
        "ff000000"
        "0a010101"
        "0a090909"
        "ee"
        "2823");
    EXPECT_EQ(r.toHex(), expected.toHex());
    // Without a port the server keeps the address alone; hidden, it is left as it was.
    CardNetworkTexts plain = t;
    plain.server = QStringLiteral("10.9.9.8");
    // Seven bytes from 13 on are the server, the reserved byte and the port. The record held port
    // 9000, so the trailing 0000 proves that a text without a port clears the old one instead of
    // leaving it behind.
    EXPECT_EQ(applyCardNetworkTexts(networkRecord20(9000), plain, true).mid(13, 7).toHex(),
              QByteArray("0a090908ee0000"));
    // With the server field hidden its text is ignored, even though it differs from the record,
    // and the stored port 9000 stays too.
    EXPECT_EQ(applyCardNetworkTexts(networkRecord20(9000), plain, false).mid(13, 7),
              networkRecord20(9000).mid(13, 7));
}

// Takes over the process-wide prompt service for the lifetime of the object, so that message boxes
// are collected and answered with OK instead of waiting for a person. Declare it before a form is
// shown; the service refers to this object through its captured pointer.
class CardFormPrompts {
public:
    CardFormPrompts() {
        previous_ = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                boxes << r.text;
                return PromptButton::Ok;
            }));
    }
    // Puts back the service that was active before, so later tests don't call into a destroyed
    // object.
    ~CardFormPrompts() { setPromptService(previous_); }
    QStringList boxes;

private:
    std::shared_ptr<PromptService> previous_;
};

TEST(DecoderCfgFormTest, RefusesABadAddressAndStoresOnlyOnOk) {
    CardFormPrompts prompts;
    QByteArray record = networkRecord20(0);
    // The callback's return value serves as the dialog's result, so returning f.result() lets the
    // button that was clicked decide whether the record is stored.
    const bool ok = showDecoderCfgForm(record, true, nullptr, [](QDialog& d) {
        auto& f = static_cast<DecoderCfgForm&>(d);
        // Named as the menu item that opens it, for decoder and screen-capture cards alike.
        EXPECT_EQ(f.windowTitle(), QStringLiteral("输入卡配置"));
        EXPECT_TRUE(f.edtConvServer->isVisibleTo(&f));
        // 300 doesn't fit in one address byte. The first click on OK must therefore leave the form
        // open with its result still 0, and the corrected texts go through on the second click.
        f.edtIP->setText(QStringLiteral("300.1.1.1"));
        f.btnOk->click();
        EXPECT_EQ(f.result(), 0);  // still open
        f.edtIP->setText(QStringLiteral("192.168.1.30"));
        f.edtConvServer->setText(QStringLiteral("10.0.0.6:554"));
        f.btnOk->click();
        return f.result();
    });
    ASSERT_TRUE(ok);
    // The refusal names the field and what was typed.
    EXPECT_EQ(prompts.boxes,
              QStringList{invalidAddressText(QStringLiteral("IP地址"), QStringLiteral("300.1.1.1"))});
    EXPECT_TRUE(prompts.boxes.value(0).contains(QStringLiteral("IP地址")));
    EXPECT_EQ(cardNetworkTexts(record).ip, QStringLiteral("192.168.1.30"));
    EXPECT_EQ(cardNetworkTexts(record).server, QStringLiteral("10.0.0.6:554"));

    // Kept for comparison: the cancelled form below is given a valid new address, so only the
    // cancel can be the reason that the record stays as it was.
    const QByteArray before = record;
    EXPECT_FALSE(showDecoderCfgForm(record, false, nullptr, [](QDialog& d) {
        auto& f = static_cast<DecoderCfgForm&>(d);
        EXPECT_FALSE(f.edtConvServer->isVisibleTo(&f));
        // The label belongs to the server field and has to disappear with it when the card has no
        // server.
        EXPECT_FALSE(f.lbl4->isVisibleTo(&f));
        f.edtIP->setText(QStringLiteral("1.2.3.4"));
        f.btnCancel->click();
        return f.result();
    }));
    EXPECT_EQ(record, before);
}

// A card whose transcoding server is unset: changing only its address is saved as it is,
// and the server stays unset (nothing made up is written to the card).
TEST(DecoderCfgFormTest, ACardWithoutTranscodingServerSavesAChangedAddress) {
    CardFormPrompts prompts;
    QByteArray record = networkRecord20(0);
    // Clears only the server's four bytes; the port is already 0 from networkRecord20.
    for (int i = 13; i < 17; ++i)
        record[i] = 0;  // server 0.0.0.0
    ASSERT_EQ(cardNetworkTexts(record).server, QStringLiteral("0.0.0.0"));
    ASSERT_TRUE(showDecoderCfgForm(record, true, nullptr, [](QDialog& d) {
        auto& f = static_cast<DecoderCfgForm&>(d);
        f.edtIP->setText(QStringLiteral("192.168.1.31"));
        f.btnOk->click();
        return f.result();
    }));
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join(u'\n').toStdString();
    EXPECT_EQ(cardNetworkTexts(record).ip, QStringLiteral("192.168.1.31"));
    EXPECT_EQ(record.mid(13, 4), QByteArray(4, '\0'));

    // Cleared by the operator, the server is unset as well.
    ASSERT_TRUE(showDecoderCfgForm(record, true, nullptr, [](QDialog& d) {
        auto& f = static_cast<DecoderCfgForm&>(d);
        f.edtConvServer->clear();
        f.btnOk->click();
        return f.result();
    }));
    EXPECT_EQ(record.mid(13, 4), QByteArray(4, '\0'));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// The form takes five summary texts and a list of comma-separated rows with six fields each.
TEST(DecodeAbilityForm, ShowsFullRowsAndASummaryOfFiveEntries) {
    const QStringList rows{QStringLiteral("1,1920,1080,30,4,2"), QStringLiteral("2,704,576,25,1"),
                           QStringLiteral("3,352,288,25,1,1")};
    DecordAblityConfigForm full({QStringLiteral("解码正常"), QStringLiteral("网口1(主通道1)"),
                                 QStringLiteral("16"), QStringLiteral("3"), QStringLiteral("5")},
                                rows);
    EXPECT_EQ(full.lblState->text(), QStringLiteral("解码正常"));
    EXPECT_EQ(full.lblResource->text(), QStringLiteral("网口1(主通道1)"));
    EXPECT_EQ(full.lblTotal->text(), QStringLiteral("16"));
    EXPECT_EQ(full.lblRealUse->text(), QStringLiteral("3"));    // capability in use
    EXPECT_EQ(full.lblCapbility->text(), QStringLiteral("5"));  // what the sources need
    ASSERT_EQ(full.lstSceneList->topLevelItemCount(), 2);       // the five-field row is skipped
    // The third input row becomes the second one listed, since skipping the short row leaves no
    // gap.
    EXPECT_EQ(full.lstSceneList->topLevelItem(1)->text(0), QStringLiteral("3"));
    EXPECT_EQ(full.lstSceneList->topLevelItem(1)->text(5), QStringLiteral("1"));

    // Four texts instead of five: the form can't tell which one is absent, so it shows a dash in
    // all five labels instead of assigning the four by position.
    DecordAblityConfigForm partial(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, {});
    for (QLabel* l : {partial.lblState, partial.lblResource, partial.lblTotal, partial.lblRealUse,
                      partial.lblCapbility})
        EXPECT_EQ(l->text(), QStringLiteral("-"));
}

}  // namespace
}  // namespace vx::codecs

namespace vx::codecs {
namespace {

// The same ticks are made twice, first rejected and then accepted, so that the result alone
// decides whether the caller's variables change.
TEST(SystemSetForm, CopiesTheSwitchesBackOnlyOnOk) {
    bool touch = false, pre = true, net = false;
    // Asserts on the way that pre-connect can't be changed by the operator: its box is disabled,
    // and the value passed in comes back unchanged.
    const auto tick = [](QDialog& d) {
        auto& f = static_cast<SystemSetForm&>(d);
        EXPECT_FALSE(f.cbPreConnect->isEnabled());
        f.cbTouchMode->setChecked(true);
        f.cbUseNet->setChecked(true);
        return int(QDialog::Accepted);
    };
    // The boxes really are ticked before the rejection. If the form wrote through to the variables
    // on each click, touch and net would already be true below.
    EXPECT_FALSE(showSystemSetForm(touch, pre, net, nullptr,
                                   [&](QDialog& d) { tick(d); return int(QDialog::Rejected); }));
    EXPECT_FALSE(touch);
    EXPECT_FALSE(net);
    EXPECT_TRUE(showSystemSetForm(touch, pre, net, nullptr, tick));
    EXPECT_TRUE(touch);
    EXPECT_TRUE(pre);
    EXPECT_TRUE(net);
}

}  // namespace
}  // namespace vx::codecs
