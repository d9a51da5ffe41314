/*
 * Drives PArrangement against a hooks object that plays the transport control, mixer, audio device
 * and window and records what it is asked to do. Values flow from the document's setup through
 * applySetup() to the hooks, to gTransport() and to the root, and come back through
 * captureTransportState() and update(). The remaining tests follow automation folders, which are
 * built into a macro command and later found by an attribute, and the "CreateAutomation" message,
 * which puts a device's track into such a folder. Hooks, transport and project are shared state,
 * so the order in fixture setup and teardown matters.
 */
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GActionProcessor.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MFolderTrack.h"
#include "model/MTrack.h"
#include "persistence/tree/FNode.h"
#include "project/document/PAddTracks.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/commands/MCommand.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Setters store their argument and the rest count calls or return a field. Optional members start
// empty, so a test can tell a call that was never made from one that passed 0 or false.
class FakeTargets : public PArrangementHooks {
public:
    bool isTransportRunning() override { return running; }
    void stopTransport() override
    {
        running = false;
        ++stops;
    }
    void startTransport() override
    {
        running = true;
        ++starts;
    }
    // A fixed position: when located later holds 12.0, the document has asked for the displayed
    // position and gone back to it.
    TTime getDisplayedPosition() override { return TTime(gSecondsDomain, 12.0); }
    void locate(const TTime& position) override { located = TTime(gSecondsDomain, position).getValue(); }
    void setTimeDisplay(int32_t format) override { timeDisplay = format; }
    bool hasMixer() override { return mixer; }
    void setPanLawFlag(bool on) override { panFlag = on; }
    void setPanMode(int32_t mode) override { panMode = mode; }
    bool hasAudioDevice() override { return device; }
    void setRecordFileType(int32_t type) override { recordFile = type; }
    float getDeviceSampleRate() override { return rate; }
    bool setDeviceSampleRate(float wanted) override
    {
        // A refusal leaves rate as it was, so the document can still ask what the device really
        // runs at. The sample size works the same way.
        if (refuseRate)
            return false;
        rate = wanted;
        return true;
    }
    int32_t getDeviceSampleSize() override { return size; }
    bool setDeviceSampleSize(int32_t bits) override
    {
        if (refuseSize)
            return false;
        size = bits;
        return true;
    }
    void checkClipRates(MRoot*) override { ++clipChecks; }
    void tellWindow(PArrangement*, const char* message) override { told.emplace_back(message); }
    CmObject* createWindow(PArrangement*, int32_t kind) override
    {
        // Only the request is recorded. With null as the answer, the document has to cope with
        // having no window.
        kinds.push_back(kind);
        return nullptr;
    }

    bool running = false;
    int stops = 0, starts = 0;
    std::optional<double> located;
    int32_t timeDisplay = -1;
    bool mixer = true;
    std::optional<bool> panFlag;
    std::optional<int32_t> panMode;
    bool device = true;
    int32_t recordFile = -1;
    float rate = 44100.0f;
    bool refuseRate = false;
    int32_t size = 16;
    bool refuseSize = false;
    int clipChecks = 0;
    std::vector<std::string> told;
    std::vector<int32_t> kinds;
};

class DocumentTest : public test::ProjectFilesFixture {
protected:
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        // The hooks are installed through a static call and point at a member of this fixture.
        // They are taken out before the base teardown, so nothing can reach targets after the test
        // object is gone.
        PArrangement::setHooks(&targets);
    }
    void TearDown() override
    {
        PArrangement::setHooks(nullptr);
        ProjectFilesFixture::TearDown();
    }
    FakeTargets targets;
};

TEST_F(DocumentTest, PanLawsMapOntoTheMixer)
{
    PArrangement* document = makeDocument();
    // The flag is set for each law, the mode only for laws 1 to 4; an empty mode means
    // setPanMode() must not be called. Law 3, for example, turns the flag on and sets mode 1,
    // while law 5 turns it off and leaves the mode alone.
    const struct {
        int32_t law;
        bool flag;
        std::optional<int32_t> mode;
    } cases[] = {{0, true, std::nullopt}, {1, false, 0}, {2, false, 1}, {3, true, 1}, {4, false, 2}, {5, false, std::nullopt}};
    for (const auto& c : cases) {
        // Without clearing, a value from the case before would hide a call that was not made: law
        // 5 would still show the 2 of law 4.
        targets.panFlag.reset();
        targets.panMode.reset();
        document->getSetup()->panLaw = c.law;
        EXPECT_TRUE(document->applySetup(false));
        EXPECT_EQ(targets.panFlag, std::optional<bool>(c.flag)) << c.law;
        EXPECT_EQ(targets.panMode, c.mode) << c.law;
    }
}

TEST_F(DocumentTest, ApplyingTheSetupReachesTransportDeviceAndRoot)
{
    PArrangement* document = makeDocument();
    PArrangeSetup* setup = document->getSetup();
    setup->start = TTime(gSecondsDomain, 3.0);
    setup->displayOffset = TTime(gSecondsDomain, 60.0);
    setup->frameType = 3;
    setup->timeFormat = 1;
    setup->sampleRate = 48000.0f;
    setup->sampleSize = 24;
    setup->recordFile = 1;
    setup->length = TTime(gSecondsDomain, 90.0);
    // A running transport must be stopped for the change and started again, which gives exactly
    // one stop and one start below.
    targets.running = true;
    EXPECT_TRUE(document->applySetup(false));
    EXPECT_EQ(targets.stops, 1);
    EXPECT_EQ(targets.starts, 1);
    EXPECT_FALSE(targets.located); // not relocated outside the dialog
    EXPECT_EQ(TTime(gSecondsDomain, gTransport().getStartTime()).getValue(), 3.0);
    EXPECT_EQ(TTime(gSecondsDomain, gTransport().getDisplayOffset()).getValue(), 60.0);
    EXPECT_EQ(gTransport().getTimecodeDomain(), 3);
    EXPECT_EQ(targets.timeDisplay, 1);
    EXPECT_EQ(targets.recordFile, 1);
    EXPECT_EQ(targets.rate, 48000.0f);
    EXPECT_EQ(targets.size, 24);
    EXPECT_EQ(document->getRoot()->getSampleRate(), 48000.0f);
    EXPECT_EQ(document->getRoot()->getRecordBits(), 24.0f);
    // With false the length of 90 stays in the setup and does not reach the root.
    EXPECT_NE(document->getRoot()->getLength(), 90.0);
    // The rate did change, from 44100 to 48000, but clips are checked only when the setup comes
    // from the dialog.
    EXPECT_EQ(targets.clipChecks, 0);
    // From the dialog: the length follows, the position is restored, clips are checked.
    setup->sampleRate = 96000.0f;
    targets.running = true;
    EXPECT_TRUE(document->applySetup(true));
    EXPECT_EQ(document->getRoot()->getLength(), 90.0);
    // The position the hooks reported before, not the start time of 3.0 in the setup.
    EXPECT_EQ(targets.located, std::optional<double>(12.0));
    EXPECT_EQ(targets.clipChecks, 1);
    EXPECT_TRUE(alerts.records().empty());
    // Without root and setup nothing is applied.
    PArrangement empty;
    // A document without a root and setup reports false, so callers can tell that nothing was
    // applied.
    EXPECT_FALSE(empty.applySetup(false));
}

TEST_F(DocumentTest, RefusedRatesAndSizesRepairTheSetupWithOneAlertEach)
{
    PArrangement* document = makeDocument();
    PArrangeSetup* setup = document->getSetup();
    // The device stays at 44100 and 16 while the setup asks for 48000 and 24, so the repaired
    // values can only have come from the device.
    targets.rate = 44100.0f;
    targets.refuseRate = true;
    targets.size = 16;
    targets.refuseSize = true;
    setup->sampleRate = 48000.0f;
    setup->sampleSize = 24;
    // A refusal is not a failure of the call: it returns true, and the setup is brought into line
    // with the device instead.
    EXPECT_TRUE(document->applySetup(true));
    EXPECT_EQ(setup->sampleRate, 44100.0f);
    EXPECT_EQ(setup->sampleSize, 16);
    // Asserted first because the lines below index into the list.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "Samplerate could not be set. This may be due to the sampleclock being set to external sync.");
    EXPECT_EQ(messages()[1], "Samplesize could not be set.");
    // The device's own rate: no clip check.
    EXPECT_EQ(targets.clipChecks, 0);
}

TEST_F(DocumentTest, TheSetupFollowsTheTransportAndTheRootsLength)
{
    PArrangement* document = makeDocument();
    gTransport().setTimecodeDomain(2);
    gTransport().setDisplayDomain(1);
    document->getRoot()->setLength(77.0);
    // Here values travel the other way, from the transport and the root into the setup.
    EXPECT_TRUE(document->captureTransportState());
    EXPECT_EQ(document->getSetup()->frameType, 2);
    EXPECT_EQ(document->getSetup()->timeFormat, 1);
    EXPECT_EQ(TTime(gSecondsDomain, document->getSetup()->length).getValue(), 77.0);
    document->getRoot()->setLength(88.0);
    // Called by hand with the root as sender, as a change notice would. The setup follows without
    // another captureTransportState().
    document->update(document->getRoot(), 0);
    EXPECT_EQ(TTime(gSecondsDomain, document->getSetup()->length).getValue(), 88.0);
    document->update(document, 0); // other senders are ignored
    EXPECT_EQ(TTime(gSecondsDomain, document->getSetup()->length).getValue(), 88.0);
    // The transport outlives this test, so both domains go back to 5, the default of a new setup.
    gTransport().setTimecodeDomain(5);
    gTransport().setDisplayDomain(5);
}

TEST_F(DocumentTest, AutomationFoldersGroupDeviceKinds)
{
    const struct {
        int32_t kind;
        const char* name;
    } cases[] = {{0, nullptr}, {1, nullptr}, {2, "Effect Automation"}, {3, "Master Automation"}, {4, "Master Automation"},
                 {5, "ZOV Instrument Automation"}, {6, "ZOV Instrument Automation"}, {7, nullptr}};
    // Kinds 3 and 4 share a folder name, as do 5 and 6; kinds without a folder give null. Null is
    // turned into an empty string for the comparison, because a std::string must not be made from
    // a null pointer.
    for (const auto& c : cases) {
        const char* name = PArrangement::automationFolderName(c.kind);
        EXPECT_EQ(name ? std::string(name) : std::string(), c.name ? std::string(c.name) : std::string()) << c.kind;
    }
    EXPECT_EQ(PArrangement::kDeviceFolderKey, eventAttributeId("DevF"));

    PArrangement* document = makeDocument();
    MRoot* root = document->getRoot();
    EXPECT_EQ(document->findAutomationFolder(5), nullptr);
    // The folder object is created at once, but it enters the track list only when the macro is
    // executed. A caller can therefore add more commands and have them undone together with it.
    auto* macro = new MMacroCommand;
    MTrackEvent* folder = document->createAutomationFolder(5, macro);
    ASSERT_NE(folder, nullptr);
    // Every hooks object makes real folders, with or without a window.
    ASSERT_TRUE(folder->isA("MFolderTrack"));
    EXPECT_STREQ(folder->getName(), "ZOV Instrument Automation");
    EXPECT_TRUE(static_cast<MFolderTrack*>(folder)->isExpanded());
    EXPECT_EQ(static_cast<MFolderTrack*>(folder)->getFolderRoot(), root);
    // Kind 1 has no folder name, so nothing is made and nothing is added to the macro: the root
    // has one event after execute().
    EXPECT_EQ(document->createAutomationFolder(1, macro), nullptr);
    EXPECT_TRUE(document->isAutomationFolder(folder));
    // The folder is recognised by this mark, the code of its group, and not by its title.
    EXPECT_EQ(folder->getAttributes().getInt64Value(PArrangement::kDeviceFolderKey), int64_t(eventAttributeId("InAF")));
    macro->execute();
    ASSERT_EQ(root->getNode()->getEventCount(), 1);
    EXPECT_EQ(root->getNode()->getEvent(0), folder);
    // The folder was made for kind 5 but is found for kind 6, because both map to the same code.
    EXPECT_EQ(document->findAutomationFolder(6), folder);
    EXPECT_EQ(document->findAutomationFolder(2), nullptr);
    macro->release();

    // A folder an older version marked with the code itself is found and converted.
    auto* old = new MFolderTrack(root, "Old");
    // In the old form the code is the attribute's key with 1 as its value; in the present form it
    // is the value under kDeviceFolderKey.
    old->getAttributes().setInt64(eventAttributeId("MsAF"), 1);
    root->getNode()->addEvent(old);
    // This lookup also changes the document: it removes the old attribute and writes the new one,
    // as the next two checks show.
    EXPECT_EQ(document->findAutomationFolder(3), old);
    EXPECT_FALSE(old->getAttributes().find(eventAttributeId("MsAF")));
    EXPECT_EQ(old->getAttributes().getInt64Value(PArrangement::kDeviceFolderKey), int64_t(eventAttributeId("MsAF")));
    // A plain track is no folder.
    auto* plain = new MTrackEvent(new MTrackList("Plain"), nullptr);
    // The list was made with new inside the call above; the test gives up its own reference here
    // and leaves the list to the track.
    plain->getNode()->release();
    // Having the key is not enough: a track that is not a folder must be turned down even when it
    // carries the attribute.
    plain->getAttributes().setInt64(PArrangement::kDeviceFolderKey, 1);
    EXPECT_FALSE(document->isAutomationFolder(plain));
    plain->release();
}

TEST_F(DocumentTest, ActivationAppliesTheSetupAndTellsTheWindow)
{
    PArrangement* document = makeDocument();
    document->getSetup()->timeFormat = 1;
    // The document is not called directly: activating its root must reach it, apply the setup and
    // tell the window.
    MProject::instance().activateRoot(document->getRoot());
    EXPECT_EQ(targets.timeDisplay, 1);
    EXPECT_EQ(targets.told, (std::vector<std::string>{"Document Activation"}));
    MProject::instance().removeRoot(document->getRoot());
    EXPECT_EQ(targets.told, (std::vector<std::string>{"Document Activation", "Document Deactivation"}));
    // Windows: kinds 0 and 1 are asked for, others are none at once.
    for (int32_t kind : {-1, 0, 1, 2, 100})
        EXPECT_EQ(document->createWindow(kind), nullptr);
    EXPECT_EQ(targets.kinds, (std::vector<int32_t>{0, 1}));
}

TEST_F(DocumentTest, ACopySharesTheRootWithoutClosingIt)
{
    PArrangement* document = makeDocument();
    document->setAuthor("Ann");
    // The copy points at the same root, while the root's owner remains the first document.
    // Releasing the copy must therefore leave the root open, or the original would be left with a
    // closed project.
    auto* copy = static_cast<PArrangement*>(document->clone());
    EXPECT_EQ(copy->getRoot(), document->getRoot());
    EXPECT_STREQ(copy->getAuthor().text(), "Ann");
    copy->release();
    // The original's project is still open and whole.
    EXPECT_EQ(MProject::instance().getRootAt(0), document->getRoot());
    EXPECT_EQ(document->getRoot()->getOwner(), static_cast<MRootOwner*>(document));
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A studio device of a chosen device track type.
class TypedDevice : public PDevice {
public:
    // The type is fixed per object, so one class can play each kind of device that the folder
    // rules tell apart.
    TypedDevice(const char* name, int32_t type) : PDevice(name), type_(type) {}
    int32_t getDeviceTrackType() override { return type_; }

private:
    int32_t type_;
};

class CreateAutomationTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The transport is reset before the studio is made and again after it is deleted, so no
        // state passes between tests.
        TGTransport::resetForTesting();
        studio = new PStudio();
    }
    void TearDown() override
    {
        // The document side is taken down first, while the studio and its devices still exist.
        // Only then is the studio deactivated, emptied and deleted.
        DocumentTest::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }
    PDevice* addDevice(const char* name, int32_t type)
    {
        auto* device = new TypedDevice(name, type);
        studio->addDevice(device, 0);
        return device;
    }
    // Sends the message and returns the first device track whose name equals the device's name.
    // Names must therefore be unique within a test, or an earlier track would be returned. If none
    // is found, it records a failure and gives null.
    static MDeviceTrackEvent* ask(PArrangement* document, PDeviceNode* device)
    {
        auto* message = new FMessage("CreateAutomation");
        message->setObject("DeviceNode", device, 0);
        // Serves only the failure text below; the track is found by name, not by comparing counts.
        const int32_t before = int32_t(PAddTracks::listTracks(document->getRoot()).size());
        EXPECT_TRUE(document->handleMessage(message));
        message->release();
        const std::vector<MTrackEvent*> after = PAddTracks::listTracks(document->getRoot());
        for (MTrackEvent* track : after)
            if (track->isA("MDeviceTrackEvent") && std::strcmp(track->getName(), device->getName().text()) == 0)
                return static_cast<MDeviceTrackEvent*>(track);
        ADD_FAILURE() << "no track after " << before;
        return nullptr;
    }
    PStudio* studio = nullptr;
};

TEST_F(CreateAutomationTest, EachTypeGoesToItsFolderAtTheEnd)
{
    PArrangement* document = makeDocument();
    MRoot* root = document->getRoot();
    // The first device of a group makes the folder and the second must reuse it: Chorus creates
    // the one that Delay joins. Types 1, 7 and 0 have no folder, and their tracks go straight into
    // the root's list.
    const struct {
        const char* device;
        int32_t type;
        uint32_t folder; // 0: the project's track list
    } cases[] = {
        {"Chorus", 2, eventAttributeId("EfAF")},   {"Delay", 2, eventAttributeId("EfAF")},
        {"Limiter", 3, eventAttributeId("MsAF")},  {"Mixer", 4, eventAttributeId("MsAF")},
        {"Synth Ch", 5, eventAttributeId("InAF")}, {"Synth", 6, eventAttributeId("InAF")},
        {"Bus", 1, 0},                             {"Rewire", 7, 0},
        {"Other", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        MDeviceTrackEvent* track = ask(document, addDevice(c.device, c.type));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->getDeviceType(), c.type);
        EXPECT_EQ(track->getDomain().getId(), 0) << "musical time";
        MDataNode* list = root->getNode();
        if (c.folder) {
            MTrackEvent* folder = document->findAutomationFolder(c.type);
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(folder->getAttributes().getInt64Value(PArrangement::kDeviceFolderKey), int64_t(c.folder));
            list = folder->getNode();
        }
        EXPECT_EQ(track->getParentNode(), list);
        ASSERT_GT(list->getEventCount(), 0);
        // Checked after each step, so every new track must come behind those already in the same
        // list.
        EXPECT_EQ(list->getEvent(list->getEventCount() - 1), track) << "placed last";
        // The connection finds the very device again.
        const PortReference& connection = track->getTrack()->getPortReference();
        // The kind is asserted before the bound object is used, since that object is only expected
        // to be a path for this kind.
        ASSERT_EQ(connection.kind, MTrack::kBoundObject);
        auto* path = dynamic_cast<FNodeID*>(connection.boundObject);
        ASSERT_NE(path, nullptr);
        // The path keeps a reading position, so it is set back to the start before the studio
        // follows it from the top.
        path->rewind();
        EXPECT_STREQ(studio->findNodeByPath(*path)->getName().text(), c.device);
    }
    // One folder per code, made once.
    int32_t folders = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(root))
        folders += document->isAutomationFolder(track) ? 1 : 0;
    // Six of the nine devices need a folder, but they fall into three groups: effects, master and
    // instruments.
    EXPECT_EQ(folders, 3);
}

TEST_F(CreateAutomationTest, FolderAndTrackAreOneUndoStep)
{
    PArrangement* document = makeDocument();
    MRoot* root = document->getRoot();
    ASSERT_NE(ask(document, addDevice("Chorus", 2)), nullptr);
    // Two tracks are the new folder and the device track inside it, so listTracks() also looks
    // into folders.
    EXPECT_EQ(PAddTracks::listTracks(root).size(), 2u);
    // One undo must take back both. With two separate steps the folder would remain, and the list
    // would not be empty.
    root->getActionProcessor()->undo();
    EXPECT_TRUE(PAddTracks::listTracks(root).empty());
    root->getActionProcessor()->redo();
    EXPECT_EQ(PAddTracks::listTracks(root).size(), 2u);

    // Without a device, nothing.
    auto* message = new FMessage("CreateAutomation");
    // The message carries no "DeviceNode", so it is reported as not handled and the two tracks
    // stay as they were.
    EXPECT_FALSE(document->handleMessage(message));
    message->release();
    EXPECT_EQ(PAddTracks::listTracks(root).size(), 2u);
}

}} // namespace
} // namespace lumetra
