// A ZOV channel strip depends on its channel's stereo switch and panner value: a change of either
// builds the strip's template again (the layout differs for mono and stereo), and a value that
// goes is forgotten. The strip keeps its place in the mixer and its number.

#include "zovhost/mixer/ZOVChannelStrip.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"

#include <string_view>

namespace lumetra {

namespace {

constexpr int32_t kSurroundPanner = 1;

// On while the panner value it follows is the surround panner's. A user's change goes to
// the panner value through its owner path, so the channel links itself to the program's
// surround panner or lets the link go; switched off, the channel takes the stereo panner.
class SurroundSwitch : public UValue {
public:
    void follow(UValue* panner)
    {
        panner_ = panner;
        UValue::setValue(panner_ != nullptr && panner_->getValue() == kSurroundPanner ? 1 : 0);
    }
    void changeValue(int32_t value) override
    {
        const int32_t on = value != 0 ? 1 : 0;
        UValue::setValue(on);
        if (panner_ != nullptr)
            panner_->changeValue(on != 0 ? kSurroundPanner : 0);
    }

private:
    UValue* panner_ = nullptr; // the channel's; the strip clears it before it can go
};

} // namespace

ZOVMixerView::ZOVMixerView(PDevice* model) : PMixerView(URect(0, 0, 640, 480), model) {}

ZOVChannelStrip::ZOVChannelStrip(PDeviceNode* channel, const char* templateName)
    : PChannelStrip(URect(0, 0, 1, 1), ""),
      surround_(new SurroundSwitch()),
      template_(templateName != nullptr && *templateName != '\0' ? templateName : "ZOVChannelStrip")
{
    CmStr name;
    if (channel != nullptr)
        name = channel->getName();
    setName(name.text());
    if (channel != nullptr)
        setChannel(channel);
}

ZOVChannelStrip::~ZOVChannelStrip()
{
    setChannel(nullptr);
    static_cast<SurroundSwitch*>(surround_)->follow(nullptr);
    surround_->release();
}

UValue* ZOVChannelStrip::getValue(const char* name)
{
    if (name != nullptr && std::string_view(name) == "surroundOn")
        return getChannel() != nullptr ? surround_ : nullptr;
    return PChannelStrip::getValue(name);
}

void ZOVChannelStrip::watch(UValue*& slot, UValue* value)
{
    slot = value;
    if (slot != nullptr)
        slot->addDependent(this);
}

void ZOVChannelStrip::unwatch(UValue*& slot)
{
    if (slot != nullptr)
        slot->removeDependent(this);
    slot = nullptr;
}

void ZOVChannelStrip::setChannel(PDeviceNode* channel)
{
    if (channel == getChannel())
        return;
    unwatch(stereo_);
    unwatch(panner_);
    static_cast<SurroundSwitch*>(surround_)->follow(nullptr);
    PChannelStrip::setChannel(channel);
    if (channel == nullptr)
        return;
    watch(stereo_, channel->queryParameterKind5(kStereoTag));
    watch(panner_, channel->queryParameterKind5(kPannerTag));
    static_cast<SurroundSwitch*>(surround_)->follow(panner_);
    rebuild();
}

UView* ZOVChannelStrip::makeChannelView(PDeviceNode*)
{
    return UIWizard::instance().createView(template_.text(), this);
}

void ZOVChannelStrip::rebuild()
{
    forgetIndexLabel();
    const URect before = getFrame();
    if (UView* shown = getChannelView()) {
        removeChild(shown);
        shown->release();
    }
    URect frame(before.left, before.top, before.left, before.bottom);
    if (getChannel() != nullptr)
        if (UView* view = makeChannelView(getChannel())) {
            const URect built = view->getFrame();
            view->setFrame(URect(0, 0, built.getWidth(), built.getHeight()), false);
            frame = URect(before.left, before.top, before.left + built.getWidth(), before.top + built.getHeight());
            if (!addChild(view))
                view->release();
        }
    setFrame(frame, true);
    if (getIndex() >= 0)
        setIndex(getIndex());
}

void ZOVChannelStrip::update(CmObject* sender, int32_t hint)
{
    PChannelStrip::update(sender, hint);
    if (sender == nullptr || (sender != stereo_ && sender != panner_))
        return;
    if (hint == UValue::kHintDestroyed)
        unwatch(sender == stereo_ ? stereo_ : panner_);
    static_cast<SurroundSwitch*>(surround_)->follow(panner_);
    if (hint == UValue::kHintChanged)
        rebuild();
}

// --- ZovEventsRouter
// -----------------------------------------------------------------------

namespace {
ZovEventsRouter* gRouter = nullptr;

bool startRouter()
{
    if (gRouter == nullptr)
        gRouter = new ZovEventsRouter();
    return true;
}

bool stopRouter()
{
    if (gRouter != nullptr)
        gRouter->release();
    gRouter = nullptr;
    return true;
}
} // namespace

ZovEventsRouter::~ZovEventsRouter()
{
    while (first_ != nullptr) {
        Node* next = first_->next;
        delete first_;
        first_ = next;
    }
}

int32_t ZovEventsRouter::countNodes() const
{
    int32_t n = 0;
    for (const Node* node = first_; node != nullptr; node = node->next)
        ++n;
    return n;
}

ZovEventsRouter* ZovEventsRouter::get() { return gRouter; }

void registerZovMixerStripClasses()
{
    registerClass<ZOVMixerView>(PMixerView::classRecord(), &createDefaultInstance<ZOVMixerView>);
    registerClass<ZOVChannelStrip>(PChannelStrip::classRecord(), &createDefaultInstance<ZOVChannelStrip>);
    registerClass<ZovEventsRouter>(CmObject::classRecord(), &createDefaultInstance<ZovEventsRouter>);
    static FInitializer start(&startRouter, "ZovEventsRouter", nullptr, FHookScope::kProgram);
    static FTerminator stop(&stopRouter, "ZovEventsRouter", FHookScope::kProgram);
}

} // namespace lumetra
