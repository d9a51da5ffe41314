#pragma once
// Offscreen worlds, the graphics-device list and the current-port switch.
//
// None of these is process-wide: the program (or a plug-in) owns one `PortSwitch` and
// one `DeviceList` and hands them to the code that needs them.

#include "platform/raster/Port.h"

#include <vector>

namespace lumetra::raster {

// A pixel map with a port on it (an offscreen graphics world or a screen buffer).
class GWorld {
public:
    // Owned, zeroed pixels (throws as PixelMap does).
    GWorld(int width, int height, int depth, std::shared_ptr<const ColorTable> table = nullptr)
        : map_(width, height, depth, std::move(table)), port_(map_) {}
    // Over the caller's pixels, which must outlive the world.
    GWorld(uint8_t* pixels, int width, int height, int depth, int32_t rowBytes,
           std::shared_ptr<const ColorTable> table = nullptr)
        : map_(pixels, width, height, depth, rowBytes, std::move(table)), port_(map_) {}
    GWorld(const GWorld&) = delete;
    GWorld& operator=(const GWorld&) = delete;

    PixelMap& pixelMap() { return map_; }
    const PixelMap& pixelMap() const { return map_; }
    Port& port() { return port_; }

private:
    PixelMap map_;
    Port port_;
};

// One graphics device as the device list reports it.
struct GraphicsDevice {
    Rect bounds;
    int16_t pixelSize = 32;      // bits per pixel
    int16_t pixelType = 16;      // 0 indexed, 16 direct
    int16_t componentCount = 3;  // 1 for indexed
    int16_t componentSize = 8;   // bits per component (the depth for indexed)
    bool isScreen = true;
    bool isActive = true;
};

class DeviceList {
public:
    void add(const GraphicsDevice& d) { devices_.push_back(d); }
    void clear() { devices_.clear(); }
    const std::vector<GraphicsDevice>& devices() const { return devices_; }
    // The first device (the one with the menu bar); null when the list is empty.
    const GraphicsDevice* mainDevice() const { return devices_.empty() ? nullptr : &devices_.front(); }

private:
    std::vector<GraphicsDevice> devices_;
};

// The current port and device, switched the way callers save, set and restore them.
class PortSwitch {
public:
    struct Current {
        Port* port = nullptr;
        const GraphicsDevice* device = nullptr;
    };

    Port* port() const { return current_.port; }
    const GraphicsDevice* device() const { return current_.device; }
    const Current& current() const { return current_; }
    // Makes a port current and answers what was current before.
    Current setPort(Port* port) {
        const Current old = current_;
        current_.port = port;
        return old;
    }
    // Makes a port and a device current (a null device keeps the current one).
    Current setWorld(Port* port, const GraphicsDevice* device) {
        const Current old = current_;
        current_.port = port;
        if (device) current_.device = device;
        return old;
    }
    void restore(const Current& saved) { current_ = saved; }

private:
    Current current_;
};

} // namespace lumetra::raster
