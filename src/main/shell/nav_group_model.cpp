#include "main/shell/nav_group_model.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <algorithm>

namespace vx {
namespace {

const QString kBarGroupSection = QStringLiteral("BarGroup");
const QString kOpenGroupKey = QStringLiteral("OpenGroup");

}  // namespace

NavGroupModel::NavGroupModel() : NavGroupModel(navGroupTable()) {}

NavGroupModel::NavGroupModel(const std::vector<NavGroupDef>& table) {
    int index = 0;
    for (const NavGroupDef& d : table) {
        NavGroup g;
        g.name = d.name;
        g.caption = d.caption;
        g.content = d.content;
        g.resizable = d.resizable;
        g.designHeight = d.designHeight;
        g.height = d.designHeight;
        g.visible = d.visibleAtStart;
        g.creationIndex = index++;
        groups_.push_back(g);
    }
}

int NavGroupModel::indexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (groups_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

NavGroup* NavGroupModel::find(const QString& name) {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &groups_[size_t(i)];
}

const NavGroup* NavGroupModel::find(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &groups_[size_t(i)];
}

QStringList NavGroupModel::names() const {
    QStringList out;
    for (const NavGroup& g : groups_)
        out.append(g.name);
    return out;
}

void NavGroupModel::move(int from, int to) {
    if (from < 0 || from >= count() || groups_.empty())
        return;
    to = std::clamp(to, 0, count() - 1);
    if (from == to)
        return;
    NavGroup g = groups_[size_t(from)];
    groups_.erase(groups_.begin() + from);
    groups_.insert(groups_.begin() + to, g);
}

int NavGroupModel::readGroupState(const QString& name, const EncryptIniFile& config) const {
    return config.readInteger(kBarGroupSection, name + QStringLiteral(".State"), kStateAuto);
}

void NavGroupModel::setNavBarGroupVisible(const QString& name, bool visible, bool remember,
                                          const EncryptIniFile& config) {
    NavGroup* g = find(name);
    if (!g)
        return;
    if (remember)
        wishes_[g->name.toLower()] = visible;
    if (g->tag == kHiddenForGood) {
        g->visible = false;
    } else {
        const int state = readGroupState(g->name, config);
        if (state == kStateHidden)
            g->visible = false;
        else if (state == kStateShown)
            g->visible = true;
        else
            g->visible = visible;
    }
    loadGroupLayout(*g, config);
    notify();
}

void NavGroupModel::setGroupState(const QString& name, int state, EncryptIniFile& config) {
    NavGroup* g = find(name);
    if (!g)
        return;
    config.writeInteger(kBarGroupSection, g->name + QStringLiteral(".State"), state);
    const bool wanted = wish(g->name).value_or(g->visible);
    setNavBarGroupVisible(g->name, wanted, false, config);
}

void NavGroupModel::resetGroupLayout(EncryptIniFile& config) {
    std::stable_sort(groups_.begin(), groups_.end(), [](const NavGroup& a, const NavGroup& b) {
        return a.creationIndex < b.creationIndex;
    });
    for (const QString& name : names())
        setGroupState(name, kStateAuto, config);
    notify();
}

void NavGroupModel::hideForGood(const QString& name) {
    if (NavGroup* g = find(name)) {
        g->tag = kHiddenForGood;
        g->visible = false;
        notify();
    }
}

bool NavGroupModel::isHiddenForGood(const QString& name) const {
    const NavGroup* g = find(name);
    return g && g->tag == kHiddenForGood;
}

std::optional<bool> NavGroupModel::wish(const QString& name) const {
    const auto it = wishes_.find(name.toLower());
    if (it == wishes_.end())
        return std::nullopt;
    return it->second;
}

void NavGroupModel::loadGroupLayout(NavGroup& g, const EncryptIniFile& config) {
    if (g.resizable && g.visible)
        g.height =
            config.readInteger(kBarGroupSection, g.controlName() + QStringLiteral(".Size"), g.height);
    g.expanded = config.readBool(kBarGroupSection, g.name + QStringLiteral(".Expanded"), g.expanded);
}

void NavGroupModel::applyOrder(const QString& commaList) {
    const QStringList order = splitCommaText(commaList);
    for (int i = 0; i < order.size(); ++i) {
        for (int j = 0; j < count(); ++j) {
            if (groups_[size_t(j)].name.compare(order[i], Qt::CaseInsensitive) == 0)
                move(j, i);
        }
    }
    notify();
}

QString NavGroupModel::orderText() const {
    return joinCommaText(names());
}

void NavGroupModel::saveGroupLayout(EncryptIniFile& config) const {
    for (const NavGroup& g : groups_)
        saveGroupLayout(g, config);
}

void NavGroupModel::saveGroupLayout(const NavGroup& g, EncryptIniFile& config) const {
    if (g.resizable)
        config.writeInteger(kBarGroupSection, g.controlName() + QStringLiteral(".Size"), g.height);
    config.writeBool(kBarGroupSection, g.name + QStringLiteral(".Expanded"), g.expanded);
}

void NavGroupModel::loadOpenGroup(const EncryptIniFile& config) {
    if (!config.valueExists(kBarGroupSection, kOpenGroupKey))
        return;
    const QString open = config.readString(kBarGroupSection, kOpenGroupKey);
    for (NavGroup& g : groups_)
        g.expanded = !open.isEmpty() && g.name.compare(open, Qt::CaseInsensitive) == 0;
    notify();
}

void NavGroupModel::saveOpenGroup(EncryptIniFile& config) const {
    QString open;
    for (const NavGroup& g : groups_) {
        if (g.expanded && g.visible) {
            open = g.name;
            break;
        }
    }
    config.writeString(kBarGroupSection, kOpenGroupKey, open);
}

void NavGroupModel::notify() const {
    if (changed)
        changed();
}

}  // namespace vx
