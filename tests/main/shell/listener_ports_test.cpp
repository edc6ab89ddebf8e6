/*
 * Checks which ports the listener helpers try, in what order, and which one they settle on. Each
 * test passes a fake binder in place of a real socket, so the result doesn't depend on the ports
 * in use on the machine. The chosen port and the list of attempts are compared separately, since a
 * right port can be reached by a wrong path.
 */
#include "main/shell/listener_ports.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// A binder that accepts only the given ports and records nothing else.
PortBinder acceptOnly(QList<int> free) {
    // The list is captured by value because the returned binder outlives this function's
    // parameter.
    return [free](quint16 port) { return free.contains(int(port)); };
}

struct NameCase {
    const char* name;
    // nullopt stands for no file text; "$7D00" is read as hexadecimal, 7 * 4096 + 13 * 256 =
    // 32000.
    std::optional<QString> fileText;
    // The search goes at most ten ports above this one: from 31000 it ends at 31010, so a free
    // 31011 is not reached.
    int configured;
    QList<int> freePorts;
    std::optional<quint16> expected;
    // Order counts: with 32000 from the file busy, the list is 32000, then 31000.
    QList<int> tried;
};

class NameListenerPortTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameListenerPortTest, ChoosesThePort) {
    const NameCase& c = GetParam();
    const PortChoice r = openNameListenerPort(c.fileText, c.configured, acceptOnly(c.freePorts));
    EXPECT_EQ(r.port, c.expected);
    EXPECT_EQ(r.tried, c.tried);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NameListenerPortTest, ::testing::Values(
    NameCase{"ConfiguredPortFree", std::nullopt, 31000, {31000}, 31000, {31000}},
    NameCase{"ThirdPortFree", std::nullopt, 31000, {31002}, 31002, {31000, 31001, 31002}},
    NameCase{"ElevenTriesThenNone", std::nullopt, 31000, {31011}, std::nullopt,
             {31000, 31001, 31002, 31003, 31004, 31005, 31006, 31007, 31008, 31009, 31010}},
    NameCase{"FilePortWins", QStringLiteral(" 32000\r\n"), 31000, {31000, 32000}, 32000, {32000}},
    NameCase{"FilePortBusyFallsBack", QStringLiteral("32000"), 31000, {31000}, 31000, {32000, 31000}},
    NameCase{"FileZeroFallsBack", QStringLiteral("0"), 31000, {31000}, 31000, {31000}},
    NameCase{"FileNegativeFallsBack", QStringLiteral("-5"), 31000, {31000}, 31000, {31000}},
    NameCase{"FileTextFallsBack", QStringLiteral("port"), 31000, {31000}, 31000, {31000}},
    NameCase{"FileHexNumber", QStringLiteral("$7D00"), 31000, {32000}, 32000, {32000}},
    NameCase{"FilePortTooLargeIsNotTried", QStringLiteral("70000"), 31000, {31000}, 31000, {31000}},
    NameCase{"RangeStopsAtTheLastPort", std::nullopt, 65534, {}, std::nullopt, {65534, 65535}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(MessengerPort, TriesTheFixedPortThenTheFourSpares) {
    QList<int> tried;
    // Refusing every port makes the search run through its whole sequence.
    const PortChoice none = openMessengerPort([&tried](quint16 p) {
        tried.append(p);
        return false;
    });
    EXPECT_FALSE(none.port.has_value());
    EXPECT_EQ(tried, (QList<int>{15520, 15500, 15501, 15502, 15503}));
    // The reported list must match the calls the binder really got.
    EXPECT_EQ(none.tried, tried);
    // 15520 and 15500 are refused first, so this is the third attempt.
    EXPECT_EQ(openMessengerPort(acceptOnly({15501})).port, quint16(15501));
}

TEST(ListenerPorts, DescribesTheTriedPorts) {
    EXPECT_EQ(describeTriedPorts({1, 2}), QStringLiteral("1, 2"));
}

}  // namespace
}  // namespace vx
