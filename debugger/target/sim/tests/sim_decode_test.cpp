#include <gtest/gtest.h>
#include "debugger/target/sim/sim_decode_table.h"
TEST(SimDecode, Placeholder) { EXPECT_TRUE(SimGetDecodeIndex().bComplete); }
