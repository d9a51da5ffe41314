#include "project/export/MixdownRender.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(MixdownRenderTest, Placeholder) {}

} // namespace
} // namespace lumetra
