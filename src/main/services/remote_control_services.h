#pragma once
// The remote-control web service and the web control server the main window starts. They
// come with the remote-control feature; until then the Unavailable* classes start nothing and
// say so (ServiceStart::notAvailable), so the window neither reports a failure nor pretends
// a listener is open.

#include "main/services/service_start.h"

class QWidget;

namespace vx {

class RemoteControlService {
public:
    virtual ~RemoteControlService() = default;
    // Creates once and starts the remote-control web service on the port.
    virtual ServiceStart startWebService(int port) = 0;
};

class WebControlServer {
public:
    virtual ~WebControlServer() = default;
    // The port (0 or less means 80); restarts the server on it when it is enabled.
    virtual ServiceStart setPort(int port) = 0;
    virtual ServiceStart setActive(bool active) = 0;
    virtual int port() const = 0;
    virtual bool isActive() const = 0;
    // The web control server settings dialog; true on OK.
    virtual bool showSettings(QWidget* parent) = 0;
};

class UnavailableRemoteControlService final : public RemoteControlService {
public:
    ServiceStart startWebService(int) override { return ServiceStart::notAvailable(); }
};

class UnavailableWebControlServer final : public WebControlServer {
public:
    ServiceStart setPort(int port) override {
        port_ = port <= 0 ? 80 : port;
        return ServiceStart::notAvailable();
    }
    ServiceStart setActive(bool) override { return ServiceStart::notAvailable(); }
    int port() const override { return port_; }
    bool isActive() const override { return false; }
    bool showSettings(QWidget*) override { return false; }

private:
    int port_ = 80;
};

}  // namespace vx
