// A converter image for the registry tests: the scalar converter under another name,
// built several times with other versions (and once without its check function).

#include "engine/driver/IntFloatConverter.h"

#ifndef IMAGE_VERSION
#define IMAGE_VERSION 1
#endif

namespace {
class ImageConverter : public lumetra::ScalarIntFloatConverter {
public:
    // Tells the tests which image made it.
    int32_t getInfo() override { return 0x1000 + IMAGE_VERSION; }
};
} // namespace

#define IMAGE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef IMAGE_WITHOUT_CHECK
IMAGE_EXPORT uint32_t CheckIntFloatConverter() { return IMAGE_VERSION; }
#endif

// A non-null argument asks the image to decline.
IMAGE_EXPORT lumetra::OptionalInterface* CreateIntFloatConverter(lumetra::OptionalInterface*, void* argument)
{
    return argument ? nullptr : new ImageConverter;
}
