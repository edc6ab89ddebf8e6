#pragma once
// The LED wall (free-form) combination without widgets: per wall group the output timing,
// the logical sub-screens, the LED screens with their place inside the output and on the
// wall, the layer mode, the display name and "hide group". Read from the settings and the
// controller, written back to both. The LED screen edits of the dialog (blocks, ids, the
// property rows) work on a wall model in LED mode.

#include "foundation/device/wall_layout_commands.h"
#include "foundation/settings/resolution.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vx {

class ControllerChannel;
class IniSetting;
class LEDScreen;
class WallModel;

struct LedGroup {
    Resulation timing;
    // The sub-screens as the controller holds them (the dialog's boxes may show less).
    int subRows = 2;
    int subColumns = 2;
    QString name;
    bool hideSubGroup = false;
    // 4 or 8 layers; 0 shows neither selected; nothing: the controller has no layer mode.
    std::optional<int> layerMode;
    // The screens as read; nothing when the controller's list was shorter than its count.
    std::optional<QList<LedScreenValues>> screens;
    // The LED count as the controller reported it, grown by the blocks added and shrunk by
    // the screens deleted; the combination sends it (a byte: a larger count is not written).
    int ledCount = 0;
    // The controller's combination of this wall was read: only then is anything written.
    bool read = false;
};

// Why a wall's page cannot be written: nothing stands in the way, the controller's values were
// not read, or the count read is more than a write can carry.
enum class LedUnwritable { None, Unread, CountTooLarge };

namespace led {

// What a controller's LED count and screen ids hold.
inline constexpr int kMaxScreens = 255;
inline constexpr int kMinSize = 40;
inline constexpr int kMaxBlockSide = 254;
// The most a position or size inside the output or on the wall takes.
inline constexpr int kMaxValue = 65535;

// The rows of the property list: "屏幕ID", "水平起始", "垂直起始", "水平宽度", "垂直高度",
// "物理坐标X", "物理坐标Y".
enum class Row { Id, HStart, VStart, Width, Height, X, Y };
inline constexpr int kRowCount = 7;

int valueOf(const LEDScreen& screen, Row row);
// The values the list shows for a selection: one screen shows all; several show a row only
// when every screen holds the same value, and never the id.
std::array<std::optional<int>, kRowCount> shownValues(const std::vector<LEDScreen*>& selection);

enum class Edit { Done, Unchanged, NotNumber, TooSmall, DuplicateId, TooLarge };
// A value typed into a row for the selected screens; the model is sorted afterwards (an id
// decides the screen's place; ids are renumbered 1..n).
Edit commit(WallModel& model, const std::vector<LEDScreen*>& selection, Row row,
            const QString& text);

// The lowest positive ids no screen of the model uses, `count` of them.
QList<int> freeIds(const WallModel& model, int count);
// A block of rows x columns screens of one size, row by row from the wall's top left; false
// (nothing added) when the wall would hold more screens than a controller takes.
bool addBlock(WallModel& model, int rows, int columns, int width, int height);
// The screens of the model as the controller takes them, in list order.
QList<LedScreenValues> screensOf(const WallModel& model);
void fill(WallModel& model, const QList<LedScreenValues>& screens);

}  // namespace led

class LedSetup {
public:
    explicit LedSetup(IniSetting& settings);

    void loadFromSettings();
    // Reads the combinations, groups, LED screens and layer modes. Blocking reads of the
    // device manager; call from the event loop.
    void readController(ControllerChannel& ch);
    // The reads of readController alone: neither the settings nor the resolution lists are
    // touched, so a copy may read on a worker. takeRead() then stores what the copy read as
    // readController does.
    void readFromController(ControllerChannel& ch);
    void takeRead(const LedSetup& read);

    int pageCount() const { return groupSupport ? 4 : 1; }
    // The group number frames carry: 1..4 with groups, else 0.
    int wallNumber(int group) const { return groupSupport ? group + 1 : 0; }
    // Stores every page in the settings and writes them now; false when they could not be
    // written (the file in `notWritten`): then the settings hold nothing of the pages.
    bool storeSettings(QString* notWritten = nullptr);
    // Queues the frames of the pages (stored first with storeSettings): the combination with
    // the screen count, one frame per screen, and (with groups) the layer mode. `screens[g]`
    // are the page's screens. A page that cannot be written (unwritable) sends nothing.
    // False when a frame could not be queued.
    bool apply(ControllerChannel& ch, const std::array<QList<LedScreenValues>, 4>& screens);
    ResolutionFiles& resolutions();
    // Whether a page may be written (offline, where nothing is read, every page may).
    LedUnwritable unwritable(int group, bool offline) const;

    bool groupSupport = false;
    std::array<bool, 4> groupValid{true, true, true, true};
    std::array<LedGroup, 4> groups;
    bool combinationRead = false;

private:
    // Stores the timings read since the last store in the resolution lists.
    void storeReadTimings();
    std::vector<int> readTimingGroups_;  // groups whose timing was read and is not stored yet
    bool readGroup(ControllerChannel& ch, int group);

    IniSetting& settings_;
};

}  // namespace vx
