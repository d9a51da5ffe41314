// Key numbers to frequencies in single precision: the known pitches, the reference and base
// setters, keys outside 0 ... 127, and the process-wide and by-name converters.
#include "audio/editing/PConvert.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Single precision puts key 69 about 1e-4 Hz off 440: a relative tolerance of a few
// float steps over the exponent.
constexpr float kRelative = 2e-6f;

TEST(Convert, KeysGiveEqualTemperamentFromTheReference)
{
    PConvert convert;
    EXPECT_EQ(convert.getReference(), 220.0f);
    // Key 57 sounds at the reference itself and 12 keys double the frequency, so key 69 is 440.
    // Keys below 0 and above 127 follow the same curve without clamping: -12 is half of key 0,
    // 8.1758 / 2 = 4.0879.
    const struct {
        int32_t key;
        double hz;
    } keys[] = {{0, 8.175798916}, {1, 8.661957218}, {12, 16.35159783}, {56, 207.6523488}, {57, 220.0},
                {58, 233.0818808}, {60, 261.6255653}, {68, 415.3046976}, {69, 440.0}, {70, 466.1637615},
                {127, 12543.85395}, {128, 13289.75032}, {-1, 7.716926582}, {-12, 4.087899458},
                {-128, 0.00502971736}};
    // The tolerance scales with the pitch, 8e-6 of it: about 0.0035 Hz at key 69 but 0.1 Hz at key
    // 127.
    for (const auto& k : keys)
        EXPECT_NEAR(convert.frequency(k.key), k.hz, k.hz * 4 * kRelative) << "key " << k.key;
    EXPECT_NEAR(convert.getBaseFrequency(), 8.175798916, 8.18 * kRelative);
}

TEST(Convert, TheReferenceAndTheBaseMoveEveryKey)
{
    PConvert convert;
    convert.setReference(216.0f);
    EXPECT_EQ(convert.getReference(), 216.0f);
    EXPECT_NEAR(convert.frequency(69), 432.0f, 432.0f * 4 * kRelative);
    EXPECT_NEAR(convert.frequency(57), 216.0f, 216.0f * 4 * kRelative);
    // Key 0 lies 57 keys below the reference, five octaves down and three semitones up: 216 / 32 *
    // 2^(3/12) is about 8.027.
    EXPECT_NEAR(convert.getBaseFrequency(), 216.0 / 32.0 * std::pow(2.0, 3.0 / 12.0), 1e-5);

    convert.setBaseFrequency(10.0f);
    EXPECT_EQ(convert.frequency(0), 10.0f);
    EXPECT_NEAR(convert.frequency(12), 20.0f, 20.0f * 4 * kRelative);
    // The stored reference stays as set even though key 0 now gives 10, so the two no longer
    // describe the same tuning.
    EXPECT_EQ(convert.getReference(), 216.0f) << "the base alone moves";

    const PConvert copy(convert);
    std::unique_ptr<CmObject> cloned(convert.clone());
    auto* again = dynamic_cast<PConvert*>(cloned.get());
    ASSERT_NE(again, nullptr);
    // With the moved base key 12 is near 20, against 16.35 by default, so a clone that lost its
    // state would fail here.
    EXPECT_EQ(again->frequency(12), copy.frequency(12));
}

TEST(Convert, OneConverterForTheProgramAndOneByName)
{
    EXPECT_EQ(&PConvert::instance(), &PConvert::instance());
    EXPECT_NEAR(PConvert::instance().frequency(69), 440.0f, 440.0f * 4 * kRelative);
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("PConvert"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("CmObject"));
    auto* convert = dynamic_cast<PConvert*>(made.get());
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->getReference(), 220.0f) << "the factory's is a default one";
    // Exact equality needs the shared converter still at its default tuning; a test that retuned
    // it in the same process would break this.
    EXPECT_EQ(convert->frequency(60), PConvert::instance().frequency(60));
}

}} // namespace
} // namespace lumetra::testing
