#pragma once
// Reading XML that comes from outside (devices, platforms, web services, files other programs
// wrote): one streaming pass over QXmlStreamReader, no recursion anywhere, with the bounds each
// caller states beside its reader (nesting depth, 64 unless told; number of elements; size of
// the input), a stop flag looked at while reading, and document type declarations refused (so
// no entity is ever expanded). A refusal says why.
//
// Two ways to read: a visitor sees each element as it comes (readBoundedXml), or a small flat
// tree of all elements is kept (readBoundedXmlTree), whose walks are loops as well.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <atomic>
#include <functional>
#include <vector>

class QXmlStreamReader;

namespace vx {

struct XmlBounds {
    int maxDepth = 64;          // levels of elements; the root element is level 1
    qint64 maxElements = 0;     // elements in the whole document (stated by the caller)
    qint64 maxBytes = 0;        // size of the input: bytes, or characters of a text
    bool namespaceProcessing = false;  // prefixes must then be declared
    const std::atomic<bool>* stop = nullptr;  // set: the reading ends, refused as Stopped
    std::function<bool()> stopWhen;           // the same as a question (either or both)
};

enum class XmlRefusal {
    None,
    Empty,            // no element at all
    TooLarge,         // the input is larger than maxBytes
    TooDeep,          // an element below maxDepth levels
    TooManyElements,  // more than maxElements
    Dtd,              // a document type declaration
    Malformed,        // not well-formed XML (reason, line and column say where)
    Stopped,          // the stop flag was set
    Rejected,         // the visitor refused what it saw (its reason)
};

struct XmlReadResult {
    XmlRefusal refusal = XmlRefusal::None;
    QString reason;  // English, for logs; empty when the document was read whole
    qint64 line = 0, column = 0;  // where the reading ended
    qint64 elements = 0;          // elements seen
    bool ok() const { return refusal == XmlRefusal::None; }
};

// Sees the document as it is read. Any call may return false to end the reading (refused as
// Rejected, with `rejection` as the reason).
class XmlVisitor {
public:
    virtual ~XmlVisitor() = default;
    // An element starts: the reader stands on it (name(), qualifiedName(), attributes()).
    // `depth` is its level (root 1).
    virtual bool start(const QXmlStreamReader& reader, int depth) = 0;
    // Text (and CDATA) directly inside the element at `depth`, whitespace included.
    virtual bool text(QStringView, int /*depth*/) { return true; }
    virtual bool end(int /*depth*/) { return true; }
    QString rejection;
};

XmlReadResult readBoundedXml(const QByteArray& data, const XmlBounds& bounds, XmlVisitor& visitor);
XmlReadResult readBoundedXml(const QString& text, const XmlBounds& bounds, XmlVisitor& visitor);

// All elements of a document, in document order (index 0 is the root), each with its own
// range of descendants, so every walk is a loop. -1 stands for "none".
class XmlTree {
public:
    struct Element {
        QString name;       // as written, with its prefix
        QString localName;  // without the prefix
        QXmlStreamAttributes attributes;
        int parent = -1;
        int depth = 1;
        int end = 0;  // one past the last element below it
        int firstChunk = 0, endChunk = 0;  // its text pieces and those below it
    };

    bool isEmpty() const { return elements_.empty(); }
    int size() const { return int(elements_.size()); }
    int root() const { return elements_.empty() ? -1 : 0; }
    const Element& at(int i) const { return elements_[std::size_t(i)]; }

    // The first child (of any name when `name` is empty) by the name as written; -1: none.
    int firstChild(int i, QStringView name = {}) const;
    // The next sibling after `i` (of any name when `name` is empty); -1: none.
    int nextSibling(int i, QStringView name = {}) const;
    // Elements below `i` (not `i` itself) with this local name, in document order, at most
    // `max`.
    std::vector<int> allBelow(int i, QStringView localName, std::size_t max) const;
    // The first of them; -1: none.
    int firstBelow(int i, QStringView localName) const;
    // An attribute's value; empty when absent. -1 gives empty.
    QString attribute(int i, QStringView name) const;
    // All text inside the element and below it, in document order (empty for -1).
    QString text(int i) const;
    // The text of the first child named `name` (empty when none).
    QString childText(int i, QStringView name) const { return text(firstChild(i, name)); }

private:
    friend class XmlTreeBuilder;
    std::vector<Element> elements_;
    std::vector<QString> chunks_;
};

XmlReadResult readBoundedXmlTree(const QByteArray& data, const XmlBounds& bounds, XmlTree& out);
XmlReadResult readBoundedXmlTree(const QString& text, const XmlBounds& bounds, XmlTree& out);

// "line L, column C: reason" (or the reason alone when no position is known).
QString describeXmlRefusal(const XmlReadResult& result);

}  // namespace vx
