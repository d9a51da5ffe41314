/*
 * Lets the user pick the input and output port of a MIDI device and keeps the choice pending until
 * it is applied. Two placeholder ports stand in for the device's own: build connects them to the
 * stored ports and makes a port value and menu on each. A changed value comes back through update,
 * which reconnects only the placeholder. The "Apply" message then writes both selections to the
 * studio's defaults under the device's node name and resets the device.
 */
#include "devices/midi/views/PMidiSetupView.h"

#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/PMidiDevice.h"
#include "devices/midi/views/PPortMenu.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

UTranslatedString kMidiInput{"MIDI Input"};
UTranslatedString kMidiOutput{"MIDI Output"};

// The shipped margin and field height stand in when no scheme is there to ask.
constexpr int32_t kDefaultMargin = 8;
constexpr int32_t kDefaultFieldHeight = 20;

// What a chosen port stores: its device's node name and its model name.
void storeChoice(const char* section, const char* deviceKey, const char* portKey, PPort* port)
{
    // A null port stores kNotConnected under both keys. A port whose owner is no PDevice keeps its
    // own name but stores kNotConnected as its device.
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    PDevice* device = port && port->getOwner() && port->getOwner()->isA("PDevice") ? port->getOwner() : nullptr;
    studio->setDefaultObject(section, deviceKey,
                             new CmString(device ? device->FNode::getName().text() : PMidiDevice::kNotConnected));
    studio->setDefaultObject(section, portKey,
                             new CmString(port ? port->getName().text() : PMidiDevice::kNotConnected));
}

} // namespace

PMidiSetupView::PMidiSetupView() : PMidiSetupView(nullptr) {}

PMidiSetupView::PMidiSetupView(PDevice* device) : UView(URect(0, 0, 250, 350), nullptr), device_(device)
{
    build();
}

PMidiSetupView::~PMidiSetupView()
{
    // The values exist only for the directions build found on the device. Each loses its owner
    // before the release, so a value still held elsewhere no longer points at this view.
    if (inputValue_) {
        inputValue_->setOwner(nullptr, 0);
        inputValue_->release();
    }
    placeholderInput_->disconnectAll();
    placeholderInput_->release();
    if (outputValue_) {
        outputValue_->setOwner(nullptr, 0);
        outputValue_->release();
    }
    placeholderOutput_->disconnectAll();
    placeholderOutput_->release();
}

const char* PMidiSetupView::getInputMenuTitle() { return kMidiInput.getText(); }
const char* PMidiSetupView::getOutputMenuTitle() { return kMidiOutput.getText(); }

void PMidiSetupView::build()
{
    // Made before the early return below, because the destructor uses both placeholders without a
    // null check, even in a view that has no device.
    placeholderOutput_ = new PMidiOutput(nullptr, "Fake");
    placeholderInput_ = new PMidiInput(nullptr, "Fake");
    PStudio* studio = PStudio::getStudio();
    if (!device_ || !studio)
        return;
    UScheme* scheme = getScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : kDefaultMargin;
    const int32_t h = scheme ? scheme->getMetric(3) : kDefaultFieldHeight;
    URect control(m, 0, getWidth() - 2 * m, h);
    const CmStr section(device_->FNode::getName());
    // Starts inside out, so the first rectangle placed replaces all four edges through min and
    // max.
    URect all(30000, 30000, -30000, -30000);
    // Gives the next row to a menu, grows the bounding box and steps down by a field and a margin.
    // With margin 8 and height 20 the rows span 0 to 20 and 28 to 48.
    auto place = [&](URect& rect) {
        rect = control;
        all.left = std::min(all.left, rect.left);
        all.top = std::min(all.top, rect.top);
        all.right = std::max(all.right, rect.right);
        all.bottom = std::max(all.bottom, rect.bottom);
        control.top += h + m;
        control.bottom += h + m;
    };
    // A menu appears only if the device has a first port in that direction. The stored port is
    // connected before the value is created on the placeholder.
    if (device_->getInput(0)) {
        if (PPort* source = PMidiDevice::findStoredPort(section.text(), PMidiDevice::kInputDeviceKey,
                                                        PMidiDevice::kInputPortKey, true))
            placeholderInput_->connect(source);
        inputValue_ = studio->createPortValue(placeholderInput_, "PMidiEvent", kMenuFilter);
        inputValue_->setOwner(this, kInputTag);
        place(inputRect_);
        addChild(new PPortMenu(inputRect_, kMenuStyle, inputValue_, getInputMenuTitle(), kTitleWidth));
    }
    if (device_->getOutput(0)) {
        if (PPort* target = PMidiDevice::findStoredPort(section.text(), PMidiDevice::kOutputDeviceKey,
                                                        PMidiDevice::kOutputPortKey, false))
            placeholderOutput_->connect(target);
        outputValue_ = studio->createPortValue(placeholderOutput_, "PMidiEvent", kMenuFilter);
        outputValue_->setOwner(this, kOutputTag);
        place(outputRect_);
        addChild(new PPortMenu(outputRect_, kMenuStyle, outputValue_, getOutputMenuTitle(), kTitleWidth));
    }
    // Sized to the menus with the margins, as the menus' parent.
    if (inputValue_ || outputValue_) {
        // Keeps the top left corner and adds one margin right and below: two rows ending at 48
        // with margin 8 give a height of 56.
        const URect& frame = getFrame();
        setFrame(URect(frame.left, frame.top, frame.left + all.right + m, frame.top + all.bottom + m), false);
    }
}

// Drops the old connection first, so the placeholder follows just the current selection, or
// nothing when none is selected. The stored defaults stay as they are until "Apply".
void PMidiSetupView::follow(PPortValue* value, PPort* placeholder)
{
    PPort* selected = value ? value->getSelectedPort() : nullptr;
    placeholder->disconnectAll();
    if (selected)
        placeholder->connect(selected);
    changed(1);
}

void PMidiSetupView::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue")) {
        UView::update(sender, hint);
        return;
    }
    // The cast relies on the isA check above. The tag, given in build through setOwner, tells
    // which menu changed.
    const int32_t tag = static_cast<UValue*>(sender)->getTag();
    if (tag == kOutputTag)
        follow(outputValue_, placeholderOutput_);
    else if (tag == kInputTag)
        follow(inputValue_, placeholderInput_);
}

bool PMidiSetupView::handleMessage(FMessage* message)
{
    if (!message || !message->is("Apply") || !device_)
        return false;
    // A direction without a menu yields a null port and is therefore stored as not connected.
    PPort* input = inputValue_ ? inputValue_->getSelectedPort() : nullptr;
    PPort* output = outputValue_ ? outputValue_->getSelectedPort() : nullptr;
    const CmStr section(device_->FNode::getName());
    storeChoice(section.text(), PMidiDevice::kInputDeviceKey, PMidiDevice::kInputPortKey, input);
    storeChoice(section.text(), PMidiDevice::kOutputDeviceKey, PMidiDevice::kOutputPortKey, output);
    // Runs after both directions are stored, so the reset finds the new choices in the defaults.
    device_->reset(false);
    return true;
}

void registerMidiSetupViewClasses()
{
    registerClass<PMidiSetupView>(UView::classRecord(), &createDefaultInstance<PMidiSetupView>);
}

} // namespace lumetra
