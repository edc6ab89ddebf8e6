#pragma once
// Options of Config/Config.ini that the main window reads at creation or with its layout
// and that other parts of the window use (preview, touch mode, data sync peer, logs).

#include <QString>

namespace vx {

struct MainOptions {
    // [Option], read and written with the window layout.
    bool previewSingleMode = false;
    bool previewInInput = true;
    bool previewInScreen = true;
    int previewHintSize = 50;
    int previewHintAlpha = 70;
    QString imageBandwidth = QStringLiteral("low");
    bool touchMode = false;
    quint8 maxPreviewFPS = 10;  // kept in 8 bits
    bool decoderPreConnectEnable = false;
    QString synchronizeAddress;
    int mainWorkMode = 0;  // 0 the wall canvas, 1 the local video
    // The plan cycle check box ([SysScene] ProjectCycle of the device-data file).
    bool projectCycle = false;

    // Read at creation.
    bool useNetOrCom = false;  // [IPCard] UseNetOrCom
    int logRetention = 5;      // [Loginfo] DeleteTime, 0..5
    int ipDecIndex = 1;        // [IPDec] Index
};

// The account the console uses with network encoders and decoders ([ENCDECUSER]).
struct EncDecAccount {
    QString user;
    QString password;  // never logged
    bool isComplete() const { return !user.isEmpty() && !password.isEmpty(); }
};

}  // namespace vx
