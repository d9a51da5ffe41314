#include "project/export/WaveEngine.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(WaveEngineTest, SplitTargetsNameTheirChannels)
{
    EXPECT_EQ(WaveEngine::splitTarget("/a/mix.wav", 0, 2), "/a/mix L.wav");
}

} // namespace
} // namespace lumetra
