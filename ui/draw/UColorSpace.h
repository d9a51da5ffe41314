#pragma once
// What the screens can show: the depth of the deepest active screen and the pixel format
// of its pixel map. One colour space serves the process; its owner (the event controller)
// hands it the list of graphics devices, which must outlive it.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <memory>

namespace lumetra {

namespace raster {
class DeviceList;
} // namespace raster

class UPalette;

class UColorSpace : public CmObject {
    LUMETRA_DECLARE_CLASS(UColorSpace, CmObject)
public:
    // Makes the 256-entry palette, becomes the process-wide colour space and reads the
    // screens.
    explicit UColorSpace(const raster::DeviceList& devices);
    UColorSpace(const UColorSpace&) = delete;
    UColorSpace& operator=(const UColorSpace&) = delete;
    // Stops being the process-wide colour space.
    ~UColorSpace() override;
    // A colour space is made only by its owner, never by class name or as a copy.
    CmObject* clone() const override { return nullptr; }

    // The process-wide colour space; null while none exists.
    static UColorSpace* getInstance() { return instance_; }

    // Reads the screens again: depth and pixel format of the deepest active screen, at
    // least 8 bits. (The dependents' update keeps its meaning beside it.)
    using CmObject::update;
    void update();
    // 1 << depth for a depth below 32, -1 (direct colour) otherwise.
    int32_t getColorCount() const { return colorCount_; }
    int32_t getDepth() const { return depth_; }
    int16_t getPixelSize() const { return pixelSize_; }
    int16_t getPixelType() const { return pixelType_; }
    int16_t getComponentCount() const { return componentCount_; }
    int16_t getComponentSize() const { return componentSize_; }
    UPalette& getPalette() { return *palette_; }

    // Hooks that callers only need to be able to call: the display configuration
    // changed; a picture bitmap let go of its pixels while the screens show indexed
    // colour.
    void configurationChanged() {}
    void bitmapReleased(const void* pixels) { (void)pixels; }

private:
    static inline UColorSpace* instance_ = nullptr;

    std::unique_ptr<UPalette> palette_;
    int32_t colorCount_ = 256;
    int32_t depth_ = 8;
    int16_t pixelSize_ = 8;
    int16_t pixelType_ = 0;
    int16_t componentCount_ = 1;
    int16_t componentSize_ = 8;
    const raster::DeviceList& devices_;
};

} // namespace lumetra
