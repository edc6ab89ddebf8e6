// The network matrix whose numbers are translated through Config/Ravoz.ini.

#include "drivers/matrix/matrix_cases.h"
#include "testsupport/temp_data_root.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

TEST(NetworkMatrix, TranslatesNumbersThroughItsFile) {
    vx::test::TempDataRoot root;
    const auto sw = [](int in, int out) {
        return run({"Ravoz", Op::Switch, 1, 0xA0, in, out, ""}).bytes;
    };
    // Without the file: default nodes, empty numbers, the command is still built.
    EXPECT_EQ(sw(1, 2), "#11017,11099,[J=B0]\r#11017,11099[J==C]\r");
    root.write(QStringLiteral("Config/Ravoz.ini"),
               "[Output]\r\n1=101\r\n[Input]\r\n1=201\r\n5=CAM5\r\n8=0\r\n9=-4\r\n");
    EXPECT_EQ(sw(3, 2), "#11017,11099,[J102=B0]\r#11017,11099[J102==C203]\r");
    EXPECT_EQ(sw(5, 1), "#11017,11099,[J101=B0]\r#11017,11099[J101==CCAM5]\r");
    EXPECT_EQ(sw(6, 1), "#11017,11099,[J101=B0]\r#11017,11099[J101==C206]\r");
    EXPECT_TRUE(sw(8, 1).endsWith("[J101==C0]\r"));   // 0 is a base number
    EXPECT_TRUE(sw(10, 1).endsWith("[J101==C2]\r"));  // -4 is skipped: 8=0 gives 2
    // The file is read for every command: an edit applies at once.
    root.write(QStringLiteral("Config/Ravoz.ini"),
               "[Config]\r\nRemoteNode=7\r\nLocalNode=8\r\n[Output]\r\n2=B2\r\n");
    EXPECT_EQ(sw(1, 2), "#7,8,[JB2=B0]\r#7,8[JB2==C]\r");
    auto d = matrixRegistry().create(QStringLiteral("ravoz"));
    EXPECT_FALSE(d->supportsScene());
}
