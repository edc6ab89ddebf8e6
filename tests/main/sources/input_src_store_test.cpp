/*
 * Saves trees of input sources to an ini, loads them back and pins the section names, keys and
 * defaults of the stored form. Trees are compared as text: describe flattens a tree into indented
 * lines, so one list comparison covers order, nesting and the keys it prints. Damaged or partial
 * input is written by hand as ini text and goes through iniOf, while saved trees are put through
 * reparse before they are loaded. The loader fills a root that the caller supplies, and what that
 * root held before must be gone afterwards.
 */
#include "main/sources/input_src_store.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "testsupport/reparsed_ini.h"
#include "main/sources/input_src_tree.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Section of the root node. Child i of a node is stored in the node's section followed by a
// backslash and i, so the hand-written texts below must begin with this same name.
const QString kStoreTestSection = QStringLiteral("InputSrc");

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function that returns void. After a failed parse
// the test is marked as failed but still goes on with the ini it gets.
std::unique_ptr<EncryptIniFile> iniOf(const QString& text) {
    auto ini = std::make_unique<EncryptIniFile>(QString(), false);
    EXPECT_TRUE(ini->loadFromStream(text.toUtf8()));
    return ini;
}

// One line per node, indented by depth: "<class> <key>" or "G <caption> <expanded>".
QStringList describe(const InputGroup& g, int depth = 0) {
    // Starts with the children of g, so the caption and expanded state of the outermost group are
    // not in the result and need checks of their own.
    QStringList out;
    for (int i = 0; i < g.count(); ++i) {
        const InputSrc* s = g.item(i);
        // Two spaces for a level: the same node at another depth gives another line, so a node
        // that changes its parent's level shows up in the comparison.
        const QString pad(depth * 2, u' ');
        // There is no default case: a kind without a case here would add no line, and its loss on
        // the way through the ini would go unseen.
        switch (s->kind()) {
            case InputSrcKind::Group:
            case InputSrcKind::Root: {
                const auto* sub = static_cast<const InputGroup*>(s);
                // The bool prints as 1 or 0. A group without a caption therefore gives "G  1",
                // with two spaces.
                out << pad + QStringLiteral("G %1 %2").arg(sub->getCaption()).arg(sub->expanded);
                out << describe(*sub, depth + 1);
                break;
            }
            case InputSrcKind::Controller: {
                const auto* c = static_cast<const InputController*>(s);
                out << pad + QStringLiteral("C %1.%2").arg(c->channel).arg(c->subChannel);
                break;
            }
            case InputSrcKind::Matrix: {
                const auto* m = static_cast<const InputMatrix*>(s);
                out << pad + QStringLiteral("M %1:%2").arg(toIndex(m->matrix)).arg(m->channel);
                break;
            }
            case InputSrcKind::VNC:
                out << pad + QStringLiteral("V ") + static_cast<const InputVNC*>(s)->idStr;
                break;
            case InputSrcKind::DecSource:
                out << pad + QStringLiteral("D ") + static_cast<const InputDecSource*>(s)->idStr;
                break;
        }
    }
    return out;
}

}  // namespace

// Hall is child 0 of the root and its client is child 2 of Hall, so the client is expected in
// InputSrc\0\2. The keys are checked first, then the whole tree is loaded back.
TEST(InputSrcStore, SectionsAreNamedByPath) {
    InputRoot root;
    root.setCaption(QStringLiteral("All"));
    auto& hall = root.add<InputGroup>();
    hall.setCaption(QStringLiteral("Hall"));
    // Differs from the root's state, so that both values, 0 and 1, are seen in the stored keys and
    // in the round trip.
    hall.expanded = false;
    auto& c = hall.add<InputController>();
    c.channel = 3;
    c.subChannel = 1;
    auto& m = hall.add<InputMatrix>();
    m.matrix = ComType::ctMatrixDVI;
    m.channel = 12;
    auto& v = hall.add<InputVNC>();
    v.idStr = QStringLiteral("PC-7");
    auto& d = root.add<InputDecSource>();
    d.idStr = QStringLiteral("{11-22}");

    EncryptIniFile ini(QString(), false);
    saveInputSrcTree(ini, kStoreTestSection, root);
    // The fallback text tells a key that is absent from one that is stored empty.
    const auto read = [&ini](const char* section, const char* key) {
        return ini.readString(QString::fromLatin1(section), QString::fromLatin1(key),
                              QStringLiteral("<none>"));
    };
    EXPECT_EQ(read("InputSrc", "Caption"), QStringLiteral("All"));
    EXPECT_EQ(read("InputSrc", "Count"), QStringLiteral("2"));
    EXPECT_EQ(read("InputSrc", "Expanded"), QStringLiteral("1"));
    // The root stores no class name: the caller of the load brings the root, so nothing has to be
    // created from its section.
    EXPECT_EQ(read("InputSrc", "ClassName"), QStringLiteral("<none>"));
    EXPECT_EQ(read("InputSrc\\0", "ClassName"), QStringLiteral("TInputGroup"));
    EXPECT_EQ(read("InputSrc\\0", "Caption"), QStringLiteral("Hall"));
    EXPECT_EQ(read("InputSrc\\0", "Count"), QStringLiteral("3"));
    EXPECT_EQ(read("InputSrc\\0", "Expanded"), QStringLiteral("0"));
    EXPECT_EQ(read("InputSrc\\0\\0", "ClassName"), QStringLiteral("TInputController"));
    EXPECT_EQ(read("InputSrc\\0\\0", "Channel"), QStringLiteral("3"));
    EXPECT_EQ(read("InputSrc\\0\\0", "SubChannel"), QStringLiteral("1"));
    EXPECT_EQ(read("InputSrc\\0\\1", "ClassName"), QStringLiteral("TInputMatrix"));
    // The matrix kind is stored as a number, 5 for ctMatrixDVI. Renumbering the enum would change
    // the meaning of stored files.
    EXPECT_EQ(read("InputSrc\\0\\1", "Matrix"), QStringLiteral("5"));
    EXPECT_EQ(read("InputSrc\\0\\1", "Channel"), QStringLiteral("12"));
    EXPECT_EQ(read("InputSrc\\0\\2", "ClassName"), QStringLiteral("TInputVNC"));
    EXPECT_EQ(read("InputSrc\\0\\2", "IDStr"), QStringLiteral("PC-7"));
    EXPECT_EQ(read("InputSrc\\1", "ClassName"), QStringLiteral("TInputDecSource"));
    EXPECT_EQ(read("InputSrc\\1", "IDStr"), QStringLiteral("{11-22}"));
    // A leaf stores no group keys.
    EXPECT_EQ(read("InputSrc\\1", "Count"), QStringLiteral("<none>"));

    InputRoot back;
    auto& stale = back.add<InputController>();  // cleared by the load
    stale.channel = 99;
    loadInputSrcTree(*vx::test::reparse(ini), kStoreTestSection, back);
    // Had the load appended to the old content, a line "C 99.0" would be left over here.
    EXPECT_EQ(describe(back), describe(root));
    EXPECT_EQ(back.getCaption(), QStringLiteral("All"));
    // describe prints just the id of a client, so its type is checked separately. The test never
    // sets it.
    EXPECT_EQ(static_cast<InputVNC*>(static_cast<InputGroup*>(back.item(0))->item(2))->vncType,
              VNCType::vtVNC);
}

// Child 1 names a class that cannot be created from a file. It is dropped together with its own
// child, channel 5, and the loop still goes on to child 2.
TEST(InputSrcStore, UnknownClassesAreSkippedWithTheirSubtree) {
    const auto ini =
        iniOf(QStringLiteral("[InputSrc]\r\nCount=3\r\n"
                             "[InputSrc\\0]\r\nClassName=TInputController\r\n"
                             "Channel=1\r\n"
                             "[InputSrc\\1]\r\nClassName=TInputRoot\r\nCount=1\r\n"
                             "[InputSrc\\1\\0]\r\nClassName=TInputController\r\n"
                             "Channel=5\r\n"
                             "[InputSrc\\2]\r\nClassName=TInputMatrix\r\n"
                             "Channel=2\r\n"));
    InputRoot root;
    loadInputSrcTree(*ini, kStoreTestSection, root);
    // A count of 3 gives two nodes. The missing SubChannel reads as 0 and the missing Matrix as 1.
    EXPECT_EQ(describe(root), (QStringList{QStringLiteral("C 1.0"), QStringLiteral("M 1:2")}));
}

TEST(InputSrcStore, MissingKeysReadTheirDefaults) {
    const auto ini =
        iniOf(QStringLiteral("[InputSrc]\r\nCount=4\r\n"
                             "[InputSrc\\0]\r\nClassName=TInputGroup\r\n"
                             "[InputSrc\\1]\r\nClassName=TInputMatrix\r\n"
                             "Matrix=40\r\n"
                             "[InputSrc\\2]\r\nClassName=TInputController\r\n"
                             "Channel=x\r\n"
                             "[InputSrc\\3]\r\nClassName=TInputVNC\r\n"));
    InputRoot root;
    loadInputSrcTree(*ini, kStoreTestSection, root);
    // Matrix=40 comes back as 1, just like a missing key, and the unreadable Channel=x as 0. A
    // group without keys is expanded and has no caption.
    EXPECT_EQ(describe(root), (QStringList{QStringLiteral("G  1"), QStringLiteral("M 1:0"),
                                           QStringLiteral("C 0.0"), QStringLiteral("V ")}));
}

// The second save writes children 0 to 2 and a count of 3. Sections 3 and 4 of the first save stay
// in the ini, and the load must go by the count and not by the sections it could find.
TEST(InputSrcStore, SavingOverALargerTreeLeavesUnreachableSections) {
    InputRoot five;
    for (int i = 1; i <= 5; ++i)
        five.add<InputController>().channel = i;
    EncryptIniFile ini(QString(), false);
    saveInputSrcTree(ini, kStoreTestSection, five);

    InputRoot three;
    // Channels 11 to 13 cannot be mistaken for the 1 to 5 saved before, so a leftover node would
    // be recognised.
    for (int i = 11; i <= 13; ++i)
        three.add<InputController>().channel = i;
    saveInputSrcTree(ini, kStoreTestSection, three);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("InputSrc\\3")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("InputSrc\\4")));

    InputRoot back;
    loadInputSrcTree(*vx::test::reparse(ini), kStoreTestSection, back);
    EXPECT_EQ(describe(back), (QStringList{QStringLiteral("C 11.0"), QStringLiteral("C 12.0"),
                                           QStringLiteral("C 13.0")}));
}

TEST(InputSrcStore, ADamagedFileCannotBreakTheTree) {
    // A hand-edited group caption with a control character, and a count far beyond what the
    // file holds.
    const auto ini =
        iniOf(QStringLiteral("[InputSrc]\r\nCount=2147483647\r\nCaption=A\x01"
                             "B\r\n[InputSrc\\0]\r\nClassName=TInputGroup\r\nCaption= Hall \r\n"));
    InputRoot root;
    loadInputSrcTree(*ini, kStoreTestSection, root);
    // The control character becomes a space. The literal above is split before the B because \x01B
    // would be read as one hexadecimal escape.
    EXPECT_EQ(root.getCaption(), QStringLiteral("A B"));
    // One section exists for a count of 2147483647, and one node is made: the count alone must not
    // create nodes. The assertion also guards item(0) below.
    ASSERT_EQ(root.count(), 1);
    EXPECT_EQ(root.item(0)->getCaption(), QStringLiteral("Hall"));
}
