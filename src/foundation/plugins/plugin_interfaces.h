#pragma once
// The binary contract between the console and its plug-in libraries (camera, recorder and
// alarm-host support built outside the console). A plug-in is a shared object with the
// extension ".vxpl" below the console's "plugins" folder that exports
//
//     extern "C" vx::IxPlugin* GetIPlugin(vx::IxFrameSrv* host);
//
// GetIPlugin hands the console one reference to the plug-in's interface (or null on
// failure). This header uses no Qt type, so plug-ins need not link Qt.
//
// The host loads each plug-in by its full path. A plug-in that needs companion libraries
// keeps them in its own folder and is linked with the run path "$ORIGIN", so that they are
// found there, both when the plug-in is loaded and when it loads one of them itself.
//
// Reference rules: every interface counts references with addRef/release. Pointers that host
// operations return are borrowed: they stay valid while the object is registered or listed;
// a caller that keeps one longer takes its own reference. registerService and addPlugin take
// a reference of their own.
//
// Texts are zero-terminated UTF-16 ("wide") strings.

#include <cstdint>

namespace vx {

inline constexpr char kIID_IxFrameSrv[] = "{50544B06-ABD7-4B85-A47A-59CAD618064C}";
inline constexpr char kIID_IxSystemSrv[] = "{C0BBCAEE-7E74-4E0F-8612-AE2F8E367DC9}";
inline constexpr char kIID_IxPluginsSrv[] = "{1FB2C044-90D3-4881-9019-68AE0540BFEC}";
inline constexpr char kIID_IxPlugin[] = "{C43C2D97-7502-45C6-A3C9-4D6A7A73BBF8}";
inline constexpr char kIID_IxDevice[] = "{45BC098A-31B1-4F52-9A85-55EFB7558517}";
inline constexpr char kIID_IxAlarmHost[] = "{9D3A61E4-2C7B-4F08-B5A2-7E41C0D8F6B3}";
inline constexpr char kIID_IxPlayState[] = "{44891DEA-5169-4083-8452-BEADA647C79E}";

class IxUnknown {
public:
    virtual std::int32_t addRef() = 0;
    virtual std::int32_t release() = 0;
    // The object's interface with that identifier (borrowed), or null.
    virtual void* queryInterface(const char* iid) = 0;

protected:
    ~IxUnknown() = default;
};

// The alarm callbacks a plug-in's alarm host calls, on the plug-in's own threads, while the
// host is armed. `context` is the value given with them; texts are borrowed for the call.
struct AlarmCallbacks {
    void* context = nullptr;
    // A host fault or status report: host address, code, message.
    void (*fault)(void* context, const char16_t* host, std::int32_t code,
                  const char16_t* message) = nullptr;
    // A switch-input alarm: host address, alarm type, alarm input (0-based), message.
    void (*switchAlarm)(void* context, const char16_t* host, std::int32_t alarmType,
                        std::int32_t input, const char16_t* message) = nullptr;
    // A CID zone alarm: as the switch alarm.
    void (*cidAlarm)(void* context, const char16_t* host, std::int32_t alarmType,
                     std::int32_t input, const char16_t* message) = nullptr;
};

// A camera player of a plug-in. PTZ moves take (speed, 0); results below 0 are failures
// unless a comment says otherwise.
class IxDevice : public IxUnknown {
public:
    virtual std::int32_t ptzUp(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzDown(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzLeft(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzRight(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzUpLeft(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzDownLeft(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzUpRight(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzDownRight(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t ptzStop() = 0;
    virtual std::int32_t zoomIn(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t zoomOut(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t focusFar(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t focusNear(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t irisOpen(std::int32_t speed, std::int32_t reserved) = 0;
    virtual std::int32_t irisClose(std::int32_t speed, std::int32_t reserved) = 0;
    // 1 zoom in, 2 zoom out, 3 focus far, 4 focus near, 5 iris open, 6 iris close.
    virtual std::int32_t stopLens(std::int32_t code) = 0;
    virtual std::int32_t getMinSpeed() = 0;
    virtual std::int32_t getMaxSpeed() = 0;
    virtual const char16_t* getIP() = 0;
    virtual void setIP(const char16_t* address) = 0;
    virtual const char16_t* getPort() = 0;
    virtual void setPort(const char16_t* port) = 0;
    virtual void setUserName(const char16_t* userName) = 0;
    virtual void setPassword(const char16_t* password) = 0;
    virtual std::int32_t getChannel() = 0;
    virtual void setChannel(std::int32_t channel) = 0;
    virtual std::int32_t getLoginHandle() = 0;
    virtual void setLoginHandle(std::int32_t handle) = 0;
    // The native window the picture goes to.
    virtual std::uintptr_t getPlayWindow() = 0;
    virtual void setPlayWindow(std::uintptr_t window) = 0;
    // The login handle; below 0 is a failure.
    virtual std::int32_t login() = 0;
    virtual std::int32_t startPlay() = 0;
    virtual std::int32_t stopPlay() = 0;
    virtual std::int32_t checkPTZ() = 0;
    // 0 BMP, 1 JPEG.
    virtual void setCaptureMode(std::int32_t mode) = 0;
    // True when the picture was written to the file.
    virtual bool capture(const char16_t* fileName) = 0;

protected:
    ~IxDevice() = default;
};

// How a player's stream goes: an optional interface of a player, added after IxDevice, whose
// table stays as it is. A player that can tell returns it from
// queryInterface(kIID_IxPlayState) (borrowed, valid as long as the player); a player that
// cannot (every plug-in built before it) returns null there and is shown as it draws.
//
// The host reads it on its window's thread, about once a second for each player that plays,
// so both calls return at once: the player keeps its state up to date from its own threads.
// A player whose stream stopped may try again by itself; it reports kPlayPlaying again as soon
// as pictures arrive.
enum PlayState : std::int32_t {
    kPlayIdle = 0,      // not started, or ended by stopPlay
    kPlayStarting = 1,  // startPlay accepted, no picture yet
    kPlayPlaying = 2,   // pictures arrive
    kPlayStopped = 3,   // the stream stopped (the camera or the network went quiet, the stream ended)
    kPlayFailed = 4,    // the stream could not be opened or played
};

class IxPlayState : public IxUnknown {
public:
    // One of PlayState.
    virtual std::int32_t getPlayState() = 0;
    // The reason of the last stop or failure in the operator's words, copied zero-terminated
    // into `buffer` of `size` units (cut to fit); returns the reason's whole length in units,
    // 0 when there is none.
    virtual std::int32_t getPlayReason(char16_t* buffer, std::int32_t size) = 0;

protected:
    ~IxPlayState() = default;
};

// A network alarm host of a plug-in.
class IxAlarmHost : public IxUnknown {
public:
    virtual const char16_t* getIP() = 0;
    virtual void setIP(const char16_t* address) = 0;
    virtual void setPort(const char16_t* port) = 0;
    virtual void setUserName(const char16_t* userName) = 0;
    virtual void setPassword(const char16_t* password) = 0;
    virtual std::int32_t getSession() = 0;
    // The session; below 0 is a failure.
    virtual std::int32_t login() = 0;
    // Arms the host; the callbacks are called until closeAlarm. Below 0 is a failure.
    virtual std::int32_t setupAlarm(const AlarmCallbacks& callbacks) = 0;
    // Disarms; no callback is running or called once it returned. True on success.
    virtual bool closeAlarm() = 0;
    // Clears the alarms of a zone (-1: every zone). True on success.
    virtual bool clearAlarm(std::int32_t session, std::int32_t zone) = 0;
    virtual std::int32_t getAlarmInCount() = 0;

protected:
    ~IxAlarmHost() = default;
};

// The interface each plug-in implements. Players and alarm hosts belong to the plug-in: the
// pointers it returns are borrowed and stay valid until the object is removed or deleted
// or the plug-in is released.
class IxPlugin : public IxUnknown {
public:
    virtual bool initialize() = 0;             // called when isInitialized() is false
    virtual const char16_t* getName() = 0;     // the name the host finds the plug-in by
    virtual IxDevice* createPlayer() = 0;      // a new player, appended to the players
    virtual void removePlayer(IxDevice* player) = 0;
    virtual void deletePlayer(std::int32_t index) = 0;
    virtual std::int32_t playerCount() = 0;
    virtual IxDevice* getPlayer(std::int32_t index) = 0;
    virtual bool isInitialized() = 0;
    virtual IxAlarmHost* createAlarmHost() = 0;  // a new alarm host, appended
    virtual std::int32_t alarmHostCount() = 0;
    virtual IxAlarmHost* getAlarmHost(std::int32_t index) = 0;

protected:
    ~IxPlugin() = default;
};

// The registry of shared services, by 32-bit key.
class IxSystemSrv : public IxUnknown {
public:
    virtual std::int32_t getSystemValue() = 0;  // always 0
    // The first service registered under the key, or null.
    virtual IxUnknown* getService(std::uint32_t key) = 0;
    // -1 when the key is taken; else the new entry's index.
    virtual std::int32_t addService(std::uint32_t key, IxUnknown* service) = 0;
    // Releases and removes the last entry with the key; its index, or -1.
    virtual std::int32_t removeService(std::uint32_t key) = 0;

protected:
    ~IxSystemSrv() = default;
};

// The list of loaded plug-ins.
class IxPluginsSrv : public IxUnknown {
public:
    // Takes over the caller's reference; -1 (and the reference released) when a plug-in of
    // the same module is listed, else the new record's index.
    virtual std::int32_t addPlugin(IxPlugin* plugin, void* module) = 0;
    // Releases the first listed plug-in whose getName is that very pointer; 1 or 0.
    virtual std::int32_t removePlugin(const char16_t* namePointer) = 0;
    // Releases the plug-in at the index (the record stays); 1, or 0 for a bad index.
    virtual std::int32_t releasePlugin(std::int32_t index) = 0;
    // The first listed plug-in whose getName equals the text exactly (case-sensitive), or null.
    virtual IxPlugin* findPlugin(const char16_t* name) = 0;
    // The plug-in at 0 <= index <= 255 and index < count(), or null.
    virtual IxPlugin* getPlugin(std::int32_t index) = 0;
    // Records, released ones included.
    virtual std::int32_t count() = 0;

protected:
    ~IxPluginsSrv() = default;
};

// The host, handed to every plug-in.
class IxFrameSrv : public IxUnknown {
public:
    virtual std::int32_t getFrameFlag() = 0;        // always 1
    virtual const char16_t* getPluginFolder() = 0;  //
    virtual std::int32_t getFrameValue() = 0;       // always 16
    // The service registered under the value, else the plug-in named by its decimal text.
    virtual IxUnknown* queryService(std::uint32_t value) = 0;
    virtual std::int32_t registerService(std::uint32_t key, IxUnknown* service) = 0;
    virtual void* getApplication() = 0;                 // the QCoreApplication
    virtual std::uintptr_t getApplicationHandle() = 0;  // 0: the platform has no such window
    virtual std::uintptr_t getMainWindowHandle() = 0;   // the main window's native id, or 0
    virtual void addPluginLog(const char16_t* text) = 0;
    // time: a date-time as days since 1899-12-30 (0: now).
    virtual void addAlarmLog(const char16_t* source, const char16_t* category, const char16_t* text,
                             double time) = 0;

protected:
    ~IxFrameSrv() = default;
};

using GetIPluginFunction = IxPlugin* (*)(IxFrameSrv* host);

}  // namespace vx
