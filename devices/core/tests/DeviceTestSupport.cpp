/*
 * Gives the device tests ports and a device that log what reaches them, and a fixture with a new
 * studio for each test. Ports keep events and message ids in lists of their own, while events and
 * port switching also go to one journal shared by all objects, which shows the order between them.
 * SetUp empties that journal before each test, and TearDown checks that no studio is left behind.
 */
#include "DeviceTestSupport.h"

#include <cstring>

#include "foundation/messaging/FMessage.h"

namespace lumetra::test {

std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

intptr_t RecordingInput::receiveEvent(CmObject* event)
{
    // Kept without a reference: once the sender lets go of the event, the pointer is good only for
    // comparing.
    events.push_back(event);
    journal().push_back(getPortName().text() + std::string(":event"));
    return intptr_t(events.size());
}

bool RecordingInput::handleMessage(FMessage* message)
{
    messages.push_back(message->getID());
    return true;
}

bool RecordingInput::acceptsEventClass(const char* name) const { return name && std::strcmp(name, "PMidiEvent") == 0; }

intptr_t RecordingMultiInput::receiveEvent(CmObject* event)
{
    events.push_back(event);
    journal().push_back(getPortName().text() + std::string(":event"));
    return intptr_t(events.size());
}

bool RecordingMultiInput::acceptsEventClass(const char* name) const
{
    return name && std::strcmp(name, "PMidiEvent") == 0;
}

bool MidiOutput::acceptsEventClass(const char* name) const { return name && std::strcmp(name, "PMidiEvent") == 0; }

bool MidiOutput::handleMessage(FMessage* message)
{
    messages.push_back(message->getID());
    return true;
}

namespace {
const PParameterEntry kTable[] = {
    {1025, &parameterValue<TestDevice, &TestDevice::volume>, "volume", nullptr, nullptr, 1, 1},
    {1026, &parameterValue<TestDevice, &TestDevice::pan>, "pan", nullptr, nullptr, 0, 0},
    {1027, &parameterValue<TestDevice, &TestDevice::mute>, "mute", nullptr, nullptr, 0, 0},
};
} // namespace

TestDevice::TestDevice(const char* name) : PDevice(name) {}

intptr_t TestDevice::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    // Has to match the rows of kTable, as does the 3 handed to handleRequest.
    if (kind == kQueryCount)
        return 3;
    return handleRequest(this, kind, tag, name, kTable, 3);
}

bool TestDevice::activatePorts()
{
    journal().push_back("activate " + std::string(FNode::getName().text()));
    return PDevice::activatePorts();
}

bool TestDevice::deactivatePorts(bool flag)
{
    journal().push_back("deactivate " + std::string(FNode::getName().text()));
    return PDevice::deactivatePorts(flag);
}

bool TestDevice::suspend(bool)
{
    ++suspends;
    if (onSuspend) {
        // Moved out and cleared before it runs, so an action that leads to another suspend does
        // not start itself again.
        auto action = std::move(onSuspend);
        onSuspend = nullptr;
        action();
    }
    return true;
}

bool TestDevice::resume(bool)
{
    ++resumes;
    return true;
}

void StudioTest::SetUp()
{
    journal().clear();
    PPort::resetIdentifiers();
    dialogs::setAlertBackend(&alerts);
    studio = new PStudio();
}

void StudioTest::TearDown()
{
    // The studio is stopped and emptied while it still exists, and the alert backend stays until
    // it is gone, so an alert raised on the way is still caught.
    studio->deactivate();
    studio->clear();
    delete studio;
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(PStudio::getStudio(), nullptr);
}

} // namespace lumetra::test
