#pragma once
// The surface the host hands a plug-in's editor: only its own pixel buffer, every
// rectangle the plug-in names cut to it. The editor windows draw it into their view; the
// editor probe gives one to an editor under test.

#include <cstdint>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

// The surface handed to a plug-in's editor: only its own pixel buffer, every rectangle
// the plug-in names checked against it.
class ZovHostSurface {
public:
    // The largest side an editor gets.
    static constexpr int32_t kMaxSide = 4000;
    // The deepest pop-up tree and the most items of one menu the surface hands on.
    static constexpr int32_t kMaxMenuDepth = 8;
    static constexpr int32_t kMaxMenuItems = 1024;

    // What the window around the surface does for it; without one, pump returns at once
    // and no pop-up opens.
    class Host {
    public:
        virtual ~Host() = default;
        // One pass of the event loop.
        virtual void pump() = 0;
        // The menu at (h, v) of the surface; true with the chosen menu id and item.
        virtual bool popupMenu(const ZovMenu& root, int32_t h, int32_t v, int32_t anchorItem, int32_t& menuId,
                               int32_t& item) = 0;
    };

    ZovHostSurface();
    ZovHostSurface(const ZovHostSurface&) = delete;
    ZovHostSurface& operator=(const ZovHostSurface&) = delete;

    // Sizes outside 1...4000 are refused (false); the pixels are cleared.
    bool resize(int32_t width, int32_t height);
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    const std::vector<uint8_t>& getPixels() const { return pixels_; }
    // The parts of the area the plug-in invalidated or flushed since the last take.
    bool takeDirty(URect& area);
    void setMouse(int32_t h, int32_t v, int32_t buttons, int32_t modifiers);
    ZovEditorParent* getParent() { return &parent_; }
    // Not owned; null leaves the surface on its own.
    void setHost(Host* host) { host_ = host; }
    // Whether the plug-in gave a drop handler.
    bool takesDrops() const { return dropHandler_ != nullptr; }
    // Hands a drop at (h, v) to the plug-in's handler: false without one, for a point
    // outside the surface, or when the handler refused it or failed.
    bool drop(int32_t kind, const std::string& data, int32_t h, int32_t v);

    // The rectangle cut to the buffer; false when nothing is left.
    bool clip(const ERect* area, URect& out) const;

private:
    static ZovHostSurface* self(ZovSurface* surface);
    void markDirty(const URect& area);

    ZovSurface surface_{};
    ZovEditorParent parent_{};
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    URect dirty_;
    int32_t mouseH_ = 0, mouseV_ = 0, buttons_ = 0, modifiers_ = 0;
    Host* host_ = nullptr;
    bool pumping_ = false;
    ZovDropProc dropHandler_ = nullptr;
    void* dropUser_ = nullptr;
};

} // namespace lumetra
