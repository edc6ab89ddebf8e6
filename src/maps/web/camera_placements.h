#pragma once
// The cameras placed on the web map, file "WebGIS/WebMapIPC.dat": an XML text (declaration
// version "1.0", encoding "utf-8", indented, root "Data", one empty element "IPC" per
// placement with the attributes IPC_IP, IPC_Addr, IPC_lng, IPC_lat, IPC_Factory, IPC_Port,
// IPC_UserName, IPC_Password, WebGis_Engine and city, in this order, every one written even
// when empty), stored as a scrambled container; a plain XML text is read as well. Readers
// take every child element of the root in order, whatever its name; a missing attribute
// reads as empty.
//
// Passwords are not written in clear inside the file: IPC_Password holds "vxs1:" and the
// base64 of the password's scrambled container. A value without that prefix (files of older
// consoles) is the password itself.
//
// One camera is placed once: of rows with the same IP text only the first is written, and
// writers are told which rows that left out, so that the operator hears of it.

#include <QList>
#include <QString>
#include <QStringList>

namespace vx::maps {

inline constexpr char kCameraPlacementFile[] = "WebGIS/WebMapIPC.dat";
inline constexpr char kHkSdkName[] = "HKNetSDK";
inline constexpr char kDhSdkName[] = "DHNetSDK";

struct CameraPlacement {
    QString ip;
    QString name;  // the placement name, also the marker's name on the map
    QString lng;
    QString lat;
    QString factory;  // the plug-in's SDK name ("HKNetSDK", "DHNetSDK") or any text
    QString port;
    QString userName;
    QString password;
    QString engine;
    QString city;
    bool operator==(const CameraPlacement&) const = default;
};

struct PlacementsRead {
    bool exists = false;
    QList<CameraPlacement> rows;
    // The file is no XML: the reader's message and where it stopped.
    QString xmlError;
    int errorLine = 0;
    int errorColumn = 0;
    // IP texts more than one row of the file holds.
    QStringList repeatedIps;
    // The file exists but could not be opened (it stays as it is).
    bool unreadable = false;
    // The scrambled file did not decode (or is far too large): it was moved here, out of the
    // way of the next save.
    QString damagedKeptAs;

    bool valid() const { return xmlError.isEmpty() && !unreadable && damagedKeptAs.isEmpty(); }
};

// The file below the data root.
QString cameraPlacementPath();

PlacementsRead readCameraPlacements(const QString& path = cameraPlacementPath());
// What the operator is told of a file that exists but was not read (unreadable or damaged).
QString placementFileProblemText(const PlacementsRead& read, const QString& path);
PlacementsRead parseCameraPlacements(const QByteArray& xml);

// Pairs of rows (0-based) whose IP text repeats an earlier row's: (earlier, later).
QList<std::pair<int, int>> repeatedIpRows(const QList<CameraPlacement>& rows);

// The XML text of the rows, leaving out rows that repeat an earlier row's IP.
QByteArray cameraPlacementsXml(const QList<CameraPlacement>& rows);
// Writes the scrambled file (folders made as needed); false with `error` when it failed.
bool writeCameraPlacements(const QList<CameraPlacement>& rows, QString* error = nullptr,
                           const QString& path = cameraPlacementPath());

// A password as IPC_Password holds it, and back.
QString scramblePlacementPassword(const QString& password);
QString unscramblePlacementPassword(const QString& stored);

}  // namespace vx::maps
