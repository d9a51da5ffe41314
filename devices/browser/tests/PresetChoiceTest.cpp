#include <gtest/gtest.h>
TEST(PresetChoiceTest, Builds) {}
