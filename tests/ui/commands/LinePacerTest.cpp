// The pace of pasted lines: a burst at once, then one per interval, never a larger burst after a pause.
#include "ui/commands/LinePacer.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

int takeAll(LinePacer& p, std::int64_t now)
{
    int n = 0;
    while (n < 100 && p.take(now))
        ++n;
    return n;
}

TEST(LinePacer, BurstThenOnePerInterval)
{
    LinePacer p(4, 500);
    EXPECT_EQ(takeAll(p, 1000), 4);
    EXPECT_EQ(p.waitMs(1000), 500);
    EXPECT_EQ(p.waitMs(1300), 200);
    EXPECT_FALSE(p.take(1499));
    EXPECT_TRUE(p.take(1500));
    EXPECT_FALSE(p.take(1500));
    EXPECT_EQ(takeAll(p, 2750), 2);
}

TEST(LinePacer, APauseRefillsOnlyTheBurst)
{
    LinePacer p(4, 500);
    EXPECT_EQ(takeAll(p, 0), 4);
    EXPECT_EQ(takeAll(p, 600000), 4);
}

TEST(LinePacer, LinesSentBesidesPutItInDebt)
{
    LinePacer p(2, 500);
    EXPECT_EQ(takeAll(p, 0), 2);
    p.charge(0);
    p.charge(0);
    EXPECT_EQ(p.waitMs(0), 1500);
    EXPECT_FALSE(p.take(1499));
    EXPECT_TRUE(p.take(1500));
}

} // namespace
} // namespace morva
