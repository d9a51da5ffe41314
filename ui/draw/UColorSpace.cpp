/*
 * Keeps a summary of the deepest active screen, read from the device list on construction and
 * again by each update(). The constructor publishes the object before that first reading.
 */
#include "ui/draw/UColorSpace.h"

#include "foundation/object/FClass.h"
#include "platform/raster/Graphics.h"
#include "ui/draw/UPalette.h"

namespace lumetra {

UColorSpace::UColorSpace(const raster::DeviceList& devices)
    : palette_(std::make_unique<UPalette>(256)), devices_(devices)
{
    instance_ = this;
    update();
}

UColorSpace::~UColorSpace()
{
    // A colour space made later may have taken the slot; then it stays.
    if (instance_ == this)
        instance_ = nullptr;
}

void UColorSpace::update()
{
    depth_ = 8;
    pixelSize_ = 8;
    pixelType_ = 0;
    componentCount_ = 1;
    componentSize_ = 8;
    for (const raster::GraphicsDevice& device : devices_.devices()) {
        // Only a strictly deeper screen wins, so the first listed of equals stays.
        if (!device.isScreen || !device.isActive || device.pixelSize <= depth_)
            continue;
        depth_ = device.pixelSize;
        pixelSize_ = device.pixelSize;
        pixelType_ = device.pixelType;
        componentCount_ = device.componentCount;
        componentSize_ = device.componentSize;
    }
    // Depth 16 gives 65536.
    colorCount_ = depth_ < 32 ? int32_t(1) << depth_ : -1;
}

void registerColorSpaceClasses() { registerClass<UColorSpace>(CmObject::classRecord(), nullptr); }

} // namespace lumetra
