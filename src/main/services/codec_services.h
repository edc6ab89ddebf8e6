#pragma once
// What the main window uses of the network codecs: the decoder video-source catalogue and
// its vendor profiles, the meeting sources, the stream media server list, the input
// preview, the codec JSON client and the system settings dialog. They come with the codec feature;
// until then the Unavailable* classes hold empty lists, report every operation as not done and show
// nothing.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace vx {

class EncryptIniFile;

// A decoder video source as the input channel rules need it.
struct DecSourceInfo {
    QString idStr;
    int quality = 0;      // 0 1080P, 1 720P, 2 D1, 3 CIF: decides which decoder panes take it
    QString dispName;     // the name the user gave, else the source's address text
    int sourceType = -1;  // source type number of its vendor profile; -1 without a profile
};

// Source type number of a GB28181CS vendor profile.
inline constexpr int kGB28181CSSourceType = 12;

// The decoder video-source catalogue (section "DEC" of Config/Config.ini) and the vendor
// profiles of Config/CameraFactory.dat.
class DecoderSources {
public:
    virtual ~DecoderSources() = default;
    virtual bool available() const = 0;
    // Loads the vendor profiles; false when the file does not load.
    virtual bool loadVendorProfiles(const QString& path) = 0;
    // Loads the catalogue from the main configuration file.
    virtual void load(const EncryptIniFile& config) = 0;
    virtual void saveServerSettings(EncryptIniFile& config) = 0;
    // Sources of the active list; a drop carries a 1-based index into it.
    virtual int activeCount() const = 0;
    // Position of the source with that id text; -1 when none.
    virtual int indexOfIdStr(const QString& id) const = 0;
    // The source of the active list with that id text (exact comparison).
    virtual std::optional<DecSourceInfo> findSource(const QString& id) const = 0;
    // Changes whenever the active list changes which sources it holds or their order (a
    // change of a source's fields does not count); nullopt when the catalogue cannot tell.
    virtual std::optional<std::uint64_t> listRevision() const { return std::nullopt; }
};

// The meeting sources ([RDV] of Config/Config.ini).
class MeetingSources {
public:
    virtual ~MeetingSources() = default;
    // The name of the source with that id text, ignoring case.
    virtual std::optional<QString> findNameById(const QString& id) const = 0;
};

// The stream media server list.
class StreamMediaServers {
public:
    virtual ~StreamMediaServers() = default;
    // Reads prefix + ".Count" and each server's Name, IP and Port keys.
    virtual void loadFromIni(const EncryptIniFile& ini, const QString& section,
                             const QString& keyPrefix) = 0;
    virtual int count() const = 0;
};

// The input preview: streams of decoded input pictures.
class PreviewService {
public:
    virtual ~PreviewService() = default;
    virtual bool available() const = 0;
    // The picture bandwidth word ("low" unless set).
    virtual void setQuality(const QString& word) = 0;
    virtual QString quality() const = 0;
    // Starts the preview streams; false when none could be built.
    virtual bool start(int mode, const QByteArray& host, const QStringList& addresses) = 0;
    virtual void setActive(bool active) = 0;
    // The borderless preview picture window, made at the first show of the main window and
    // freed when it closes.
    virtual void createPreviewWindow() = 0;
    virtual void freePreviewWindow() = 0;
    // Told when a stream connected (1), disconnected (2) or new tiles are ready (3).
    using Listener = std::function<void(int code)>;
    virtual void setListener(Listener listener) = 0;
    // The tile picture of an input (sub index 0) or of a part of a split input; a null
    // picture when there is none.
    virtual QImage findTile(int input, int subIndex, int split) = 0;
};

// The codec JSON client.
class DecoderClient {
public:
    virtual ~DecoderClient() = default;
    // The reply's JSON text; empty on failure.
    virtual QByteArray sendCommand(const QByteArray& json) = 0;
};

class CodecDialogs {
public:
    virtual ~CodecDialogs() = default;
    virtual bool available() const = 0;
    // The system settings dialog edits the three flags in place; true on OK.
    virtual bool showSystemSetForm(bool& touchMode, bool& decoderPreConnect, bool& networkMode,
                                   QWidget* parent) = 0;
};

class UnavailableDecoderSources final : public DecoderSources {
public:
    bool available() const override { return false; }
    bool loadVendorProfiles(const QString&) override { return false; }
    void load(const EncryptIniFile&) override {}
    void saveServerSettings(EncryptIniFile&) override {}
    int activeCount() const override { return 0; }
    int indexOfIdStr(const QString&) const override { return -1; }
    std::optional<DecSourceInfo> findSource(const QString&) const override { return std::nullopt; }
};

class UnavailableMeetingSources final : public MeetingSources {
public:
    std::optional<QString> findNameById(const QString&) const override { return std::nullopt; }
};

class UnavailableStreamMediaServers final : public StreamMediaServers {
public:
    void loadFromIni(const EncryptIniFile&, const QString&, const QString&) override {}
    int count() const override { return 0; }
};

class UnavailablePreviewService final : public PreviewService {
public:
    bool available() const override { return false; }
    void setQuality(const QString& word) override { quality_ = word; }
    QString quality() const override { return quality_; }
    bool start(int, const QByteArray&, const QStringList&) override { return false; }
    void setActive(bool) override {}
    void createPreviewWindow() override {}
    void freePreviewWindow() override {}
    void setListener(Listener) override {}
    QImage findTile(int, int, int) override { return {}; }

private:
    QString quality_ = QStringLiteral("low");
};

class UnavailableDecoderClient final : public DecoderClient {
public:
    QByteArray sendCommand(const QByteArray&) override { return {}; }
};

class UnavailableCodecDialogs final : public CodecDialogs {
public:
    bool available() const override { return false; }
    bool showSystemSetForm(bool&, bool&, bool&, QWidget*) override { return false; }
};

}  // namespace vx
