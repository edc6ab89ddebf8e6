#pragma once
// The camera placement setup "Web GIS 引擎设置": the map with its draggable placement marker
// above, the camera's values and the list of placements below. The operator drags the
// marker to the camera's place (its coordinates fill the longitude and latitude boxes),
// picks the camera from the decoder-source catalogue or types its address, and adds the
// placement; OK writes "WebGIS/WebMapIPC.dat" (camera_placements.h). Login fields start
// empty: choosing a maker fills only its usual port.
//
// The page template and the placement file are read on a worker (web_map_files.h): the setup
// shows at once, busy ("SWebGisLoadingFiles", OK and the list's buttons off), and fills when
// they are read. Closed before that, it does nothing more.

#include "foundation/ui/cn_translate_form.h"
#include "maps/web/camera_placements.h"
#include "maps/web/map_page.h"
#include "maps/web/map_page_host.h"
#include "maps/web/web_map_files.h"

#include <QList>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vx::maps {

class Geocoder;
class MapPoller;
class MapStatusBar;

// A decoder source of the catalogue, as the setup lists cameras.
struct CameraCandidate {
    int position = 0;  // 1-based place in the catalogue's active list
    QString displayName;
    QString ip;
    QString port;
    QString userName;
    QString password;
    QString sdkName;  // the vendor profile's SDK name; empty without a profile
};

// The cameras the setup offers: those of `catalogue` whose SDK is "HKNetSDK" or "DHNetSDK",
// shown as "<position>. <name>".
QList<CameraCandidate> offeredCameras(const QList<CameraCandidate>& catalogue);
QString offeredCameraText(const CameraCandidate& c);

class WebGisEngineForm final : public CnTranslateForm {
    Q_OBJECT
public:
    explicit WebGisEngineForm(QList<CameraCandidate> catalogue, MapPageFactory pageFactory = {},
                              QWidget* parent = nullptr, WebMapFilesLoader loader = {});
    ~WebGisEngineForm() override;

    // The grid's rows as the file gets them.
    QList<CameraPlacement> placements() const;
    // Writes the file from the grid; false (and the operator told) when rows repeat an IP or
    // the file could not be written.
    bool save();

    // The operations of the buttons and boxes (tests drive them too).
    bool addPlacement();
    void deleteSelected();
    void loadCity();
    void chooseFactory(int index);
    void chooseCamera(int index);

    QLineEdit* nameEdit() const { return name_; }
    QComboBox* ipBox() const { return ip_; }
    QComboBox* factoryBox() const { return factory_; }
    QComboBox* engineBox() const { return engine_; }
    QComboBox* cityBox() const { return city_; }
    QLineEdit* portEdit() const { return port_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* lngEdit() const { return lng_; }
    QLineEdit* latEdit() const { return lat_; }
    QTableWidget* grid() const { return grid_; }
    MapStatusBar* statusBar() const { return status_; }
    MapPageHost* page() const { return page_; }
    MapPoller* poller() const { return poller_; }
    Geocoder* geocoder() const { return geocoder_; }

    // The page's values as the poll reads them.
    void showPageValues(const QHash<QString, QString>& values);

    // The files are being read (the setup is busy).
    bool loading() const { return loading_; }

public Q_SLOTS:
    // Saves and closes; nothing while the files are read (the grid is not filled yet).
    void accept() override;
    void done(int result) override;

Q_SIGNALS:
    // The files were read and the setup filled.
    void filled();

protected:
    void doTranslate() override;

private:
    void buildControls();
    void applyTexts();
    void filesRead(const WebMapFiles& files);
    void setBusy(bool busy);
    void loadMap(const LngLat& centre);
    void showMap(const std::optional<QByteArray>& templ, const LngLat& centre);
    void fillPlacements(const PlacementsRead& read);
    void appendRow(const CameraPlacement& p);
    void reportPageError(const QString& message);
    QString factoryShown(const QString& sdkName) const;
    QString factoryStored(const QString& shown) const;

    QList<CameraCandidate> cameras_;
    MapPageHost* page_ = nullptr;
    MapPoller* poller_ = nullptr;
    Geocoder* geocoder_ = nullptr;
    MapStatusBar* status_ = nullptr;
    QComboBox* engine_ = nullptr;
    QComboBox* city_ = nullptr;
    QPushButton* load_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* ip_ = nullptr;
    QComboBox* factory_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* lng_ = nullptr;
    QLineEdit* lat_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QList<QWidget*> busyOff_;  // off while the files are read
    WebMapFilesLoader loader_;
    bool pageErrorShown_ = false;
    bool ipChosenFromList_ = false;
    bool loading_ = false;
    bool closed_ = false;
};

// Opens the setup with the catalogue's cameras and returns at once: modal to its parent's
// window, without a loop of its own (its OK writes the file), deleted when it closes. While
// one is open it is brought to the front instead of a second.
WebGisEngineForm* showWebGisEngineForm(const QList<CameraCandidate>& catalogue,
                                       QWidget* parent = nullptr, MapPageFactory pageFactory = {});

}  // namespace vx::maps
