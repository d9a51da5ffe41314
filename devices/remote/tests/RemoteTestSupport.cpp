/*
 * Builds a studio holding one mixer of simulated channels and drives a remote against it through
 * its MIDI ports. A test calls makeRemote before play or idle, since both use the remote
 * unchecked. Played events enter the input port, then one idle message and a flush of deferred
 * updates follow, and what the remote sends lands in the capture.
 */
#include "devices/remote/tests/RemoteTestSupport.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"

#include <cstdio>
#include <cstdlib>

namespace lumetra::test {

ValueChannel::ValueChannel(const char* name) : PChannel()
{
    setName(name);
    add(1025, 0, 127);
    add(1026, 0, 127);
    add(1027, 0, 1);
}

ValueChannel::~ValueChannel()
{
    for (auto& [tag, value] : values)
        value->release();
}

// The map owns the value and callers borrow it. Adding a tag again releases the old value, so
// pointers taken earlier must not be used.
UIntValue* ValueChannel::add(int32_t tag, int32_t min, int32_t max)
{
    if (auto found = values.find(tag); found != values.end())
        found->second->release();
    auto* value = new UIntValue(min, max);
    value->setTag(tag);
    values[tag] = value;
    return value;
}

UValue* ValueChannel::queryParameterKind5(int32_t tag)
{
    const auto found = values.find(tag);
    return found == values.end() ? nullptr : found->second;
}

bool ValueChannel::getParameterName(int32_t tag, CmStr& text)
{
    const auto found = names.find(tag);
    text = found == names.end() ? "" : found->second.c_str();
    return found != names.end();
}

// A limit of zero or less means no cut; a limit of 4 turns "Volume" into "Volu".
bool ValueChannel::getParameterText(int32_t tag, CmStr& text, int32_t maximumLength)
{
    const bool named = getParameterName(tag, text);
    if (maximumLength > 0 && text.length() > maximumLength)
        text = CmStr(text.text(), maximumLength);
    return named;
}

ValueMixer::ValueMixer(const char* name, int32_t channels) : PDevice(name)
{
    for (int32_t i = 0; i < channels; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Channel %d", i + 1);
        addChannel(new ValueChannel(text));
    }
}

// The unchecked cast holds because the constructor adds only ValueChannel objects.
ValueChannel* ValueMixer::channel(int32_t index) const { return static_cast<ValueChannel*>(getChannel(index)); }

UValue* ValueMixer::queryParameterKind5(int32_t tag)
{
    return tag == PUniRemote::kSelectedChannelTag ? &selected : PDevice::queryParameterKind5(tag);
}

void RemoteTest::SetUp()
{
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The reset follows the change of directory, so settings pooled earlier do not carry over into
    // this test.
    FDefaultPool::resetForTesting();
    StudioTest::SetUp();
    mixer = new ValueMixer("ZOV Mixer", 64);
    studio->addDevice(mixer, 0);
}

void RemoteTest::TearDown()
{
    if (remote) {
        remote->getOutputPort()->disconnectAll();
        remote->deactivatePorts(false);
        remote->release();
    }
    if (captureInput)
        captureInput->release();
    // Deferred updates are delivered before the base class tears down the studio.
    flush();
    StudioTest::TearDown();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

PUniRemote* RemoteTest::makeRemote()
{
    remote = new PUniRemote(PUniRemote::kDeviceClass);
    remote->activatePorts();
    remote->resetBanks();
    captureInput = new PMidiInput(nullptr, "Capture", &capture);
    remote->getOutputPort()->connect(captureInput);
    // Drops whatever was captured during set-up, so a test sees only later traffic.
    capture.sent.clear();
    return remote;
}

void RemoteTest::play(std::initializer_list<std::vector<int>> messages)
{
    for (const std::vector<int>& bytes : messages) {
        // Absent data bytes become 0, so {192, 5} goes in as 192, 5, 0; the first byte is
        // required.
        auto* event = new PMidiEvent(uint8_t(bytes[0]), uint8_t(bytes.size() > 1 ? bytes[1] : 0),
                                     uint8_t(bytes.size() > 2 ? bytes[2] : 0));
        remote->getInputPort()->receiveEvent(event);
        event->release();
    }
    idle();
}

void RemoteTest::idle()
{
    FMessage pass(PMidiRemote::kIdleMessage);
    remote->handleMessage(&pass);
    flush();
}

void RemoteTest::flush() { FDependencies::getTable().flushDeferred(nullptr); }

} // namespace lumetra::test
