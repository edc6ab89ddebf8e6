#pragma once
// "输入卡配置": the network settings of an input card in the wall controller (address, mask,
// gateway) and, where the card has one, its transcoding server. The dialog edits a 20-byte
// record its caller owns and talks to no device itself:
//   0 card slot (not touched), 1..4 address, 5..8 mask, 9..12 gateway (one byte per octet in
//   text order), 13..16 transcoding server address, 17 reserved, 18..19 transcoding server
//   port (16-bit, low byte first; 0 none).

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::codecs {

inline constexpr int kCardNetworkRecordBytes = 20;

// The record's fields as the dialog shows them.
struct CardNetworkTexts {
    QString ip, mask, gateway, server;
};
// "a.b.c.d" for each; the server as "a.b.c.d:port", or the address alone when the port is 0.
CardNetworkTexts cardNetworkTexts(const QByteArray& record);
// A transcoding server: a valid address, alone or followed by ":" and a port 1..65535; or
// unset ("0.0.0.0", or empty).
bool validTranscodingServer(const QString& text);
// Which field the operator must correct first: 0 address, 1 mask, 2 gateway, 3 server
// (checked only when shown); nothing when all pass.
std::optional<int> firstInvalidField(const CardNetworkTexts& t, bool withServer);
// The record with the texts written back; the server only when shown ("addr:port", or the
// address alone with port 0).
QByteArray applyCardNetworkTexts(const QByteArray& record, const CardNetworkTexts& t,
                                 bool withServer);

class DecoderCfgForm : public QDialog {
    Q_OBJECT
public:
    DecoderCfgForm(const QByteArray& record, bool withServer, QWidget* parent = nullptr);

    QLineEdit* edtIP = nullptr;
    QLineEdit* edtMask = nullptr;
    QLineEdit* edtGate = nullptr;
    QLabel* lbl4 = nullptr;
    QLineEdit* edtConvServer = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The record with the edits, valid after OK.
    QByteArray record() const { return record_; }

private:
    void onOk();
    CardNetworkTexts texts() const;

    QByteArray record_;
    bool withServer_ = false;
    QWidget* group_ = nullptr;  // the fields with their labels
};

// Runs the dialog (through `exec`, which tests replace); true on OK with the record updated.
bool showDecoderCfgForm(QByteArray& record, bool withServer, QWidget* parent = nullptr,
                        const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
