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

class IxUnknown {
public:
    virtual std::int32_t addRef() = 0;
    virtual std::int32_t release() = 0;
    // The object's interface with that identifier (borrowed), or null.
    virtual void* queryInterface(const char* iid) = 0;

protected:
    ~IxUnknown() = default;
};

// What GetInfo returns; the first field is the plug-in's name, by which the host finds it.
struct PluginInfo {
    const char16_t* name;
};

// A device object of a plug-in (camera, recorder, alarm host).
class IxDevice : public IxUnknown {
public:
    // Logs in; a negative result is a failure.
    virtual std::int32_t login(const char16_t* address, const char16_t* port,
                               const char16_t* userName, const char16_t* password) = 0;

protected:
    ~IxDevice() = default;
};

// The interface each plug-in implements; the operations the console's features call.
class IxPlugin : public IxUnknown {
public:
    virtual bool initialize() = 0;                      // called when initialized() is false
    virtual const PluginInfo* getInfo() = 0;            // the plug-in's name and data
    virtual IxUnknown* createPlayer() = 0;              // a player object
    virtual void setInterface(IxUnknown* object) = 0;   // hands the plug-in an interface
    virtual std::int32_t deviceCount() = 0;             // device objects of the plug-in
    virtual IxUnknown* device(std::int32_t index) = 0;  //
    virtual bool initialized() = 0;                     //
    virtual IxDevice* createDevice() = 0;               // a new device object
    virtual std::int32_t createdDeviceCount() = 0;      // devices made by createDevice
    virtual IxDevice* createdDevice(std::int32_t index) = 0;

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
    // Releases the first listed plug-in whose GetInfo name is that very pointer; 1 or 0.
    virtual std::int32_t removePlugin(const char16_t* namePointer) = 0;
    // Releases the plug-in at the index (the record stays); 1, or 0 for a bad index.
    virtual std::int32_t releasePlugin(std::int32_t index) = 0;
    // The first listed plug-in whose name equals the text exactly, or null.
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
