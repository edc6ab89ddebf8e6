#pragma once
// System plans ("预案"): a tree of groups and plans, each plan an ordered list of steps
// (recall a controller scene, recall a display-wall scene, set decoder modes, switch decoder
// sources or screen-capture clients onto inputs, route matrix switchers, start matrix
// cycling, send command lines). Every item is a data component: the plan file is the root
// group's component stream, and each plan's children are nested components in its defined
// property "List" (a count, then each child with its class name and properties).
//
// The C++ classes drop the prefixes of the names the file carries: ProjectItem is
// "TVXProjectItem", Project "TVXProject", ProjectGroup "TVXProjectGroup", ProjectCtrlItem
// "TVXProjectCtrlItem" and so on (streamClassName() gives the stored name).
//
// Ownership: a plan (or group) owns its children. An item that is in no list (made by
// createProjectItem() or taken out with detach()) belongs to its unique_ptr.

#include "foundation/config/data_component.h"
#include "foundation/settings/com_type.h"
#include "plans/matrix_cycle.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vx {
class ComponentReader;
class ComponentWriter;
class UserMgr;
}  // namespace vx

namespace vx::plans {

class Project;

// The kind of an item, one per concrete class.
enum class StepKind {
    Ctrl,              // controller scene
    LargeScrScene,     // display-wall scene
    DecoderMode,       // decoder display modes
    Decoder,           // decoder sources
    VNC,               // screen-capture clients
    MatrixCycle,       // matrix software cycling
    Matrix,            // matrix routes
    MatrixGroup,       // scene stored in the matrix switcher
    MatrixCycleGroup,  // the switcher's own cycle group
    Custom,            // command lines
    Plan,
    Group,
};

// Which columns of the step editor apply to a step (ProjectItem::editFlags()).
namespace edit_flag {
inline constexpr int kComType = 1;    // device link (comType)
inline constexpr int kScene = 2;      // sceneId
inline constexpr int kMonitor = 8;    // monId
inline constexpr int kCmds = 16;      // cmds shown as one comma text
inline constexpr int kOwnDialog = 32; // the step has an editor dialog of its own
}  // namespace edit_flag

// How deep a plan tree may nest: every plan, group and step lies at most this many levels
// below the root (the root's children are on level 1). The plan file's reader refuses
// deeper trees, so no edit makes one, no copy takes one and no save writes one.
inline constexpr int kMaxPlanLevels = 30;

// Sets of device links (bit n = link ordinal n).
inline constexpr quint32 kCtrlLinks = 0x1;
inline constexpr quint32 kMatrixLinks = 0xFFE;  // ctMatrixVga .. ctMatrixAudio
inline constexpr quint32 kLargeScrLink = 0x1000;
inline constexpr quint32 kAllLinks = 0x3FFFFF;  // the 22 links

// An inclusive range of a number a step holds.
struct NumberRange {
    int low = 0;
    int high = 0;
    bool contains(int v) const { return v >= low && v <= high; }
};

class ProjectItem : public DataComponent {
public:
    ~ProjectItem() override;
    ProjectItem(const ProjectItem&) = delete;
    ProjectItem& operator=(const ProjectItem&) = delete;

    virtual StepKind kind() const = 0;
    bool isPlan() const { return kind() == StepKind::Plan || kind() == StepKind::Group; }
    bool isGroup() const { return kind() == StepKind::Group; }

    // --- Published properties, in stream order (after the component's Tag) --------------
    // A braced upper-case GUID; setting it also names the component "A" + the first 30
    // hexadecimal characters.
    const QString& guid() const { return guid_; }
    void setGuid(const QString& guid);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    int sceneId() const { return sceneId_; }
    void setSceneId(int id) { sceneId_ = id; }
    int monId() const { return monId_; }
    void setMonId(int id) { monId_ = id; }
    ComType comType() const { return comType_; }
    void setComType(ComType kind) { comType_ = kind; }
    const QStringList& cmds() const { return cmds_; }
    void setCmds(const QStringList& lines) { cmds_ = lines; }

    // --- Kind operations -----------------------------------------------------------------
    // Consistency hook run over the tree after loading and before saving (a plan runs it
    // on each child).
    virtual void checkData() {}
    // The kind's caption in the current language.
    virtual QString defaultCaption() const = 0;
    // The links the step may address (bit n = link ordinal n).
    virtual quint32 comTypes() const { return 0; }
    // edit_flag bits.
    virtual int editFlags() const { return 0; }
    // The ranges sceneId and monId must lie in for the step to run; none when the kind
    // does not use the number.
    virtual std::optional<NumberRange> sceneIdRange() const { return std::nullopt; }
    virtual std::optional<NumberRange> monIdRange() const { return std::nullopt; }
    // Both numbers in their ranges.
    bool numbersInRange() const;

    // The caption as lists show it: "场景" + sceneId for a plan named "_" (made from an
    // unnamed scene), else the caption.
    QString shownCaption() const;

    // --- Place in the tree ---------------------------------------------------------------
    // The plan (or group) whose list holds the item; none for the root and free items.
    Project* project() const { return project_; }
    // Moves the item from its list into `target`'s (appended, or inserted at `index` when
    // it is 0..count); false (nothing moved) for a free item, when a group would go into
    // itself or a group below it, or when the item or anything below it would lie deeper
    // than kMaxPlanLevels.
    bool moveTo(Project& target, int index = -1);
    // The level of the item below the top of its tree (0 for the top, 1 for its children).
    int level() const;
    // The levels the item takes with everything below it (1 for a step or an empty plan).
    int levels() const;
    // Whether the item and everything below it lie within kMaxPlanLevels of its tree's root.
    bool withinPlanLevels() const { return level() + levels() - 1 <= kMaxPlanLevels; }
    // Takes the item out of its list; the caller owns it. None for a free item.
    std::unique_ptr<ProjectItem> detach();

    // --- Copies --------------------------------------------------------------------------
    // Copies every property (and, for plans, the whole list below) from an item of the same
    // class through a memory stream; all or nothing: false, with this item as it was, for
    // another class or a source the stream reader refuses (a tree nested too deeply).
    bool copyFrom(const ProjectItem& source);
    // A free copy with the same Guid.
    std::unique_ptr<ProjectItem> clone() const;

    void declareProperties(PropertyTable& table) override;
    // After reading: an item stored without a Guid gets a new one, and the component name
    // always follows the Guid.
    void loaded() override;

protected:
    // A new item: a fresh Guid, the kind's caption, enabled.
    ProjectItem(ComType comType);
    // Sets the caption from defaultCaption(); each concrete constructor calls it.
    void initCaption() { caption_ = defaultCaption(); }
    // Copies what the stream cannot replace in an existing object (a collection the source
    // holds empty); `source` is of the same class.
    virtual void copyBeyondStream(const ProjectItem& /*source*/) {}

private:
    friend class Project;

    QString guid_;
    QString caption_;
    bool enabled_ = true;
    int sceneId_ = 0;
    int monId_ = 0;
    ComType comType_;
    QStringList cmds_;
    Project* project_ = nullptr;
};

// --- Steps ---------------------------------------------------------------------------------

// Recalls scene sceneId (1..255) of the wall controller on wall group monId (0..3).
class ProjectCtrlItem final : public ProjectItem {
public:
    ProjectCtrlItem() : ProjectItem(ComType::ctCtrl) { initCaption(); }
    StepKind kind() const override { return StepKind::Ctrl; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectCtrlItem"); }
    QString defaultCaption() const override;
    quint32 comTypes() const override { return kCtrlLinks; }
    int editFlags() const override { return edit_flag::kScene | edit_flag::kMonitor; }
    std::optional<NumberRange> sceneIdRange() const override { return NumberRange{0, 255}; }
    std::optional<NumberRange> monIdRange() const override { return NumberRange{0, 3}; }
};

// Recalls scene sceneId (1..255) of the display-wall controller of wall group monId (0..3).
class ProjectLargeScrSceneItem final : public ProjectItem {
public:
    ProjectLargeScrSceneItem() : ProjectItem(ComType::ctLargeScr) { initCaption(); }
    StepKind kind() const override { return StepKind::LargeScrScene; }
    QString streamClassName() const override {
        return QStringLiteral("TVXProjectLargeScrSceneItem");
    }
    QString defaultCaption() const override;
    quint32 comTypes() const override { return kLargeScrLink; }
    int editFlags() const override { return edit_flag::kScene | edit_flag::kMonitor; }
    std::optional<NumberRange> sceneIdRange() const override { return NumberRange{0, 255}; }
    std::optional<NumberRange> monIdRange() const override { return NumberRange{0, 3}; }
};

// cmds: lines "channel,mode" (decoder display mode codes 0..5).
class ProjectDecoderModeItem final : public ProjectItem {
public:
    ProjectDecoderModeItem() : ProjectItem(ComType::ctCtrl) { initCaption(); }
    StepKind kind() const override { return StepKind::DecoderMode; }
    QString streamClassName() const override {
        return QStringLiteral("TVXProjectDecoderModeItem");
    }
    QString defaultCaption() const override;
    int editFlags() const override { return edit_flag::kOwnDialog; }
};

// cmds: lines "source id,channel,sub-channel" (sub-channel 0: the whole input).
class ProjectDecoderItem final : public ProjectItem {
public:
    ProjectDecoderItem() : ProjectItem(ComType::ctCtrl) { initCaption(); }
    StepKind kind() const override { return StepKind::Decoder; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectDecoderItem"); }
    QString defaultCaption() const override;
    int editFlags() const override { return edit_flag::kOwnDialog; }
};

// cmds: lines "client name,channel,sub-channel".
class ProjectVNCItem final : public ProjectItem {
public:
    ProjectVNCItem() : ProjectItem(ComType::ctCtrl) { initCaption(); }
    StepKind kind() const override { return StepKind::VNC; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectVNCItem"); }
    QString defaultCaption() const override;
    int editFlags() const override { return edit_flag::kOwnDialog; }
};

// Matrix software cycling while the plan is current; the data is the published "Group".
class ProjectMatrixCycleItem final : public ProjectItem {
public:
    ProjectMatrixCycleItem() : ProjectItem(ComType::ctCtrl) { initCaption(); }
    StepKind kind() const override { return StepKind::MatrixCycle; }
    QString streamClassName() const override {
        return QStringLiteral("TVXProjectMatrixCycleItem");
    }
    QString defaultCaption() const override;
    int editFlags() const override { return edit_flag::kOwnDialog; }

    MatrixCycleGroupData& group() { return group_; }
    const MatrixCycleGroupData& group() const { return group_; }
    void setGroup(const MatrixCycleGroupData& data) { group_ = data; }

    void declareProperties(PropertyTable& table) override;

protected:
    void copyBeyondStream(const ProjectItem& source) override;

private:
    MatrixCycleGroupData group_;
};

// Base of the three matrix steps: they address one of the matrix links.
class BaseProjectMatrixItem : public ProjectItem {
public:
    quint32 comTypes() const override { return kMatrixLinks; }

protected:
    BaseProjectMatrixItem() : ProjectItem(ComType::ctMatrixVga) {}
};

// cmds: lines "input=output" (the input as the operator numbers it; the link's first input
// port is added when sending).
class ProjectMatrixItem final : public BaseProjectMatrixItem {
public:
    ProjectMatrixItem() { initCaption(); }
    StepKind kind() const override { return StepKind::Matrix; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectMatrixItem"); }
    QString defaultCaption() const override;
    int editFlags() const override {
        return edit_flag::kComType | edit_flag::kCmds | edit_flag::kOwnDialog;
    }
};

// Recalls scene sceneId (0..255) stored in the matrix switcher.
class ProjectMatrixGroupItem final : public BaseProjectMatrixItem {
public:
    ProjectMatrixGroupItem() { initCaption(); }
    StepKind kind() const override { return StepKind::MatrixGroup; }
    QString streamClassName() const override {
        return QStringLiteral("TVXProjectMatrixGroupItem");
    }
    QString defaultCaption() const override;
    int editFlags() const override {
        return edit_flag::kComType | edit_flag::kScene | edit_flag::kOwnDialog;
    }
    std::optional<NumberRange> sceneIdRange() const override { return NumberRange{0, 255}; }
};

// Starts the switcher's own cycle group sceneId (0..255) on its output monId (0..255).
class ProjectMatrixCycleGroupItem final : public BaseProjectMatrixItem {
public:
    ProjectMatrixCycleGroupItem() { initCaption(); }
    StepKind kind() const override { return StepKind::MatrixCycleGroup; }
    QString streamClassName() const override {
        return QStringLiteral("TVXProjectMatrixCycleGroupItem");
    }
    QString defaultCaption() const override;
    int editFlags() const override {
        return edit_flag::kComType | edit_flag::kScene | edit_flag::kMonitor |
               edit_flag::kOwnDialog;
    }
    std::optional<NumberRange> sceneIdRange() const override { return NumberRange{0, 255}; }
    std::optional<NumberRange> monIdRange() const override { return NumberRange{0, 255}; }
};

// cmds: command lines ("#" then text sent as typed, else hexadecimal byte pairs) for the
// link comType.
class ProjectCustomItem final : public ProjectItem {
public:
    // On the first display wall, or on the controller in channel-only editions.
    ProjectCustomItem();
    StepKind kind() const override { return StepKind::Custom; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectCustomItem"); }
    QString defaultCaption() const override;
    quint32 comTypes() const override { return kAllLinks; }
    int editFlags() const override {
        return edit_flag::kComType | edit_flag::kCmds | edit_flag::kOwnDialog;
    }
};

// --- Plans and groups ----------------------------------------------------------------------

// Who may run a plan: empty every user, or one of these keywords (compared without regard
// to case), or one user's name.
inline constexpr const char16_t* kUserAdmin = u"{Admin}";
inline constexpr const char16_t* kUserSuper = u"{Super}";
inline constexpr const char16_t* kUserNormal = u"{Normal}";

// Whether a plan's user rule ("" everybody, "{Admin}", "{Super}", "{Normal}" or an account's
// name) admits an account of that name and level (0 administrator, 1 super user, 2 normal);
// a rule naming an account admits it only while the account exists.
bool userRuleAdmits(const QString& rule, const QString& userName, int mode, bool accountExists);

class Project : public ProjectItem {
public:
    Project();
    ~Project() override;

    StepKind kind() const override { return StepKind::Plan; }
    QString streamClassName() const override { return QStringLiteral("TVXProject"); }
    QString defaultCaption() const override;
    // A plan's own scene number is shown for a plan named "_".
    std::optional<NumberRange> sceneIdRange() const override { return NumberRange{0, 255}; }

    // --- Published properties after the inherited ones ------------------------------------
    QString user;
    bool callByTime = false;
    double callTime = 8.0 / 24;  // time of day of the daily call
    bool callByCycle = false;
    double callInterval = 0;  // dwell after this plan in cycling; 0: the root group's
    int buttonIndex = -1;     // bar button image; above 0 gives the plan a bar button
    int hotKey = 0;           // shortcut (16 bits); 0 none

    // --- Children --------------------------------------------------------------------------
    int count() const { return int(items_.size()); }
    ProjectItem* at(int index) const;
    int indexOf(const ProjectItem* item) const;
    std::span<const std::unique_ptr<ProjectItem>> items() const { return items_; }
    // Appends (or inserts at 0..count) a free item; returns it.
    ProjectItem& append(std::unique_ptr<ProjectItem> item);
    ProjectItem& insert(int index, std::unique_ptr<ProjectItem> item);
    template <class T>
    T& add() {
        return static_cast<T&>(append(std::make_unique<T>()));
    }
    // Frees a child (with everything below it); false when it is not a child.
    bool remove(ProjectItem* item);
    // Moves a child from one place to another (both 0..count-1).
    bool move(int from, int to);
    void clear();

    // Whether `item` is this plan or lies anywhere below it.
    bool contains(const ProjectItem* item) const;

    // This plan, or the first child (depth first) whose Guid equals `guid` without regard
    // to case. With onlyTree only plans and groups are found, and only groups are entered.
    ProjectItem* findByGuid(const QString& guid, bool onlyTree) const;

    // Whether the current user of `users` may run the plan: an empty user everybody;
    // "{Admin}" administrators; "{Super}" administrators and super users; "{Normal}" those
    // and normal users; a name only the user of that name, and only while that account
    // exists (so such a plan is hidden even from administrators).
    bool userCanCall(const UserMgr& users) const;
    // The same for the process-wide accounts.
    bool userCanCall() const;
    // The wall groups its enabled steps act on (bit g: wall group g); a user who may not
    // operate one of them does not run the plan. A controller or display-wall scene acts on
    // its group; a display wall's command lines on the wall's group; a controller's command
    // line on the wall it names (the first wall when it names none), and one that acts on the
    // controller as a whole (its settings, its inputs, a word the console does not know) on
    // `everyGroup`, the groups the controller has; the batch brackets on none. Matrix,
    // decoder and screen-capture steps switch inputs every group shares: none.
    int wallGroups(int everyGroup) const;
    // The user as lists show it: "<所有用户>", "<管理员>", "<超级用户>", "<普通用户>" or the name.
    QString userText() const;

    // Items of classes this console does not know, read from a file: they have no place in
    // items() and never run, and the plan writes each back where it stood (among the
    // children of the list as read), with the bytes it was read from.
    struct UnknownItem {
        int index = 0;  // its place in the list as read
        QString className;
        QString caption;
        QByteArray bytes;
    };
    std::span<const UnknownItem> unknownItems() const { return unknown_; }

    void checkData() override;
    void declareProperties(PropertyTable& table) override;

protected:
    explicit Project(bool group);

private:
    friend class ProjectItem;
    std::unique_ptr<ProjectItem> takeAt(int index);
    void readList(ComponentReader& reader);
    void writeList(ComponentWriter& writer) const;

    std::vector<std::unique_ptr<ProjectItem>> items_;
    std::vector<UnknownItem> unknown_;
};

// A group of plans and groups; one is the root of the tree (its callInterval is the default
// dwell of plan cycling).
class ProjectGroup final : public Project {
public:
    ProjectGroup();
    StepKind kind() const override { return StepKind::Group; }
    QString streamClassName() const override { return QStringLiteral("TVXProjectGroup"); }
    QString defaultCaption() const override;
};

// --- Class names -----------------------------------------------------------------------------

// A new item of a stored class name ("TVXProjectCtrlItem"); none for a name that is not one
// of the twelve concrete classes.
std::unique_ptr<ProjectItem> createProjectItem(QStringView className);
std::unique_ptr<ProjectItem> createProjectItem(StepKind kind);
// The stored class names of the concrete classes, in StepKind order.
QStringList projectItemClassNames();

// Frees a selection of items (rows of a list dialog): an item that lies below another
// selected item goes with that one, so each is freed once. Free items and the root are
// left alone. Returns how many selected items went.
int deleteItems(std::span<ProjectItem* const> selection);

// Items of unknown classes anywhere below `root`, depth first: "class (caption)" each.
QStringList unknownItemNames(const Project& root);

// Plans of the tree below `root`, depth first in tree order, groups left out (the plan
// numbers actions and remote callers use).
std::vector<Project*> collectPlans(const Project& root);

}  // namespace vx::plans
