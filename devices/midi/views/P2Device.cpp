/*
 * Shows the serial ports as a menu in the device's setup view and stores the pick when "Apply"
 * arrives. The menu's value reports to the view, which keeps the index in chosen_ until then, so a
 * view closed without "Apply" leaves the settings as they were.
 */
#include "devices/midi/views/P2Device.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
UTranslatedString serialPortText{"Serial Port"};
UTranslatedString noPortText{"No Port Available"};
// The failure texts of opening the port, for the day the device opens one.
[[maybe_unused]] UTranslatedString cannotOpenText{"The serial port %s could not be opened."};
[[maybe_unused]] UTranslatedString alreadyOpenText{
    "The serial port %s could not be opened, because it is already open by another application."};

constexpr int32_t kMenuStyle = 1;

bool doNothing() { return true; }
} // namespace

// Hands out the one shared list by reference, so a caller can fill it. The setup view copies the
// names while it is constructed; later additions show only in views made afterwards.
std::vector<std::string>& P2Device::serialPortNames()
{
    static std::vector<std::string> names;
    return names;
}

P2DeviceSetupView::P2DeviceSetupView(P2Device* device)
    : UView(URect(0, 0, 250, 350), nullptr), device_(device), chosen_(device ? device->getSerialPortIndex() : 0)
{
    if (!device_)
        return;
    UScheme standard;
    // The local scheme serves when no current one is set. Only two numbers are read from it, so it
    // need not outlive the constructor.
    UScheme* scheme = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t h = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const URect at(m, 0, getWidth() - 2 * m, h);
    const std::vector<std::string>& names = P2Device::serialPortNames();
    if (names.empty()) {
        addChild(new ULabel(at, noPortText.getText(), 0, 0));
        return;
    }
    auto* value = new UStringListValue();
    for (const std::string& name : names)
        value->appendString(name.c_str());
    // Set while the value has no owner yet, so the starting index does not reach update() as if
    // the user had chosen it.
    value->setValue(device_->getSerialPortIndex());
    value->setOwner(this, kMenuTag);
    addChild(new UOptionMenu(at, kMenuStyle, value, serialPortText.getText(), kTitleWidth));
    value->release();
}

void P2DeviceSetupView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getTag() != kMenuTag)
        return UView::update(sender, hint);
    chosen_ = value->getValue();
    changed(1);
}

bool P2DeviceSetupView::handleMessage(FMessage* message)
{
    if (!message->is("Apply"))
        return UView::handleMessage(message);
    if (!device_)
        return false;
    // Without a studio nothing is stored, yet the device still resets and the message counts as
    // handled.
    if (PStudio* studio = PStudio::getStudio())
        studio->setDefaultValue(device_->FNode::getName().text(), "SerialPort", chosen_);
    device_->reset(false);
    return true;
}

void registerP2DeviceClasses()
{
    // No factory: nothing in this program makes the device by name.
    registerClass<P2Device>(PDevice::classRecord(), nullptr);
    registerClass<P2DeviceSetupView>(UView::classRecord(), &createDefaultInstance<P2DeviceSetupView>);
}

// The static makes the initializer once, however often this function is called.
void registerP2DeviceHooks() { static FInitializer start(&doNothing, "P2Device"); }

} // namespace lumetra
