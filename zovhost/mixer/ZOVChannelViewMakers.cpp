/*
 * Supplies the views a ZOV channel cannot make itself: strips, skin layouts, the EQ window and the
 * views a skin asks for by name. installZovChannelViewMakers hands these makers to ZOVChannel as
 * function pointers, and the channel calls back through them with itself as the argument. Named
 * views take their frame from the skin element and their values from the channel by tag. The
 * registration table runs the installer together with the registration of the mixer's view
 * classes.
 */
#include "zovhost/mixer/ZOVChannelViewMakers.h"

#include <cstring>

#include "foundation/object/Registration.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/MixerViewsRegistration.h"
#include "mixer/ui/PChannelView.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVChannelStrip.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/mixer/ZOVEqDisplay.h"

namespace lumetra {

namespace {

UView* makeStrip(ZOVChannel& channel, const char* layout) { return new ZOVChannelStrip(&channel, layout); }

UView* makeLayout(const char* name, UDescriptionClient* client) { return UIWizard::instance().createView(name, client); }

UView* makeEqWindow(ZOVChannel& channel) { return new ZOVEQGraphikWindow(&channel); }

// A level bar: lit up to the level, dark above it; the held maximum is a lit mark.
void drawLevelBar(int32_t part, UBarScale*, UDrawPort& port, const URect& rect, int32_t)
{
    // Built once, at the first bar drawn, and shared by all level bars.
    static const UColor groove(uint32_t(0x202428)), lit(uint32_t(0x5CD06A));
    port.setBrush(UBrush(part == UBarScale::kFilledPart ? lit : groove));
    port.fillRect(rect);
}

// The strip's level meter: one bar over the channel's level and its held maximum, or two
// side by side for a stereo channel (the strip is built again when that changes).
UView* makeMeter(ZOVChannel& channel, const URect& frame)
{
    auto* meter = new UView(frame, nullptr);
    const int32_t width = frame.getWidth(), height = frame.getHeight();
    // The held maximum's value is found at the level's tag plus one, so each meter tag must keep
    // the next one for its maximum.
    auto bar = [&](const URect& rect, int32_t tag) {
        auto* scale = new UBarScale(rect, UBarScale::kVertical, &drawLevelBar, channel.queryParameterKind5(tag),
                                    channel.queryParameterKind5(tag + 1));
        scale->setSizeMode(0xE00);
        meter->addChild(scale);
    };
    if (channel.hasProperty("stereo")) {
        // The halves leave a gap between them: a width of 11 gives 0 to 5 and 6 to 11, one pixel
        // apart; a width of 10 gives 0 to 4 and 6 to 10, two apart.
        const int32_t half = (width - 1) / 2;
        bar(URect(0, 0, half, height), ZOVChannel::kTagMeter);
        bar(URect(width - half, 0, width, height), ZOVChannel::kTagMeterRight);
    } else {
        bar(URect(0, 0, width, height), ZOVChannel::kTagMeter);
    }
    return meter;
}

UView* makeNamedView(ZOVChannel& channel, UIElement* element, UIDescription* description)
{
    // The cast also turns a null element into null, so the name may be read after this test.
    auto* viewElement = dynamic_cast<UIViewElement*>(element);
    if (!viewElement)
        return nullptr;
    const char* name = element->getName().text();
    const URect frame = getSkinViewRect(viewElement);
    if (std::strcmp(name, "ZOVEqDisplay") == 0) {
        // Without a description from the caller, the bitmap is looked up in the wizard's current
        // skin; the display is made even when no bitmap is found.
        UIDescription* skin = description ? description : UIWizard::instance().getDescription();
        UBitmap* bitmap = skin ? skin->findBitmap("bmZOVEQGraphic") : nullptr;
        auto* display = new ZOVEqDisplay(frame, bitmap, UPoint(0, 0), ZOVChannel::kBands, &channel);
        // The channel retains the display and becomes its dependent, letting go of the one it kept
        // before.
        channel.keepEqDisplay(display);
        return display;
    }
    // The small surround panner: the channel's two pan values; a double click opens its
    // panner window.
    if (std::strcmp(name, "surroundPanner") == 0)
        return new AOpSurroundView(frame, &channel, true, channel.queryParameterKind5(ZOVChannel::kTagPan),
                                   channel.queryParameterKind5(ZOVChannel::kTagPanFrontRear));
    if (std::strcmp(name, "eqPresetOptionMenu") == 0)
        return channel.createEqPresetMenu(frame);
    if (std::strcmp(name, "meter") == 0)
        return makeMeter(channel, frame);
    if (std::strcmp(name, "ZOVChannelStripNormal") == 0) {
        ZOVChannel::StripMaker maker = ZOVChannel::getStripMaker();
        // Goes through the installed maker rather than makeStrip, so a strip class set by
        // setStripMaker also serves strips nested in a skin.
        UView* strip = maker ? maker(channel, "ZOVChannelStripNormal") : nullptr;
        if (auto* view = dynamic_cast<PChannelView*>(strip))
            view->setChannel(&channel);
        if (strip)
            strip->setFrame(frame, false);
        return strip;
    }
    return nullptr;
}

} // namespace

void installZovChannelViewMakers()
{
    // The three makers are replaced together on each call, but a strip maker that is already set
    // stays, so a strip class of its own may be installed before or after this.
    ZOVChannel::setViewMakers({&makeLayout, &makeEqWindow, &makeNamedView});
    if (!ZOVChannel::getStripMaker())
        ZOVChannel::setStripMaker(&makeStrip);
}

RegistrationTable& zovMixerViewsRegistrationTable()
{
    static RegistrationTable table("zovhost_mixer_views", {&zovHostRegistrationTable(), &mixerViewsRegistrationTable()},
                                   {&registerEqDisplayClasses, &registerZOVControlClasses, &registerZOVControls,
                                    &installZovChannelViewMakers, &registerZovMixerStripClasses});
    return table;
}

void registerZovMixerViews() { zovMixerViewsRegistrationTable().run(); }

} // namespace lumetra
