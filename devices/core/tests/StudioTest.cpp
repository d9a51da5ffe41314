/*
 * Checks what the studio does with devices, ports and connections by what can be seen from
 * outside: names, counts, hints, retain counts and the order of calls. Devices handed to addDevice
 * belong to the studio from then on, so a test releases only what it kept or made for itself. A
 * connection names its far end by text in a PortReference, so it can be recorded before that
 * device exists and is completed when the port registers. Hints reach a HintCounter, which is on
 * the stack and has to be taken off the studio before its test ends.
 */
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "devices/core/PDeviceTree.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class HintCounter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

std::vector<std::string> names(PStudio* studio)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < studio->getDeviceCount(); ++i)
        out.push_back(studio->getDevice(i)->getName().text());
    return out;
}

TEST_F(StudioTest, NamesAreMadeUniqueAndReused)
{
    auto* first = new TestDevice("Synth");
    auto* second = new TestDevice("Synth");
    auto* third = new TestDevice("Synth");
    studio->addDevice(first, 0);
    studio->addDevice(second, 0);
    studio->addDevice(third, 0);
    EXPECT_EQ(names(studio), (std::vector<std::string>{"Synth", "Synth 2", "Synth 3"}));
    // This frees "Synth 2". The next Synth takes the lowest free number but goes to the end of the
    // list, hence the order Synth, Synth 3, Synth 2.
    EXPECT_TRUE(studio->removeDevice(second));
    studio->addDevice(new TestDevice("Synth"), 0);
    EXPECT_EQ(names(studio), (std::vector<std::string>{"Synth", "Synth 3", "Synth 2"}));
    EXPECT_EQ(studio->getDeviceTree()->getRoot()->getChildCount(), 3);
    EXPECT_EQ(studio->findDeviceByName("Synth 3"), third);
    EXPECT_EQ(studio->findDeviceByName(nullptr), nullptr);
    EXPECT_EQ(studio->findDeviceOfClass("PDevice"), first);
    EXPECT_EQ(studio->getDevice(3), nullptr);
    EXPECT_EQ(studio->getDevice(-1), nullptr);
}

TEST_F(StudioTest, RenamingToTheOwnNameAppendsTwoAndUpdatesRecords)
{
    auto* synth = new TestDevice("Synth");
    studio->addDevice(synth, 0);
    auto* own = new POutput(nullptr, "own");
    PortReference target;
    target.initDevicePort("Synth", "in");
    studio->addConnection(own, target);
    // The device's own name counts as taken, so "Synth" turns into "Synth 2" here too. The record
    // follows the rename although its port "in" does not exist and it was never completed.
    studio->renameDevice(synth, "Synth");
    EXPECT_STREQ(synth->getName().text(), "Synth 2");
    EXPECT_STREQ(studio->getConnection(0)->target.deviceName.text(), "Synth 2");
    studio->renameDevice(synth, "Piano");
    EXPECT_STREQ(synth->getName().text(), "Piano");
    // Taken from the record, since the local target was filled with "Synth", which the record no
    // longer says.
    studio->removeConnection(own, studio->getConnection(0)->target);
    own->release();
}

TEST_F(StudioTest, AddingAndRemovingAnnounceHints)
{
    HintCounter counter;
    studio->addDependent(&counter);
    auto* device = new TestDevice("D");
    studio->addDevice(device, 0);
    studio->removeDevice(device);
    EXPECT_EQ(counter.hints, (std::vector<int32_t>{102, 102}));
    studio->removeDependent(&counter);
}

// Removing a device the studio does not hold (never added, or removed already) answers false
// and keeps the caller's reference: a release there destroyed a device its owner still used.
TEST_F(StudioTest, RemovingADeviceTheStudioDoesNotHoldKeepsItsReferences)
{
    HintCounter counter;
    studio->addDependent(&counter);
    auto* outside = new TestDevice("Outside");
    EXPECT_FALSE(studio->removeDevice(outside));
    EXPECT_EQ(outside->getRetainCount(), 1);
    auto* held = new TestDevice("Held");
    // Makes two references, the studio's and the test's. The removal drops the first, and the 1
    // that remains has to survive the second, refused removal.
    held->retain();
    studio->addDevice(held, 0);
    EXPECT_TRUE(studio->removeDevice(held));
    EXPECT_EQ(held->getRetainCount(), 1);
    EXPECT_FALSE(studio->removeDevice(held));
    EXPECT_EQ(held->getRetainCount(), 1);
    EXPECT_EQ(studio->getDeviceCount(), 0);
    EXPECT_EQ(counter.hints, (std::vector<int32_t>{102, 102}));
    studio->removeDependent(&counter);
    outside->release();
    held->release();
}

TEST_F(StudioTest, APendingConnectionCompletesWhenTheDeviceRegistersThePort)
{
    auto* local = new TestDevice("Local");
    auto* localIn = new PInput(local, "in");
    auto* localOut = new PMultiOutput(local, "out");
    local->addInput(localIn, true);
    local->addOutput(localOut, true);
    studio->addDevice(local, 0);
    // Both references say the same; the direction of the local port decides which of the two far
    // ports named "port" is meant.
    PortReference toOutput, toInput;
    toOutput.initDevicePort("Later", "port");
    toInput.initDevicePort("Later", "port");
    studio->addConnection(localIn, toOutput);
    studio->addConnection(localOut, toInput);
    EXPECT_EQ(studio->getConnection(0)->peerPort, nullptr);
    EXPECT_EQ(localIn->isConnected(), 0);

    // An input reaches the far device's output of that name, an output its input.
    auto* later = new TestDevice("Later");
    auto* farOut = new POutput(later, "port");
    auto* farIn = new PMultiInput(later, "port");
    // With false the port is on the device but unknown to the studio, so adding the device
    // completes nothing; registerPort does.
    later->addOutput(farOut, false);
    later->addInput(farIn, false);
    studio->addDevice(later, 0);
    EXPECT_EQ(localIn->isConnected(), 0);
    studio->registerPort(farOut);
    EXPECT_EQ(studio->getConnection(0)->peerPort, farOut);
    EXPECT_TRUE(localIn->isConnectedTo(farOut));
    studio->registerPort(farIn);
    EXPECT_TRUE(localOut->isConnectedTo(farIn));
    EXPECT_EQ(farIn->isConnected(), 1);
    // Resolving again connects nothing twice.
    studio->resolveConnections();
    EXPECT_EQ(farIn->isConnected(), 1);

    EXPECT_TRUE(studio->removeConnection(localOut, toInput));
    EXPECT_FALSE(localOut->isConnectedTo(farIn));
    EXPECT_FALSE(studio->removeConnection(localOut, toInput));
    EXPECT_TRUE(studio->removeConnection(localIn, toOutput));
}

TEST_F(StudioTest, APortBatchTellsThePortValuesOnceWhenTheLastBatchEnds)
{
    HintCounter values;
    studio->addPortValue(&values);
    auto* device = new TestDevice("Many");
    studio->addDevice(device, 0);
    auto* late = new POutput(device, "late");
    device->addOutput(late, false);
    PortReference target;
    target.initDevicePort("Many", "late");
    auto* own = new PInput(nullptr, "own");
    studio->addConnection(own, target);
    values.hints.clear();
    {
        PStudio::PortBatch outer(studio);
        {
            PStudio::PortBatch inner(studio);
            for (int i = 0; i < 3; ++i)
                device->addInput(new PInput(device, ("in " + std::to_string(i)).c_str()), true);
            EXPECT_TRUE(studio->unregisterPort(device->getInput(0)));
            // Connections still resolve at each port, only the values wait.
            studio->registerPort(late);
            EXPECT_TRUE(own->isConnectedTo(late));
        }
        EXPECT_TRUE(values.hints.empty());
        // Three inputs in, one out again, late in: 3. The inner batch has ended by now, but the
        // outer one still holds the hint back.
        EXPECT_EQ(studio->getRegisteredPortCount(), 3);
    }
    // Five port changes, one hint.
    EXPECT_EQ(values.hints, (std::vector<int32_t>{PStudio::kHintPortsChanged}));

    // A batch that changed no port tells nothing; outside one, every port is told.
    values.hints.clear();
    { PStudio::PortBatch idle(studio); }
    { PStudio::PortBatch none(nullptr); }
    EXPECT_TRUE(values.hints.empty());
    EXPECT_TRUE(studio->removeConnection(own, target));
    EXPECT_FALSE(own->isConnectedTo(late));
    own->release();
    device->addInput(new PInput(device, "single"), true);
    EXPECT_TRUE(studio->unregisterPort(late));
    // One for the input added, one for late leaving. The removeConnection above told nothing, or
    // there would be more than two.
    EXPECT_EQ(values.hints.size(), 2u);
    studio->removePortValue(&values);
}

TEST_F(StudioTest, ARecordWhoseOwnPortUnregisteredIsNotResolved)
{
    auto* local = new TestDevice("Local");
    auto* in = new PInput(local, "in");
    local->addInput(in, true);
    studio->addDevice(local, 0);
    PortReference target;
    target.initDevicePort("Far", "out");
    studio->addConnection(in, target);
    // The record stays but loses its own port, so it has to be found by a null port when it is
    // removed at the end.
    studio->unregisterPort(in);
    EXPECT_EQ(studio->getConnection(0)->ownPort, nullptr);
    auto* far = new TestDevice("Far");
    far->addOutput(new POutput(far, "out"), true);
    studio->addDevice(far, 0); // resolving must skip the record, not touch a null port
    EXPECT_EQ(in->isConnected(), 0);
    EXPECT_TRUE(studio->removeConnection(nullptr, target));
}

TEST_F(StudioTest, UnregisteringADefaultPortClearsOnlyThatDefault)
{
    auto* device = new TestDevice("D");
    auto* in = new PInput(device, "in");
    auto* out = new POutput(device, "out");
    device->addInput(in, true);
    device->addOutput(out, true);
    studio->addDevice(device, 0);
    studio->setDefaultInputPort(in);
    studio->setDefaultOutputPort(out);
    EXPECT_TRUE(studio->unregisterPort(in));
    EXPECT_FALSE(studio->unregisterPort(in));
    EXPECT_EQ(studio->getDefaultInputPort(), nullptr);
    EXPECT_EQ(studio->getDefaultOutputPort(), out);
    EXPECT_FALSE(in->getFlags() & PPort::kRegistered);
}

TEST_F(StudioTest, PortCandidatesAreCountedFromOneAndFiltered)
{
    auto* device = new TestDevice("Interface");
    auto* drums = new PDrumMapDevice("Drums");
    RecordingInput* inputs[3];
    for (int i = 0; i < 3; ++i) {
        inputs[i] = new RecordingInput(device, ("in " + std::to_string(i)).c_str());
        device->addInput(inputs[i], true);
    }
    // Takes "in 1" out of the listing. Of the five inputs only "in 0" and "in 2" are left as
    // candidates: the drum map's input is not offered, and the plain audio one takes no such
    // events.
    inputs[1]->setFlags(inputs[1]->getFlags() | PPort::kUnlisted);
    auto* drumIn = new RecordingInput(drums, "drum in");
    drums->addInput(drumIn, true);
    device->addInput(new PInput(device, "audio"), true); // accepts no MIDI events
    device->addOutput(new MidiOutput(device, "midi out"), true);
    studio->addDevice(device, 0);
    studio->addDevice(drums, 0);

    EXPECT_EQ(studio->countPorts(true, "PMidiEvent", 0), 2);
    // Positions run from 1 to the count, so 0 and 3 give null.
    EXPECT_EQ(studio->getPort(0, true, "PMidiEvent", 0), nullptr);
    EXPECT_EQ(studio->getPort(1, true, "PMidiEvent", 0), inputs[0]);
    EXPECT_EQ(studio->getPort(2, true, "PMidiEvent", 0), inputs[2]);
    EXPECT_EQ(studio->getPort(3, true, "PMidiEvent", 0), nullptr);
    EXPECT_EQ(studio->countPorts(false, "PMidiEvent", 0), 1);
    EXPECT_EQ(studio->countPorts(true, nullptr, 0), 0);
    // The answer depends on the mask and on the device: 8 rules the drum map's input out and 0
    // does not, while 63, which contains 8, spares a port of an ordinary device.
    EXPECT_TRUE(studio->isPortExcluded(drumIn, 8));
    EXPECT_FALSE(studio->isPortExcluded(drumIn, 0));
    EXPECT_FALSE(studio->isPortExcluded(inputs[0], 63));
    EXPECT_STREQ(studio->findConnectedPort(inputs[0]) ? "connected" : "none", "none");
}

TEST_F(StudioTest, FindConnectedPortAnswersTheFirstRegisteredPartner)
{
    auto* device = new TestDevice("D");
    auto* out = new PMultiOutput(device, "out");
    auto* loose = new PInput(nullptr, "loose");
    auto* in = new PInput(device, "in");
    device->addOutput(out, true);
    device->addInput(in, true);
    studio->addDevice(device, 0);
    out->connect(loose);
    // Connected, yet null: loose has no device and was never registered, and the search passes it
    // over. Once the registered input is connected too, it is found behind loose.
    EXPECT_EQ(studio->findConnectedPort(out), nullptr);
    EXPECT_EQ(studio->findConnectedPort(loose), out); // a single port: one look
    out->connect(in);
    EXPECT_EQ(studio->findConnectedPort(out), in);
    out->disconnect(loose);
    loose->release();
}

TEST_F(StudioTest, SuspendTwiceCallsEachDeviceOnceAndResumeNeedsASuspend)
{
    auto* a = new TestDevice("A");
    auto* b = new TestDevice("B");
    studio->addDevice(a, 0);
    studio->addDevice(b, 0);
    // No suspend came before, so this does nothing. Later, two suspends are ended by the first
    // resume: the calls switch a state, they do not nest.
    studio->resumeDevices(true);
    EXPECT_EQ(a->resumes, 0);
    studio->suspendDevices(true);
    studio->suspendDevices(true);
    EXPECT_EQ(a->suspends, 1);
    EXPECT_EQ(b->suspends, 1);
    studio->resumeDevices(false);
    studio->resumeDevices(false);
    EXPECT_EQ(a->resumes, 1);
}

TEST_F(StudioTest, ADeviceThatRemovesItselfWhileSuspendingDoesNotStopTheWalk)
{
    auto* a = new TestDevice("A");
    auto* b = new TestDevice("B");
    auto* c = new TestDevice("C");
    studio->addDevice(a, 0);
    studio->addDevice(b, 0);
    studio->addDevice(c, 0);
    TestDevice* added = nullptr;
    // Changes the list in the middle of the walk. Walking by plain index, C would slide into B's
    // place and be missed; the test wants C called and the newly added device too.
    b->onSuspend = [&] {
        EXPECT_TRUE(studio->removeDevice(b));
        added = new TestDevice("Added");
        studio->addDevice(added, 0);
    };
    // The studio lets go of B inside B's own callback; this reference keeps the object and the
    // function it is running alive.
    b->retain();
    studio->suspendDevices(false);
    EXPECT_EQ(a->suspends, 1);
    EXPECT_EQ(b->suspends, 1);
    EXPECT_EQ(c->suspends, 1);
    EXPECT_EQ(added->suspends, 1);
    EXPECT_EQ(b->getRetainCount(), 1);
    b->release();
}

TEST_F(StudioTest, ActivationRunsInListOrderAndDeactivationFromLastToFirst)
{
    for (const char* name : {"A", "B", "C"})
        studio->addDevice(new TestDevice(name), 0);
    studio->activate();
    // A second call while active, like the second deactivate below, calls no device, so each name
    // appears once per direction in the journal.
    studio->activate();
    auto* late = new TestDevice("D");
    studio->addDevice(late, 0); // activated at once while active
    studio->deactivate();
    studio->deactivate();
    EXPECT_EQ(journal(), (std::vector<std::string>{"activate A", "activate B", "activate C", "activate D",
                                                   "deactivate D", "deactivate C", "deactivate B", "deactivate A"}));
    // Deactivating drops the tree and detaches the devices but keeps the list; activating again
    // builds a tree and hangs the same devices under its root.
    EXPECT_EQ(studio->getDeviceTree(), nullptr);
    EXPECT_EQ(late->getParent(), nullptr);
    studio->activate();
    ASSERT_NE(studio->getDeviceTree(), nullptr);
    EXPECT_EQ(late->getParent(), studio->getDeviceTree()->getRoot());
}

TEST_F(StudioTest, AFixedDeviceIsRefusedWithANote)
{
    auto* fixed = new TestDevice("MIDI System");
    studio->addDevice(fixed, PDeviceDescription::kFixed);
    alerts.answer(1);
    EXPECT_FALSE(studio->removeDevice(fixed));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_EQ(alerts.records()[0].request.message, "This device \"MIDI System\" can not be removed.");
    EXPECT_TRUE(alerts.unscripted().empty());
    EXPECT_EQ(studio->getDeviceCount(), 1);
    EXPECT_EQ(studio->getDeviceFlags(fixed), PDeviceDescription::kFixed);
}

TEST_F(StudioTest, ProjectDevicesMakeTheStudioModified)
{
    auto* project = new TestDevice("Project");
    auto* other = new TestDevice("Other");
    studio->addDevice(project, PDeviceDescription::kProjectDevice);
    studio->addDevice(other, 0);
    other->markChanged();
    EXPECT_FALSE(studio->isModified());
    auto* child = new PDeviceNode("Child", project);
    project->addChild(child);
    // A change deep in a project device counts as well: it travels from the child up to the
    // device.
    child->markChanged();
    EXPECT_TRUE(studio->isModified());
    studio->clearModified();
    EXPECT_FALSE(studio->isModified());
}

TEST_F(StudioTest, NamedObjectsAreKeptOnce)
{
    EXPECT_TRUE(studio->registerByName(new CmString("first"), "PAudioClip"));
    auto* second = new CmString("second");
    // The name is taken, so the first object stays and the refused one remains the caller's to
    // release.
    EXPECT_FALSE(studio->registerByName(second, "PAudioClip"));
    second->release();
    EXPECT_STREQ(static_cast<CmString*>(studio->lookupByName("PAudioClip"))->text(), "first");
    EXPECT_EQ(studio->lookupByName("missing"), nullptr);
}

TEST_F(StudioTest, BroadcastReachesEveryDevice)
{
    auto* a = new TestDevice("A");
    auto* in = new RecordingInput(a, "in");
    // Not registered, and still reached by the broadcast.
    a->addInput(in, false);
    studio->addDevice(a, 0);
    FMessage message("Broadcast");
    message.setObject("Message", new CmString("Reset MIDI"), 1);
    EXPECT_TRUE(studio->handleMessage(&message));
    EXPECT_EQ(in->messages.size(), 1u);
    FMessage other("Other");
    EXPECT_FALSE(studio->handleMessage(&other));
}

TEST_F(StudioTest, NodePathsResolveFromTheRoot)
{
    auto* device = new TestDevice("Synth");
    studio->addDevice(device, 0);
    auto* channel = new PDeviceNode("Ch 1", nullptr);
    device->addChannel(channel);
    FMemoryStream stream;
    ASSERT_TRUE(channel->writePath(stream));
    // The path is read from the stream as writePath left it, with no rewind here. An empty stream
    // holds no path and gives null.
    EXPECT_EQ(studio->findNodeByPath(stream), channel);
    FMemoryStream empty;
    EXPECT_EQ(studio->findNodeByPath(empty), nullptr);
}

TEST_F(StudioTest, StandardParameterNames)
{
    // The values test the edges of two ranges, 1024 to 1031 and 4000 to 4039, with one just
    // outside each end and a few inside the second. A tag without a name gives an empty text, not
    // null, which EXPECT_STREQ would tell apart.
    const std::pair<int32_t, const char*> cases[] = {
        {1023, ""},          {1024, "name"},      {1031, "insert"},         {1032, ""},
        {3999, ""},          {4000, "selected"},  {4015, "write"},          {4016, "read"},
        {4039, "usePrePost"}, {4040, ""},        {4011, "meterRight"},     {4033, "cycleRightTime"},
    };
    for (auto [tag, name] : cases)
        EXPECT_STREQ(getStandardParameterName(tag), name) << tag;
}

}} // namespace
} // namespace lumetra::test
