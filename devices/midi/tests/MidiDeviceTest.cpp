// MIDI devices: their wiring from the settings store and their setup view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "devices/core/PMidiPort.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/midi/PMidiDevice.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/midi/views/PPortMenu.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Stands in for a MIDI interface with two ports each way, the far end of the wiring in these
// tests. The ports are added in name order, so index 0 is "Out 1" or "In 1" and index 1 is "Out 2"
// or "In 2"; the tests rely on that.
class Interface : public TestDevice {
public:
    explicit Interface(const char* name) : TestDevice(name)
    {
        for (const char* port : {"Out 1", "Out 2"})
            addOutput(new PMidiOutput(this, port), true);
        for (const char* port : {"In 1", "In 2"})
            addInput(new PMidiInput(this, port), true);
    }
    bool isA(const char* name) const override
    {
        // Also answers to "PMidiInterface", though it does not derive from such a class. The null
        // check must come before strcmp, which cannot take a null name.
        return (name && std::strcmp(name, "PMidiInterface") == 0) || TestDevice::isA(name);
    }
};

// A MIDI device with the ports it asks for.
class Gadget : public PMidiDevice {
public:
    // Either side can be left out, which gives the setup view a device with one menu instead of
    // two.
    Gadget(const char* name, bool withInput, bool withOutput) : PMidiDevice(name)
    {
        if (withInput)
            addInput(new PMidiInput(this, "Gadget In"), true);
        if (withOutput)
            addOutput(new PMidiOutput(this, "Gadget Out"), true);
    }
};

// Fixture with an active studio that holds one Interface, and helpers to write the settings, add
// gadgets and work the setup view. Settings live in a temporary folder, so the tests neither read
// nor change the user's own.
class MidiDeviceTest : public StudioTest {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        StudioTest::SetUp();
        // The cache is reached through a static call and so is shared between tests; clearing it
        // keeps an earlier studio's ports from counting here.
        PPortValue::clearMaxCache();
        interface = new Interface("IF");
        studio->addDevice(interface, 0);
        studio->activate();
    }
    void TearDown() override
    {
        StudioTest::TearDown();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void store(const char* section, const char* key, const char* text)
    {
        studio->setDefaultObject(section, key, new CmString(text));
    }
    // "(none)" stands for a missing entry or one that is not a CmString, which keeps both apart
    // from a stored "Not Connected".
    std::string stored(const char* section, const char* key)
    {
        CmObject* object = studio->getDefaultObject(section, key);
        return object && object->isA("CmString") ? static_cast<CmString*>(object)->text() : "(none)";
    }
    // The section is the gadget's name. The sides cross over: the gadget's input is fed by an
    // output of the other device and its output leads to an input, so "Out 2" belongs in the input
    // pair.
    void wire(const char* section, const char* inDevice, const char* inPort, const char* outDevice, const char* outPort)
    {
        store(section, PMidiDevice::kInputDeviceKey, inDevice);
        store(section, PMidiDevice::kInputPortKey, inPort);
        store(section, PMidiDevice::kOutputDeviceKey, outDevice);
        store(section, PMidiDevice::kOutputPortKey, outPort);
    }
    // Wiring has to be stored before this call. The studio is already active, and adding the
    // device connects its ports at once, as the tests check right after it returns.
    Gadget* addGadget(const char* name, bool withInput = true, bool withOutput = true)
    {
        auto* gadget = new Gadget(name, withInput, withOutput);
        studio->addDevice(gadget, 0);
        return gadget;
    }
    // Looks at the first connection only, and gives null for a missing or unconnected port.
    static PPort* partner(PPort* port) { return port && port->isConnected() ? port->getConnection(0) : nullptr; }
    // The row of a port in a value's menu.
    static int32_t rowOf(PPortValue& value, PPort* port)
    {
        PStudio* studio = PStudio::getStudio();
        // Walks the ports of the opposite direction, counting from 1 until the studio has no more,
        // with the value's own filter so that both see the same list. The number goes to
        // getPortIndex() negated, so the second port is asked for as -2. A port that is not listed
        // gives -1.
        for (int32_t index = 1; PPort* candidate = studio->getPort(index, !value.getPort()->isInput(), "PMidiEvent",
                                                                    value.getFilter());
             ++index)
            if (candidate == port)
                return value.getPortIndex(-index);
        return -1;
    }
    bool apply(PMidiSetupView& view)
    {
        FMessage* message = new FMessage("Apply");
        const bool handled = view.handleMessage(message);
        message->release();
        return handled;
    }

    testing::TempFolder dir;
    Interface* interface = nullptr;
};

TEST_F(MidiDeviceTest, ActivationWiresTheFirstPortsByName)
{
    wire("Gadget", "IF", "Out 2", "IF", "In 1");
    Gadget* gadget = addGadget("Gadget");
    // "Out 2" is the second output, hence index 1, and "In 1" is the first input, index 0.
    EXPECT_EQ(partner(gadget->getInput(0)), interface->getOutput(1));
    EXPECT_EQ(partner(gadget->getOutput(0)), interface->getInput(0));
    gadget->deactivatePorts(false);
    EXPECT_EQ(gadget->getInput(0)->isConnected(), 0);
    EXPECT_EQ(gadget->getOutput(0)->isConnected(), 0);
}

// Each side needs both its device and its port key, and the sides are wired independently: a
// half-given input does not keep the output from connecting.
TEST_F(MidiDeviceTest, MissingOrUnknownKeysLeaveThatSideUnconnected)
{
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        bool inputWired;
        bool outputWired;
    } cases[] = {
        {"no keys", {}, false, false},
        {"InputDevice without InputPort",
         {{"InputDevice", "IF"}, {"OutputDevice", "IF"}, {"OutputPort", "In 2"}}, false, true},
        {"an unknown device", {{"InputDevice", "Nowhere"}, {"InputPort", "Out 1"}}, false, false},
        {"an unknown port", {{"InputDevice", "IF"}, {"InputPort", "Out 9"}}, false, false},
        {"Not Connected", {{"InputDevice", "Not Connected"}, {"InputPort", "Not Connected"}}, false, false},
        {"the output side only", {{"OutputDevice", "IF"}, {"OutputPort", "In 2"}}, false, true},
    };
    int32_t n = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case gets a section of its own, "Gadget 1" to "Gadget 6", so keys stored for one
        // case cannot wire the next.
        const std::string name = "Gadget " + std::to_string(++n);
        for (const auto& [key, text] : entry.keys)
            store(name.c_str(), key, text);
        Gadget* gadget = addGadget(name.c_str());
        // isConnected() answers with a number, so it is turned into a bool before it is compared.
        EXPECT_EQ(gadget->getInput(0)->isConnected() != 0, entry.inputWired);
        EXPECT_EQ(gadget->getOutput(0)->isConnected() != 0, entry.outputWired);
    }
}

TEST_F(MidiDeviceTest, ADeviceMadeByNameIsAPlainMidiDevice)
{
    const FClass* record = FClassRegistry::getRegistry().findClass("PMidiDevice");
    ASSERT_NE(record, nullptr);
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    auto* device = static_cast<PMidiDevice*>(made);
    // The qualified call asks for FNode's version of getName, whatever a derived class may define.
    EXPECT_STREQ(device->FNode::getName().text(), "MIDI Device");
    EXPECT_EQ(device->getIcon(), nullptr);
    // Without ports, activation has nothing to wire and answers true.
    EXPECT_TRUE(device->activatePorts());
    EXPECT_TRUE(device->deactivatePorts(false));
    // Kinds other than the window and the setup view give null instead of a default view.
    for (int32_t kind : {-1, 1, 100, 102}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(device->createView(kind), nullptr);
    }
    // Kind 0 is the device window.
    UView* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isA("PMidiDeviceWindow"));
    // The caller owns a view it has created and must release it, here before the device it shows.
    window->release();
    UView* view = device->createView(PMidiDevice::kSetupViewKind);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isA("PMidiSetupView"));
    view->release();
    device->release();
}

// Follows one choice through three places: the stored settings, the view's placeholder ports and
// the gadget's live connections. The menus start from the settings, a choice moves only the
// placeholders, and "Apply" carries it to the settings and the live ports.
TEST_F(MidiDeviceTest, TheSetupViewChangesOnlyItsPlaceholdersUntilApply)
{
    wire("Gadget", "IF", "Out 1", "IF", "In 1");
    Gadget* gadget = addGadget("Gadget");
    PMidiSetupView view(gadget);
    ASSERT_NE(view.getInputValue(), nullptr);
    ASSERT_NE(view.getOutputValue(), nullptr);
    EXPECT_EQ(view.getInputValue()->getTag(), PMidiSetupView::kInputTag);
    EXPECT_EQ(view.getOutputValue()->getTag(), PMidiSetupView::kOutputTag);
    EXPECT_EQ(view.getInputValue()->getFilter(), 12);
    // The two menus, over the two values, in their rectangles.
    std::vector<UView*> menus;
    view.getChildren(menus);
    ASSERT_EQ(menus.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto* menu = dynamic_cast<PPortMenu*>(menus[i]);
        ASSERT_NE(menu, nullptr) << i;
        EXPECT_EQ(menu->getValue(), i == 0 ? static_cast<UValue*>(view.getInputValue()) : view.getOutputValue());
        const URect& rect = i == 0 ? view.getInputMenuRect() : view.getOutputMenuRect();
        EXPECT_EQ(menu->getFrame().left, rect.left);
        EXPECT_EQ(menu->getFrame().top, rect.top);
    }
    EXPECT_STREQ(view.getPlaceholderInput()->getName().text(), "Fake");
    EXPECT_STREQ(view.getPlaceholderOutput()->getName().text(), "Fake");
    // The placeholders must not carry the registered flag, as they exist only to hold the view's
    // choice.
    EXPECT_EQ(view.getPlaceholderInput()->getFlags() & PPort::kRegistered, 0);
    // The menus open on the ports the settings name.
    EXPECT_EQ(view.getInputValue()->getSelectedPort(), interface->getOutput(0));
    EXPECT_EQ(view.getOutputValue()->getSelectedPort(), interface->getInput(0));

    // The live wiring moves away from the settings; the menus still show the settings.
    gadget->connectFirstInput(interface->getOutput(1));
    // Built while the live input is on "Out 2" and the settings still say "Out 1", so the two
    // sources can be told apart.
    PMidiSetupView second(gadget);
    EXPECT_EQ(second.getInputValue()->getSelectedPort(), interface->getOutput(0));
    // Put back on "Out 1", because the checks before "Apply" expect the live wiring to be
    // unchanged.
    gadget->connectFirstInput(interface->getOutput(0));

    // The user picks other ports: only the placeholders follow.
    PPortValue* input = view.getInputValue();
    // changeValue() takes a menu row and not a port index, hence the detour through rowOf().
    input->changeValue(rowOf(*input, interface->getOutput(1)));
    PPortValue* output = view.getOutputValue();
    output->changeValue(rowOf(*output, interface->getInput(1)));
    EXPECT_EQ(partner(view.getPlaceholderInput()), interface->getOutput(1));
    EXPECT_EQ(partner(view.getPlaceholderOutput()), interface->getInput(1));
    EXPECT_EQ(partner(gadget->getInput(0)), interface->getOutput(0));
    EXPECT_EQ(partner(gadget->getOutput(0)), interface->getInput(0));
    EXPECT_EQ(stored("Gadget", "InputPort"), "Out 1");

    ASSERT_TRUE(apply(view));
    // "Apply" writes the keys of both sides and reconnects the ports in the same call, without a
    // new activation.
    EXPECT_EQ(stored("Gadget", "InputDevice"), "IF");
    EXPECT_EQ(stored("Gadget", "InputPort"), "Out 2");
    EXPECT_EQ(stored("Gadget", "OutputDevice"), "IF");
    EXPECT_EQ(stored("Gadget", "OutputPort"), "In 2");
    EXPECT_EQ(partner(gadget->getInput(0)), interface->getOutput(1));
    EXPECT_EQ(partner(gadget->getOutput(0)), interface->getInput(1));

    // Another message is not the view's.
    FMessage* other = new FMessage("Cancel");
    EXPECT_FALSE(view.handleMessage(other));
    other->release();
}

TEST_F(MidiDeviceTest, ApplyingWithNoPortsStoresNotConnectedFourTimes)
{
    wire("Gadget", "IF", "Out 1", "IF", "In 1");
    Gadget* gadget = addGadget("Gadget");
    PMidiSetupView view(gadget);
    // Row 0 is the choice of no port.
    view.getInputValue()->changeValue(0);
    view.getOutputValue()->changeValue(0);
    EXPECT_EQ(view.getPlaceholderInput()->isConnected(), 0);
    ASSERT_TRUE(apply(view));
    // The old keys are overwritten with this text and not removed. Activation reads the same text
    // as a side to leave unconnected.
    for (const char* key : {"InputDevice", "InputPort", "OutputDevice", "OutputPort"})
        EXPECT_EQ(stored("Gadget", key), "Not Connected") << key;
    EXPECT_EQ(gadget->getInput(0)->isConnected(), 0);
    EXPECT_EQ(gadget->getOutput(0)->isConnected(), 0);
}

TEST_F(MidiDeviceTest, TheLayoutOfTheMenus)
{
    const int32_t m = 8;
    const int32_t h = 20;
    // Both menus, one below the other.
    Gadget* both = addGadget("Both");
    PMidiSetupView full(both);
    EXPECT_EQ(full.getInputMenuRect(), URect(m, 0, 250 - 2 * m, h));
    // With m = 8 and h = 20 the input menu is (8, 0, 234, 20), the output menu (8, 28, 234, 48)
    // and the frame (0, 0, 242, 56): two menus, the gap between them and a margin below.
    EXPECT_EQ(full.getOutputMenuRect(), URect(m, h + m, 250 - 2 * m, 2 * h + m));
    EXPECT_EQ(full.getFrame(), URect(0, 0, 250 - m, 2 * h + 2 * m));
    EXPECT_STREQ(PMidiSetupView::getInputMenuTitle(), "MIDI Input");
    EXPECT_STREQ(PMidiSetupView::getOutputMenuTitle(), "MIDI Output");

    // An output only: its menu takes the top position.
    Gadget* outputOnly = addGadget("Output Only", false, true);
    PMidiSetupView view(outputOnly);
    EXPECT_EQ(view.getInputValue(), nullptr);
    ASSERT_NE(view.getOutputValue(), nullptr);
    EXPECT_TRUE(view.getInputMenuRect().isEmpty());
    EXPECT_EQ(view.getOutputMenuRect(), URect(m, 0, 250 - 2 * m, h));
    // One menu and its margin: the height falls from 56 to 28, while the width stays 242.
    EXPECT_EQ(view.getFrame(), URect(0, 0, 250 - m, h + m));

    // Without a device: nothing to choose, "Apply" not handled.
    PMidiSetupView empty;
    EXPECT_EQ(empty.getInputValue(), nullptr);
    EXPECT_EQ(empty.getOutputValue(), nullptr);
    EXPECT_EQ(empty.getFrame(), URect(0, 0, 250, 350));
    EXPECT_FALSE(apply(empty));
}

// Settings are found by the device's name, so after a rename the old section no longer applies and
// the device has none until "Apply" writes one under the new name.
TEST_F(MidiDeviceTest, ARenamedDeviceLosesItsStoredWiringUntilAppliedAgain)
{
    wire("Gadget", "IF", "Out 1", "IF", "In 1");
    Gadget* gadget = addGadget("Gadget");
    ASSERT_EQ(partner(gadget->getInput(0)), interface->getOutput(0));
    studio->renameDevice(gadget, "Renamed");
    // The reset makes the device read its wiring again, now under "Renamed", where nothing is
    // stored yet.
    gadget->reset(false);
    EXPECT_EQ(gadget->getInput(0)->isConnected(), 0);
    EXPECT_EQ(gadget->getOutput(0)->isConnected(), 0);
    {
        PMidiSetupView view(gadget);
        EXPECT_EQ(view.getInputValue()->getSelectedPort(), nullptr);
        // Only the input is chosen here; the output menu is left as it opened.
        view.getInputValue()->changeValue(rowOf(*view.getInputValue(), interface->getOutput(1)));
        ASSERT_TRUE(apply(view));
    }
    EXPECT_EQ(stored("Renamed", "InputPort"), "Out 2");
    EXPECT_EQ(partner(gadget->getInput(0)), interface->getOutput(1));
}

}} // namespace
} // namespace lumetra::test
