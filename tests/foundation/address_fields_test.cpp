// Every address field an operator types into, against texts of every kind: what one field
// takes another takes too, except that a server field may be unset ("0.0.0.0") or empty.
// Texts the system's own permissive parser reads its own way (trailing words, octal and
// hexadecimal parts, blanks) are refused everywhere, so nothing is stored that a send later
// refuses in silence.

#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

enum class Taken { Everywhere, WhereUnsetIsAllowed, WhereEmptyIsAllowed, Nowhere };

struct AddressText {
    const char* text;
    Taken taken;
};

const AddressText kTexts[] = {
    {"10.0.0.5", Taken::Everywhere},
    {"192.168.255.254", Taken::Everywhere},
    {"10.0.0.0", Taken::Everywhere},
    {"0.0.0.0", Taken::WhereUnsetIsAllowed},
    {"", Taken::WhereEmptyIsAllowed},
    {"10.0.0.5 abc", Taken::Nowhere},
    {"0.0.0.00", Taken::Nowhere},
    {"0x0a.0.0.1", Taken::Nowhere},
    {"012.0.0.1", Taken::Nowhere},
    {" 10.0.0.5", Taken::Nowhere},
    {"10.0.0.5 ", Taken::Nowhere},
    {"10.0.0.5\t", Taken::Nowhere},
    {"10.0.0", Taken::Nowhere},
    {"10.1", Taken::Nowhere},
    {"167772161", Taken::Nowhere},
    {"10.0.0.256", Taken::Nowhere},
    {"10.0.0.-1", Taken::Nowhere},
    {"+10.0.0.1", Taken::Nowhere},
    {"10..0.1", Taken::Nowhere},
    {"10.0.0.1.", Taken::Nowhere},
    {"255.255.255.255", Taken::Nowhere},
    {"a.b.c.d", Taken::Nowhere},
    {"10.0.0.1:80", Taken::Nowhere},
    {"host.example", Taken::Nowhere},
    {"0000000000010.0.0.1", Taken::Nowhere},
};

bool expected(Taken taken, const AddressFieldRule& rule) {
    switch (taken) {
        case Taken::Everywhere:
            return true;
        case Taken::WhereUnsetIsAllowed:
            return rule.mayBeUnset;
        case Taken::WhereEmptyIsAllowed:
            return rule.mayBeEmpty;
        case Taken::Nowhere:
            return false;
    }
    return false;
}

TEST(AddressFields, EveryFieldReadsEveryTextByTheSameRule) {
    ASSERT_EQ(addressFieldRules().size(), 10u);
    for (const AddressFieldRule& rule : addressFieldRules()) {
        for (const AddressText& t : kTexts) {
            const QString text = QString::fromLatin1(t.text);
            EXPECT_EQ(acceptsAddress(rule.field, text), expected(t.taken, rule))
                << rule.name << ": \"" << t.text << '"';
            // What a field takes, the one reader reads (an unset or empty one aside).
            if (acceptsAddress(rule.field, text) && !text.isEmpty()) {
                EXPECT_TRUE(parseIPv4(text).has_value()) << rule.name << ": " << t.text;
            }
        }
        // Characters outside ASCII are no part of an address.
        EXPECT_FALSE(acceptsAddress(rule.field, QStringLiteral("１0.0.0.5"))) << rule.name;
        EXPECT_FALSE(acceptsAddress(rule.field, QStringLiteral("10.0.0.5\u3000"))) << rule.name;
    }
}

TEST(AddressFields, ARefusalNamesTheFieldAndTheText) {
    const QString text = invalidAddressText(QStringLiteral("转码服务器"), QStringLiteral("0x0a.0.0.1"));
    EXPECT_TRUE(text.contains(QStringLiteral("转码服务器"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0x0a.0.0.1"))) << text.toStdString();
}

}  // namespace
