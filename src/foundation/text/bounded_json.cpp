/*
 * Checks a JSON text in order of cost before Qt parses it: first the byte count, then the nesting
 * depth in one pass with a counter, and last the real parse. Both jsonDepthWithin overloads share
 * one template, with unitOf turning either character type into a UTF-16 unit.
 */
#include "foundation/text/bounded_json.h"

#include <QJsonParseError>

namespace vx {
namespace {

char16_t unitOf(QChar c) {
    return c.unicode();
}
char16_t unitOf(char c) {
    // Going through unsigned char keeps a byte such as 0xE4 at 0x00E4; a signed char would be
    // sign-extended to 0xFFE4.
    return char16_t(static_cast<unsigned char>(c));
}

template <typename Text>
bool jsonNestingWithin(const Text& text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const auto ch : text) {
        const char16_t c = unitOf(ch);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
            case u'"':
                inString = true;
                break;
            case u'{':
            case u'[':
                // With a limit of 1, "[1]" passes and "[[1]]" stops at the second bracket.
                if (++depth > maxDepth)
                    return false;
                break;
            case u'}':
            case u']':
                if (--depth < 0)
                    return false;  // closes what was never opened: no JSON text
                break;
            default:
                break;
        }
    }
    // Bracket kinds are not matched and unclosed brackets are not noticed, so "[}" passes here and
    // is left to the parser.
    return true;
}

}  // namespace

bool jsonDepthWithin(QStringView text, int maxDepth) {
    return jsonNestingWithin(text, maxDepth);
}

bool jsonDepthWithin(QByteArrayView utf8, int maxDepth) {
    // The bytes that matter are ASCII; bytes of other characters never equal them in UTF-8.
    return jsonNestingWithin(utf8, maxDepth);
}

std::optional<QJsonDocument> readBoundedJson(QByteArrayView utf8, const JsonBounds& bounds,
                                             QString* why) {
    if (utf8.size() > bounds.maxBytes) {
        if (why)
            *why = QStringLiteral("larger than %1 bytes").arg(bounds.maxBytes);
        return std::nullopt;
    }
    if (!jsonDepthWithin(utf8, bounds.maxDepth)) {
        if (why)
            *why = QStringLiteral("nested deeper than %1 levels").arg(bounds.maxDepth);
        return std::nullopt;
    }
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (why)
            *why = error.errorString();
        return std::nullopt;
    }
    return doc;
}

}  // namespace vx
