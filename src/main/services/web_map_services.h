#pragma once
// What the main window uses of the web map: the camera placement setup (the map setup
// action in editions with local live video) and the live-view map window ("地图" in the
// alarm and local-video area). UnavailableWebMapService stands in where the feature is
// not composed.

class QWidget;

namespace vx {

class WebMapService {
public:
    virtual ~WebMapService() = default;
    virtual bool available() const = 0;
    // The placement setup, modal to the window and shown without waiting (its OK saves).
    virtual void showSetup(QWidget* parent) = 0;
    // The live-view map window, shown without waiting.
    virtual void showLiveView(QWidget* parent) = 0;
};

class UnavailableWebMapService final : public WebMapService {
public:
    bool available() const override { return false; }
    void showSetup(QWidget*) override {}
    void showLiveView(QWidget*) override {}
};

}  // namespace vx
