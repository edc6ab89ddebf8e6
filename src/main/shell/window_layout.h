#pragma once
// The main window's layout keys of Config/Config.ini: navigation bar width, log panel
// height, the navigation groups' sizes, expanded states and order, maximised state, the
// canvases' lock and opacity, ribbon tab groups, the main work mode and the preview, touch,
// decoder pre-connect and data-sync options. Loading and saving work on plain values, so
// the window only copies them to and from its widgets.

#include "main/context/main_options.h"

#include <array>

namespace vx {

class EncryptIniFile;
class NavGroupModel;

struct WindowLayout {
    int navBarWidth = 250;
    int alarmHeight = 222;
    bool maximized = false;
    std::array<bool, 4> wndLocked{};
    std::array<int, 4> alpha{100, 100, 100, 100};
    bool showTabGroups = true;
};

// The edition options that change what is loaded and saved.
struct LayoutEdition {
    bool outlookStyle = false;
    bool office2003Style = false;
    bool supportLocPlay = false;
};

// The plan keys written into the device-data file with the layout.
struct PlanLayout {
    bool projectCycle = false;
    bool hasPlans = false;  // the plan object is there: CurrProject is written
    QString currentProject;
};

// Reads the layout keys; values that are missing keep what `layout` and `options` hold.
void loadWindowLayout(const EncryptIniFile& config, const LayoutEdition& edition,
                      WindowLayout& layout, MainOptions& options, NavGroupModel& groups);

// Writes the layout keys in the window's order; the plan keys go to `deviceData` when it is
// open.
void saveWindowLayout(EncryptIniFile& config, EncryptIniFile* deviceData,
                      const LayoutEdition& edition, const WindowLayout& layout,
                      const MainOptions& options, const NavGroupModel& groups,
                      const PlanLayout& plans);

}  // namespace vx
