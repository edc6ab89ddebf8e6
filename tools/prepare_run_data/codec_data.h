#pragma once
// The codec part of a rehearsal: decoder sources to pick from and decoder-card scenes whose
// windows lie on the cards the codec emulator plays (one loopback address per card).

#include <QString>
#include <QStringList>

namespace vx::run {

// Writes Config/DecoderSource.dat with a few sources when it is missing, and two
// decoder-card scenes over the cards into the device folder of the controller id; false
// when a file cannot be written.
bool writeCodecData(const QString& dataRoot, const QString& controllerId, const QStringList& cards);

// The account the console signs in to codec boxes with ([ENCDECUSER] of Config/Config.ini),
// so that the rehearsal's boxes take it; false when the file cannot be written.
bool writeBoxAccount(const QString& dataRoot, const QString& user, const QString& password);

// Where the media server emulator listens, and the controller input it feeds.
struct StreamServerRun {
    QString address;
    int port = 0;
    QString inputKey;  // "InCard_<slot>.<port>" of the input
};
// A stream media server entry ("SRV" of Config/Config.ini) at that address, a vendor profile
// in Config/CameraFactory.dat that the server opens cameras with, a camera of that profile in
// the decoder sources, and the input fed by the server's first output in the device data of
// the controller id. Entries already there stay; false when a file cannot be written.
bool writeStreamServerData(const QString& dataRoot, const QString& controllerId,
                           const StreamServerRun& server);

}  // namespace vx::run
