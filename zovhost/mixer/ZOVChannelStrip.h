#pragma once
// The ZOV mixer's views: the view that holds its channel strips, and the strip of one ZOV channel,
// built from a skin template and built again in place (same corner, same number) when the channel
// switches between mono and stereo or changes its panner.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerView.h"

namespace lumetra {

class UValue;

class ZOVMixerView : public PMixerView {
    LUMETRA_DECLARE_CLASS(ZOVMixerView, PMixerView)
public:
    ZOVMixerView() : ZOVMixerView(nullptr) {}
    // A mixer view of (0, 0, 640, 480) over the mixer device.
    explicit ZOVMixerView(PDevice* model);
    CmObject* clone() const override { return new ZOVMixerView(nullptr); }
};

class ZOVChannelStrip : public PChannelStrip {
    LUMETRA_DECLARE_CLASS(ZOVChannelStrip, PChannelStrip)
public:
    static constexpr int32_t kStereoTag = 4003;
    static constexpr int32_t kPannerTag = 4104;

    ZOVChannelStrip() : ZOVChannelStrip(nullptr, nullptr) {}
    // Without a template name the strip builds the template "ZOVChannelStrip".
    ZOVChannelStrip(PDeviceNode* channel, const char* templateName);
    ~ZOVChannelStrip() override;
    CmObject* clone() const override { return new ZOVChannelStrip(getChannel(), template_.text()); }

    const CmStr& getTemplateName() const { return template_; }
    void setChannel(PDeviceNode* channel) override;
    void update(CmObject* sender, int32_t hint) override;
    using PChannelStrip::update;
    // "surroundOn": the strip's switch, on while the channel pans with the surround panner;
    // turning it on or off sets the channel's panner value. Other names are the channel's.
    UValue* getValue(const char* name) override;
    // The template built again into the strip, at the same corner and with the same number.
    void rebuild();

protected:
    UView* makeChannelView(PDeviceNode* channel) override;

private:
    void watch(UValue*& slot, UValue* value);
    void unwatch(UValue*& slot);

    UValue* stereo_ = nullptr;
    UValue* panner_ = nullptr;
    UValue* surround_ = nullptr; // owned; the skin's switch shares it
    CmStr template_;
};

// A registered list of routes, one for the process (from start-up to shut-down); nothing adds
// routes to it, and it frees those it holds.
class ZovEventsRouter : public CmObject {
    LUMETRA_DECLARE_CLASS(ZovEventsRouter, CmObject)
public:
    ZovEventsRouter() = default;
    ZovEventsRouter(const ZovEventsRouter&) = delete;
    ZovEventsRouter& operator=(const ZovEventsRouter&) = delete;
    ~ZovEventsRouter() override;
    CmObject* clone() const override { return new ZovEventsRouter(); }
    int32_t countNodes() const;
    // The process-wide one (null before start-up and after shut-down).
    static ZovEventsRouter* get();

private:
    struct Node {
        Node* next = nullptr;
    };
    Node* first_ = nullptr;
};

void registerZovMixerStripClasses();

} // namespace lumetra
