#pragma once
// The custom source list: an administrator arranges any of the console's sources (controller
// inputs, matrix inputs, screen-capture clients, decoder video sources) into nested groups of
// his own naming. The tree holds references, not copies: a leaf names its source by key, and
// its caption and image are asked from the root's handlers, so a renamed channel or a client
// going offline shows at once.
//
// Ownership: a group owns its children; a root owns the whole tree. A node's root is found
// by walking up its parents, so a node moved into another tree never keeps a root that may
// be gone.

#include "foundation/settings/com_type.h"
#include "main/channels/channel_data.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class InputGroup;
class InputRoot;

enum class InputSrcKind { Group, Root, Controller, Matrix, VNC, DecSource };

class InputSrc {
public:
    virtual ~InputSrc() = default;
    InputSrc(const InputSrc&) = delete;
    InputSrc& operator=(const InputSrc&) = delete;

    virtual InputSrcKind kind() const = 0;
    // The stored class name ("TInputGroup", "TInputController", ...).
    virtual QString className() const = 0;

    // A group's own caption; a leaf's from the root's caption handler (empty without one).
    virtual QString getCaption() const;
    // A group takes the text; a leaf hands it to the root's rename handler.
    virtual void setCaption(const QString& text);
    virtual bool isGroup() const { return false; }
    // The image the root's handler gives; -1 without one.
    int getImageIndex() const;

    InputGroup* parent() const { return parent_; }
    // The root above this node (itself for a root); null for a node outside any tree.
    InputRoot* root() const;
    // Position in the parent's items; -1 without parent.
    int index() const;

    // Moves the node to the end of `group`'s items (null: out of any tree, returned to the
    // caller). Moving a group into its own subtree is refused (nothing changes, null).
    std::unique_ptr<InputSrc> setParent(InputGroup* group);

    // Copies the stored properties of a node of the same kind (a group also its children, as
    // deep copies that start expanded). Nodes of another kind copy nothing but a group's
    // caption.
    virtual void assign(const InputSrc& source);

    // Same kind and key (controller: channel and sub-channel; matrix: kind and port;
    // screen-capture and decoder sources: id, letter case ignored). Groups never match.
    virtual bool sameSource(const InputSrc& other) const { return false; }

    // The caption a group stores (a leaf's is unused).
    const QString& storedCaption() const { return caption_; }

protected:
    InputSrc() = default;

    QString caption_;

private:
    friend class InputGroup;
    InputGroup* parent_ = nullptr;
};

class InputGroup : public InputSrc {
public:
    InputGroup() = default;

    InputSrcKind kind() const override { return InputSrcKind::Group; }
    QString className() const override { return QStringLiteral("TInputGroup"); }
    QString getCaption() const override { return caption_; }
    // Group captions are stored in the device data: the text is cleaned like channel names.
    void setCaption(const QString& text) override;
    bool isGroup() const override { return true; }
    void assign(const InputSrc& source) override;

    bool expanded = true;

    int count() const { return int(items_.size()); }
    InputSrc* item(int index) const;
    // Creates a node of that kind (a root is made as a plain group) at the end of the items.
    InputSrc& add(InputSrcKind kind);
    template <class T>
    T& add() {
        return static_cast<T&>(adopt(std::make_unique<T>()));
    }
    // Appends a node that belongs to no tree.
    InputSrc& adopt(std::unique_ptr<InputSrc> node);
    // Destroys every child.
    void clear();
    // Detaches and destroys the child at `index` (nothing outside the range).
    void deleteAt(int index);
    // Takes the child at `index` out of the items and hands it to the caller.
    std::unique_ptr<InputSrc> take(int index);
    // Moves a child from one position to another (positions clamped to the items).
    void move(int from, int to);

    // The first leaf of the subtree (depth first, children in order) that names the same
    // source as `leaf`; null for none or for a group.
    InputSrc* findSame(const InputSrc& leaf) const;
    bool contains(const InputSrc& leaf) const { return findSame(leaf) != nullptr; }
    // Whether `node` is this group or lies below it.
    bool isAncestorOf(const InputSrc* node) const;

    // Every node of the subtree in display order (depth first), without the group itself.
    std::vector<InputSrc*> descendants() const;

private:
    std::vector<std::unique_ptr<InputSrc>> items_;
};

class InputController final : public InputSrc {
public:
    InputSrcKind kind() const override { return InputSrcKind::Controller; }
    QString className() const override { return QStringLiteral("TInputController"); }
    void assign(const InputSrc& source) override;
    bool sameSource(const InputSrc& other) const override;

    int channel = 0;
    int subChannel = 0;
};

class InputMatrix final : public InputSrc {
public:
    InputSrcKind kind() const override { return InputSrcKind::Matrix; }
    QString className() const override { return QStringLiteral("TInputMatrix"); }
    void assign(const InputSrc& source) override;
    bool sameSource(const InputSrc& other) const override;

    int channel = 0;  // 1-based input port
    ComType matrix = ComType::ctMatrixVga;
};

class InputVNC final : public InputSrc {
public:
    InputSrcKind kind() const override { return InputSrcKind::VNC; }
    QString className() const override { return QStringLiteral("TInputVNC"); }
    void assign(const InputSrc& source) override;
    bool sameSource(const InputSrc& other) const override;

    QString idStr;
    VNCType vncType = VNCType::vtVNC;  // not stored
};

class InputDecSource final : public InputSrc {
public:
    InputSrcKind kind() const override { return InputSrcKind::DecSource; }
    QString className() const override { return QStringLiteral("TInputDecSource"); }
    void assign(const InputSrc& source) override;
    bool sameSource(const InputSrc& other) const override;

    QString idStr;
};

class InputRoot final : public InputGroup {
public:
    InputSrcKind kind() const override { return InputSrcKind::Root; }
    // Also copies the three handlers when the source is a root.
    void assign(const InputSrc& source) override;

    // The caption of a leaf, its rename, and its image number.
    std::function<QString(const InputSrc&)> onGetCaption;
    std::function<void(InputSrc&, const QString&)> onSetCaption;
    std::function<int(const InputSrc&)> onGetImageIndex;
};

// A new node of a stored class name; null for a name that is none of the five.
std::unique_ptr<InputSrc> createInputSrc(const QString& className);
// A new node of a kind (a root kind makes a plain group).
std::unique_ptr<InputSrc> createInputSrc(InputSrcKind kind);

}  // namespace vx
