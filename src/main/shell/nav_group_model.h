#pragma once
// The navigation groups' order, visibility, heights and expanded states, and the rules that
// decide them: the stored per-group state ([BarGroup] <group>.State: 0 always hidden, 1
// always shown, 2 automatic), the wish list of what the program wants shown (not stored),
// groups hidden for good (Tag 999), the stored sizes, expanded states and order. The
// navigation bar widget only mirrors this model.

#include "main/shell/nav_group_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vx {

class EncryptIniFile;

struct NavGroup {
    QString name;
    QString caption;
    QString content;
    bool resizable = true;
    int designHeight = 0;
    int height = 0;  // the group control's height
    bool visible = true;
    bool expanded = true;
    int tag = 0;  // kHiddenForGood: never shown again during the run
    int creationIndex = 0;
    // The caption was named by the operator's own file: shown as typed, never translated.
    bool ownCaption = false;
    QString controlName() const { return name + QStringLiteral("Control"); }
};

class NavGroupModel {
public:
    static constexpr int kHiddenForGood = 999;
    static constexpr int kStateHidden = 0;
    static constexpr int kStateShown = 1;
    static constexpr int kStateAuto = 2;

    NavGroupModel();
    explicit NavGroupModel(const std::vector<NavGroupDef>& table);

    int count() const { return int(groups_.size()); }
    const NavGroup& at(int index) const { return groups_[size_t(index)]; }
    NavGroup& at(int index) { return groups_[size_t(index)]; }
    // Position of the group (letter case ignored); -1 when none.
    int indexOf(const QString& name) const;
    NavGroup* find(const QString& name);
    const NavGroup* find(const QString& name) const;
    QStringList names() const;

    // Moves a group to another position (clamped to the list).
    void move(int from, int to);

    // The stored state 0..2 (2 when none is stored).
    int readGroupState(const QString& name, const EncryptIniFile& config) const;
    // Shows or hides a group: remembered as the wish when `remember`; a group hidden for good
    // stays hidden; state 0 hides, 1 shows, 2 follows the wish. Then the group's stored size
    // and expanded state are applied (loadGroupLayout).
    void setNavBarGroupVisible(const QString& name, bool visible, bool remember,
                               const EncryptIniFile& config);
    // Stores the state and applies the visibility again with the remembered wish (the
    // current visibility when there is none).
    void setGroupState(const QString& name, int state, EncryptIniFile& config);
    // Every group back to its index at creation, then every group gets state 2.
    void resetGroupLayout(EncryptIniFile& config);
    // Tag 999 and hidden.
    void hideForGood(const QString& name);
    bool isHiddenForGood(const QString& name) const;
    // The remembered wish; none when the program expressed none.
    std::optional<bool> wish(const QString& name) const;

    // [BarGroup] <control>.Size for a visible resizable group, <group>.Expanded for all.
    void loadGroupLayout(NavGroup& group, const EncryptIniFile& config);
    // [BarGroup] Order: for its i-th name every group of that name moves to index i.
    void applyOrder(const QString& commaList);
    QString orderText() const;
    // Writes sizes (resizable groups) and expanded states.
    void saveGroupLayout(EncryptIniFile& config) const;
    // The same for one group.
    void saveGroupLayout(const NavGroup& group, EncryptIniFile& config) const;
    // The Outlook-like view's open group: [BarGroup] OpenGroup names the group shown expanded
    // (empty: none). Loading it leaves the other groups collapsed; nothing stored, nothing
    // changes.
    void loadOpenGroup(const EncryptIniFile& config);
    void saveOpenGroup(EncryptIniFile& config) const;

    // Called after every change, so the widget can follow.
    std::function<void()> changed;

private:
    void notify() const;

    std::vector<NavGroup> groups_;
    std::map<QString, bool> wishes_;  // lower-case name -> wanted
};

}  // namespace vx
