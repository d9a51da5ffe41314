// The parameter table: declaration, the normalised mapping, the modified marks and arrays.

#include <cstring>
#include <limits>
#include <string>

#include "effects/framework/tests/TestSupport.h"

TEST(ParameterTable, MappingFromNormalised)
{
    const struct {
        float min, max, step, v, expected;
    } cases[] = {
        {0, 1, 1, 0.49f, 0.0f},        // a switch: one step
        {0, 1, 1, 0.5f, 1.0f},
        {20, 220, 0, 0.25f, 70.0f},    // continuous
        {-15, 15, 0.1f, 0.5f, 0.0f},   // stepped on a grid of 0.1 around 0
        {-15, 15, 0.1f, 0.5016f, 0.0f},
        {-15, 15, 0.1f, 1.0f, 15.0f},
        {-15, 15, 0.1f, 0.0f, -15.0f},
        {0.05f, 1.05f, 0.1f, 0.0f, 0.0f},   // closer to zero than one step: exactly 0
    };
    for (const auto& c : cases) {
        COpcodesBasis table(1);
        table.initParam(0, c.min, c.min, c.max, c.step, "", "p");
        float x = table.transformFromZOVval(0, c.v);
        EXPECT_NEAR(x, c.expected, 1e-5f) << c.min << ".." << c.max << " step " << c.step << " v " << c.v;
        if (c.expected == 0.0f) {
            EXPECT_EQ(x, 0.0f);
        }
    }
    COpcodesBasis table(2);
    table.initParam(0, 0.0f, 0.0f, 1.0f, 1.0f, "", "switch");
    table.initParam(1, 20.0f, 20.0f, 220.0f, 0.0f, "Hz", "freq");
    EXPECT_EQ(table.getInfo(0)->scale, 1.0f);
    EXPECT_EQ(table.getNumSteps(0), 1.0f);
    EXPECT_EQ(table.getNumSteps(1), 0.0f);
    EXPECT_FLOAT_EQ(table.transformToZOVval(1, 70.0f), 0.25f);
    // No clamping to normalised.
    EXPECT_FLOAT_EQ(table.transformToZOVval(1, 420.0f), 2.0f);
    // -15..15 in steps of 0.1 lands on the grid.
    COpcodesBasis grid(1);
    grid.initParam(0, 0.0f, -15.0f, 15.0f, 0.1f, "dB", "gain");
    EXPECT_NEAR(grid.transformFromZOVval(0, 0.51f), 0.3f, 1e-5f);
}

TEST(ParameterTable, HostAndPlainValuesAreHeldInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    COpcodesBasis table(2);
    table.initParam(0, 50.0f, 0.0f, 100.0f, 1.0f, "%", "stepped");
    table.initParam(1, 500.0f, 0.001f, 9999.0f, 0.0f, "ms", "continuous");
    const struct {
        int index;
        float v, expected;
    } host[] = {
        {0, 1.0f, 100.0f},     {0, 1.0001f, 100.0f}, {0, 1.5f, 100.0f}, {0, inf, 100.0f},
        {0, 0.0f, 0.0f},       {0, -0.0001f, 0.0f},  {0, -inf, 0.0f},   {0, nan, 50.0f},
        {1, 1.01f, 9999.0f},   {1, -3.0f, 0.001f},   {1, nan, 500.0f},
    };
    for (const auto& c : host)
        EXPECT_FLOAT_EQ(table.transformFromZOVval(c.index, c.v), c.expected) << c.index << " " << c.v;
    const struct {
        int index;
        float x, expected;
    } plain[] = {
        {0, 100.0f, 100.0f}, {0, 100.01f, 100.0f}, {0, -0.01f, 0.0f}, {0, nan, 50.0f}, {0, -inf, 0.0f},
        {1, 0.001f, 0.001f}, {1, 0.0f, 0.001f},    {1, 1e9f, 9999.0f}, {1, nan, 500.0f},
    };
    for (const auto& c : plain)
        EXPECT_FLOAT_EQ(table.heldParamValue(c.index, c.x), c.expected) << c.index << " " << c.x;
}

TEST(ParameterTable, ReadsThroughGetClearTheMark)
{
    COpcodesBasis table(3);
    table.initParam(0, 1.0f, 0.0f, 10.0f, 1.0f, "", "tracked");
    table.initParam(1, 1.0f, 0.0f, 10.0f, 1.0f, "", "untracked", -1, 0);
    table.initParam(2, 1.0f, 0.0f, 10.0f, 1.0f, "", "tracked too");
    EXPECT_EQ(table.getModifiedCount(), 2);
    table.showParamValue(0);
    EXPECT_TRUE(table.isParamModified(0));
    EXPECT_EQ(table.getParamValue(0), 1.0f);
    EXPECT_FALSE(table.isParamModified(0));
    EXPECT_EQ(table.getModifiedCount(), 1);
    table.getParamValue(0);
    EXPECT_EQ(table.getModifiedCount(), 1);   // not below what is marked
    table.setParamValue(1, 5.0f);
    EXPECT_FALSE(table.isParamModified(1));   // untracked parameters are never marked
    table.setParamValueZOV(0, 0.5f);
    EXPECT_EQ(table.showParamValue(0), 5.0f);
    EXPECT_EQ(table.getModifiedCount(), 2);
    table.resetModify();
    EXPECT_EQ(table.getModifiedCount(), 0);
    table.modifyParams();
    EXPECT_EQ(table.getModifiedCount(), 2);
    EXPECT_FALSE(table.isParamModified(1));
    // Declaring a parameter again counts it once.
    table.initParam(0, 2.0f, 0.0f, 10.0f, 1.0f, "", "again");
    EXPECT_EQ(table.getModifiedCount(), 2);
    // Out-of-range numbers are ignored and read as 0.
    table.setParamValue(3, 9.0f);
    table.setParamValue(-1, 9.0f);
    EXPECT_EQ(table.getParamValue(3), 0.0f);
    EXPECT_EQ(table.showParamValueZOV(-1), 0.0f);
    EXPECT_FALSE(table.isParamModified(7));
}

TEST(ParameterTable, ArrayParameters)
{
    COpcodesBasis table(2);
    table.initParam(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "curve", -1, 1, 256);
    table.initParam(1, 0.5f, 0.0f, 1.0f, 0.0f, "", "scalar");
    EXPECT_TRUE(table.isParamArray(0));
    EXPECT_EQ(table.getArraySize(0), 256);
    EXPECT_FALSE(table.isParamArray(1));
    EXPECT_EQ(table.getArraySize(1), 4);
    uint8_t bytes[256];
    table.showParamArray(0, bytes, 0, 0);
    for (uint8_t b : bytes)
        ASSERT_EQ(b, 0);   // a new array is zero
    table.resetModify();
    const uint8_t part[4] = {1, 2, 3, 4};
    table.setParamArray(0, part, 4, 10);
    EXPECT_TRUE(table.isParamModified(0));
    uint8_t back[4] = {};
    table.getParamArray(0, back, 4, 10);
    EXPECT_EQ(std::memcmp(back, part, 4), 0);
    EXPECT_FALSE(table.isParamModified(0));
    // A copy that would pass the end is cut at the array's end; one past it copies nothing.
    uint8_t tail[8];
    std::memset(tail, 0xEE, sizeof tail);
    table.showParamArray(0, tail, 8, 252);
    EXPECT_EQ(tail[3], 0);
    EXPECT_EQ(tail[4], 0xEE);
    table.setParamArray(0, part, 4, 256);
    table.setParamArray(0, part, 4, -1);
}

TEST(ParameterTable, TextsAreBounded)
{
    COpcodesBasis table(1);
    std::string longName(100, 'n');
    table.initParam(0, 0.0f, 0.0f, 1.0f, 0.1f, longName.c_str(), longName.c_str());
    EXPECT_EQ(std::strlen(table.getParamName(0)), 62u);
    EXPECT_EQ(std::strlen(table.getParamLabel(0)), 62u);
    stParameterInfo record = *table.getInfo(0);
    std::memset(record.name, 'x', sizeof record.name);
    table.initParam(record);
    EXPECT_EQ(std::strlen(table.getParamName(0)), 63u);
    EXPECT_EQ(table.getParamDefault(0), 0.0f);
}
