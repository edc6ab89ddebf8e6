#pragma once
// The output resolution controls of a controller settings page, shared by the grid wall and
// the LED wall dialogs: a track bar over the wall group's resolution list, the size label,
// the refresh rate list, the last tried mode and the buttons "添加(&I)", "删除(&D)" (only for
// timings of the wall's own list) and "高级计时(&V)".

#include "foundation/settings/resolution.h"

#include <QObject>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace vx {

// The group's resolution names (each once, ascending) and the refresh rates of one name.
QStringList resolutionNames(const ResolutionFiles& files, int group);
QStringList refreshRates(const ResolutionFiles& files, int group, const QString& name);
// The stored timing of a name and refresh text, nothing when none.
std::optional<Resulation> findTiming(const ResolutionFiles& files, int group, const QString& name,
                                     const QString& vsync);
// A timing the controller reported: "RB" is appended when it is the reduced-blanking entry of
// its size, then it is put into (or updated in) the wall's own list.
void storeReadTiming(ResolutionFiles& files, int group, Resulation& timing);

class ResolutionControls : public QObject {
    Q_OBJECT
public:
    // Creates the controls (children of `parent`, object names ending in `group` + 1); the
    // caller lays them out.
    ResolutionControls(ResolutionFiles& files, int group, QWidget* parent);

    QSlider* tbResolution = nullptr;
    QLabel* lblResolution = nullptr;
    QComboBox* cbRefresh = nullptr;
    QLabel* lblLastMode = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QStringList names;  // the list of the track bar

    // Shows the group's current timing (its size is in the list even when no file holds it).
    void fill(const Resulation& current);
    void moveTrackBar(int position);
    void updateDeleteButton();
    void addResolution();
    void advancedTiming();
    void deleteResolution();
    // The timing the track bar and refresh list name, or the current one.
    Resulation chosen() const;

private:
    void refillNames(int position, const QString& rate);

    ResolutionFiles& files_;
    int group_;
    Resulation current_;
};

}  // namespace vx
