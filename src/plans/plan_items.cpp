/*
 * Builds, edits, copies and streams the tree of groups, plans and steps. A child is owned by its
 * parent's items_ and points back through project_; insert, takeAt and clear change both together,
 * and depth, containment and moves rely on that link. Properties are declared once in
 * declareProperties and serve reading and writing alike; Project adds a "List" whose writeList and
 * readList recurse into the children. copyFrom and clone run the same stream through memory.
 * Children of unknown classes are held aside in unknown_ as raw bytes, so they can be written
 * again without being among the items.
 */
#include "plans/plan_items.h"

#include "foundation/config/component_stream.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/property_table.h"
#include "foundation/commands/command_bytes.h"
#include "foundation/device/frame_walls.h"
#include "foundation/device/link_settings.h"
#include "foundation/users/user_mgr.h"
#include "foundation/util/guid_text.h"
#include "plans/plan_texts.h"

#include <algorithm>
#include <limits>

namespace vx::plans {
namespace {

// The component name of a Guid: "A" and the first 30 hexadecimal characters of the Guid
// without its dashes (the characters after the opening brace).
QString componentNameOf(const QString& guid) {
    // A Guid has 32 hexadecimal digits, so the last two and the closing brace are cut off:
    // "{01234567-89AB-..." gives "A0123456789AB...", 31 characters in all. The leading letter
    // keeps the name from starting with a digit.
    QString hex = guid;
    hex.remove(QLatin1Char('-'));
    return QLatin1Char('A') + hex.mid(1, 30);
}

// Children a plan's list may hold in a file: at most this many per plan, so a damaged count
// cannot make the reader allocate without end (each child takes several bytes anyway).
constexpr qint64 kMaxChildren = 1 << 20;

// An item of a class this console does not know: read with a plan's properties (its "List"
// included, so the stream stays in step); the plan keeps its bytes.
class SkippedPlanItem final : public Project {
public:
    // Reports the name found in the stream as its own class. The object lives only while readList
    // steps over the child; what is kept of it is the raw bytes and the caption.
    explicit SkippedPlanItem(QString className) : className_(std::move(className)) {}
    QString streamClassName() const override { return className_; }

private:
    QString className_;
};

// Only groups are entered: a plan is added, but a plan nested inside another plan is not found.
// The results are mutable although the group is const, because a const unique_ptr still points to
// a non-const item.
void collectPlansInto(const Project& group, std::vector<Project*>& out) {
    for (const auto& item : group.items()) {
        if (item->isGroup()) {
            collectPlansInto(static_cast<const Project&>(*item), out);
        } else if (item->isPlan()) {
            out.push_back(static_cast<Project*>(item.get()));
        }
    }
}

}  // namespace

// --- ProjectItem ---------------------------------------------------------------------------

ProjectItem::ProjectItem(ComType comType) : comType_(comType) {
    // The caption cannot be set here: defaultCaption() is still pure while this base is being
    // constructed, which is why the concrete constructors call initCaption().
    setGuid(newGuidText());
}

ProjectItem::~ProjectItem() = default;

void ProjectItem::setGuid(const QString& guid) {
    guid_ = guid;
    setName(componentNameOf(guid));
}

// A range the kind does not declare counts as met, so a step that uses neither number passes
// whatever the two fields hold.
bool ProjectItem::numbersInRange() const {
    const auto scene = sceneIdRange();
    const auto mon = monIdRange();
    return (!scene || scene->contains(sceneId_)) && (!mon || mon->contains(monId_));
}

// Only plans and groups are treated this way: a plan captioned "_" with scene 5 shows
// scenePlanCaption(5), while a step captioned "_" shows just that.
QString ProjectItem::shownCaption() const {
    if (isPlan() && caption_ == u"_")
        return scenePlanCaption(sceneId_);
    return caption_;
}

bool ProjectItem::moveTo(Project& target, int index) {
    if (!project_)
        return false;
    // contains() also answers true for the item itself, so this one test covers moving a plan into
    // itself and into anything below it. Without it the subtree would end up owning itself, cut
    // off from the root.
    if (isPlan() && static_cast<const Project*>(this)->contains(&target))
        return false;
    // The moved item would sit at target.level() + 1, so its deepest descendant lands on
    // target.level() + levels(). With a target on level 29, a lone step (levels 1) reaches 30 and
    // may go in; a plan with one step (levels 2) would reach 31 and is refused. Within the same
    // list the depth cannot change, so the test is skipped.
    if (&target != project_ && target.level() + levels() > kMaxPlanLevels)
        return false;
    Project& from = *project_;
    const int at = from.indexOf(this);
    if (&from == &target) {
        // Already in that list: it stays unless a place is given.
        if (index < 0)
            return true;
        // Here the index is the final place, so it is capped at the last one; index == count,
        // which means "append" for another list, becomes count - 1.
        return target.move(at, std::min(index, target.count() - 1));
    }
    // All refusals come before this point, so once the item is out of its old list it is certain
    // to go into the new one.
    std::unique_ptr<ProjectItem> self = from.takeAt(at);
    if (index < 0 || index > target.count())
        target.append(std::move(self));
    else
        target.insert(index, std::move(self));
    return true;
}

// Counts the parents up to the top, so a free item is on level 0 like the root.
int ProjectItem::level() const {
    int n = 0;
    for (const ProjectItem* p = project_; p; p = p->project_)
        ++n;
    return n;
}

// A plan holding two steps gives 2; a group holding that plan gives 3. Every child raises the
// depth, but only plans and groups are opened further.
int ProjectItem::levels() const {
    // Without recursion: a stack of (plan, its level below this item).
    int deepest = 1;
    std::vector<std::pair<const Project*, int>> open;
    if (isPlan())
        open.emplace_back(static_cast<const Project*>(this), 1);
    while (!open.empty()) {
        const auto [plan, at] = open.back();
        open.pop_back();
        for (const auto& child : plan->items()) {
            deepest = std::max(deepest, at + 1);
            if (child->isPlan())
                open.emplace_back(static_cast<const Project*>(child.get()), at + 1);
        }
    }
    return deepest;
}

// The returned pointer is the sole owner: a caller that ignores the result destroys the item and
// everything below it.
std::unique_ptr<ProjectItem> ProjectItem::detach() {
    if (!project_)
        return nullptr;
    return project_->takeAt(project_->indexOf(this));
}

// The Guid is a property like the others, so the copy takes over the source's identity. Copying
// onto itself is answered early, as reading would clear the very list being copied.
bool ProjectItem::copyFrom(const ProjectItem& source) {
    if (&source == this)
        return true;
    if (source.streamClassName() != streamClassName())
        return false;
    // Every property of the source, also those at their storing defaults, so that a value
    // emptied in a copy is emptied here too.
    ComponentWriter w;
    w.writeShortString(source.streamClassName());
    w.writeShortString(source.name());
    PropertyTable table;
    // declareProperties() binds the table to the members for reading and writing and so is not
    // const; here the table is only used to write, which leaves the source unchanged.
    const_cast<ProjectItem&>(source).declareProperties(table);
    table.writeRecords(w, true);
    w.writeListEnd();
    w.writeListEnd();
    // All or nothing: a fresh item of the class reads the stream first, so a stream the
    // reader refuses (a tree nested too deeply) changes nothing here.
    if (!source.withinPlanLevels())
        return false;
    try {
        // The probe has the same concrete class, so it runs the same property readers that this
        // item will run below.
        const std::unique_ptr<ProjectItem> probe = createProjectItem(kind());
        if (!probe)
            return false;
        ComponentReader r(w.bytes());
        readNestedComponentClass(r);
        readNestedComponentBody(r, *probe);
    } catch (const std::exception&) {
        return false;
    }
    try {
        // A second reader starts again at the beginning, since the first one has used up its
        // bytes. For a plan, reading "List" clears the old children, so pointers to them become
        // invalid here.
        ComponentReader r(w.bytes());
        readNestedComponentClass(r);
        readNestedComponentBody(r, *this);
        copyBeyondStream(source);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The result is in no list, and null is returned if the copy was refused, for instance when the
// source lies too deep in its own tree. A caller that needs a distinct item must give it a new
// Guid.
std::unique_ptr<ProjectItem> ProjectItem::clone() const {
    std::unique_ptr<ProjectItem> copy = createProjectItem(kind());
    if (!copy || !copy->copyFrom(*this))
        return nullptr;
    return copy;
}

void ProjectItem::loaded() {
    DataComponent::loaded();
    if (guid_.isEmpty())
        guid_ = newGuidText();
    setName(componentNameOf(guid_));
}

// The order of these calls is the order in which the properties are written, with those of derived
// classes after them.
void ProjectItem::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    // Goes through the setter, not straight to the field, so that a Guid read from a stream also
    // renames the component.
    t.add(QStringLiteral("Guid"), [this] { return guid_; },
          [this](const QString& v) { setGuid(v); });
    // An empty caption is written too: it must not come back as the kind's caption.
    t.add(QStringLiteral("Caption"), caption_).alwaysStored();
    t.add(QStringLiteral("Enabled"), enabled_);
    t.add(QStringLiteral("SceneId"), sceneId_);
    t.add(QStringLiteral("MonId"), monId_);
    t.addEnum(QStringLiteral("ComType"), comType_, kComTypeIdents);
    t.add(QStringLiteral("Cmds"), cmds_);
}

// --- Steps ---------------------------------------------------------------------------------

QString ProjectCtrlItem::defaultCaption() const {
    // initCaption() stores this text in the item, so an existing item keeps the caption it was
    // made with when the language changes.
    return ctrlItemCaption();
}
QString ProjectLargeScrSceneItem::defaultCaption() const {
    return largeScrSceneItemCaption();
}
QString ProjectDecoderModeItem::defaultCaption() const {
    return decoderModeItemCaption();
}
QString ProjectDecoderItem::defaultCaption() const {
    return decoderItemCaption();
}
QString ProjectVNCItem::defaultCaption() const {
    return vncItemCaption();
}
QString ProjectMatrixCycleItem::defaultCaption() const {
    return matrixCycleItemCaption();
}
QString ProjectMatrixItem::defaultCaption() const {
    return matrixItemCaption();
}
QString ProjectMatrixGroupItem::defaultCaption() const {
    return matrixGroupItemCaption();
}
QString ProjectMatrixCycleGroupItem::defaultCaption() const {
    return matrixCycleGroupItemCaption();
}
QString ProjectCustomItem::defaultCaption() const {
    return customItemCaption();
}

ProjectCustomItem::ProjectCustomItem()
    : ProjectItem(getOEMConfig().channelVersion ? ComType::ctCtrl : ComType::ctLargeScr) {
    initCaption();
}

void ProjectMatrixCycleItem::copyBeyondStream(const ProjectItem& source) {
    // A list emptied in the source is emptied here too (reading an empty collection keeps
    // the items there).
    group_ = static_cast<const ProjectMatrixCycleItem&>(source).group_;
}

void ProjectMatrixCycleItem::declareProperties(PropertyTable& t) {
    ProjectItem::declareProperties(t);
    group_.declareProperties(t, QStringLiteral("Group"));
}

// --- Project -------------------------------------------------------------------------------

Project::Project() : Project(false) {}

// Times are day fractions: 30 minutes of the 1440 in a day, about 0.0208. Only groups start with
// this dwell; a plan keeps 0, which defers to the root group's value.
Project::Project(bool group) : ProjectItem(ComType::ctCtrl) {
    if (group)
        callInterval = 30.0 / (24 * 60);
    initCaption();
}

Project::~Project() {
    // Children first, while they can still see their plan.
    clear();
}

QString Project::defaultCaption() const {
    return newPlanCaption();
}

// Null for an index outside 0..count-1, so callers may pass a row number that no longer exists.
ProjectItem* Project::at(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)].get() : nullptr;
}

// Compares addresses, not Guids, and searches only the direct children; -1 for null or for an item
// further down.
int Project::indexOf(const ProjectItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item)
            return int(i);
    }
    return -1;
}

ProjectItem& Project::append(std::unique_ptr<ProjectItem> item) {
    return insert(count(), std::move(item));
}

// The item must be non-null and in no list. An index out of range is clamped to the nearer end.
// The returned reference stays valid when the vector grows, because only the owning pointers move,
// not the items.
ProjectItem& Project::insert(int index, std::unique_ptr<ProjectItem> item) {
    Q_ASSERT(item && !item->project_);
    item->project_ = this;
    index = std::clamp(index, 0, count());
    return **items_.insert(items_.begin() + index, std::move(item));
}

// The index is not checked; the callers pass the place of an item whose project_ is this plan.
// Clearing the link makes the item free, as insert() requires of it later.
std::unique_ptr<ProjectItem> Project::takeAt(int index) {
    std::unique_ptr<ProjectItem> item = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    item->project_ = nullptr;
    return item;
}

// The child dies when `owned` goes out of scope, so the caller's pointer dangles after a true
// result. An item of another plan, or null, is left alone.
bool Project::remove(ProjectItem* item) {
    std::unique_ptr<ProjectItem> owned = item && item->project_ == this ? item->detach() : nullptr;
    return owned != nullptr;
}

// `to` is the place the child has afterwards, counted with the child already taken out: in A, B,
// C, move(0, 2) gives B, C, A and move(2, 0) gives C, A, B.
bool Project::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count())
        return false;
    if (from == to)
        return true;
    std::unique_ptr<ProjectItem> item = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    return true;
}

// Frees the known children only; readList() empties unknown_ separately.
void Project::clear() {
    // Take the list first: a child's destructor must not find itself in it.
    std::vector<std::unique_ptr<ProjectItem>> items = std::move(items_);
    items_.clear();
    for (auto& item : items)
        item->project_ = nullptr;
}

// Climbs from the item towards its root, so the cost depends on the depth and not on the size of
// the tree; null gives false.
bool Project::contains(const ProjectItem* item) const {
    for (const ProjectItem* p = item; p; p = p->project())
        if (p == this)
            return true;
    return false;
}

ProjectItem* Project::findByGuid(const QString& guid, bool onlyTree) const {
    if (guid_.compare(guid, Qt::CaseInsensitive) == 0)
        return const_cast<Project*>(this);
    // With onlyTree a plan can match only by its own Guid, tested above; its children are not
    // looked at.
    if (onlyTree && !isGroup())
        return nullptr;
    for (const auto& item : items_) {
        if (onlyTree && !item->isPlan())
            continue;
        if (item->isPlan()) {
            if (ProjectItem* found = static_cast<const Project&>(*item).findByGuid(guid, onlyTree))
                return found;
        } else if (item->guid().compare(guid, Qt::CaseInsensitive) == 0) {
            return item.get();
        }
    }
    return nullptr;
}

// The keywords are tested before account names, so a rule spelled like a keyword is never taken as
// a name. Smaller modes have more rights: mode 1 passes "{Super}" and "{Normal}" but not
// "{Admin}". A mode outside 0..2 passes only an empty rule or its own name.
bool userRuleAdmits(const QString& rule, const QString& userName, int mode, bool accountExists) {
    if (rule.isEmpty())
        return true;
    if (rule.compare(QStringView(kUserAdmin), Qt::CaseInsensitive) == 0)
        return mode == 0;
    if (rule.compare(QStringView(kUserSuper), Qt::CaseInsensitive) == 0)
        return mode == 0 || mode == 1;
    if (rule.compare(QStringView(kUserNormal), Qt::CaseInsensitive) == 0)
        return mode >= 0 && mode <= 2;
    return accountExists && rule.compare(userName, Qt::CaseInsensitive) == 0;
}

// The existence test is about the account the rule names, not the current one; for an empty rule
// or a keyword its result is not used.
bool Project::userCanCall(const UserMgr& users) const {
    return userRuleAdmits(user, users.CurrentUser, users.CurrentUserMode, users.indexOf(user) >= 0);
}

bool Project::userCanCall() const {
    return userCanCall(userMgr());
}

int Project::wallGroups(int everyGroup) const {
    int groups = 0;
    const auto add = [&groups](int group) {
        // Group numbers outside 0..3 are dropped, which also keeps the shift within range. Groups
        // 0 and 2 together give the mask 5.
        if (group >= 0 && group < 4)
            groups |= 1 << group;
    };
    for (const auto& step : items_) {
        if (!step->enabled())
            continue;
        switch (step->kind()) {
            case StepKind::Ctrl:
            case StepKind::LargeScrScene:
                // Scene 0 adds no group, so a scene step still at its initial number does not
                // restrict who may run the plan.
                if (step->sceneId() > 0)
                    add(step->monId());
                break;
            case StepKind::Custom: {
                const int link = toIndex(step->comType());
                // For a display wall the link alone decides the group, so its command lines are
                // not parsed. Further down, links other than the controller's add nothing.
                if (isWallDevice(link)) {
                    add(wallGroupOfWallDevice(link));
                    break;
                }
                if (step->comType() != ComType::ctCtrl)
                    break;
                // One step can touch several walls, so the groups of all its lines are joined; a
                // line with any other reach adds none.
                for (const QString& line : step->cmds()) {
                    const FrameWall wall = controllerFrameWall(parseCmdText(line.trimmed()));
                    if (wall.reach == FrameReach::Wall)
                        add(wallGroupOfDeviceGroup(wall.deviceGroup));
                    else if (wall.reach == FrameReach::Controller)
                        groups |= everyGroup;
                }
                break;
            }
            // Matrix routes, scenes and cycles, decoder modes and sources, screen capture: the
            // inputs they switch are every group's.
            default:
                break;
        }
    }
    return groups;
}

// Tests the keywords in the same order as userRuleAdmits(), so the text agrees with the rule in
// force. Only the built-in rules get angle brackets, which sets them apart from account names.
QString Project::userText() const {
    const auto bracketed = [](const QString& text) -> QString {
        return QLatin1Char('<') + text + QLatin1Char('>');
    };
    if (user.isEmpty())
        return bracketed(allUsersText());
    if (user.compare(QStringView(kUserAdmin), Qt::CaseInsensitive) == 0)
        return bracketed(adminUsersText());
    if (user.compare(QStringView(kUserSuper), Qt::CaseInsensitive) == 0)
        return bracketed(superUsersText());
    if (user.compare(QStringView(kUserNormal), Qt::CaseInsensitive) == 0)
        return bracketed(normalUsersText());
    return user;
}

// Nested plans run the hook on their own children in turn, so one call on the root reaches every
// item of the tree.
void Project::checkData() {
    for (const auto& item : items_)
        item->checkData();
}

void Project::declareProperties(PropertyTable& t) {
    ProjectItem::declareProperties(t);
    t.add(QStringLiteral("User"), user);
    t.add(QStringLiteral("CallByTime"), callByTime);
    // Times of 0 are written too (00:00 and "no dwell of its own" are values, not absence).
    t.add(QStringLiteral("CallTime"), callTime).alwaysStored();
    t.add(QStringLiteral("CallByCycle"), callByCycle);
    t.add(QStringLiteral("CallInterval"), callInterval).alwaysStored();
    t.add(QStringLiteral("ButtonIndex"), buttonIndex);
    // Only the low 16 bits are kept from a file: 0x10041 becomes 0x0041.
    t.add(QStringLiteral("HotKey"), [this] { return hotKey; },
          [this](const int& v) { hotKey = v & 0xFFFF; });
    t.addDefined(
        QStringLiteral("List"), [this](ComponentWriter& w) { writeList(w); },
        [this](ComponentReader& r) { readList(r); });
}

void Project::writeList(ComponentWriter& w) const {
    // The unknown items count too, as the reader takes exactly this many entries.
    w.writeInteger(qint64(items_.size() + unknown_.size()));
    // Items of unknown classes go back to their places as read, with their own bytes.
    size_t u = 0;
    int at = 0;
    const auto unknownUpTo = [&](int place) {
        for (; u < unknown_.size() && unknown_[u].index <= place; ++u, ++at)
            w.writeRaw(unknown_[u].bytes);
    };
    for (const auto& item : items_) {
        unknownUpTo(at);
        writeNestedComponent(w, *item);
        ++at;
    }
    // Writes the unknown items still left, whatever their stored index, so the number of entries
    // matches the count above even after children were removed.
    unknownUpTo(std::numeric_limits<int>::max());
}

void Project::readList(ComponentReader& r) {
    clear();
    unknown_.clear();
    // An entry takes at least one byte, so a count above the bytes that remain must be wrong and
    // is refused before anything is created.
    const qint64 n = r.readIntegerValue();
    if (n < 0 || n > kMaxChildren || n > r.remaining())
        throw ComponentStreamError("plan list count out of range");
    // Lives until the whole list is read, so the guards of nested lists add up on the one reader.
    ComponentReader::DepthGuard guard(r);
    for (qint64 i = 0; i < n; ++i) {
        // Marked before the class name is read, so the bytes kept for an unknown item form a
        // complete entry that writeRaw() can put back unchanged.
        const qsizetype start = r.position();
        const QString className = readNestedComponentClass(r);
        std::unique_ptr<ProjectItem> item = createProjectItem(className);
        if (!item) {
            SkippedPlanItem skipped(className);
            // Reading the body moves the reader to the next entry. A list inside the unknown item
            // is parsed as well and then discarded; it survives only in the raw bytes.
            readNestedComponentBody(r, skipped);
            unknown_.push_back(
                {int(i), className, skipped.caption(), r.readSince(start).toByteArray()});
            continue;
        }
        readNestedComponentBody(r, *item);
        // Appended only after its body has been read, so an exception on the way frees the
        // half-read child. Children already appended stay, which is why copyFrom() tries a probe
        // first.
        append(std::move(item));
    }
}

ProjectGroup::ProjectGroup() : Project(true) {
    // The base constructor's call reached Project::defaultCaption(), since the override is not
    // active there yet, and left a plan's caption. This second call replaces it.
    initCaption();
}

QString ProjectGroup::defaultCaption() const {
    return newGroupCaption();
}

// --- Class names -----------------------------------------------------------------------------

std::unique_ptr<ProjectItem> createProjectItem(StepKind kind) {
    // No default case, so a compiler can warn when a new kind is not handled; the null at the end
    // covers a value outside the enumeration.
    switch (kind) {
        case StepKind::Ctrl:
            return std::make_unique<ProjectCtrlItem>();
        case StepKind::LargeScrScene:
            return std::make_unique<ProjectLargeScrSceneItem>();
        case StepKind::DecoderMode:
            return std::make_unique<ProjectDecoderModeItem>();
        case StepKind::Decoder:
            return std::make_unique<ProjectDecoderItem>();
        case StepKind::VNC:
            return std::make_unique<ProjectVNCItem>();
        case StepKind::MatrixCycle:
            return std::make_unique<ProjectMatrixCycleItem>();
        case StepKind::Matrix:
            return std::make_unique<ProjectMatrixItem>();
        case StepKind::MatrixGroup:
            return std::make_unique<ProjectMatrixGroupItem>();
        case StepKind::MatrixCycleGroup:
            return std::make_unique<ProjectMatrixCycleGroupItem>();
        case StepKind::Custom:
            return std::make_unique<ProjectCustomItem>();
        case StepKind::Plan:
            return std::make_unique<Project>();
        case StepKind::Group:
            return std::make_unique<ProjectGroup>();
    }
    return nullptr;
}

// The position of a name is cast to StepKind in createProjectItem(), so a name inserted or moved
// here without the same change in the enumeration would create the wrong class.
QStringList projectItemClassNames() {
    static const QStringList names = {
        QStringLiteral("TVXProjectCtrlItem"),
        QStringLiteral("TVXProjectLargeScrSceneItem"),
        QStringLiteral("TVXProjectDecoderModeItem"),
        QStringLiteral("TVXProjectDecoderItem"),
        QStringLiteral("TVXProjectVNCItem"),
        QStringLiteral("TVXProjectMatrixCycleItem"),
        QStringLiteral("TVXProjectMatrixItem"),
        QStringLiteral("TVXProjectMatrixGroupItem"),
        QStringLiteral("TVXProjectMatrixCycleGroupItem"),
        QStringLiteral("TVXProjectCustomItem"),
        QStringLiteral("TVXProject"),
        QStringLiteral("TVXProjectGroup"),
    };
    return names;
}

std::unique_ptr<ProjectItem> createProjectItem(QStringView className) {
    const QStringList& names = projectItemClassNames();
    for (int i = 0; i < names.size(); ++i) {
        // Class names are looked up as the platform's class registry does: without case.
        if (className.compare(names[i], Qt::CaseInsensitive) == 0)
            return createProjectItem(StepKind(i));
    }
    return nullptr;
}

int deleteItems(std::span<ProjectItem* const> selection) {
    // Only the topmost selected items are removed: the others go with them.
    std::vector<ProjectItem*> distinct;
    std::vector<ProjectItem*> top;
    for (ProjectItem* item : selection) {
        // Skips null, items in no list (the root among them) and repeats, so none of these is
        // counted or freed twice.
        if (!item || !item->project() ||
            std::find(distinct.begin(), distinct.end(), item) != distinct.end())
            continue;
        distinct.push_back(item);
        bool below = false;
        // Looks for a selected item among all the ancestors, not just the parent. With a plan and
        // one of its steps selected, only the plan goes into `top`, yet both are counted and the
        // result is 2.
        for (const ProjectItem* p = item->project(); p && !below; p = p->project())
            below = std::find(selection.begin(), selection.end(), p) != selection.end();
        if (!below)
            top.push_back(item);
    }
    // Removal waits until the whole selection has been examined: freeing a plan earlier would
    // leave later entries below it dangling while their parents are still being followed.
    for (ProjectItem* item : top)
        item->project()->remove(item);
    return int(distinct.size());
}

// The unknown items of a plan come before those of the plans below it. What lies inside an unknown
// item is not listed, as only its bytes are kept.
QStringList unknownItemNames(const Project& root) {
    QStringList out;
    std::vector<const Project*> open{&root};
    while (!open.empty()) {
        const Project* plan = open.back();
        open.pop_back();
        for (const Project::UnknownItem& u : plan->unknownItems())
            out << QStringLiteral("%1 (%2)").arg(u.className, u.caption);
        // Children in reverse, so the first is looked at first.
        for (auto it = plan->items().rbegin(); it != plan->items().rend(); ++it) {
            if ((*it)->isPlan())
                open.push_back(static_cast<const Project*>(it->get()));
        }
    }
    return out;
}

std::vector<Project*> collectPlans(const Project& root) {
    std::vector<Project*> out;
    collectPlansInto(root, out);
    return out;
}

}  // namespace vx::plans
