/*
 * Turns a card's 20-byte network record into the four texts of a small dialog and back. The texts
 * are filled from the record when the form is built, checked together on OK, and written into the
 * form's own copy only if they all pass; the caller's record changes only after the dialog was
 * accepted. The conversion back relies on that check, so firstInvalidField() has to come before
 * applyCardNetworkTexts(). Bytes that no visible field covers keep their values.
 */
#include "codecs/cards/decoder_cfg_form.h"

#include "foundation/delphi/number_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

namespace vx::codecs {
namespace {

// Four addresses of 4 bytes each and a 2-byte port at 18. Bytes 0 and 17 belong to no field and
// pass through unchanged.
constexpr int kIpAt = 1, kMaskAt = 5, kGateAt = 9, kServerAt = 13, kPortAt = 18;

QString octetsAt(const QByteArray& r, int at) {
    // The casts matter where char is signed: byte 0xC0 must show as 192, not -64.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(r[at]))
        .arg(quint8(r[at + 1]))
        .arg(quint8(r[at + 2]))
        .arg(quint8(r[at + 3]));
}

void putOctets(QByteArray& r, int at, const QString& text) {
    const Ipv4Octets o = ipToBytes(text);
    for (int i = 0; i < 4; ++i)
        r[at + i] = char(o[size_t(i)]);
}

QByteArray sized(const QByteArray& record) {
    QByteArray r = record;
    if (r.size() < kCardNetworkRecordBytes)
        r.append(QByteArray(kCardNetworkRecordBytes - r.size(), '\0'));
    return r;
}

}  // namespace

bool validTranscodingServer(const QString& text) {
    // An unset server ("0.0.0.0", or nothing typed) is a state of its own: the card then
    // sends to none.
    const int colon = int(text.indexOf(u':'));
    if (colon < 0)
        return acceptsAddress(AddressField::TranscodingServer, text);
    const std::optional<int> port = plainDecimal(text.mid(colon + 1).trimmed(), 65535, 5);
    const QString address = text.left(colon).trimmed();
    // A port needs an address: ":8080" is refused, although an empty text alone can mean an unset
    // server.
    return !address.isEmpty() && acceptsAddress(AddressField::TranscodingServer, address) &&
           port && *port >= 1;
}

CardNetworkTexts cardNetworkTexts(const QByteArray& record) {
    const QByteArray r = sized(record);
    CardNetworkTexts t{octetsAt(r, kIpAt), octetsAt(r, kMaskAt), octetsAt(r, kGateAt),
                       octetsAt(r, kServerAt)};
    // Low byte first, whatever the machine: bytes 90 1F give 0x1F90, shown as ":8080". Port 0
    // means none and adds nothing to the text.
    const quint16 port = qFromLittleEndian<quint16>(r.constData() + kPortAt);
    if (port != 0)
        t.server += u':' + QString::number(port);
    return t;
}

// Gives the position of the first refused text: 0 address, 1 mask, 2 gateway, 3 server. onOk()
// indexes its arrays with it, so the order must stay the same in both places.
std::optional<int> firstInvalidField(const CardNetworkTexts& t, bool withServer) {
    const QString* fields[] = {&t.ip, &t.mask, &t.gateway};
    for (int i = 0; i < 3; ++i) {
        if (!acceptsAddress(AddressField::Codec, *fields[i]))
            return i;
    }
    // A hidden server field is not checked, since the operator could not correct it.
    if (withServer && !validTranscodingServer(t.server))
        return 3;
    return std::nullopt;
}

QByteArray applyCardNetworkTexts(const QByteArray& record, const CardNetworkTexts& t,
                                 bool withServer) {
    QByteArray r = sized(record);
    putOctets(r, kIpAt, t.ip);
    putOctets(r, kMaskAt, t.mask);
    putOctets(r, kGateAt, t.gateway);
    // Without the server field its bytes stay as the card sent them.
    if (withServer) {
        // Split at the first colon, just as the check does, so both see the same address and port.
        const int colon = int(t.server.indexOf(u':'));
        QString address = (colon < 0 ? t.server : t.server.left(colon)).trimmed();
        if (address.isEmpty())
            address = QStringLiteral("0.0.0.0");  // unset
        // Without a colon the port becomes 0, which removes one the record held before. The cast
        // loses nothing, because the check has capped the port at 65535.
        const quint16 port = colon < 0 ? 0 : quint16(t.server.mid(colon + 1).trimmed().toInt());
        putOctets(r, kServerAt, address);
        qToLittleEndian<quint16>(port, r.data() + kPortAt);
    }
    return r;
}

DecoderCfgForm::DecoderCfgForm(const QByteArray& record, bool withServer, QWidget* parent)
    : QDialog(parent), record_(sized(record)), withServer_(withServer) {
    setObjectName(QStringLiteral("VXDecoderCfgForm"));
    // Named as the menu item that opens it ("输入卡配置"): decoder and screen-capture cards.
    setWindowTitle(QStringLiteral("输入卡配置"));
    auto* group = new QGroupBox(QStringLiteral("输入卡网络设置"), this);
    // Kept so that onOk() can look up a field's label in the group's layout.
    group_ = group;
    auto* form = new QFormLayout(group);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtIP = edit("edtIP");
    edtMask = edit("edtMask");
    edtGate = edit("edtGate");
    edtConvServer = edit("edtConvServer");
    lbl4 = new QLabel(QStringLiteral("转码服务器:"), this);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    form->addRow(QStringLiteral("IP地址:"), edtIP);
    form->addRow(QStringLiteral("子网掩码:"), edtMask);
    form->addRow(QStringLiteral("网关地址:"), edtGate);
    form->addRow(lbl4, edtConvServer);
    // Label and field are hidden together. The field is still filled below, but its text is
    // neither checked nor stored.
    lbl4->setVisible(withServer);
    edtConvServer->setVisible(withServer);

    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    const CardNetworkTexts t = cardNetworkTexts(record_);
    edtIP->setText(t.ip);
    edtMask->setText(t.mask);
    edtGate->setText(t.gateway);
    edtConvServer->setText(t.server);
    // OK goes through the checks instead of straight to accept(), so a refused text keeps the
    // dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] { onOk(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // In the chosen language, by the texts' own keys.
    translateForm(this, translationClassName(this), getLangManager());
}

CardNetworkTexts DecoderCfgForm::texts() const {
    // Trimmed here once, so the check, the message and the record work on the same text.
    return {edtIP->text().trimmed(), edtMask->text().trimmed(), edtGate->text().trimmed(),
            edtConvServer->text().trimmed()};
}

void DecoderCfgForm::onOk() {
    const CardNetworkTexts t = texts();
    if (const std::optional<int> bad = firstInvalidField(t, withServer_)) {
        // The refusal names the field as the form labels it, and what was typed.
        QLineEdit* edits[] = {edtIP, edtMask, edtGate, edtConvServer};
        const QString typed[] = {t.ip, t.mask, t.gateway, t.server};
        QString caption;
        // The caption comes from the label on screen, so the message follows the chosen language.
        // If no label is found, it stays empty.
        if (auto* form = group_ ? qobject_cast<QFormLayout*>(group_->layout()) : nullptr) {
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(edits[*bad])))
                caption = label->text();
        }
        // "IP地址:" becomes "IP地址"; a translation may end in the full-width colon instead. The "&"
        // of a keyboard shortcut is taken out as well.
        while (caption.endsWith(u':') || caption.endsWith(u'：'))
            caption.chop(1);
        showError(invalidAddressText(caption.remove(u'&'), typed[*bad]), this);
        // The operator lands in the refused field, and record_ still holds the earlier values.
        edits[*bad]->setFocus();
        return;
    }
    record_ = applyCardNetworkTexts(record_, t, withServer_);
    accept();
}

bool showDecoderCfgForm(QByteArray& record, bool withServer, QWidget* parent,
                        const std::function<int(QDialog&)>& exec) {
    DecoderCfgForm form(record, withServer, parent);
    // A caller may pass its own way of running the dialog; an empty function means the usual modal
    // exec().
    const int result = exec ? exec(form) : form.exec();
    // On any other result the caller's record is left untouched.
    if (result != QDialog::Accepted)
        return false;
    record = form.record();
    return true;
}

}  // namespace vx::codecs
