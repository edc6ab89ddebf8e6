/*
 * Turns the wall and windows of a canvas into an INI layout, stores it per group and scene beside
 * a PNG picture, and reads it back. Saving goes from the canvas through SceneLayoutSnapshot to one
 * ".dat" and one ".png" file under a common name. Reading comes in two strengths: readSceneData
 * sets up wall and windows after range checks, while getSceneWindowsFromFile replaces only the
 * windows after layoutDamage has found the file whole. Both judge the layout before they change
 * the canvas, so a refused one leaves it as it was. Screens and windows sit in sections numbered
 * from 0 without gaps, because the loops that read them stop at the first missing number.
 */
#include "scenes/scene_files.h"

#include "foundation/app/debug_log.h"
#include "foundation/ini/xor_ini_file.h"
#include "foundation/util/file_helpers.h"
#include "scenes/scene_terms.h"
#include "wall/wnd_mgr.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/app/file_io.h"

namespace vx {

namespace {

const QString kSetting = QStringLiteral("Setting");
const QString kWndCountKey = QStringLiteral("WndCount");
const QString kLedCountKey = QStringLiteral("LedCount");

// LED screens get the prefix because plain numbers are the window sections: "LED0" is the first
// screen, "0" the first window.
QString ledSection(int i) {
    return QStringLiteral("LED") + QString::number(i);
}

// Keeps only the low eight bits, so a stored 256 becomes 0 and -1 becomes 255; nothing is clamped
// or refused.
std::uint8_t asByte(int value) {
    return static_cast<std::uint8_t>(value);
}

// Checks the number before the cast, so a value outside the known modes from a file becomes
// wmSingle instead of an enum value that no code handles.
WndMode modeOf(int value) {
    return value >= 0 && value <= int(WndMode::wmSingleCycle) ? WndMode(value) : WndMode::wmSingle;
}

// Same guard for signal types: kSignalTypeCount itself is already out of range, and such a number
// reads as NoType.
SignalType signalOf(int value) {
    return value >= 0 && value < kSignalTypeCount ? SignalType(value) : SignalType::NoType;
}

// Fills one window from its section. Missing keys get fixed defaults rather than the window's
// current values, so the result depends on the file and the position alone. sceneFileToCmdList
// uses the same defaults for the keys it reads; keep the two in step.
void readWindow(WndObj& w, const IniFile& ini, const QString& s, int position) {
    // Positions count from 0 but default ids from 1: section "0" without a wID gives window 1.
    w.wndId = ini.readInteger(s, QStringLiteral("wID"), position + 1);
    w.channel = asByte(ini.readInteger(s, QStringLiteral("wChannel"), 1));
    w.subChannel = asByte(ini.readInteger(s, QStringLiteral("wSubChannel"), 0));
    w.wndType = signalOf(ini.readInteger(s, QStringLiteral("wType"), 0));
    w.caption = ini.readString(s, QStringLiteral("wCaption"));
    w.mode = modeOf(ini.readInteger(s, QStringLiteral("Mode"), 0));
    w.wndRect = Rect(ini.readInteger(s, QStringLiteral("Left"), 0),
                     ini.readInteger(s, QStringLiteral("Top"), 0),
                     ini.readInteger(s, QStringLiteral("Right"), 0),
                     ini.readInteger(s, QStringLiteral("Bottom"), 0));
    w.subValid = ini.readBool(s, QStringLiteral("wSubValid"), false);
    w.subRect = Rect(ini.readInteger(s, QStringLiteral("wSubLeft"), 0),
                     ini.readInteger(s, QStringLiteral("wSubTop"), 0),
                     ini.readInteger(s, QStringLiteral("wSubRight"), 0),
                     ini.readInteger(s, QStringLiteral("wSubBottom"), 0));
}

// The largest wall a layout may describe: counts are bytes (as the canvas holds them), a
// screen spans at most 65535 wall units, a gap as much either way, and so the whole wall at
// most 255 x 131070 units. A file beyond them is no wall and is refused before the canvas
// changes, so it allocates nothing.
constexpr int kMaxSceneCount = 255;
constexpr int kMaxScreenUnits = 65535;
// 255 x 2 x 65535 = 33,422,850, which fits a 32-bit int with room to spare; the factor 2 is one
// screen plus one gap of the same greatest size.
constexpr int kMaxWallUnits = kMaxSceneCount * 2 * kMaxScreenUnits;

// Both ends belong to the range, so 0 and 255 are accepted as counts.
bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

// Why the stored grid is no wall; empty when it is one.
QString refusedGrid(const WallSetup& w) {
    // A count of 0 passes; only negative numbers and those above 255 are refused. The returned
    // text goes into the log line of readSceneData.
    if (!within(w.rowCount, 0, kMaxSceneCount) || !within(w.colCount, 0, kMaxSceneCount) ||
        !within(w.subRowCount, 0, kMaxSceneCount) || !within(w.subColCount, 0, kMaxSceneCount))
        return QStringLiteral("%1 x %2 screens of %3 x %4 cells")
            .arg(w.rowCount)
            .arg(w.colCount)
            .arg(w.subRowCount)
            .arg(w.subColCount);
    // Sizes may not be negative, but gaps may, down to -65535.
    if (!within(w.combWidth, 0, kMaxScreenUnits) || !within(w.combHeight, 0, kMaxScreenUnits) ||
        !within(w.combSpcW, -kMaxScreenUnits, kMaxScreenUnits) ||
        !within(w.combSpcH, -kMaxScreenUnits, kMaxScreenUnits))
        return QStringLiteral("screens of %1 x %2 with gaps of %3 x %4")
            .arg(w.combWidth)
            .arg(w.combHeight)
            .arg(w.combSpcW)
            .arg(w.combSpcH);
    // The full size is checked on its own because it is stored as separate keys and not computed
    // from the screens.
    if (!within(w.fullWidth, 0, kMaxWallUnits) || !within(w.fullHeight, 0, kMaxWallUnits))
        return QStringLiteral("a full size of %1 x %2").arg(w.fullWidth).arg(w.fullHeight);
    // An empty string means accepted; readSceneData goes on only then.
    return {};
}

// Why the stored LED wall is no wall; empty when it is one.
QString refusedLedWall(const IniFile& ini, int subRows, int subCols) {
    if (!within(subRows, 0, kMaxSceneCount) || !within(subCols, 0, kMaxSceneCount))
        return QStringLiteral("LED screens of %1 x %2 cells").arg(subRows).arg(subCols);
    // Goes through all the screens before readSceneData adds the first one, so a bad last screen
    // cannot leave a half-built wall. The loop condition must match the one there, or a screen
    // could be added unchecked.
    for (int i = 0; ini.sectionExists(ledSection(i)); ++i) {
        const QString s = ledSection(i);
        // A missing key counts as 0 here and passes, as readSceneData then keeps the value the new
        // screen already has.
        const auto value = [&](const char* key) {
            return ini.readInteger(s, QString::fromLatin1(key), 0);
        };
        // Positions may be negative, sizes may not. ScreenId, PhyX and PhyY are taken over without
        // a range check.
        if (!within(value("StartX"), -kMaxWallUnits, kMaxWallUnits) ||
            !within(value("StartY"), -kMaxWallUnits, kMaxWallUnits) ||
            !within(value("Width"), 0, kMaxWallUnits) || !within(value("Height"), 0, kMaxWallUnits))
            return QStringLiteral("LED screen %1 at %2, %3 of %4 x %5")
                .arg(i)
                .arg(value("StartX"))
                .arg(value("StartY"))
                .arg(value("Width"))
                .arg(value("Height"));
    }
    return {};
}

// The windows of a layout in place of the canvas's own, back to front.
void putLayoutWindows(WndMgr& canvas, const IniFile& ini, const WindowRefresh& refresh) {
    // The selection is dropped while the window it may point to still exists; clearWnds() comes
    // after it.
    canvas.setSelected(nullptr);
    canvas.clearWnds();
    // Stops at the first missing number: with sections 0, 1 and 3 only two windows are read. The
    // order of the sections is the stacking order, so it must not be changed.
    for (int i = 0; ini.sectionExists(QString::number(i)); ++i) {
        WndObj* w = canvas.addWnd();
        readWindow(*w, ini, QString::number(i), i);
        // The callback may be empty. It runs once per window, after all stored fields are set, so
        // it can rely on channel, type and rectangle.
        if (refresh)
            refresh(*w);
    }
}

}  // namespace

// Adds the slash only when it is missing: "D1" and "D1/" both give "D1/Sights/". An empty device
// folder gives the relative "Sights/", not a path at the root.
QString SceneLayoutFiles::sightsFolder() const {
    QString folder = deviceFolder();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Sights/");
}

// Gives the common path without extension, for group 1 and scene 12 "Sights/1.12" below the device
// folder; callers append ".dat" or ".png". Numbers out of range give nullopt, which each caller
// must test before using the path.
std::optional<QString> SceneLayoutFiles::sceneFileName(int group, int scene) const {
    if (!scene::isValidGroup(group) || !scene::isValidSceneId(scene))
        return std::nullopt;
    const QString folder = sightsFolder();
    // The folder is created on every call, also when a caller only wants to read or delete.
    forceDirectoriesEx(folder);
    return folder + QStringLiteral("%1.%2").arg(group).arg(scene);
}

void SceneLayoutFiles::writeSceneData(const WndMgr& canvas, IniFile& ini) {
    // Sections left from an earlier use would be read as further windows: after a layout of five,
    // one of three would still show sections 3 and 4.
    ini.clear();
    // The counts of the sections that follow come first: a file cut between two sections
    // reads as a whole INI, and only the counts tell it from a layout with fewer windows; one
    // cut before them lacks the keys that follow.
    if (canvas.ledWallMode())
        ini.writeInteger(kSetting, kLedCountKey, canvas.getLEDCount());
    // Written for an empty canvas too: a count of 0 tells layoutDamage that no window section is
    // expected.
    ini.writeInteger(kSetting, kWndCountKey, canvas.getWndCount());
    if (canvas.ledWallMode()) {
        // This branch must not write RowCount, since layoutDamage takes that key as the sign of a
        // grid and would then ask for the grid's other keys.
        ini.writeInteger(kSetting, QStringLiteral("SubRowCount"), canvas.subRowCount());
        ini.writeInteger(kSetting, QStringLiteral("SubColCount"), canvas.subColCount());
        for (int i = 0; i < canvas.getLEDCount(); ++i) {
            const LEDScreen* led = canvas.getLEDScreen(i);
            const QString s = ledSection(i);
            ini.writeInteger(s, QStringLiteral("ScreenId"), led->number);
            ini.writeInteger(s, QStringLiteral("StartX"), led->x);
            ini.writeInteger(s, QStringLiteral("StartY"), led->y);
            ini.writeInteger(s, QStringLiteral("Width"), led->width);
            ini.writeInteger(s, QStringLiteral("Height"), led->height);
            ini.writeInteger(s, QStringLiteral("PhyX"), led->ownerValue1);
            ini.writeInteger(s, QStringLiteral("PhyY"), led->ownerValue2);
        }
    } else {
        ini.writeInteger(kSetting, QStringLiteral("RowCount"), canvas.rowCount());
        ini.writeInteger(kSetting, QStringLiteral("ColCount"), canvas.colCount());
        ini.writeInteger(kSetting, QStringLiteral("CombWidth"), canvas.combWidth());
        ini.writeInteger(kSetting, QStringLiteral("CombHeight"), canvas.combHeight());
        ini.writeInteger(kSetting, QStringLiteral("CombSpcW"), canvas.combSpcW());
        ini.writeInteger(kSetting, QStringLiteral("CombSpcH"), canvas.combSpcH());
        ini.writeInteger(kSetting, QStringLiteral("SubRowCount"), canvas.subRowCount());
        ini.writeInteger(kSetting, QStringLiteral("SubColCount"), canvas.subColCount());
        ini.writeInteger(kSetting, QStringLiteral("FullWidth"), canvas.fullWidth());
        ini.writeInteger(kSetting, QStringLiteral("FullHeight"), canvas.fullHeight());
        ini.writeBool(kSetting, QStringLiteral("FullMode"), canvas.fullMode());
    }
    // The numbering follows the canvas order without gaps, which is what putLayoutWindows needs to
    // restore every window in its place. Each key written here is also asked for in layoutDamage,
    // so a new key there would make older files count as damaged.
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const WndObj* w = canvas.getWnd(i);
        const QString s = QString::number(i);
        ini.writeInteger(s, QStringLiteral("wID"), w->wndId);
        ini.writeInteger(s, QStringLiteral("wChannel"), w->channel);
        ini.writeInteger(s, QStringLiteral("wSubChannel"), w->subChannel);
        ini.writeInteger(s, QStringLiteral("wType"), int(w->wndType));
        ini.writeString(s, QStringLiteral("wCaption"), w->caption);
        ini.writeInteger(s, QStringLiteral("Mode"), int(w->mode));
        ini.writeInteger(s, QStringLiteral("Left"), w->wndRect.left);
        ini.writeInteger(s, QStringLiteral("Top"), w->wndRect.top);
        ini.writeInteger(s, QStringLiteral("Right"), w->wndRect.right);
        ini.writeInteger(s, QStringLiteral("Bottom"), w->wndRect.bottom);
        ini.writeBool(s, QStringLiteral("wSubValid"), w->subValid);
        ini.writeInteger(s, QStringLiteral("wSubLeft"), w->subRect.left);
        ini.writeInteger(s, QStringLiteral("wSubTop"), w->subRect.top);
        ini.writeInteger(s, QStringLiteral("wSubRight"), w->subRect.right);
        ini.writeInteger(s, QStringLiteral("wSubBottom"), w->subRect.bottom);
    }
}

// The canvas, not the file, decides whether the layout is read as an LED wall or as a grid, so its
// mode must be set beforehand. Returns false with the canvas unchanged when the sizes are out of
// range. Completeness is not checked here; that is the work of layoutDamage.
bool SceneLayoutFiles::readSceneData(WndMgr& canvas, const IniFile& ini,
                                     const WindowRefresh& refresh) {
    QString refused;
    if (canvas.ledWallMode()) {
        // The canvas's own values serve as defaults, so a file without these keys keeps the
        // present cells.
        const int subCols =
            ini.readInteger(kSetting, QStringLiteral("SubColCount"), canvas.subColCount());
        const int subRows =
            ini.readInteger(kSetting, QStringLiteral("SubRowCount"), canvas.subRowCount());
        refused = refusedLedWall(ini, subRows, subCols);
        if (refused.isEmpty()) {
            for (int i = 0; ini.sectionExists(ledSection(i)); ++i) {
                const QString s = ledSection(i);
                LEDScreen* led = canvas.addLEDScreen();
                led->number = ini.readInteger(s, QStringLiteral("ScreenId"), led->number);
                led->x = ini.readInteger(s, QStringLiteral("StartX"), led->x);
                led->y = ini.readInteger(s, QStringLiteral("StartY"), led->y);
                led->width = ini.readInteger(s, QStringLiteral("Width"), led->width);
                led->height = ini.readInteger(s, QStringLiteral("Height"), led->height);
                led->ownerValue1 = ini.readInteger(s, QStringLiteral("PhyX"), led->ownerValue1);
                led->ownerValue2 = ini.readInteger(s, QStringLiteral("PhyY"), led->ownerValue2);
            }
            canvas.setupLEDWall(subRows, subCols);
            canvas.sortLEDScreens();
        }
    } else {
        // The whole grid is collected first and handed over in one call, so refusedGrid sees the
        // final values, including those the canvas supplied for missing keys.
        WallSetup w;
        w.rowCount = ini.readInteger(kSetting, QStringLiteral("RowCount"), canvas.rowCount());
        w.colCount = ini.readInteger(kSetting, QStringLiteral("ColCount"), canvas.colCount());
        w.combWidth = ini.readInteger(kSetting, QStringLiteral("CombWidth"), canvas.combWidth());
        w.combHeight = ini.readInteger(kSetting, QStringLiteral("CombHeight"), canvas.combHeight());
        w.combSpcW = ini.readInteger(kSetting, QStringLiteral("CombSpcW"), canvas.combSpcW());
        w.combSpcH = ini.readInteger(kSetting, QStringLiteral("CombSpcH"), canvas.combSpcH());
        w.subRowCount =
            ini.readInteger(kSetting, QStringLiteral("SubRowCount"), canvas.subRowCount());
        w.subColCount =
            ini.readInteger(kSetting, QStringLiteral("SubColCount"), canvas.subColCount());
        w.fullWidth = ini.readInteger(kSetting, QStringLiteral("FullWidth"), canvas.fullWidth());
        w.fullHeight = ini.readInteger(kSetting, QStringLiteral("FullHeight"), canvas.fullHeight());
        w.fullMode = ini.readBool(kSetting, QStringLiteral("FullMode"), canvas.fullMode());
        // The layout has no key for this field, so it is set the same for every grid read.
        w.bottomMonitor = false;
        refused = refusedGrid(w);
        if (refused.isEmpty())
            canvas.setupWall(w);
    }
    if (!refused.isEmpty()) {
        debugLog(QStringLiteral("ReadSceneData"),
                 QStringLiteral("the layout describes no wall (%1); not read").arg(refused));
        return false;
    }
    // Reached only with an accepted wall. A layout without window sections still clears the canvas
    // and counts as read.
    putLayoutWindows(canvas, ini, refresh);
    canvas.redraw();
    return true;
}

// Restores wall and windows together. False covers numbers out of range, a file that is not there
// and a refused wall alike; callers who must tell these apart use getSceneWindowsFromFile.
bool SceneLayoutFiles::getSceneDataFromFile(int group, int scene, WndMgr& canvas,
                                            const WindowRefresh& refresh) const {
    const std::optional<QString> name = sceneFileName(group, scene);
    if (!name || !QFile::exists(*name + QStringLiteral(".dat")))
        return false;
    return readSceneData(canvas, readXorIniFile(*name + QStringLiteral(".dat")), refresh);
}

// Only builds the path; that the file exists is for the caller to check.
std::optional<QString> SceneLayoutFiles::layoutFile(int group, int scene) const {
    const std::optional<QString> name = sceneFileName(group, scene);
    if (!name)
        return std::nullopt;
    return *name + QStringLiteral(".dat");
}

// Returns the reason why a layout is not whole, or an empty string when it is. Each step runs only
// while no reason is found, so the first one is reported. It tests that keys are present and
// counts match, not that the values make sense.
QString SceneLayoutFiles::layoutDamage(const IniFile& ini) {
    if (!ini.sectionExists(kSetting))
        return QStringLiteral("no section Setting");
    const auto lacks = [&ini](const QString& section, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            if (!ini.valueExists(section, QString::fromLatin1(key)))
                return QStringLiteral("section %1 lacks %2").arg(section, QLatin1String(key));
        }
        return QString();
    };
    QString why = lacks(kSetting, {"SubRowCount", "SubColCount"});
    // RowCount marks a grid. Without it the layout is taken as an LED wall, where only the two
    // cell counts are required.
    if (why.isEmpty() && ini.valueExists(kSetting, QStringLiteral("RowCount"))) {
        why = lacks(kSetting, {"ColCount", "CombWidth", "CombHeight", "CombSpcW", "CombSpcH",
                               "FullWidth", "FullHeight", "FullMode"});
    }
    for (int i = 0; why.isEmpty() && ini.sectionExists(ledSection(i)); ++i) {
        why = lacks(ledSection(i),
                    {"ScreenId", "StartX", "StartY", "Width", "Height", "PhyX", "PhyY"});
    }
    // Counts the window sections while checking their keys; the total is compared with WndCount
    // below only if no section lacked anything.
    int windows = 0;
    for (; why.isEmpty() && ini.sectionExists(QString::number(windows)); ++windows) {
        why = lacks(QString::number(windows),
                    {"wID", "wChannel", "wSubChannel", "wType", "wCaption", "Mode", "Left", "Top",
                     "Right", "Bottom", "wSubValid", "wSubLeft", "wSubTop", "wSubRight",
                     "wSubBottom"});
    }
    // Files of older consoles have no counts: they are taken as they read.
    const auto countDiffers = [&ini](const QString& key, int sections) {
        // A present count must equal the sections found. The default -1 can never do so, as a
        // number of sections is at least 0.
        return ini.valueExists(kSetting, key) && ini.readInteger(kSetting, key, -1) != sections;
    };
    // With WndCount 5 and only sections 0 to 2 the reason reads "3 of 5 windows".
    if (why.isEmpty() && countDiffers(kWndCountKey, windows))
        why = QStringLiteral("%1 of %2 windows").arg(windows).arg(
            ini.readInteger(kSetting, kWndCountKey, -1));
    if (why.isEmpty()) {
        int screens = 0;
        while (ini.sectionExists(ledSection(screens)))
            ++screens;
        if (countDiffers(kLedCountKey, screens))
            why = QStringLiteral("%1 of %2 LED screens").arg(screens).arg(
                ini.readInteger(kSetting, kLedCountKey, -1));
    }
    return why;
}

// Replaces the windows and leaves the wall's geometry alone. Missing also stands for a group or
// scene number out of range; Damaged means a file was there but failed the check, with the canvas
// untouched.
SceneLayoutFiles::LayoutRead SceneLayoutFiles::getSceneWindowsFromFile(
    int group, int scene, WndMgr& canvas, const WindowRefresh& refresh) const {
    const std::optional<QString> file = layoutFile(group, scene);
    // A link in the file's place is there, also one to nothing: the read refuses it.
    if (!file || !(QFileInfo::exists(*file) || QFileInfo(*file).isSymLink()))
        return LayoutRead::Missing;
    const IniFile ini = readXorIniFile(*file);
    // Must come before putLayoutWindows, which clears the canvas first and could not bring the old
    // windows back.
    if (const QString why = layoutDamage(ini); !why.isEmpty()) {
        debugLog(QStringLiteral("ReadSceneData"),
                 QStringLiteral("%1 is no whole layout (%2); not read").arg(*file, why));
        return LayoutRead::Damaged;
    }
    putLayoutWindows(canvas, ini, refresh);
    canvas.redraw();
    return LayoutRead::Read;
}

// Makes one command per window in stacking order without needing a canvas. Values are copied as
// the text they have in the file, with no range check and no cut to a byte.
QStringList SceneLayoutFiles::sceneFileToCmdList(const QString& fileName) {
    const IniFile ini = readXorIniFile(fileName);
    QStringList out;
    for (int i = 0; ini.sectionExists(QString::number(i)); ++i) {
        const QString s = QString::number(i);
        const bool crop = ini.readBool(s, QStringLiteral("wSubValid"), false);
        QStringList f;
        f << ini.readString(s, QStringLiteral("wID"), QString::number(i + 1))
          << ini.readString(s, QStringLiteral("wChannel"), QStringLiteral("1"));
        // The order of the keys is the order of the fields: id 1, channel 3, subchannel 0 and a
        // rectangle from 0,0 to 960,540 give "open,1,3,0,0,0,960,540".
        for (const char* key : {"wSubChannel", "Left", "Top", "Right", "Bottom"})
            f << ini.readString(s, QString::fromLatin1(key), QStringLiteral("0"));
        if (crop) {
            for (const char* key : {"wSubLeft", "wSubTop", "wSubRight", "wSubBottom"})
                f << ini.readString(s, QString::fromLatin1(key), QStringLiteral("0"));
        }
        // A cropped window uses the other command word, and its four crop values follow the
        // rectangle.
        out << (crop ? QStringLiteral("ope2,") : QStringLiteral("open,")) + f.join(u',');
    }
    return out;
}

// Copies what a picture and a file need, so the canvas may change afterwards without affecting the
// save. Colours and design mode are held beside the INI data because the layout has no keys for
// them.
SceneLayoutSnapshot SceneLayoutSnapshot::of(const WndMgr& canvas) {
    SceneLayoutSnapshot s;
    SceneLayoutFiles::writeSceneData(canvas, s.data);
    s.ledWall = canvas.ledWallMode();
    s.subRowCount = canvas.subRowCount();
    s.subColCount = canvas.subColCount();
    s.desktopColor = canvas.desktopColor();
    s.screenBackColor = canvas.screenBackColor();
    s.ledDesignMode = canvas.ledDesignMode();
    return s;
}

QImage SceneLayoutFiles::drawSceneSnapshot(const WndMgr& source) {
    return drawSceneSnapshot(SceneLayoutSnapshot::of(source), source.owner());
}

// Rebuilds the scene on a temporary canvas, so the real one keeps its size, zoom and selection.
// The canvas is a widget, so this has to run in the GUI thread, and the owner must stay alive
// until the call returns.
QImage SceneLayoutFiles::drawSceneSnapshot(const SceneLayoutSnapshot& snapshot,
                                           WallCanvasOwner* owner) {
    WndMgr preview;
    // Lets the widget be laid out and painted without a window appearing on the screen.
    preview.setAttribute(Qt::WA_DontShowOnScreen);
    preview.resize(kPictureWidth, kPictureHeight);
    preview.setDesktopColor(snapshot.desktopColor);
    preview.setScreenBackColor(snapshot.screenBackColor);
    preview.setOwner(owner);
    preview.setLEDDesignMode(snapshot.ledDesignMode);
    // A grid takes its whole geometry from the layout's "Setting"; an LED wall is set up
    // first and then receives the stored screens.
    if (snapshot.ledWall)
        preview.setupLEDWall(snapshot.subRowCount, snapshot.subColCount);
    // The canvas must already be in the right mode here, as readSceneData chooses its branch by
    // it; hence the LED setup before this line.
    readSceneData(preview, snapshot.data);
    // Fitting comes after the size and the wall are known, since it relates the one to the other.
    preview.fitAll();
    QImage picture = preview.renderToImage();
    // Ensures the fixed picture size whatever the render returned; this scaling does not keep the
    // proportions.
    if (picture.size() != QSize(kPictureWidth, kPictureHeight))
        picture = picture.scaled(kPictureWidth, kPictureHeight);
    // Detached before the temporary canvas is destroyed, so its end does not involve the owner.
    preview.setOwner(nullptr);
    return picture;
}

bool SceneLayoutFiles::saveSceneSnapAndData(int group, int scene, const WndMgr& canvas) const {
    return saveSceneSnapAndData(group, scene, SceneLayoutSnapshot::of(canvas), canvas.owner());
}

// Writes picture and data and returns true only when both succeeded. Numbers out of range return
// false without a log line.
bool SceneLayoutFiles::saveSceneSnapAndData(int group, int scene,
                                            const SceneLayoutSnapshot& snapshot,
                                            WallCanvasOwner* owner) const {
    const std::optional<QString> name = sceneFileName(group, scene);
    if (!name)
        return false;
    bool ok = true;
    QByteArray png;
    {
        // The picture is encoded in memory first, so an encoding error is known before any file is
        // touched; the block closes the buffer before its bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ok = drawSceneSnapshot(snapshot, owner).save(&buffer, "PNG");
    }
    // After a failed encoding nothing is written here, and a picture from an earlier save stays in
    // place.
    ok = ok && writeFileAtomic(*name + QStringLiteral(".png"), png);
    // Kept in its own variable so the layout is written even when the picture failed: the layout
    // restores the scene, the picture only shows it.
    const bool dataOk = writeXorIniFile(snapshot.data, *name + QStringLiteral(".dat"));
    if (!ok || !dataOk) {
        debugLog(QStringLiteral("SaveSceneSnapAndData"),
                 QStringLiteral("scene %1.%2 not written").arg(group).arg(scene));
    }
    return ok && dataOk;
}

// Deletes both files of a scene. One that does not exist is passed over, and the results are not
// reported, so calling it twice does no harm.
void SceneLayoutFiles::removeScene(int group, int scene) const {
    if (const std::optional<QString> name = sceneFileName(group, scene)) {
        QFile::remove(*name + QStringLiteral(".dat"));
        QFile::remove(*name + QStringLiteral(".png"));
    }
}

}  // namespace vx
