/*
 * Stores a tree of input nodes as ini sections and rebuilds it, recursing as deep as the groups
 * are nested. On loading, loadGroup makes each child from its class name, attaches it and passes
 * it to loadLeaf, which returns to loadGroup for a nested group; saveGroup and saveNode mirror
 * this. Both directions share the key names and the section paths, so a change on one side needs
 * its match on the other.
 */
#include "main/sources/input_src_store.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "main/channels/channel_names.h"
#include "main/sources/input_src_tree.h"

#include <algorithm>

namespace vx {
namespace {

const QString kCaption = QStringLiteral("Caption");
const QString kCount = QStringLiteral("Count");
const QString kExpanded = QStringLiteral("Expanded");
const QString kClassName = QStringLiteral("ClassName");
const QString kChannel = QStringLiteral("Channel");
const QString kSubChannel = QStringLiteral("SubChannel");
const QString kMatrix = QStringLiteral("Matrix");
const QString kIDStr = QStringLiteral("IDStr");

// The index is the position among the siblings, so moving a child changes the section names of its
// whole subtree at the next save.
QString childSection(const QString& section, int index) {
    return section + u'\\' + QString::number(index);
}

void loadGroup(const EncryptIniFile& ini, const QString& section, InputGroup& group);

void loadLeaf(const EncryptIniFile& ini, const QString& section, InputSrc& node) {
    switch (node.kind()) {
        case InputSrcKind::Controller: {
            auto& c = static_cast<InputController&>(node);
            c.channel = ini.readInteger(section, kChannel, 0);
            c.subChannel = ini.readInteger(section, kSubChannel, 0);
            break;
        }
        case InputSrcKind::Matrix: {
            auto& m = static_cast<InputMatrix&>(node);
            const int kind = ini.readInteger(section, kMatrix, toIndex(ComType::ctMatrixVga));
            // A number that isComTypeIndex rejects is not cast but replaced by ctMatrixVga; the
            // leaf stays in the tree with its stored port.
            m.matrix = isComTypeIndex(kind) ? static_cast<ComType>(kind) : ComType::ctMatrixVga;
            m.channel = ini.readInteger(section, kChannel, 0);
            break;
        }
        case InputSrcKind::VNC: {
            auto& v = static_cast<InputVNC&>(node);
            v.idStr = ini.readString(section, kIDStr);
            v.vncType = VNCType::vtVNC;
            break;
        }
        case InputSrcKind::DecSource:
            static_cast<InputDecSource&>(node).idStr = ini.readString(section, kIDStr);
            break;
        // Nested groups recurse here. A child made from a class name is never a root, so the Root
        // label only completes the switch.
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            loadGroup(ini, section, static_cast<InputGroup&>(node));
            break;
    }
}

void loadGroup(const EncryptIniFile& ini, const QString& section, InputGroup& group) {
    // Group captions are stored by this program already cleaned; a hand-edited one is
    // cleaned on the way in like every other name.
    group.setCaption(ini.readString(section, kCaption));
    group.expanded = ini.readBool(section, kExpanded, true);
    // Only the upper end needs a bound: a zero or negative count skips the loop, and 5000 is read
    // as 4096.
    const int count = std::min(ini.readInteger(section, kCount, 0), kMaxInputSrcChildren);
    for (int i = 0; i < count; ++i) {
        const QString sub = childSection(section, i);
        std::unique_ptr<InputSrc> node = createInputSrc(ini.readString(sub, kClassName));
        // The index counts sections, not loaded children: if section 1 of 0 to 2 is skipped,
        // section 2 still loads and becomes item 1.
        if (!node)
            continue;
        // The reference stays valid while more children are added, because the group holds its
        // nodes by pointer.
        InputSrc& child = group.adopt(std::move(node));
        loadLeaf(ini, sub, child);
    }
}

void saveNode(EncryptIniFile& ini, const QString& section, const InputSrc& node);

void saveGroup(EncryptIniFile& ini, const QString& section, const InputGroup& group) {
    ini.writeString(section, kCaption, group.storedCaption());
    ini.writeInteger(section, kCount, group.count());
    ini.writeBool(section, kExpanded, group.expanded);
    for (int i = 0; i < group.count(); ++i) {
        const QString sub = childSection(section, i);
        const InputSrc& child = *group.item(i);
        // The parent writes the class name, so the top section gets none; loading needs none
        // there, as the caller supplies the root.
        ini.writeString(sub, kClassName, child.className());
        saveNode(ini, sub, child);
    }
}

void saveNode(EncryptIniFile& ini, const QString& section, const InputSrc& node) {
    switch (node.kind()) {
        case InputSrcKind::Controller: {
            const auto& c = static_cast<const InputController&>(node);
            ini.writeInteger(section, kChannel, c.channel);
            ini.writeInteger(section, kSubChannel, c.subChannel);
            break;
        }
        case InputSrcKind::Matrix: {
            const auto& m = static_cast<const InputMatrix&>(node);
            // The numbering of ComType is part of the file format: renumbering it would make
            // existing files name other kinds.
            ini.writeInteger(section, kMatrix, toIndex(m.matrix));
            ini.writeInteger(section, kChannel, m.channel);
            break;
        }
        case InputSrcKind::VNC:
            ini.writeString(section, kIDStr, static_cast<const InputVNC&>(node).idStr);
            break;
        case InputSrcKind::DecSource:
            ini.writeString(section, kIDStr, static_cast<const InputDecSource&>(node).idStr);
            break;
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            saveGroup(ini, section, static_cast<const InputGroup&>(node));
            break;
    }
}

}  // namespace

// Clearing comes first because loadGroup only appends; without it a second load would add to the
// old children. Pointers to old nodes are dead afterwards, while the root's handlers stay as they
// were.
void loadInputSrcTree(const EncryptIniFile& ini, const QString& section, InputRoot& root) {
    root.clear();
    loadGroup(ini, section, root);
}

void saveInputSrcTree(EncryptIniFile& ini, const QString& section, const InputRoot& root) {
    saveGroup(ini, section, root);
}

}  // namespace vx
