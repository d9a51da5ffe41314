#include <gtest/gtest.h>

#include "engine/driver/OptionalLibraryRegistry.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The test images lie beside the test program, where support libraries are looked for.
TEST(OptionalLibraryRegistry, WithoutTheImageTheFallbackIsUsed)
{
    OptionalLibraryRegistry registry;
    EXPECT_EQ(registry.entryCount(), 0);
    ScalarIntFloatConverter scalar;
    EXPECT_EQ(registry.create("IntFloatConverter", &scalar, nullptr), &scalar);
    EXPECT_EQ(registry.describe("IntFloatConverter", 0, nullptr, 0), nullptr);

    struct Case {
        const char* file;
        bool taken;
    } cases[] = {{"no_such_image", false},
                 {"test_converter_image_v0", false},      // version 0: cannot run here
                 {"test_converter_image_nocheck", false}, // no check function
                 {"sub/test_converter_image_v1", false}}; // names with a folder are refused
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(registry.load(nullptr, c.file), c.taken);
    }
    EXPECT_FALSE(registry.load(".", "test_converter_image_v1")); // a folder is never searched
    EXPECT_EQ(registry.entryCount(), 0);
    EXPECT_EQ(registry.create("IntFloatConverter", &scalar, nullptr), &scalar);
}

TEST(OptionalLibraryRegistry, AnImageImplementsTheInterfaceAndTheNewestVersionWins)
{
    OptionalLibraryRegistry registry;
    ASSERT_TRUE(registry.load(nullptr, "test_converter_image_v1"));
    EXPECT_EQ(registry.versionOf("CreateIntFloatConverter"), 1u);
    ScalarIntFloatConverter scalar;
    OptionalInterface* made = registry.create("IntFloatConverter", &scalar, nullptr);
    ASSERT_NE(made, &scalar);
    EXPECT_EQ(made->getInfo(), 0x1001);
    // It converts as the scalar converter does.
    auto* converter = static_cast<IntFloatConverter*>(made);
    float one[1] = {1.0f};
    uint8_t out[2];
    converter->writeS16Msb(one, out, 1, 1, 0, 0, false);
    EXPECT_EQ(out[0] << 8 | out[1], 0x7FFF);
    delete made;

    // An image that declines leaves the fallback; another interface finds no image.
    EXPECT_EQ(registry.create("IntFloatConverter", &scalar, &scalar), &scalar);
    EXPECT_EQ(registry.create("Resampler", &scalar, nullptr), &scalar);

    // A newer version replaces the entry; an older or equal one is not taken.
    EXPECT_TRUE(registry.load(nullptr, "test_converter_image_v2"));
    EXPECT_EQ(registry.entryCount(), 1);
    EXPECT_EQ(registry.versionOf("CreateIntFloatConverter"), 2u);
    EXPECT_FALSE(registry.load(nullptr, "test_converter_image_v1"));
    EXPECT_FALSE(registry.load(nullptr, "test_converter_image_v2"));
    EXPECT_EQ(registry.versionOf("CreateIntFloatConverter"), 2u);
    made = registry.create("IntFloatConverter", &scalar, nullptr);
    EXPECT_EQ(made->getInfo(), 0x1002);
    delete made;

    registry.clear();
    EXPECT_EQ(registry.entryCount(), 0);
}

TEST(OptionalLibraryRegistry, TheEngineAsksForTheConverterWithAScalarFallback)
{
    optionalLibraryRegistryReset();
    // No "optaltivecconvif" here: the scalar converter itself.
    IntFloatConverter& converter = engineIntFloatConverter();
    EXPECT_NE(dynamic_cast<ScalarIntFloatConverter*>(&converter), nullptr);
    EXPECT_EQ(converter.getInfo(), 0);
    EXPECT_EQ(&engineIntFloatConverter(), &converter);

    // With an image registered, the engine's converter is the image's.
    optionalLibraryRegistryReset();
    ASSERT_TRUE(optionalLibraryRegistry().load(nullptr, "test_converter_image_v2"));
    EXPECT_EQ(engineIntFloatConverter().getInfo(), 0x1002);
    optionalLibraryRegistryReset();
    EXPECT_EQ(engineIntFloatConverter().getInfo(), 0);
    optionalLibraryRegistryReset();
}

}} // namespace
} // namespace lumetra
