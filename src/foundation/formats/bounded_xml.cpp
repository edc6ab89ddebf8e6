/*
 * Drives a pull parser through one loop that enforces the bounds and hands elements and text to a
 * visitor. Each readBoundedXml overload supplies a lambda that adds the next piece of input,
 * called again when the reader runs dry. XmlTreeBuilder is the visitor that fills an XmlTree with
 * elements in document order, text pieces in a second list, and index ranges into both. Those
 * ranges are completed only when an element ends, so a tree is kept only after an accepted
 * reading. The XmlTree queries then walk by these ranges.
 */
#include "foundation/formats/bounded_xml.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace vx {

namespace {

// Relaxed order is enough because no other data is read on the strength of the flag. With the flag
// set, `stopWhen` is not called.
bool xmlStopAsked(const XmlBounds& b) {
    return (b.stop && b.stop->load(std::memory_order_relaxed)) || (b.stopWhen && b.stopWhen());
}

// The stop flag is looked at every so many tokens (and before the first).
constexpr qint64 kStopCheckTokens = 64;

// The input goes to the reader in pieces as it asks for more (`feed` adds the next one and
// says whether there was one), so a refusal early in a large input costs no more than its
// beginning.
template <typename Feed>
XmlReadResult runBoundedXml(QXmlStreamReader& r, qint64 size, const XmlBounds& b, XmlVisitor& v,
                            Feed feed) {
    XmlReadResult res;
    // Fills in the shared result, so a refusal also carries the number of elements counted so far
    // and the reader's current position.
    const auto refuse = [&](XmlRefusal why, const QString& reason) {
        res.refusal = why;
        res.reason = reason;
        res.line = r.lineNumber();
        res.column = r.columnNumber();
        return res;
    };
    // Tested before anything is fed. `maxBytes` and `maxElements` default to 0, so a caller that
    // leaves either unset has every document refused.
    if (size > b.maxBytes)
        return refuse(XmlRefusal::TooLarge,
                      QStringLiteral("%1 bytes, more than %2").arg(size).arg(b.maxBytes));
    if (size == 0)
        return refuse(XmlRefusal::Empty, QStringLiteral("no element"));
    r.setNamespaceProcessing(b.namespaceProcessing);
    feed();
    int depth = 0;
    qint64 tokens = 0;
    for (;;) {
        if (r.atEnd()) {
            // Running out of input is reported as a premature end, which the reader recovers from
            // once more data is added. When no piece is left, the error stays and the document is
            // refused as Malformed after the loop.
            if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            break;
        }
        if (tokens++ % kStopCheckTokens == 0 && xmlStopAsked(b))
            return refuse(XmlRefusal::Stopped, QStringLiteral("stopped"));
        switch (r.readNext()) {
            case QXmlStreamReader::DTD:
                return refuse(XmlRefusal::Dtd,
                              QStringLiteral("document type declarations are not accepted"));
            // The predefined entities such as &amp; arrive as ordinary characters; only a
            // reference the reader cannot resolve comes here.
            case QXmlStreamReader::EntityReference:
                return refuse(XmlRefusal::Malformed,
                              QStringLiteral("unknown entity %1").arg(r.name().toString()));
            case QXmlStreamReader::StartElement:
                // The root raises the depth from 0 to 1, so with a limit of 64 the element at
                // level 65 is refused before the visitor sees it.
                if (++depth > b.maxDepth)
                    return refuse(XmlRefusal::TooDeep,
                                  QStringLiteral("elements nested deeper than %1 levels")
                                      .arg(b.maxDepth));
                if (++res.elements > b.maxElements)
                    return refuse(XmlRefusal::TooManyElements,
                                  QStringLiteral("more than %1 elements").arg(b.maxElements));
                if (!v.start(r, depth))
                    return refuse(XmlRefusal::Rejected, v.rejection);
                break;
            case QXmlStreamReader::EndElement:
                // The depth drops only after this call, so an element's end reports the same level
                // as its start.
                if (!v.end(depth))
                    return refuse(XmlRefusal::Rejected, v.rejection);
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // At depth 0 this is whitespace around the root element, which the visitor is not
                // shown.
                if (depth > 0 && !v.text(r.text(), depth))
                    return refuse(XmlRefusal::Rejected, v.rejection);
                break;
            default:
                break;
        }
    }
    if (r.hasError())
        return refuse(XmlRefusal::Malformed, r.errorString());
    if (res.elements == 0)
        return refuse(XmlRefusal::Empty, QStringLiteral("no element"));
    res.line = r.lineNumber();
    res.column = r.columnNumber();
    return res;
}

}  // namespace

constexpr qsizetype kFeedBytes = 64 * 1024;

XmlReadResult readBoundedXml(const QByteArray& data, const XmlBounds& bounds,
                             XmlVisitor& visitor) {
    QXmlStreamReader r;
    qsizetype fed = 0;
    return runBoundedXml(r, data.size(), bounds, visitor, [&] {
        if (fed >= data.size())
            return false;
        const qsizetype n = std::min(kFeedBytes, data.size() - fed);
        r.addData(data.mid(fed, n));
        fed += n;
        return true;
    });
}

XmlReadResult readBoundedXml(const QString& text, const XmlBounds& bounds, XmlVisitor& visitor) {
    QXmlStreamReader r;
    qsizetype fed = 0;
    return runBoundedXml(r, text.size(), bounds, visitor, [&] {
        if (fed >= text.size())
            return false;
        // Counted in 16-bit units, so half the constant makes a piece of the same 64 KiB.
        qsizetype n = std::min(kFeedBytes / 2, text.size() - fed);
        // A piece never ends between the two halves of a surrogate pair.
        if (fed + n < text.size() && text.at(fed + n - 1).isHighSurrogate())
            --n;
        r.addData(text.mid(fed, n));
        fed += n;
        return true;
    });
}

// Keeps every element and text piece; the open elements are a stack of indices.
class XmlTreeBuilder : public XmlVisitor {
public:
    explicit XmlTreeBuilder(XmlTree& tree) : t_(tree) {
        t_.elements_.clear();
        t_.chunks_.clear();
    }

    bool start(const QXmlStreamReader& r, int depth) override {
        XmlTree::Element e;
        e.name = r.qualifiedName().toString();
        e.localName = r.name().toString();
        // With namespace processing off, the reader does not split off prefixes, so the name is
        // cut at its last colon: "a:b" gives "b".
        if (!r.prefix().isEmpty() || !r.namespaceProcessing()) {
            const qsizetype colon = e.name.lastIndexOf(u':');
            e.localName = colon >= 0 ? e.name.mid(colon + 1) : e.name;
        }
        e.attributes = r.attributes();
        e.parent = open_.empty() ? -1 : open_.back();
        e.depth = depth;
        // Both range starts are the list sizes at this moment. For <a>x<b>y</b>z</a> the pieces
        // are x, y, z: a gets 0 to 3 and b gets 1 to 2, ends excluded.
        e.firstChunk = int(t_.chunks_.size());
        // Indices are stacked rather than pointers, since growing the element list can move its
        // entries.
        open_.push_back(int(t_.elements_.size()));
        t_.elements_.push_back(std::move(e));
        return true;
    }
    bool text(QStringView text, int) override {
        t_.chunks_.push_back(text.toString());
        return true;
    }
    bool end(int) override {
        // Everything appended since the start lies below this element, so the current sizes close
        // both ranges.
        XmlTree::Element& e = t_.elements_[std::size_t(open_.back())];
        e.end = int(t_.elements_.size());
        e.endChunk = int(t_.chunks_.size());
        open_.pop_back();
        return true;
    }

private:
    XmlTree& t_;
    std::vector<int> open_;
};

namespace {

template <typename Input>
XmlReadResult readXmlTreeOf(const Input& input, const XmlBounds& bounds, XmlTree& out) {
    XmlTreeBuilder builder(out);
    XmlReadResult r = readBoundedXml(input, bounds, builder);
    // After a refusal, elements still open have no valid end, so the partial tree is dropped and
    // the caller gets an empty one.
    if (!r.ok())
        out = XmlTree();
    return r;
}

}  // namespace

XmlReadResult readBoundedXmlTree(const QByteArray& data, const XmlBounds& bounds, XmlTree& out) {
    return readXmlTreeOf(data, bounds, out);
}

XmlReadResult readBoundedXmlTree(const QString& text, const XmlBounds& bounds, XmlTree& out) {
    return readXmlTreeOf(text, bounds, out);
}

int XmlTree::firstChild(int i, QStringView name) const {
    if (i < 0 || i >= size())
        return -1;
    // In document order a first child directly follows its parent; if that index is already the
    // parent's end, there are no children.
    const int c = i + 1;
    if (c >= at(i).end)
        return -1;
    if (name.isEmpty() || at(c).name == name)
        return c;
    return nextSibling(c, name);
}

int XmlTree::nextSibling(int i, QStringView name) const {
    if (i < 0 || i >= size())
        return -1;
    const int parentEnd = at(i).parent < 0 ? size() : at(at(i).parent).end;
    if (at(i).parent < 0)
        return -1;  // the root has no siblings
    // An element's end is the index of whatever follows its subtree. If element 1 ends at 3 and
    // its parent ends at 4, the next sibling is 3. The end is always past the element itself, so
    // the loop advances.
    for (int s = at(i).end; s < parentEnd; s = at(s).end) {
        if (name.isEmpty() || at(s).name == name)
            return s;
    }
    return -1;
}

std::vector<int> XmlTree::allBelow(int i, QStringView localName, std::size_t max) const {
    std::vector<int> out;
    if (i < 0 || i >= size())
        return out;
    // Covers all levels below, not just children. Unlike in the child and sibling walks, an empty
    // name is no wildcard here.
    for (int k = i + 1; k < at(i).end && out.size() < max; ++k) {
        if (at(k).localName == localName)
            out.push_back(k);
    }
    return out;
}

int XmlTree::firstBelow(int i, QStringView localName) const {
    // The limit of 1 ends the scan at the first match.
    const std::vector<int> found = allBelow(i, localName, 1);
    return found.empty() ? -1 : found.front();
}

QString XmlTree::attribute(int i, QStringView name) const {
    if (i < 0 || i >= size())
        return {};
    for (const QXmlStreamAttribute& a : at(i).attributes) {
        // Compared as written, prefix included, whereas the searches below an element use the
        // local name.
        if (a.qualifiedName() == name)
            return a.value().toString();
    }
    return {};
}

QString XmlTree::text(int i) const {
    QString out;
    if (i < 0 || i >= size())
        return out;
    // The range includes the descendants' pieces, so in <a>x<b>y</b>z</a> the text of a is "xyz".
    for (int k = at(i).firstChunk; k < at(i).endChunk; ++k)
        out += chunks_[std::size_t(k)];
    return out;
}

QString describeXmlRefusal(const XmlReadResult& r) {
    if (r.line <= 0)
        return r.reason;
    return QStringLiteral("line %1, column %2: %3").arg(r.line).arg(r.column).arg(r.reason);
}

}  // namespace vx
