#pragma once
// The buttons of the navigation bar's side panels (the scene list, the plan panel and the
// display-wall panel), by the object names the panels give them. Each name is a rights item:
// it has a rule in user_rights_rules or is open to every user. A panel takes its buttons'
// names from here, so every button of a side panel is listed.

#include <array>
#include <QLatin1StringView>
#include <QString>

namespace vx {

enum class SidePanel { SceneList, Plans, DisplayWall };

struct SidePanelButton {
    SidePanel panel;
    const char* name;
    // A row of buttons made at run time, named the name and a number ("channel134").
    bool numbered = false;
};

namespace side_button {
// The scene list.
inline constexpr char kSceneRecall[] = "btnChangeToScene";
inline constexpr char kSceneDelete[] = "btnSceneDel";
inline constexpr char kSceneRename[] = "btnSceneRename";
// The plan panel.
inline constexpr char kPlanCycle[] = "chkProjectCycle";
inline constexpr char kPlanCall[] = "btnCallProject";
inline constexpr char kPlanSetup[] = "btnSetupProject";
// The display-wall panel: the whole wall, the selected cells, the channels of the selection.
inline constexpr char kWallOpen[] = "actScrOpen";
inline constexpr char kWallClose[] = "actScrClose";
inline constexpr char kWallModeScreen[] = "actModeScreen";
inline constexpr char kWallModeWindow[] = "actModeWindow";
inline constexpr char kWallAdjust[] = "actScreenAdjust";
inline constexpr char kWallLinkSetup[] = "btnLargeScrSetup";
inline constexpr char kCellsOpen[] = "actScrOpenCell";
inline constexpr char kCellsClose[] = "actScrCloseCell";
inline constexpr char kCellsAdjust[] = "actScreenAdjustCell";
inline constexpr char kCellsColour[] = "actScreenColorCell";
inline constexpr char kCellsLamp[] = "btnChangeLampCell";
inline constexpr char kCellsStatus[] = "actScreenDebugCell";
inline constexpr char kCellsLog[] = "actScreenLogCell";
inline constexpr char kCellsChannel[] = "channel";
}  // namespace side_button

inline constexpr std::array<SidePanelButton, 20> kSidePanelButtons{{
    {SidePanel::SceneList, side_button::kSceneRecall},
    {SidePanel::SceneList, side_button::kSceneDelete},
    {SidePanel::SceneList, side_button::kSceneRename},
    {SidePanel::Plans, side_button::kPlanCycle},
    {SidePanel::Plans, side_button::kPlanCall},
    {SidePanel::Plans, side_button::kPlanSetup},
    {SidePanel::DisplayWall, side_button::kWallOpen},
    {SidePanel::DisplayWall, side_button::kWallClose},
    {SidePanel::DisplayWall, side_button::kWallModeScreen},
    {SidePanel::DisplayWall, side_button::kWallModeWindow},
    {SidePanel::DisplayWall, side_button::kWallAdjust},
    {SidePanel::DisplayWall, side_button::kWallLinkSetup},
    {SidePanel::DisplayWall, side_button::kCellsOpen},
    {SidePanel::DisplayWall, side_button::kCellsClose},
    {SidePanel::DisplayWall, side_button::kCellsAdjust},
    {SidePanel::DisplayWall, side_button::kCellsColour},
    {SidePanel::DisplayWall, side_button::kCellsLamp},
    {SidePanel::DisplayWall, side_button::kCellsStatus},
    {SidePanel::DisplayWall, side_button::kCellsLog},
    // One button per channel of the selection.
    {SidePanel::DisplayWall, side_button::kCellsChannel, true},
}};

// The listed button of a panel an object name stands for; nullptr for a name not listed.
inline const SidePanelButton* sidePanelButtonOf(SidePanel panel, const QString& objectName) {
    for (const SidePanelButton& b : kSidePanelButtons) {
        const QLatin1StringView name(b.name);
        if (b.panel != panel)
            continue;
        if (!b.numbered && objectName == name)
            return &b;
        bool number = false;
        if (b.numbered && objectName.startsWith(name)) {
            objectName.mid(name.size()).toInt(&number);
            if (number)
                return &b;
        }
    }
    return nullptr;
}

}  // namespace vx
