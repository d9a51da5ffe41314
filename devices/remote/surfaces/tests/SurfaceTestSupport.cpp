/*
 * Gives surface tests a studio with two mixers and a remote whose MIDI runs over two virtual
 * loopbacks. A test calls wirePorts() before it activates its remote, and stores the remote in the
 * shared surface pointer, which deliver(), idle() and perform() use unchecked. Input is injected
 * into the first loopback and worked off by an idle pass; the answers are captured on the second
 * and cut into messages by takeSent(). TearDown() shuts the remote down before the driver
 * underneath it goes.
 */
#include "devices/remote/surfaces/tests/SurfaceTestSupport.h"

#include "devices/midi/PRemote.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "platform/midi/MidiServices.h"

#include <cstdlib>

namespace lumetra::test {

Bytes lcd(uint8_t model, uint8_t position, const std::string& text)
{
    Bytes bytes{0xF0, 0x00, 0x00, 0x66, model, 0x12, position};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0xF7);
    return bytes;
}

// A text longer than the width is cut: "Audio 1" at width 5 becomes "Audio".
std::string padded(const std::string& text, size_t width)
{
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

void SurfaceTest::SetUp()
{
    MidiDriverTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    FDefaultPool::resetForTesting();
    GCommandManager::reset();
    // The order matters: wirePorts() names the first loopback "Loop 1" for input and the second
    // "Loop 2" for output.
    loop = backend.addLoopback();
    back = backend.addLoopback();
    driver = connectDriver();
    mixer = new ValueMixer("Mixer", 10);
    for (int32_t i = 0; i < 10; ++i) {
        ValueChannel* channel = mixer->channel(i);
        // Indexes 0 to 7 become "Audio 1" to "Audio 8", and 8 and 9 become "MIDI 1" and "MIDI 2".
        channel->setName(i < 8 ? ("Audio " + std::to_string(i + 1)).c_str() : ("MIDI " + std::to_string(i - 7)).c_str());
        channel->add(1025, 0, 16383);
        channel->add(1026, 0, 126);
        channel->add(1028, 0, 1);
        channel->add(4002, 0, 1);
        channel->add(4009, 0, 11);
        channel->add(5027, 0, 126);
        channel->add(fourCharCode("EQG0"), 0, 126);
        channel->add(fourCharCode("EQO0"), 0, 1);
        channel->add(fourCharCode("FXG0"), 0, 126);
    }
    studio->addDevice(mixer, 0);
    zovMixer = new ValueMixer("ZOV Mixer", 10);
    studio->addDevice(zovMixer, 0);
}

void SurfaceTest::TearDown()
{
    // A test that never set a surface skips this. Otherwise the ports are closed while the driver
    // still exists, and the deferred notices are flushed after the release.
    if (surface) {
        surface->deactivatePorts(false);
        surface->release();
    }
    FDependencies::getTable().flushDeferred(nullptr);
    MidiDriverTest::TearDown();
    GCommandManager::reset();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

void SurfaceTest::wirePorts(const char* section)
{
    const std::string driverName = driver->FNode::getName().text();
    FDefaultPool::setObject(section, "InputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "InputPort", new CmString("Loop 1"), 0);
    FDefaultPool::setObject(section, "OutputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "OutputPort", new CmString("Loop 2"), 0);
}

// One capture may hold several messages, so each is measured from its status byte. Captures are
// cleared at the end, so a second call returns only what was sent in between.
Messages SurfaceTest::takeSent()
{
    backend.pump();
    Messages sent;
    for (const auto& capture : backend.captured(back.destination)) {
        const std::vector<uint8_t>& b = capture.bytes;
        for (size_t at = 0; at < b.size();) {
            size_t length = 3;
            // The length grows until its last byte is 0xF7: F0 4E F7 gives 3. Without an 0xF7 the
            // message runs to the end of the capture.
            if (b[at] == 0xF0) {
                length = 1;
                while (at + length < b.size() && b[at + length - 1] != 0xF7)
                    ++length;
            } else if ((b[at] & 0xF0) == 0xC0 || (b[at] & 0xF0) == 0xD0) {
                length = 2;
            }
            // A message cut short at the end of a capture is returned as it is, never read past
            // the buffer.
            length = std::min(length, b.size() - at);
            sent.emplace_back(b.begin() + long(at), b.begin() + long(at + length));
            at += length;
        }
    }
    backend.clearCaptures();
    return sent;
}

void SurfaceTest::deliver(const Messages& messages)
{
    // The whole batch is injected before the single pump and idle pass, so a test that needs a
    // pass between two messages calls deliver() twice.
    for (const Bytes& bytes : messages)
        backend.inject(loop.source, midi::currentHostTime(), bytes.data(), bytes.size());
    backend.pump();
    idle();
}

void SurfaceTest::idle()
{
    FMessage pass(PRemote::kIdleMessage);
    surface->handleMessage(&pass);
    FDependencies::getTable().flushDeferred(nullptr);
}

bool SurfaceTest::perform(const char* category, const char* name)
{
    auto* action = new GAction(category, name);
    FMessage message(kActionPerform);
    message.setObject("Action", action, 1);
    const bool handled = surface->handleMessage(&message);
    FDependencies::getTable().flushDeferred(nullptr);
    return handled;
}

} // namespace lumetra::test
