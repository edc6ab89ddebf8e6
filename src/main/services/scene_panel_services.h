#pragma once
// What the wall operations use of the main window's scene panel: the window attributes of
// a scene (locked windows, window groups and aspect locks, written to the device-data
// "Config.ini"; scene 0 is the current wall). They come with the scene feature; until then
// UnavailableScenePanel writes nothing.

namespace vx {

class ScenePanel {
public:
    virtual ~ScenePanel() = default;
    virtual void saveSceneWindowAttrs(int scene, int group) = 0;
};

class UnavailableScenePanel final : public ScenePanel {
public:
    void saveSceneWindowAttrs(int, int) override {}
};

}  // namespace vx
