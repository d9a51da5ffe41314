/*
 * Shows the view that a mixer channel makes of itself and replaces it when the channel changes.
 * The strip class adds the layout callbacks: it passes values, conditions and custom views on to
 * its channel, and picks the index label out of the layout as the views are created. With no
 * channel set, those questions get null or false, except "recordState", which the transport device
 * answers.
 */
#include "mixer/ui/PChannelView.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UDecor.h"
#include "ui/skin/UIElement.h"

namespace lumetra {

PChannelView::PChannelView(const URect& frame, int32_t viewType, const char* name)
    : UBaseView(frame, 0, name), viewType_(viewType)
{
}

PChannelView::~PChannelView() = default;

void PChannelView::setChannel(PDeviceNode* channel)
{
    // Setting the same channel again does not rebuild its view; set null in between to force that.
    if (channel == channel_)
        return;
    channel_ = channel;
    if (UView* shown = getFirstChild()) {
        removeChild(shown);
        shown->release();
    }
    // Without a channel the old frame stays; only a channel that makes no view collapses the width
    // to 0.
    if (!channel)
        return;
    if (UView* view = makeChannelView(channel)) {
        // The container takes over the view's place before the view moves to its origin: a view at
        // (100, 0, 180, 400) leaves the container there and becomes (0, 0, 80, 400).
        setFrame(view->getFrame(), true);
        URect frame = view->getFrame();
        view->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
        if (!addChild(view))
            view->release();
    } else {
        setFrame(URect(0, 0, 0, getFrame().getHeight()), true);
    }
}

UView* PChannelView::makeChannelView(PDeviceNode* channel) { return channel->createView(viewType_); }

PChannelStrip::PChannelStrip(const URect& frame, const char* name) : PChannelView(frame, kStripType, name) {}

UValue* PChannelStrip::getValue(const char* name)
{
    if (name && std::string_view(name) == "recordState") {
        PStudio* studio = PStudio::getStudio();
        PDevice* transport = studio ? studio->findDeviceByName("Transport") : nullptr;
        return transport ? transport->queryParameterKind5(kRecordStateTag) : nullptr;
    }
    PDeviceNode* channel = getChannel();
    return channel ? channel->getValue(name) : nullptr;
}

bool PChannelStrip::testCondition(const char* name)
{
    PDeviceNode* channel = getChannel();
    if (!channel)
        return false;
    if (channel->testCondition(name))
        return true;
    PDevice* device = channel->getDevice();
    // The comparison avoids asking the same object twice when the channel is its own device.
    return device && device != channel && device->testCondition(name);
}

UView* PChannelStrip::createCustomView(UIElement* element, UIDescription* description)
{
    PDeviceNode* channel = getChannel();
    return channel ? channel->createCustomView(element, description) : nullptr;
}

UView* PChannelStrip::verifyView(UView* view, UIElement* element)
{
    if (element && std::strcmp(element->getName().text(), "indexLabel") == 0) {
        indexLabel_ = dynamic_cast<ULabel*>(view);
        // An index set before the layout existed is shown now, so setIndex may come before or
        // after the label.
        if (indexLabel_ && index_ >= 0)
            setIndex(index_);
    }
    return view;
}

void PChannelStrip::setIndex(int32_t index)
{
    index_ = index;
    if (!indexLabel_)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(index + 1));
    indexLabel_->setName(text);
}

void registerChannelViewClasses()
{
    registerClass<PChannelView>(UBaseView::classRecord(), &createDefaultInstance<PChannelView>);
    registerClass<PChannelStrip>(PChannelView::classRecord(), &createDefaultInstance<PChannelStrip>);
}

} // namespace lumetra
