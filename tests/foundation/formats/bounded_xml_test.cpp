/*
 * Reads XML under limits on size, depth and element count, once through a visitor that is called
 * for each element and once into an XmlTree. The tests check that each kind of bad document ends
 * with its own refusal, that a stop request ends a long reading, and that a tree can be walked by
 * node numbers, with -1 for no node. Documents come as bytes and as text, and both must give the
 * same outcome.
 */
#include "foundation/formats/bounded_xml.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace vx {
namespace {

// The elements lie one inside the other, so the depth equals levels: 2 gives <a><a></a></a>.
QByteArray nested(int levels, const QByteArray& name = "a") {
    return QByteArray("<" + name + ">").repeated(levels) + QByteArray("</" + name + ">").repeated(levels);
}

// The default size limit is 64 << 20 = 67,108,864 bytes. maxDepth keeps the default of XmlBounds,
// which the cases below show to be 64.
XmlBounds bounds(qint64 elements = 1000, qint64 bytes = 64 << 20) {
    XmlBounds b;
    b.maxElements = elements;
    b.maxBytes = bytes;
    return b;
}

// Counts what it sees; refuses an element named "no".
struct CountingVisitor : XmlVisitor {
    int starts = 0, ends = 0, maxDepth = 0;
    // The text left in rejection comes back in the reason of the result; returning false ends the
    // reading as Rejected.
    bool start(const QXmlStreamReader& r, int depth) override {
        ++starts;
        maxDepth = std::max(maxDepth, depth);
        if (r.name() == u"no") {
            rejection = QStringLiteral("no element named no");
            return false;
        }
        return true;
    }
    bool end(int) override {
        ++ends;
        return true;
    }
};

TEST(BoundedXml, RefusesWhatIsBeyondItsBoundsAndSaysWhy) {
    struct Case {
        const char* what;
        QByteArray data;
        XmlBounds bounds;
        XmlRefusal refusal;
        const char* reason;  // a part of the reason
    };
    // The root counts too: <r> with two children is just within 3, and a third child is one too
    // many.
    XmlBounds small = bounds(3);
    // Ten bytes for the whole document, markup included; "<r>0123456789</r>" has 17.
    XmlBounds tiny = bounds(1000, 10);
    XmlBounds shallow = bounds();
    shallow.maxDepth = 4;
    const Case cases[] = {
        {"64 levels pass", nested(64), bounds(), XmlRefusal::None, ""},
        {"65 levels", nested(65), bounds(), XmlRefusal::TooDeep, "deeper than 64 levels"},
        {"200,000 levels", nested(200000), bounds(1 << 30), XmlRefusal::TooDeep, "deeper"},
        {"a caller's own depth", nested(5), shallow, XmlRefusal::TooDeep, "deeper than 4"},
        {"three elements pass", "<r><a/><b/></r>", small, XmlRefusal::None, ""},
        {"a fourth", "<r><a/><b/><c/></r>", small, XmlRefusal::TooManyElements, "more than 3"},
        {"size", "<r>0123456789</r>", tiny, XmlRefusal::TooLarge, "more than 10"},
        {"document type",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
         bounds(), XmlRefusal::Dtd, "document type"},
        {"external entity", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", bounds(),
         XmlRefusal::Dtd, "document type"},
        {"unknown entity", "<r>&x;</r>", bounds(), XmlRefusal::Malformed, ""},
        {"cut short", "<r><a>", bounds(), XmlRefusal::Malformed, ""},
        {"crossed", "<r><a></r></a>", bounds(), XmlRefusal::Malformed, ""},
        {"nothing", "", bounds(), XmlRefusal::Empty, "no element"},
        {"only a declaration", "<?xml version=\"1.0\"?>", bounds(), XmlRefusal::Malformed, ""},
        {"the visitor says no", "<r><a/><no/><b/></r>", bounds(), XmlRefusal::Rejected,
         "named no"},
        {"an undeclared prefix with namespaces", "<s:r/>",
         [] {
             // With namespace processing on, the prefix s must be declared. Without it "s:r" is
             // merely a name with a colon, as the next case shows.
             XmlBounds b = bounds();
             b.namespaceProcessing = true;
             return b;
         }(),
         XmlRefusal::Malformed, ""},
        {"an undeclared prefix without", "<s:r/>", bounds(), XmlRefusal::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingVisitor v;
        const XmlReadResult r = readBoundedXml(c.data, c.bounds, v);
        EXPECT_EQ(r.refusal, c.refusal) << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(QLatin1String(c.reason))) << r.reason.toStdString();
        // A refusal has to carry a reason and a success must not, so callers may go by either.
        EXPECT_EQ(r.ok(), r.reason.isEmpty());
        // Holds for refused documents too: an element beyond a limit is turned away before the
        // visitor sees it.
        EXPECT_LE(v.maxDepth, c.bounds.maxDepth);
        EXPECT_LE(v.starts, c.bounds.maxElements);
        // The same document as text reads the same way.
        CountingVisitor t;
        // A fresh visitor is used, since the counts of the first reading would add up in v.
        EXPECT_EQ(readBoundedXml(QString::fromUtf8(c.data), c.bounds, t).refusal, c.refusal);
    }
}

TEST(BoundedXml, StopFlagEndsTheReadingMidway) {
    const QByteArray flat = "<r>" + QByteArray("<e x=\"1\">t</e>").repeated(100000) + "</r>";
    // The flag is set before the reading begins, so not even the root reaches the visitor.
    std::atomic<bool> stop{true};
    XmlBounds b = bounds(1 << 20);
    b.stop = &stop;
    CountingVisitor v;
    XmlReadResult r = readBoundedXml(flat, b, v);
    EXPECT_EQ(r.refusal, XmlRefusal::Stopped);
    EXPECT_EQ(v.starts, 0);

    // A stop asked while reading: the reading ends soon after, well before the end.
    int asked = 0;
    XmlBounds later = bounds(1 << 20);
    // Answers no 100 times and yes from the 101st call on, which puts the stop midway without
    // relying on time. How many elements lie between two calls is up to the reader, hence the
    // loose limits below.
    later.stopWhen = [&] { return ++asked > 100; };
    CountingVisitor w;
    r = readBoundedXml(flat, later, w);
    EXPECT_EQ(r.refusal, XmlRefusal::Stopped);
    EXPECT_GT(w.starts, 0);
    EXPECT_LT(w.starts, 100000);
    EXPECT_EQ(r.elements, w.starts);

    // b still points to this flag, so clearing it lets the same bounds read to the end: 100,000
    // elements and the root, below the limit of 1 << 20.
    stop = false;
    CountingVisitor all;
    r = readBoundedXml(flat, b, all);
    EXPECT_TRUE(r.ok()) << r.reason.toStdString();
    EXPECT_EQ(all.starts, 100001);
    EXPECT_EQ(all.ends, 100001);
}

TEST(BoundedXml, TreeWalksInDocumentOrder) {
    XmlTree t;
    XmlBounds b = bounds();
    b.namespaceProcessing = true;
    const XmlReadResult r = readBoundedXmlTree(
        QByteArray("<s:Env xmlns:s=\"urn:s\" xmlns:t=\"urn:t\"><s:Body id=\"1\">one<t:Uri>u1</t:Uri>"
                   "two<x><t:Uri>u2</t:Uri></x>three</s:Body><Tail k=\"v\"/><Tail/></s:Env>"),
        b, t);
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    // Env, Body, Uri, x, Uri and two Tails; text pieces and attributes are not nodes of their own.
    ASSERT_EQ(t.size(), 7);
    const int body = t.firstChild(t.root());
    EXPECT_EQ(t.at(body).name, QStringLiteral("s:Body"));
    EXPECT_EQ(t.at(body).localName, QStringLiteral("Body"));
    EXPECT_EQ(t.attribute(body, u"id"), QStringLiteral("1"));
    // The text of a node takes in that of the elements below it, joined in document order.
    EXPECT_EQ(t.text(body), QStringLiteral("oneu1twou2three"));
    // Matches the local name at any depth below the node; the last argument limits how many are
    // returned.
    const std::vector<int> uris = t.allBelow(t.root(), u"Uri", 8);
    ASSERT_EQ(uris.size(), 2u);
    EXPECT_EQ(t.text(uris[1]), QStringLiteral("u2"));
    EXPECT_EQ(t.allBelow(t.root(), u"Uri", 1).size(), 1u);
    // Env encloses Body, and the search goes only downwards.
    EXPECT_EQ(t.firstBelow(body, u"Env"), -1);
    const int tail = t.nextSibling(body);
    EXPECT_EQ(t.firstChild(t.root(), u"Tail"), tail);
    EXPECT_EQ(t.attribute(tail, u"k"), QStringLiteral("v"));
    EXPECT_EQ(t.nextSibling(tail, u"Tail"), tail + 1);
    EXPECT_EQ(t.nextSibling(tail + 1), -1);
    EXPECT_EQ(t.nextSibling(t.root()), -1);
    // A full name with its prefix is accepted as well as a local one. This Uri lies in x, so it is
    // the second one found above.
    EXPECT_EQ(t.firstChild(t.firstChild(body, u"x"), u"t:Uri"), uris[1]);
    EXPECT_EQ(t.childText(body, u"missing"), QString());
    // -1 is accepted here, so the result of a failed search can be passed on without a check.
    EXPECT_EQ(t.text(-1), QString());

    // A refused document leaves no tree.
    EXPECT_EQ(readBoundedXmlTree(nested(100), bounds(), t).refusal, XmlRefusal::TooDeep);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.root(), -1);
}


TEST(BoundedXml, LargeInputsKeepEveryCharacterWhereverTheyArePartedForReading) {
    // Characters of two UTF-16 units and of three UTF-8 bytes, over many pieces of input.
    const QString body = QStringLiteral("\U0001D11E\u4E2Dx").repeated(50001);
    // left(7) ends after a whole character. The head makes 15 UTF-16 units, so pairs start at 15,
    // 19 and on, and a cut at any multiple of 4 from 16 on falls inside one. As UTF-8 the head has
    // 23 bytes, and a cut at a multiple of 8 parts the four-byte character.
    const QString text = QStringLiteral("<r a=\"") + body.left(7) + QStringLiteral("\">") + body +
                         QStringLiteral("</r>");
    for (const bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes);
        XmlTree t;
        const XmlReadResult r = asBytes ? readBoundedXmlTree(text.toUtf8(), bounds(), t)
                                        : readBoundedXmlTree(text, bounds(), t);
        ASSERT_TRUE(r.ok()) << r.reason.toStdString();
        EXPECT_EQ(t.text(t.root()), body);
        EXPECT_EQ(t.attribute(t.root(), u"a"), body.left(7));
    }
}

}  // namespace
}  // namespace vx
