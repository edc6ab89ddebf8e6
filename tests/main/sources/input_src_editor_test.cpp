// The source list editor's model: inserting groups, moving, dropping from either tree,
// deleting back into the available list, and renames that wait for OK.

#include "main/sources/input_src_editor.h"

#include <gtest/gtest.h>
#include <QHash>

namespace vx {
namespace {

// Builds two small source trees, runs the editor on them and compares the resulting trees as
// one-line strings. The fixture's main tree and available list go into an InputSrcEditor, which
// hands out its own user and available roots. Tests pick nodes from those roots by position, call
// an operation and read the roots back as strings. Edits stay inside the editor until applyTo, so
// one fixture can serve a whole table of cases. Leaf captions in both fixture trees go through one
// shared hash, which shows whether a rename has reached the sources.
InputController& addController(InputGroup& g, int channel) {
    auto& c = g.add<InputController>();
    c.channel = channel;
    return c;
}

InputGroup& addGroup(InputGroup& g, const QString& caption) {
    auto& n = g.add<InputGroup>();
    n.setCaption(caption);
    return n;
}

// "G[c1 c2] c3": groups by caption with their children in brackets, controller leaves as
// "c<channel>".
QString shape(const InputGroup& g) {
    // An empty group gives an empty join, hence "B[]". Leaves show their channel and not their
    // caption, so renaming a leaf leaves the string as it was, while renaming a group changes it.
    QStringList parts;
    for (int i = 0; i < g.count(); ++i) {
        const InputSrc* n = g.item(i);
        // Anything that is not a group is cast to InputController unchecked, so the trees compared
        // here may hold no other leaf kind.
        if (n->isGroup())
            parts.append(n->getCaption() + u'[' + shape(static_cast<const InputGroup&>(*n)) + u']');
        else
            parts.append(u'c' + QString::number(static_cast<const InputController*>(n)->channel));
    }
    return parts.join(u' ');
}

// The node at a path of positions.
InputSrc* at(InputGroup& root, std::initializer_list<int> path) {
    // An empty path gives the root itself. Positions are read at the time of the call, so after a
    // move the same path can name another node. Each step casts to a group unchecked: all nodes on
    // the path before the last must be groups.
    InputSrc* n = &root;
    for (int i : path)
        n = static_cast<InputGroup*>(n)->item(i);
    return n;
}

class InputSrcEditorTest : public ::testing::Test {
protected:
    InputSrcEditorTest() {
        // Main tree: A[c1 c2] c3 B[]
        InputGroup& a = addGroup(mainTree, QStringLiteral("A"));
        addController(a, 1);
        addController(a, 2);
        addController(mainTree, 3);
        addGroup(mainTree, QStringLiteral("B"));
        // Available: In[c1 c2 c3 c4 c5 c6]
        InputGroup& in = addGroup(available, QStringLiteral("In"));
        // Channels 1 to 3 are also in the main tree, so the editor has to take them out of its
        // available list.
        for (int ch = 1; ch <= 6; ++ch)
            addController(in, ch);
        // The cast assumes a controller. A channel with no entry in names reads as "in4" and the
        // like, so an empty hash means that no rename has reached the sources.
        mainTree.onGetCaption = [this](const InputSrc& s) {
            const int ch = static_cast<const InputController&>(s).channel;
            return names.value(ch, QStringLiteral("in%1").arg(ch));
        };
        mainTree.onSetCaption = [this](InputSrc& s, const QString& text) {
            names[static_cast<const InputController&>(s).channel] = text;
        };
        // Both trees read and write the same hash, so a channel has one name whichever tree shows
        // it.
        available.onGetCaption = mainTree.onGetCaption;
        available.onSetCaption = mainTree.onSetCaption;
    }

    InputRoot mainTree;
    InputRoot available;
    QHash<int, QString> names;
};

TEST_F(InputSrcEditorTest, TheAvailableListHoldsWhatTheUserTreeDoesNot) {
    InputSrcEditor e(mainTree, available);
    EXPECT_EQ(shape(e.userRoot()), QStringLiteral("A[c1 c2] c3 B[]"));
    EXPECT_EQ(shape(e.orgRoot()), QStringLiteral("In[c4 c5 c6]"));
}

TEST_F(InputSrcEditorTest, ButtonOperationsChangeTheTreeAsExpected) {
    struct Case {
        const char* name;
        std::function<void(InputSrcEditor&)> act;
        const char* after;
    };
    // MoveRight needs a group directly before the node: c3 follows A and becomes its last child,
    // while B follows the leaf c3 and is refused. The refused cases also check that the tree is
    // unchanged.
    const std::vector<Case> cases{
        {"InsertWithoutSelectionAddsATopGroup", [](auto& e) { e.insertGroup(nullptr); },
         "A[c1 c2] c3 B[] 新分组[]"},
        {"InsertAfterTheSelectedNode",
         [](auto& e) {
             // The selected c1 is inside A, so the new group becomes its next sibling there and
             // not a top-level node.
             e.insertGroup(at(e.userRoot(), {0, 0}));
         },
         "A[c1 新分组[] c2] c3 B[]"},
        {"InsertChildIntoAGroup", [](auto& e) { e.insertChildGroup(at(e.userRoot(), {2})); },
         "A[c1 c2] c3 B[新分组[]]"},
        {"NoChildGroupUnderALeaf",
         [](auto& e) { EXPECT_EQ(e.insertChildGroup(at(e.userRoot(), {1})), nullptr); },
         "A[c1 c2] c3 B[]"},
        {"Up", [](auto& e) { e.moveUp(at(e.userRoot(), {1})); }, "c3 A[c1 c2] B[]"},
        {"Down",
         [](auto& e) {
             e.moveDown(at(e.userRoot(), {0, 0}));
         },
         "A[c2 c1] c3 B[]"},
        {"LeftPlacesItAfterItsGroup",
         [](auto& e) {
             // c1 leaves A and takes position 1 at the top, between A and c3.
             e.moveLeft(at(e.userRoot(), {0, 0}));
         },
         "A[c2] c1 c3 B[]"},
        {"RightIntoThePreviousGroup", [](auto& e) { e.moveRight(at(e.userRoot(), {1})); },
         "A[c1 c2 c3] B[]"},
        {"LeftAtTheTopIsRefused", [](auto& e) { EXPECT_FALSE(e.moveLeft(at(e.userRoot(), {1}))); },
         "A[c1 c2] c3 B[]"},
        {"RightWithoutAGroupBeforeIsRefused",
         [](auto& e) { EXPECT_FALSE(e.moveRight(at(e.userRoot(), {2}))); }, "A[c1 c2] c3 B[]"},
        {"UpOfTheFirstIsRefused", [](auto& e) { EXPECT_FALSE(e.moveUp(at(e.userRoot(), {0}))); },
         "A[c1 c2] c3 B[]"},
    };
    for (const Case& c : cases) {
        // A new editor for each case starts again from A[c1 c2] c3 B[], so no case sees the edits
        // of the one before.
        InputSrcEditor e(mainTree, available);
        c.act(e);
        // The expected text holds the Chinese caption of a new group in a narrow literal, so it is
        // decoded as UTF-8.
        EXPECT_EQ(shape(e.userRoot()), QString::fromUtf8(c.after)) << c.name;
    }
}

TEST_F(InputSrcEditorTest, EnablingRulesFollowThePosition) {
    InputSrcEditor e(mainTree, available);
    InputSrc* c1 = at(e.userRoot(), {0, 0});
    InputSrc* c3 = at(e.userRoot(), {1});
    // c1 has a group above it to leave; c3 is already at the top level.
    EXPECT_TRUE(InputSrcEditor::canMoveLeft(c1));
    EXPECT_FALSE(InputSrcEditor::canMoveLeft(c3));
    EXPECT_TRUE(InputSrcEditor::canMoveRight(c3));
    EXPECT_FALSE(InputSrcEditor::canMoveUp(c1));
    EXPECT_TRUE(InputSrcEditor::canMoveDown(c1));
    EXPECT_FALSE(InputSrcEditor::canMoveDown(at(e.userRoot(), {2})));
    EXPECT_FALSE(InputSrcEditor::canMoveUp(nullptr));
}

TEST_F(InputSrcEditorTest, DropsPlaceSourcesByTheirTarget) {
    struct Case {
        const char* name;
        // Dragged nodes and target are functions because the nodes belong to the editor, which is
        // created later, inside the loop.
        std::function<std::vector<InputSrc*>(InputSrcEditor&)> dragged;
        std::function<InputSrc*(InputSrcEditor&)> target;
        const char* user;
        const char* org;
    };
    // Positions count within "In" after the editor has removed c1 to c3, so 0 is c4. The list {2,
    // 0, 1} hands over c6, c4, c5, yet they must land as c4 c5 c6: tree order wins over selection
    // order.
    auto orgLeaves = [](std::vector<int> positions) {
        return [positions](InputSrcEditor& e) {
            std::vector<InputSrc*> out;
            for (int p : positions)
                out.push_back(at(e.orgRoot(), {0, p}));
            return out;
        };
    };
    auto none = [](InputSrcEditor&) -> InputSrc* { return nullptr; };
    const std::vector<Case> cases{
        {"ThreeAvailableBeforeALeafKeepTheirOrder", orgLeaves({2, 0, 1}),
         [](auto& e) {
             // The target is c2, and a drop on a leaf goes before it, inside the leaf's group.
             return at(e.userRoot(), {0, 1});
         },
         "A[c1 c4 c5 c6 c2] c3 B[]", "In[]"},
        {"OntoAGroupAsLastChildren", orgLeaves({1}), [](auto& e) { return at(e.userRoot(), {2}); },
         "A[c1 c2] c3 B[c5]", "In[c4 c6]"},
        {"OntoEmptySpaceAtTheTop", orgLeaves({0}), none, "A[c1 c2] c3 B[] c4", "In[c5 c6]"},
        {"WithinTheTreeOntoALeaf",
         [](auto& e) { return std::vector<InputSrc*>{at(e.userRoot(), {1})}; },
         [](auto& e) {
             return at(e.userRoot(), {0, 0});
         },
         "A[c3 c1 c2] B[]", "In[c4 c5 c6]"},
        {"AGroupOntoItsOwnChildIsIgnored",
         [](auto& e) { return std::vector<InputSrc*>{at(e.userRoot(), {0})}; },
         [](auto& e) {
             // The target c2 lies inside the dragged A, so the move would put A beneath itself.
             return at(e.userRoot(), {0, 1});
         },
         "A[c1 c2] c3 B[]", "In[c4 c5 c6]"},
        {"ANodeOntoItselfIsIgnored",
         [](auto& e) { return std::vector<InputSrc*>{at(e.userRoot(), {2})}; },
         [](auto& e) { return at(e.userRoot(), {2}); }, "A[c1 c2] c3 B[]", "In[c4 c5 c6]"},
        {"AChildGoesWithItsSelectedGroup",
         [](auto& e) {
             // c2 is selected along with its group A. Moving A already carries c2, so c2 must not
             // be moved separately, which would take it out of A.
             return std::vector<InputSrc*>{at(e.userRoot(), {0, 1}), at(e.userRoot(), {0})};
         },
         [](auto& e) { return at(e.userRoot(), {2}); }, "c3 B[A[c1 c2]]", "In[c4 c5 c6]"},
    };
    for (const Case& c : cases) {
        InputSrcEditor e(mainTree, available);
        // Both lookups must run before the drop, since the drop shifts the positions they use.
        const std::vector<InputSrc*> dragged = c.dragged(e);
        e.dropOnUser(dragged, c.target(e));
        EXPECT_EQ(shape(e.userRoot()), QString::fromUtf8(c.user)) << c.name;
        EXPECT_EQ(shape(e.orgRoot()), QString::fromUtf8(c.org)) << c.name;
    }
}

TEST_F(InputSrcEditorTest, DeletingAGroupReturnsItsLeavesToTheAvailableList) {
    InputSrcEditor e(mainTree, available);
    // c2 is named twice, by itself and through A, but comes back once. The returned leaves take
    // their old places ahead of c4, and c3 stays out because the user tree still holds it.
    e.deleteSources({at(e.userRoot(), {0, 1}), at(e.userRoot(), {0})});
    EXPECT_EQ(shape(e.userRoot()), QStringLiteral("c3 B[]"));
    EXPECT_EQ(shape(e.orgRoot()), QStringLiteral("In[c1 c2 c4 c5 c6]"));
}

TEST_F(InputSrcEditorTest, RenamesReachTheSourcesOnlyOnApply) {
    {
        // This editor goes out of scope without applyTo, which is what Cancel amounts to. Its own
        // tree shows the new caption while names stays empty.
        InputSrcEditor e(mainTree, available);
        e.rename(*at(e.orgRoot(), {0, 0}), QStringLiteral("Camera 4"));
        e.rename(*at(e.userRoot(), {0, 0}), QString());  // empty: nothing
        EXPECT_EQ(at(e.orgRoot(), {0, 0})->getCaption(), QStringLiteral("Camera 4"));
        EXPECT_TRUE(names.isEmpty());
    }  // cancelled
    EXPECT_TRUE(names.isEmpty());

    InputSrcEditor e(mainTree, available);
    e.rename(*at(e.userRoot(), {0, 0}), QStringLiteral("Lobby"));
    e.rename(*at(e.userRoot(), {0}), QStringLiteral("Floor 1"));
    // Position {0, 0} of the available list is c4; with no target it goes to the end of the top
    // level.
    e.dropOnUser({at(e.orgRoot(), {0, 0})}, nullptr);
    // Applying does two things: the leaf rename goes through the caption handler into names, and
    // the group caption and new structure go into mainTree.
    e.applyTo(mainTree);
    EXPECT_EQ(names.value(1), QStringLiteral("Lobby"));
    EXPECT_EQ(shape(mainTree), QStringLiteral("Floor 1[c1 c2] c3 B[] c4"));
    // The main tree keeps its own caption handlers.
    EXPECT_EQ(at(mainTree, {0, 0})->getCaption(), QStringLiteral("Lobby"));
}

TEST_F(InputSrcEditorTest, TopmostNodesComeInDisplayOrder) {
    InputSrcEditor e(mainTree, available);
    InputSrc* b = at(e.userRoot(), {2});
    InputSrc* c2 = at(e.userRoot(), {0, 1});
    InputSrc* a = at(e.userRoot(), {0});
    // c2 is dropped because its ancestor A is in the list too, and A precedes B by tree position
    // although B was given first.
    EXPECT_EQ(topmostInDisplayOrder({b, c2, a}), (std::vector<InputSrc*>{a, b}));
}

}  // namespace
}  // namespace vx
