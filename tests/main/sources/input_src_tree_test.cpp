/*
 * Builds small source trees by hand and checks lookup, order, moves between trees, copying and
 * creation by class name. A group owns its children: add returns a reference to a node that stays
 * in the tree, and setParent hands ownership back when the new parent is null. Groups keep their
 * own caption, while leaves ask handlers on the root they find above them. The tests therefore
 * hook an InputRoot before they read leaf captions, and move whole subtrees to see which root
 * answers.
 */
#include "main/sources/input_src_tree.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// The returned reference is to a node owned by g. It must not be used after that node is deleted
// or its tree is freed.
InputController& addController(InputGroup& g, int channel, int sub) {
    auto& c = g.add<InputController>();
    c.channel = channel;
    c.subChannel = sub;
    return c;
}

InputVNC& addClient(InputGroup& g, const QString& id) {
    auto& v = g.add<InputVNC>();
    v.idStr = id;
    return v;
}

InputMatrix& addMatrix(InputGroup& g, ComType kind, int port) {
    auto& m = g.add<InputMatrix>();
    m.matrix = kind;
    m.channel = port;
    return m;
}

// Captions of the leaves from the root's handler: "<class> <key>".
void hookCaptions(InputRoot& root) {
    // Captures nothing, so a copy of this handler works on another root too. The copying test
    // depends on that.
    root.onGetCaption = [](const InputSrc& s) {
        if (s.kind() == InputSrcKind::Controller) {
            // The cast is valid because the kind was checked just before; other kinds answer with
            // their class name.
            const auto& c = static_cast<const InputController&>(s);
            return QStringLiteral("ch%1.%2").arg(c.channel).arg(c.subChannel);
        }
        return s.className();
    };
}

}  // namespace

// A match needs the same class and the same key: channel and sub-channel for a controller, kind
// and port for a matrix, the id without regard to case for clients and decoders. A group probe
// finds nothing, although the tree holds groups.
TEST(InputSrcTree, FindSameComparesClassAndKey) {
    InputRoot root;
    auto& g1 = root.add<InputGroup>();
    addController(g1, 3, 0);
    addClient(g1, QStringLiteral("Client-A"));
    auto& g2 = root.add<InputGroup>();
    auto& inner = g2.add<InputGroup>();
    InputController& deep = addController(inner, 5, 2);
    addMatrix(root, ComType::ctMatrixVga, 4);
    auto& dec = root.add<InputDecSource>();
    dec.idStr = QStringLiteral("{ABC}");

    // The probe is owned through a unique_ptr, so a case cannot be copied and the loop below has
    // to take it by reference.
    struct Case {
        const char* what;
        std::unique_ptr<InputSrc> probe;
        bool found;
    };
    // Probes belong to no tree. The lookup goes by their values, so a probe needs no parent or
    // root.
    auto controller = [](int ch, int sub) {
        auto c = std::make_unique<InputController>();
        c->channel = ch;
        c->subChannel = sub;
        return c;
    };
    auto client = [](const char* id) {
        auto v = std::make_unique<InputVNC>();
        v->idStr = QString::fromLatin1(id);
        v->vncType = VNCType::vtQXDE;  // not compared
        return v;
    };
    auto matrix = [](ComType kind, int port) {
        auto m = std::make_unique<InputMatrix>();
        m->matrix = kind;
        m->channel = port;
        return m;
    };
    auto decoder = [](const char* id) {
        auto d = std::make_unique<InputDecSource>();
        d->idStr = QString::fromLatin1(id);
        return d;
    };
    Case cases[] = {
        {"controller at depth", controller(5, 2), true},
        {"other sub-channel", controller(5, 1), false},
        {"client id in other case", client("client-a"), true},
        {"decoder with a client's id", decoder("Client-A"), false},
        {"decoder id in other case", decoder("{abc}"), true},
        {"matrix kind and port", matrix(ComType::ctMatrixVga, 4), true},
        {"matrix of the partner kind", matrix(ComType::ctMatrixVga2, 4), false},
        {"a group", std::make_unique<InputGroup>(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root.findSame(*c.probe) != nullptr, c.found) << c.what;
    // Compares addresses: the result is the node in the tree itself, two groups below the root,
    // and not merely an equal one.
    EXPECT_EQ(root.findSame(*controller(5, 2)), &deep);
    // g2 holds the controller only through its inner group, so contains has to search the whole
    // subtree. g1 has other children and says no.
    EXPECT_TRUE(g2.contains(*controller(5, 2)));
    EXPECT_FALSE(g1.contains(*controller(5, 2)));
}

// The group is the root's child 0 and its controller is reached before the root's own child 1. A
// search level by level would return the other node.
TEST(InputSrcTree, FindSameReturnsTheFirstMatchDepthFirst) {
    InputRoot root;
    auto& g = root.add<InputGroup>();
    InputController& first = addController(g, 1, 0);
    addController(root, 1, 0);
    InputController probe;
    // The sub-channel is not set here; the match relies on a new controller starting with 0.
    probe.channel = 1;
    EXPECT_EQ(root.findSame(probe), &first);
}

TEST(InputSrcTree, LeavesAskTheRootForCaptionsAndImages) {
    InputRoot root;
    auto& g = root.add<InputGroup>();
    g.setCaption(QStringLiteral("Hall"));
    InputController& leaf = addController(g, 7, 1);
    EXPECT_EQ(leaf.getCaption(), QString());  // no handler
    EXPECT_EQ(leaf.getImageIndex(), -1);
    leaf.setCaption(QStringLiteral("ignored"));  // no handler: nothing happens

    hookCaptions(root);
    QString renamed;
    root.onSetCaption = [&renamed](InputSrc&, const QString& text) { renamed = text; };
    root.onGetImageIndex = [](const InputSrc& s) { return s.isGroup() ? 18 : 4; };
    EXPECT_EQ(leaf.getCaption(), QStringLiteral("ch7.1"));
    // The caption handler would answer with the class name for a group, so "Hall" shows that a
    // group does not ask it. For its image index a group does ask, hence 18 below.
    EXPECT_EQ(g.getCaption(), QStringLiteral("Hall"));
    EXPECT_EQ(leaf.getImageIndex(), 4);
    EXPECT_EQ(g.getImageIndex(), 18);
    leaf.setCaption(QStringLiteral("Camera"));
    EXPECT_EQ(renamed, QStringLiteral("Camera"));
    EXPECT_EQ(leaf.root(), &root);
    // A root is its own root, so code that starts from any node of a tree, the top one included,
    // gets the same answer.
    EXPECT_EQ(root.root(), &root);
}

TEST(InputSrcTree, GroupCaptionsAreStorableNames) {
    InputGroup g;
    g.setCaption(QStringLiteral("  Line1\r\n[InputSrc]\tX  "));
    // The ends are trimmed, and CR, LF and TAB become one space apiece, which leaves two spaces
    // after Line1. With the line break kept, the rest of the caption would read as a section
    // header in an ini.
    EXPECT_EQ(g.getCaption(), QStringLiteral("Line1  [InputSrc] X"));
    g.setCaption(QString(200, u'x'));
    EXPECT_EQ(g.getCaption().size(), 64);
}

TEST(InputSrcTree, ItemsKeepTheirOrder) {
    InputRoot root;
    InputController& a = addController(root, 1, 0);
    InputController& b = addController(root, 2, 0);
    InputController& c = addController(root, 3, 0);
    EXPECT_EQ(b.index(), 1);
    // The second index is the position after the move: a, b, c becomes b, c, a.
    root.move(0, 2);
    EXPECT_EQ(root.item(0), &b);
    EXPECT_EQ(root.item(1), &c);
    EXPECT_EQ(root.item(2), &a);
    root.move(2, 99);  // clamped
    EXPECT_EQ(root.item(2), &a);
    // Removes and destroys c, so its reference must not be used from here on. What remains is b,
    // a.
    root.deleteAt(1);
    EXPECT_EQ(root.count(), 2);
    EXPECT_EQ(root.item(1), &a);
    root.deleteAt(5);  // outside: nothing
    EXPECT_EQ(root.count(), 2);
    // A node outside any group has no position and no root, and asking for them is allowed.
    InputController loose;
    EXPECT_EQ(loose.index(), -1);
    EXPECT_EQ(loose.root(), nullptr);
}

TEST(InputSrcTree, AMovedSubtreeAnswersFromItsNewRoot) {
    // The editor moves nodes between the tree of available sources and the main tree and
    // then frees the first: nodes below a moved group must not keep the old root.
    InputRoot main;
    hookCaptions(main);
    auto available = std::make_unique<InputRoot>();
    available->onGetCaption = [](const InputSrc&) { return QStringLiteral("old root"); };
    auto& group = available->add<InputGroup>();
    InputController& leaf = addController(group, 9, 0);

    // Null here means that the new parent has taken the node over. The caller gets a pointer only
    // when the node leaves the trees, as at the end of this test.
    EXPECT_EQ(group.setParent(&main), nullptr);
    EXPECT_EQ(available->count(), 0);
    available.reset();
    // The leaf itself was not moved, only the group above it. A root remembered in the leaf would
    // now point to freed memory, so it has to be looked up through the parents.
    EXPECT_EQ(leaf.root(), &main);
    EXPECT_EQ(leaf.getCaption(), QStringLiteral("ch9.0"));
    EXPECT_EQ(main.item(0), &group);

    // Out of any tree: handed to the caller.
    std::unique_ptr<InputSrc> out = leaf.setParent(nullptr);
    // out now owns the leaf, and the reference stays valid as long as out does.
    ASSERT_EQ(out.get(), &leaf);
    EXPECT_EQ(leaf.root(), nullptr);
    EXPECT_EQ(group.count(), 0);
}

TEST(InputSrcTree, AGroupCannotMoveIntoItsOwnSubtree) {
    InputRoot root;
    auto& outer = root.add<InputGroup>();
    auto& inner = outer.add<InputGroup>();
    // The move would cut both groups off from the root and make them own each other. The result is
    // null after a successful move as well, so the refusal shows only in the unchanged positions
    // checked below.
    EXPECT_EQ(outer.setParent(&inner), nullptr);
    EXPECT_EQ(root.item(0), &outer);
    EXPECT_EQ(outer.item(0), &inner);
    EXPECT_EQ(inner.parent(), &outer);
}

TEST(InputSrcTree, AssignMakesDeepCopiesThatStartExpanded) {
    InputRoot source;
    source.setCaption(QStringLiteral("Sources"));
    hookCaptions(source);
    auto& g = source.add<InputGroup>();
    g.setCaption(QStringLiteral("Cams"));
    // Set to false so that the check on the copy proves that this state is not carried over.
    g.expanded = false;
    addController(g, 4, 2);
    addMatrix(source, ComType::ctMatrixHDMI, 6);

    InputRoot copy;
    addController(copy, 1, 1);  // replaced
    copy.assign(source);
    // Two and not three: the controller added before is gone, so assign replaces the children and
    // does not append to them.
    ASSERT_EQ(copy.count(), 2);
    auto* cg = static_cast<InputGroup*>(copy.item(0));
    ASSERT_TRUE(cg->isGroup());
    EXPECT_EQ(cg->getCaption(), QStringLiteral("Cams"));
    EXPECT_TRUE(cg->expanded);
    ASSERT_EQ(cg->count(), 1);
    const auto* leaf = static_cast<const InputController*>(cg->item(0));
    EXPECT_EQ(leaf->channel, 4);
    EXPECT_EQ(leaf->subChannel, 2);
    // Another address than the source's leaf: the nodes are copied, so changing one tree leaves
    // the other alone.
    EXPECT_NE(leaf, g.item(0));
    const auto* m = static_cast<const InputMatrix*>(copy.item(1));
    EXPECT_EQ(m->matrix, ComType::ctMatrixHDMI);
    EXPECT_EQ(m->channel, 6);
    // A root copies its handlers too.
    EXPECT_EQ(leaf->getCaption(), QStringLiteral("ch4.2"));
    EXPECT_EQ(copy.getCaption(), QStringLiteral("Sources"));

    // A group assigned from its own ancestor would copy itself forever: refused.
    cg->assign(copy);
    // The one controller is still there, so the refusal comes before the old children are cleared.
    EXPECT_EQ(cg->count(), 1);
}

// Names must match exactly, including case. TInputRoot is refused too, so a stored file cannot
// place a root inside a tree.
TEST(InputSrcTree, StoredClassNamesMakeTheirNodes) {
    struct Case {
        const char* name;
        bool made;
        // Read only for names that make a node; in the refused rows the value is a filler.
        InputSrcKind kind;
    };
    const Case cases[] = {
        {"TInputGroup", true, InputSrcKind::Group},
        {"TInputController", true, InputSrcKind::Controller},
        {"TInputMatrix", true, InputSrcKind::Matrix},
        {"TInputVNC", true, InputSrcKind::VNC},
        {"TInputDecSource", true, InputSrcKind::DecSource},
        {"TInputRoot", false, InputSrcKind::Group},
        {"tinputgroup", false, InputSrcKind::Group},
        {"", false, InputSrcKind::Group},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<InputSrc> node = createInputSrc(QString::fromLatin1(c.name));
        EXPECT_EQ(node != nullptr, c.made) << c.name;
        if (node) {
            EXPECT_EQ(node->kind(), c.kind) << c.name;
            // A created node reports the name it was created from, which lets a saved class name
            // be loaded again.
            EXPECT_EQ(node->className(), QString::fromLatin1(c.name));
        }
    }
}
