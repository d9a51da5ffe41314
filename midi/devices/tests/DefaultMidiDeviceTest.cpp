/*
 * Checks how the default MIDI device links stored device and port names with the studio's default
 * ports. The fixture puts an interface with one port each way into the studio; the tests then
 * write names and activate, or set defaults and open the setup page, and compare the other side.
 */
#include <gtest/gtest.h>

#include "foundation/text/CmString.h"
#include "midi/devices/PDefaultMidiDevice.h"
#include "midi/io/PMergedMidiInput.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "ui/windows/UView.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The socket that sends is added as an input of the interface and the one that receives as an
// output: data to be sent enters the interface, and received data leaves it.
class DefaultMidiDeviceTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        interface = new PMidiInterface("Synths");
        destination = new RecordingOutSocket(interface, "dest-1");
        source = new PMidiInSocket(interface, "src-1");
        interface->addInput(destination, true);
        interface->addOutput(source, true);
        studio->addDevice(interface, 0);
    }
    // Null when the key is absent or holds something other than a string, so a test can tell "not
    // written" from a name.
    const char* stored(const char* key)
    {
        auto* text = dynamic_cast<CmString*>(studio->getDefaultObject(PDefaultMidiDevice::kName, key));
        return text ? text->text() : nullptr;
    }
    void store(const char* key, const char* value)
    {
        studio->setDefaultObject(PDefaultMidiDevice::kName, key, new CmString(value));
    }

    PMidiInterface* interface = nullptr;
    RecordingOutSocket* destination = nullptr;
    PMidiInSocket* source = nullptr;
};

TEST_F(DefaultMidiDeviceTest, TheStartUpHookMakesBothDevices)
{
    ASSERT_TRUE(startDefaultMidiDevices());
    auto* defaults = dynamic_cast<PDefaultMidiDevice*>(studio->findDeviceByName("Default MIDI Ports"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_NE(dynamic_cast<PMergedMidiInput*>(studio->findDeviceByName("All MIDI Inputs")), nullptr);
    EXPECT_NE(defaults->findInput("Input"), nullptr);
    EXPECT_NE(defaults->findOutput("Output"), nullptr);
    EXPECT_FALSE(defaults->findInput("Input")->getFlags() & PPort::kRegistered);
}

TEST_F(DefaultMidiDeviceTest, StoredNamesBecomeTheDefaultsOnActivation)
{
    store("InputDevice", "Synths");
    store("InputPort", "src-1");
    store("OutputDevice", "Synths");
    store("OutputPort", "dest-1");
    auto* defaults = new PDefaultMidiDevice();
    studio->addDevice(defaults, 0);
    // The names are read on activation, so they must be stored before this call.
    studio->activate();
    EXPECT_EQ(studio->getDefaultMidiInput(), source);
    EXPECT_EQ(studio->getDefaultMidiOutput(), destination);
    EXPECT_FALSE(defaults->getInput(0)->isConnected());

    // A device that is gone makes its default none; a missing pair leaves it alone.
    studio->deactivate();
    // InputPort still says "src-1", so the unknown device name alone clears the default.
    store("InputDevice", "Gone");
    studio->setDefaultValue(PDefaultMidiDevice::kName, "OutputPort", 0); // no longer a name
    studio->activate();
    EXPECT_EQ(studio->getDefaultMidiInput(), nullptr);
    EXPECT_EQ(studio->getDefaultMidiOutput(), destination);
}

TEST_F(DefaultMidiDeviceTest, TheSetupPageStoresTheCurrentDefaultsFirst)
{
    auto* defaults = new PDefaultMidiDevice();
    studio->addDevice(defaults, 0);
    studio->setDefaultMidiOutput(destination);
    // Creating the view is what writes the names; the studio is never activated in this test.
    UView* view = defaults->createView(PMidiDevice::kSetupViewKind);
    ASSERT_NE(view, nullptr);
    view->release();
    EXPECT_STREQ(stored("OutputDevice"), "Synths");
    EXPECT_STREQ(stored("OutputPort"), "dest-1");
    EXPECT_EQ(stored("InputDevice"), nullptr); // no default input: nothing written
    studio->setDefaultMidiInput(source);
    view = defaults->createView(PMidiDevice::kSetupViewKind);
    view->release();
    EXPECT_STREQ(stored("InputPort"), "src-1");
    // A view kind the device does not offer gives null.
    EXPECT_EQ(defaults->createView(5), nullptr);
}

}} // namespace
} // namespace lumetra::test
