// The project window's commands as messages reach them: where added tracks go, the limits of
// each kind, the "Multiple" dialog, removing across folders, colours, automation lanes, the
// tool windows, MIDI files and the refusals with their alerts.
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/timeview/MTransferMatrix.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/tests/TestEvents.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PAddTracks.h"
#include "project/document/tests/AddTracksTestSupport.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/model/PTrackList.h"
#include "project/window/PAddMultipleTracksDialog.h"
#include "project/window/PArrangeController.h"
#include "transport/TGTransport.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UColorSet.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FakeAudioDevice;
using test::FakeDeviceState;

// The transport as the commands see it: running and punched in when asked.
class FakeTransport : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    // Running and recording both read the one flag, so this transport is either stopped or punched
    // in. Running without recording cannot be set up with it.
    bool isRunning() const override { return punchedIn; }
    bool isRecordOn() const override { return punchedIn; }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    bool punchedIn = false;
};

// One call of a tool window maker: the kind it was installed for and the flag it was given. The
// defaulted comparison lets a test compare whole lists of calls, order included.
struct Opened {
    int32_t kind;
    bool show;
    bool operator==(const Opened&) const = default;
};
// The makers are free functions with no object to write to, so they record here. The fixture
// clears the list before each test.
std::vector<Opened> gOpened;
// A maker is not told which kind it was called for, so the kind is fixed as a template argument:
// recordOpen<5> logs kind 5. It makes no window and returns null.
template <int32_t Kind>
CmObject* recordOpen(PArrangeController*, bool show)
{
    gOpened.push_back({Kind, show});
    return nullptr;
}

// The document and the capture flag of each setup run, in call order. The flag tells a run from
// the Setup command (true) from one started by the transport display (false).
std::vector<std::pair<PArrangement*, bool>> gSetupRuns;
bool recordSetup(PArrangement* document, bool capture)
{
    gSetupRuns.emplace_back(document, capture);
    return true;
}

// Answers the "Add Multiple Tracks" dialog once it runs: the type and count set, then OK
// (or Cancel).
class DialogAnswer : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        // With no modal window up, or with another one, the cast gives null. The message then
        // posts itself again, because a test arms the answer before it sends the command and the
        // dialog may not be there yet.
        UWindow* modal = UController::getController()->getDesktop()->getModalDialog();
        auto* dialog = dynamic_cast<PAddMultipleTracksDialog*>(modal);
        if (!dialog) {
            FMessenger::getMessenger()->post(this, new FMessage("Answer"));
            return true;
        }
        seen = true;
        // Type and count go in first, since the button ends the dialog and the command then reads
        // what was set.
        dialog->getTypeMenu()->getValue()->changeValue(type);
        dialog->getCountBox()->getValue()->changeValue(count);
        if (ok)
            dialog->getDefaultButton()->getValue()->changeValue(1);
        else
            dialog->close();
        return true;
    }
    void arm() { FMessenger::getMessenger()->post(this, new FMessage("Answer")); }
    int32_t type = PAddMultipleTracksDialog::kAudio;
    int32_t count = 1;
    bool ok = true;
    // Stays true once set, so a test that wants to know about a second dialog has to clear it
    // first.
    bool seen = false;
};

// Sets up a studio, a project document and its arrange controller, with fakes in the global places
// the commands look at: alerts, file dialogs, the device state and the transport. Tests build
// tracks with the helpers, send commands to the controller and check the tracks, the alerts and
// the recorded calls.
class ArrangeCommandsTest : public testing::WindowTest {
protected:
    ArrangeCommandsTest()
    {
        // Scripted alerts and file dialogs answer at once and keep a record, so no test waits for
        // a user.
        dialogs::setAlertBackend(&alerts);
        dialogs::setBackend(&files);
        TGTransport::resetForTesting();
        studio = new PStudio();
        PAddTracksDevice::set(&device);
        // The slot belongs to the whole program, so its former content is kept for the destructor
        // to put back.
        savedTransport = MModelServices::instance().transportDevice;
        MModelServices::instance().transportDevice = &transport;
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder = std::filesystem::path(::testing::TempDir()) / ("arrange-commands-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        FNPath where(folder.c_str(), kPathFolder);
        // The order matters here: root() reads from the document, the context is made from that
        // root, and the controller from the context.
        document = new PArrangement(&where);
        context = new MEditContext(root());
        controller = new PArrangeController(context);
        gOpened.clear();
        gSetupRuns.clear();
    }
    ~ArrangeCommandsTest() override
    {
        // The answer is a member of this fixture. If its dialog never came up, its message is
        // still waiting and would later be delivered to a destroyed object.
        FMessenger::getMessenger()->cancelPosted(&answer, nullptr);
        // Taken down in the reverse of the order of creation, so that nothing outlives what it was
        // made from.
        controller->release();
        context->release();
        document->release();
        // Makers and the setup runner are kept per class, not per controller. Left in place they
        // would still be installed in the next test, which may count on finding none.
        for (int32_t kind = 0; kind < PArrangeController::kToolWindowKinds; ++kind)
            PArrangeController::setToolWindowMaker(kind, nullptr);
        PArrangeController::setSetupDialogRunner(nullptr);
        MModelServices::instance().transportDevice = savedTransport;
        PAddTracksDevice::set(nullptr);
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        MProject::resetForTesting();
        dialogs::setAlertBackend(nullptr);
        dialogs::setBackend(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    MRoot* root() const { return document->getRoot(); }
    PTrackList* rows() const { return controller->getTrackList(); }
    // Tests that add audio tracks call this first. Without the device, the AddTrack commands for
    // audio answer -1.
    void addAudioDevice() { studio->addDevice(new FakeAudioDevice, 0); }

    // The controller's answer to an action, as a query or performed.
    int32_t send(const char* category, const char* name, bool query = false, GAction** kept = nullptr)
    {
        // Tests change the tracks directly, so the rows are brought up to date before the
        // controller answers.
        refresh();
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        // The message takes one reference, and the retain above leaves a second one for the test.
        // That one is released below, or goes out through `kept`, and then the caller has to
        // release it.
        action->retain();
        message.setObject("Action", action, 1);
        const int32_t result = offerMessage(controller, &message);
        if (kept)
            *kept = action;
        else
            action->release();
        return result;
    }
    // For messages that are known by name and carry a tag instead of an action. The rows are not
    // refreshed here.
    int32_t sendNamed(const char* name, int32_t tag = 0)
    {
        FMessage message(name);
        message.setInt("Tag", tag);
        return offerMessage(controller, &message);
    }
    std::vector<std::string> messages() const
    {
        // Collects the alerts since the fixture was made, oldest first. The list grows through a
        // test, so later checks look at back() or at the size.
        std::vector<std::string> texts;
        for (const dialogs::AlertRecord& record : alerts.records())
            texts.push_back(record.request.message);
        return texts;
    }
    // Adds a track to the given list, or to the top level of the project when `into` is null. The
    // list takes over the reference from new, so the caller must not release the track while it is
    // in there.
    MTrackEvent* plainTrack(const char* name, MDataNode* into = nullptr)
    {
        auto* content = new MListNode(name);
        auto* track = new MTrackEvent(content, nullptr);
        // The track holds its content by now, so the reference from new is given back.
        content->release();
        (into ? into : root()->getNode())->addEvent(track);
        return track;
    }
    MFolderTrack* folderTrack(const char* name, MDataNode* into = nullptr)
    {
        auto* track = new MFolderTrack(root(), name);
        (into ? into : root()->getNode())->addEvent(track);
        return track;
    }
    // The names of a list's tracks in order.
    static std::vector<std::string> namesIn(MDataNode* list)
    {
        std::vector<std::string> names;
        // A track without a name counts as an empty string, because a std::string must not be
        // built from a null pointer.
        for (int32_t i = 0; i < list->getEventCount(); ++i)
            names.emplace_back(list->getEvent(i)->getName() ? list->getEvent(i)->getName() : "");
        return names;
    }
    // The rows follow the project's tracks (the idle pass does it in the program).
    void refresh()
    {
        // The flag is raised by hand and lowered again after the update, so the rows see changed
        // events during this call and nothing finds a leftover flag afterwards.
        root()->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        rows()->update(root(), 1);
        root()->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    }
    void select(std::initializer_list<MTrackEvent*> tracks)
    {
        // Tracks added since the last update have no row to select yet, so the rows are refreshed
        // first. The old selection is then cleared, which makes select({}) the way to select
        // nothing.
        refresh();
        rows()->deselectAll();
        for (MTrackEvent* track : tracks)
            rows()->setTrackSelected(track, true);
    }
    int32_t addAudioTracks(int32_t n)
    {
        int32_t added = 0;
        // Counts the tracks reported as added rather than the calls, so a test can assert that
        // none was refused on the way.
        for (int32_t i = 0; i < n; ++i)
            added += PAddTracks::add(document, "Audio").status == PAddTracks::Status::added ? 1 : 0;
        return added;
    }

    std::filesystem::path folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedDialogs files;
    PStudio* studio = nullptr;
    FakeDeviceState device;
    FakeTransport transport;
    MTransportDeviceHook* savedTransport = nullptr;
    PArrangement* document = nullptr;
    MEditContext* context = nullptr;
    PArrangeController* controller = nullptr;
    DialogAnswer answer;
};

// "Default" takes only the kind from the first selected track, and MIDI when nothing is selected.
// The place is always the end in this test, unlike the named kinds below, which go next to the
// selection.
TEST_F(ArrangeCommandsTest, DefaultFollowsTheFirstSelectedTrackAndAppends)
{
    addAudioDevice();
    ASSERT_EQ(send("AddTrack", "Default"), 1);
    EXPECT_EQ(namesIn(root()->getNode()), (std::vector<std::string>{"MIDI 01"})) << "nothing selected: MIDI";
    plainTrack("Bass");
    ASSERT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::added);
    // Index 2 after "MIDI 01" and "Bass".
    auto* audio = static_cast<MTrackEvent*>(root()->getNode()->getEvent(2));
    MTrackEvent* keys = plainTrack("Keys");
    // The audio track first among the selected: an audio track at the end, not after it.
    select({audio, keys});
    ASSERT_EQ(send("AddTrack", "Default"), 1);
    EXPECT_EQ(namesIn(root()->getNode()),
              (std::vector<std::string>{"MIDI 01", "Bass", "Audio 01", "Keys", "Audio 02"}));
    // The new track is the one selected.
    refresh();
    ASSERT_NE(rows()->getFirstSelected(), nullptr);
    EXPECT_STREQ(rows()->getFirstSelected()->getTrackEvent()->getName(), "Audio 02");
    // A query only says it can.
    EXPECT_EQ(send("AddTrack", "Default", true), 1);
    // Four tracks were there before the perform and five after it; the query must leave it at
    // five.
    EXPECT_EQ(root()->getNode()->getEventCount(), 5);
}

// A named kind goes right behind the last selected track, in that track's own list. With Drums,
// Bass and Keys at the top and Bass deciding, the new track lands at index 2; with Kick deciding,
// it lands at index 1 inside Drums.
TEST_F(ArrangeCommandsTest, TheLastSelectedTrackDecidesWhereANamedKindGoes)
{
    addAudioDevice();
    MFolderTrack* drums = folderTrack("Drums");
    MTrackEvent* kick = plainTrack("Kick", drums->getNode());
    plainTrack("Snare", drums->getNode());
    MTrackEvent* bass = plainTrack("Bass");
    plainTrack("Keys");
    // Kick and Bass selected: Bass (the last visited) decides.
    select({kick, bass});
    ASSERT_EQ(send("AddTrack", "Audio"), 1);
    EXPECT_EQ(namesIn(root()->getNode()), (std::vector<std::string>{"Drums", "Bass", "Audio 01", "Keys"}));
    // Kick alone: right after it, inside the folder.
    select({kick});
    ASSERT_EQ(send("AddTrack", "Audio"), 1);
    EXPECT_EQ(namesIn(drums->getNode()), (std::vector<std::string>{"Kick", "Audio 02", "Snare"}));

    // A track inside an automation folder: the new one goes to the end of the project.
    MFolderTrack* automation = folderTrack("Effect Automation");
    // Gives the folder the code of an automation folder. Such a folder must keep only its own
    // tracks, so the selected lane inside it does not decide the place.
    automation->getAttributes().setInt64(PArrangement::kDeviceFolderKey,
                                         int64_t(PArrangement::automationFolderCode(2)));
    MTrackEvent* lane = plainTrack("Reverb", automation->getNode());
    select({lane});
    ASSERT_EQ(send("AddTrack", "MIDI"), 1);
    EXPECT_EQ(namesIn(root()->getNode()),
              (std::vector<std::string>{"Drums", "Bass", "Audio 01", "Keys", "Effect Automation", "MIDI 01"}));
    EXPECT_EQ(namesIn(automation->getNode()), (std::vector<std::string>{"Reverb"}));
}

// The limits are 48 audio tracks, 64 MIDI tracks and one marker track. At a limit the command
// still answers 1, since it was handled with an alert; -1 is kept for the case without an audio
// device. The tests therefore count tracks instead of trusting the result.
TEST_F(ArrangeCommandsTest, EachKindStopsAtItsLimitWithItsAlert)
{
    EXPECT_EQ(send("AddTrack", "Audio"), -1) << "no audio device";
    addAudioDevice();
    // 47 present: the 48th is added, the 49th refused.
    ASSERT_EQ(addAudioTracks(47), 47);
    EXPECT_EQ(send("AddTrack", "Audio"), 1);
    EXPECT_EQ(PAddTracks::countTracks(document, "MAudioTrackEvent"), 48);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(send("AddTrack", "Audio"), 1);
    EXPECT_EQ(PAddTracks::countTracks(document, "MAudioTrackEvent"), 48);
    ASSERT_EQ(messages(), std::vector<std::string>{"Can not add more tracks. The audio track count is at the limit."});

    // 63 go in directly, so that the command itself adds the 64th and meets the limit with the
    // 65th.
    for (int32_t i = 0; i < 63; ++i)
        ASSERT_EQ(PAddTracks::add(document, "MIDI").status, PAddTracks::Status::added);
    EXPECT_EQ(send("AddTrack", "MIDI"), 1);
    EXPECT_EQ(PAddTracks::countTracks(document, "MMidiTrackEvent"), 64) << "the 64th";
    EXPECT_EQ(send("AddTrack", "MIDI"), 1);
    EXPECT_EQ(PAddTracks::countTracks(document, "MMidiTrackEvent"), 64) << "the 65th refused";
    EXPECT_EQ(messages().back(), "Can not add more tracks. The MIDI track count is at the limit.");

    EXPECT_EQ(send("AddTrack", "Marker"), 1);
    // Kept to show that the second command selects this same track instead of making another.
    MEvent* marker = root()->getMarkerEvent();
    ASSERT_NE(marker, nullptr);
    // Clears the selection first, so that the marker track can only be selected by the refused
    // command.
    select({});
    EXPECT_EQ(send("AddTrack", "Marker"), 1);
    EXPECT_EQ(messages().back(), "This project already contains a marker track!");
    EXPECT_TRUE(marker->isSelected()) << "the marker track there is selected";
    EXPECT_EQ(PAddTracks::countTracks(document, "MMarkerTrackEvent"), 1);
    // While recording nothing is added.
    device.recording = true;
    // Compared as a difference because earlier steps of this test have left alerts in the list.
    const size_t before = alerts.records().size();
    EXPECT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::refused);
    ASSERT_EQ(alerts.records().size(), before + 1);
    EXPECT_EQ(messages().back(), "Can not add tracks while recording.");
}

// Checks the dialog without running it: its size, its menu, the range of the count and its state
// before any button is pressed.
TEST_F(ArrangeCommandsTest, TheMultipleDialogAsksTypeAndCount)
{
    auto* dialog = new PAddMultipleTracksDialog();
    EXPECT_EQ(dialog->getFrame().getWidth(), 250);
    EXPECT_EQ(dialog->getFrame().getHeight(), 100);
    // Masked, so the bits of kStyle must all be there while the dialog may carry others as well.
    EXPECT_EQ(dialog->getStyle() & PAddMultipleTracksDialog::kStyle, PAddMultipleTracksDialog::kStyle);
    EXPECT_STREQ(dialog->getName().text(), "Add Multiple Tracks");
    UOptionMenu* type = dialog->getTypeMenu();
    ASSERT_NE(type->getMenu(), nullptr);
    ASSERT_EQ(type->getMenu()->countItems(), 3);
    const char* names[] = {"MIDI", "Audio", "Group Channel"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(type->getMenu()->getItem(i)->getTitle(), names[i]);
        EXPECT_STREQ(PAddMultipleTracksDialog::typeName(i), names[i]);
    }
    // One past the last type and one before the first give null instead of reading outside the
    // names.
    EXPECT_EQ(PAddMultipleTracksDialog::typeName(3), nullptr);
    EXPECT_EQ(PAddMultipleTracksDialog::typeName(-1), nullptr);
    // The count: 1 at first, 1 to 48.
    UValue* count = dialog->getCountBox()->getValue();
    EXPECT_EQ(count->getValue(), 1);
    // Each limit is tried on both sides: 0 is raised to 1 and 49 lowered to 48, while 1, 2, 47 and
    // 48 stay as asked.
    for (const auto& [asked, kept] : {std::pair{0, 1}, {1, 1}, {2, 2}, {47, 47}, {48, 48}, {49, 48}}) {
        count->changeValue(asked);
        EXPECT_EQ(dialog->getCount(), kept) << asked;
    }
    // A dialog that was never confirmed must not count as accepted.
    EXPECT_FALSE(dialog->isAccepted());
    EXPECT_EQ(dialog->clone(), nullptr);
    dialog->release();
}

// The number added is the smallest of three: the count asked for, the room up to 48 and the free
// channels. With 45 tracks there, asking for 10 with 48 free channels gives 3, with 2 free
// channels it gives 2, and asking for 2 gives 2.
TEST_F(ArrangeCommandsTest, MultipleAddsWhatTheRoomAndTheFreeChannelsAllow)
{
    addAudioDevice();
    ASSERT_EQ(addAudioTracks(45), 45);
    struct Case {
        int32_t freeChannels;
        int32_t asked;
        int32_t added;
    };
    // 45 present: room for 3; fewer free channels give fewer.
    for (const Case& c : {Case{48, 10, 3}, Case{2, 10, 2}, Case{48, 2, 2}}) {
        SCOPED_TRACE(c.freeChannels);
        PArrangement* fresh = document;
        const int32_t before = PAddTracks::countTracks(fresh, "MAudioTrackEvent");
        device.freeAudio = c.freeChannels;
        // The type stays at the answer's default, which is audio.
        answer.count = c.asked;
        answer.arm();
        EXPECT_EQ(send("AddTrack", "Multiple"), 1);
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ(PAddTracks::countTracks(fresh, "MAudioTrackEvent") - before, c.added);
        // One step undoes them all.
        root()->getActionProcessor()->undo();
        // The undo also brings the project back to 45 tracks, so each case starts with the same
        // room for 3.
        EXPECT_EQ(PAddTracks::countTracks(fresh, "MAudioTrackEvent"), before);
    }
    device.freeAudio = 48;
    answer.count = 10;
    answer.arm();
    ASSERT_EQ(send("AddTrack", "Multiple"), 1);
    const std::vector<std::string> names = namesIn(root()->getNode());
    // Asserted before the next line, which steps back three places from the end.
    ASSERT_EQ(names.size(), 48u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Audio 46", "Audio 47", "Audio 48"}));
    // Full: the limit's alert, nothing added.
    answer.arm();
    EXPECT_EQ(send("AddTrack", "Multiple"), 1);
    // The dialog is answered as usual; with 48 tracks present the command ends in the alert and
    // still returns 1.
    EXPECT_EQ(messages().back(), "Can not add more tracks. The audio track count is at the limit.");
    EXPECT_EQ(PAddTracks::countTracks(document, "MAudioTrackEvent"), 48);
}

// Covers the place of several new tracks, the selection afterwards, undo, Cancel and a missing
// device. Bass is selected, so three MIDI tracks go between Bass and Keys in the order of their
// numbers.
TEST_F(ArrangeCommandsTest, MultipleMidiTracksGoAfterTheSelectedOneAndCancelAddsNone)
{
    MTrackEvent* bass = plainTrack("Bass");
    plainTrack("Keys");
    select({bass});
    answer.type = PAddMultipleTracksDialog::kMidi;
    answer.count = 3;
    answer.arm();
    ASSERT_EQ(send("AddTrack", "Multiple"), 1);
    EXPECT_EQ(namesIn(root()->getNode()),
              (std::vector<std::string>{"Bass", "MIDI 01", "MIDI 02", "MIDI 03", "Keys"}));
    refresh();
    ASSERT_NE(rows()->getFirstSelected(), nullptr);
    // Of the three new tracks the first is the first selected row.
    EXPECT_STREQ(rows()->getFirstSelected()->getTrackEvent()->getName(), "MIDI 01");
    GActionProcessor* processor = root()->getActionProcessor();
    ASSERT_NE(processor->getUndoAction(), nullptr);
    // A single undo takes away all three, so they were added as one step.
    root()->getActionProcessor()->undo();
    EXPECT_EQ(namesIn(root()->getNode()), (std::vector<std::string>{"Bass", "Keys"}));

    answer.ok = false;
    // Still true from the run above; cleared so that the check below proves the cancelled dialog
    // really came up.
    answer.seen = false;
    answer.arm();
    EXPECT_EQ(send("AddTrack", "Multiple"), 1);
    EXPECT_TRUE(answer.seen);
    // Cancel counts as handled and answers 1, yet only Bass and Keys are there.
    EXPECT_EQ(root()->getNode()->getEventCount(), 2);
    // Audio without the device is refused.
    answer.ok = true;
    answer.type = PAddMultipleTracksDialog::kAudio;
    answer.arm();
    // This fixture has no audio device unless a test adds one, and the refusal is -1 rather than
    // the 1 of a cancelled dialog.
    EXPECT_EQ(send("AddTrack", "Multiple"), -1);
    EXPECT_EQ(root()->getNode()->getEventCount(), 2);
}

// Removing works in one list at a time, the one that holds the first selected track. Kick comes
// first, so Kick and Snare leave Drums, while Bass, selected as well but at the top level, stays.
TEST_F(ArrangeCommandsTest, RemovingTakesOnlyTheFirstTracksFolderAndSelectsTheRowAbove)
{
    MTrackEvent* intro = plainTrack("Intro");
    MFolderTrack* drums = folderTrack("Drums");
    MTrackEvent* kick = plainTrack("Kick", drums->getNode());
    MTrackEvent* snare = plainTrack("Snare", drums->getNode());
    MTrackEvent* bass = plainTrack("Bass");
    EXPECT_EQ(send("Project", "Remove Track", true), -1) << "nothing selected";
    select({kick, snare, bass});
    EXPECT_EQ(send("Project", "Remove Track", true), 1);
    EXPECT_EQ(drums->getNode()->getEventCount(), 2) << "a query removes nothing";
    ASSERT_EQ(send("Project", "Remove Track"), 1);
    EXPECT_EQ(namesIn(drums->getNode()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(root()->getNode()), (std::vector<std::string>{"Intro", "Drums", "Bass"}));
    // The row above the first removed one (the folder) is selected, with Bass still.
    EXPECT_TRUE(drums->isSelected());
    EXPECT_TRUE(bass->isSelected());
    EXPECT_FALSE(intro->isSelected());
    root()->getActionProcessor()->undo();
    // Both tracks come back in their old order after one undo.
    EXPECT_EQ(namesIn(drums->getNode()), (std::vector<std::string>{"Kick", "Snare"}));

    // Punched in: refused both as a query and performed.
    select({intro});
    // Only the flag changes between the refusals and the success below, so the recording state
    // alone decides.
    transport.punchedIn = true;
    EXPECT_EQ(send("Project", "Remove Track", true), -1);
    EXPECT_EQ(send("Project", "Remove Track"), -1);
    EXPECT_EQ(root()->getNode()->getEventCount(), 3);
    transport.punchedIn = false;
    EXPECT_EQ(send("Project", "Remove Track"), 1);
    EXPECT_EQ(namesIn(root()->getNode()), (std::vector<std::string>{"Drums", "Bass"}));
}

// Each lane stands for one state: empty and open, used and closed, used and open, used but hidden.
// After the command only the second is open: the empty one and the later used one are closed, and
// the hidden one keeps its flags.
TEST_F(ArrangeCommandsTest, ShowUsedAutomationOpensTheFirstUsedLaneAndTheFoldersAround)
{
    MFolderTrack* outer = folderTrack("Outer");
    MFolderTrack* inner = folderTrack("Inner", outer->getNode());
    // Both folders start closed, so that their open flags at the end must come from the command.
    for (MTrackEvent* folderEvent : {static_cast<MTrackEvent*>(outer), static_cast<MTrackEvent*>(inner)})
        folderEvent->setTrackFlags(folderEvent->getTrackFlags() & ~PTrackList::kTrackOpen);
    MTrackEvent* bass = plainTrack("Bass", inner->getNode());
    auto* automation = new MAutomationNode("Automation");
    bass->setAutomation(automation);
    // The track keeps the node from here on; the pointer stays usable because the track holds it.
    automation->release();
    std::vector<MAutomationTrackEvent*> lanes;
    for (int32_t tag = 1; tag <= 4; ++tag) {
        auto* lane = new MAutomationTrackEvent(nullptr, tag);
        automation->addEvent(lane);
        lanes.push_back(lane);
    }
    lanes[0]->setTrackFlags(PTrackList::kTrackOpen); // empty, open
    lanes[1]->getNode()->addEvent(new test::TestEvent(1.0, 1.0));
    lanes[2]->getNode()->addEvent(new test::TestEvent(2.0, 1.0));
    lanes[2]->setTrackFlags(PTrackList::kTrackOpen);
    // A lane inside a device track is never touched.
    lanes[3]->setTrackFlags(PTrackList::kTrackHidden);
    lanes[3]->getNode()->addEvent(new test::TestEvent(1.0, 1.0));

    ASSERT_EQ(send("Project", "Show Used Automation"), 1);
    EXPECT_EQ(lanes[0]->getTrackFlags() & PTrackList::kTrackOpen, 0u);
    EXPECT_NE(lanes[1]->getTrackFlags() & PTrackList::kTrackOpen, 0u) << "the first used lane";
    EXPECT_EQ(lanes[2]->getTrackFlags() & PTrackList::kTrackOpen, 0u) << "only the first";
    EXPECT_EQ(lanes[3]->getTrackFlags(), PTrackList::kTrackHidden);
    // Opening a lane is not enough to see it: the automation node has to be expanded and each
    // folder around the track opened, not just the nearest.
    EXPECT_TRUE(automation->isExpanded());
    EXPECT_NE(outer->getTrackFlags() & PTrackList::kTrackOpen, 0u);
    EXPECT_NE(inner->getTrackFlags() & PTrackList::kTrackOpen, 0u);

    ASSERT_EQ(send("Project", "Hide All Automation"), 1);
    // Covers the first three lanes only, as the fourth is the hidden one.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(lanes[size_t(i)]->getTrackFlags() & PTrackList::kTrackOpen, 0u) << i;
    EXPECT_FALSE(automation->isExpanded());
    EXPECT_EQ(send("Project", "Hide All Automation", true), 1);
}

TEST_F(ArrangeCommandsTest, TrackColourNeedsASelectedRow)
{
    MTrackEvent* bass = plainTrack("Bass");
    plainTrack("Keys");
    // Without a selection the query answers 0 here, where "Remove Track" answers -1. Callers must
    // not treat the two alike.
    EXPECT_EQ(send("Project", "TrackColor", true), 0) << "nothing selected";
    select({bass});
    EXPECT_EQ(send("Project", "TrackColor", true), 1);
    // An action without a "Color" attribute is performed as well; the next test shows that this
    // takes colours away.
    EXPECT_EQ(send("Project", "TrackColor"), 1);
}

// The track's own colour (-1 without one) and its event colour index (-1 without one).
std::pair<int64_t, int64_t> colourOf(MTrackEvent* track)
{
    int64_t direct = -1;
    int64_t index = -1;
    // Set again after a failed read, so the result does not depend on what getInt64 leaves in the
    // variable.
    if (!track->getAttributes().getInt64(MEventImage::kColorAttribute, direct))
        direct = -1;
    if (!track->getAttributes().getInt64(MEventImage::kColorIndexAttribute, index))
        index = -1;
    return {direct, index};
}

// Colouring replaces both ways a track can hold a colour. Bass starts with index 3, Keys with a
// colour of its own and Drums with none. Applying 0xC02010 to Bass and Drums gives both that
// colour and no index, and applying no colour leaves them with neither.
TEST_F(ArrangeCommandsTest, TrackColourColoursTheSelectedTracksInOneUndoStep)
{
    // One row above per case, taken away once the colour is applied.
    std::vector<MTrackEvent*> above{plainTrack("Top 1"), plainTrack("Top 2")};
    MTrackEvent* bass = plainTrack("Bass");
    MTrackEvent* keys = plainTrack("Keys");
    MTrackEvent* drums = plainTrack("Drums");
    bass->getAttributes().setInt64(MEventImage::kColorIndexAttribute, 3);
    keys->getAttributes().setInt64(MEventImage::kColorAttribute, 0x102030);
    GActionProcessor* processor = root()->getActionProcessor();
    ASSERT_NE(processor, nullptr);
    using Colours = std::vector<std::pair<int64_t, int64_t>>;
    // Reads all three tracks each time, so an unwanted change to Keys, which is never selected,
    // shows up too.
    auto colours = [&] { return Colours{colourOf(bass), colourOf(keys), colourOf(drums)}; };
    const Colours before{{-1, 3}, {0x102030, -1}, {-1, -1}};
    ASSERT_EQ(colours(), before);

    struct Case {
        const char* what;
        bool withColour;
        Colours after;
    };
    const Case cases[] = {
        {"a colour", true, {{0xC02010, -1}, {0x102030, -1}, {0xC02010, -1}}},
        {"no colour takes it away", false, {{-1, -1}, {0x102030, -1}, {-1, -1}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Keys lies between the two selected rows and must be skipped.
        select({bass, drums});
        // Counted before the action, since undone steps from an earlier case may affect the total.
        const int32_t steps = processor->countUndoActions();
        auto* action = new GAction("Project", "TrackColor");
        if (c.withColour) {
            // Handed over: a colour is no shared object.
            action->addAttribute("Color", new UColor(uint32_t(0xC02010)), true);
        }
        FMessage message{uint32_t(kActionPerform)};
        // The extra reference keeps the action readable for countSubActions after the message has
        // been handled.
        action->retain();
        message.setObject("Action", action, 1);
        EXPECT_EQ(offerMessage(controller, &message), 1);
        EXPECT_EQ(action->countSubActions(false), 2) << "one per selected row";
        action->release();
        EXPECT_EQ(colours(), c.after);
        EXPECT_EQ(processor->countUndoActions(), steps + 1) << "one undo step";
        EXPECT_TRUE(root()->isModified());

        // A row taken away above moves every row: undo still reaches the coloured tracks.
        EXPECT_EQ(colourOf(above[i]), (std::pair<int64_t, int64_t>{-1, -1}));
        // At first the rows are Top 1, Top 2, Bass, Keys, Drums. With Top 1 gone, row 2 is Keys
        // instead of Bass, so an undo that went by row number would colour the wrong track.
        ASSERT_TRUE(root()->getNode()->removeEvent(above[i]));
        // The list gave up its reference with the removal, so the test has to drop it.
        above[i]->release();
        refresh();
        processor->undo();
        EXPECT_EQ(colours(), before);
        processor->redo();
        EXPECT_EQ(colours(), c.after);
        // The last undo leaves the colours as they began, which the next case relies on.
        processor->undo();
        EXPECT_EQ(colours(), before);
    }
}

// Each name leads to the maker of a fixed kind: Pool 0, Markers 1, MasterTrack 2 and Notepad 5. A
// query answers 1 without calling the maker, and performing calls it with `show` set to true.
TEST_F(ArrangeCommandsTest, TheProjectMenusToolWindowsOpenByKind)
{
    PArrangeController::setToolWindowMaker(0, &recordOpen<0>);
    PArrangeController::setToolWindowMaker(1, &recordOpen<1>);
    PArrangeController::setToolWindowMaker(2, &recordOpen<2>);
    PArrangeController::setToolWindowMaker(5, &recordOpen<5>);
    for (const char* name : {"Open Pool", "Open Markers", "Open MasterTrack", "Notepad"})
        EXPECT_EQ(send("Project", name, true), 1) << name;
    EXPECT_TRUE(gOpened.empty()) << "queries open nothing";
    for (const char* name : {"Open Pool", "Open Markers", "Open MasterTrack", "Notepad"})
        EXPECT_EQ(send("Project", name), 1) << name;
    EXPECT_EQ(gOpened, (std::vector<Opened>{{0, true}, {1, true}, {2, true}, {5, true}}));
    // Names the table does not hold go on to the editor: not this unit's.
    EXPECT_EQ(send("Project", "Beat Calculator"), 0);
}

// The setup dialog is reached in two ways, the Setup command and a click with tag 3 on the
// transport display. The installed runner records both, and neither may reach it during recording.
TEST_F(ArrangeCommandsTest, SetupRunsTheInstalledDialogNeverWhileRecording)
{
    // Relies on the fixture taking the runner away after each test.
    EXPECT_EQ(send("Project", "Setup", true), -1) << "no dialog installed";
    PArrangeController::setSetupDialogRunner(&recordSetup);
    EXPECT_EQ(send("Project", "Setup", true), 1);
    EXPECT_EQ(send("Project", "Setup"), 1);
    // The transport display's click opens it without taking the transport's state; only
    // tag 3 does, and every click is handled.
    EXPECT_EQ(sendNamed("TD Mouse Down", 3), 1);
    EXPECT_EQ(sendNamed("TD Mouse Down", 2), 1);
    EXPECT_EQ(sendNamed("TD Mouse Down", 4), 1);
    transport.punchedIn = true;
    EXPECT_EQ(send("Project", "Setup", true), -1);
    EXPECT_EQ(send("Project", "Setup"), -1);
    // The click is still reported as handled while punched in, although no dialog runs; the list
    // below shows that.
    EXPECT_EQ(sendNamed("TD Mouse Down", 3), 1);
    // Exactly two runs: the command with true, then the click with false. The clicks with tags 2
    // and 4 and the tries during recording have left no entry.
    EXPECT_EQ(gSetupRuns, (std::vector<std::pair<PArrangement*, bool>>{{document, true}, {document, false}}));
}

// A query and a perform may differ on purpose. Several commands here are offered with 1 and then
// answer -1 when performed, some with an alert that tells why and some without a word.
TEST_F(ArrangeCommandsTest, RefusalsWithTheirAlerts)
{
    // No MIDI track: nothing to export.
    EXPECT_EQ(send("File", "Export MIDI File", true), 0);
    // Performed in spite of the query's 0, the command has to refuse by itself and give the
    // reason.
    EXPECT_EQ(send("File", "Export MIDI File"), -1);
    ASSERT_EQ(messages(), std::vector<std::string>{"This project contains no MIDI track!"});
    // The locators on one place: no mixdown.
    gTransport().setLocators(TTime(gSecondsDomain, 4.0), TTime(gSecondsDomain, 4.0));
    EXPECT_EQ(send("File", "Export Audio Mixdown", true), 1);
    EXPECT_EQ(send("File", "Export Audio Mixdown"), -1);
    EXPECT_EQ(messages().back(), "The left and right locators must be set!");
    // No project filter handler: no export of any name; no folder save installed.
    EXPECT_EQ(send("Export", "Older Song", true), -1);
    // An empty format name is refused like an unknown one.
    EXPECT_EQ(send("Export", ""), -1);
    EXPECT_EQ(send("File", "Save Project to New Folder", true), 1);
    EXPECT_EQ(send("File", "Save Project to New Folder"), -1);
    // The pool window extracts a movie's sound: offered, but refused here.
    EXPECT_EQ(send("File", "Import Audio from Video", true), 1);
    EXPECT_EQ(send("File", "Import Audio from Video"), -1);
    // An audio CD import needs a grabber: without one it is not offered and does nothing.
    ASSERT_EQ(AudioCDGrabber::current(), nullptr);
    EXPECT_EQ(send("File", "Import from Audio CD", true), 0);
    EXPECT_EQ(send("File", "Import from Audio CD"), -1);
    {
        // The grabber counts only while it lives: inside this block the import is offered, and
        // after it the answer is 0 again. The opener finds no disc, so an offer does not depend on
        // one being present.
        LinuxAudioCDGrabber grabber([](const std::string&) { return std::unique_ptr<AudioCDDisc>(); }, {});
        EXPECT_EQ(send("File", "Import from Audio CD", true), 1);
    }
    EXPECT_EQ(send("File", "Import from Audio CD", true), 0);
    // A message without an action.
    FMessage bare{uint32_t(kActionPerform)};
    // Must be answered without reading the absent action.
    EXPECT_EQ(offerMessage(controller, &bare), -1);
    // Only the MIDI export and the mixdown have shown an alert; the other refusals were silent.
    EXPECT_EQ(messages().size(), 2u);
}

// The question has three outcomes: "Create" answers 0 and leaves the command to others, "Cancel"
// answers -1, and "No" goes on to choose a file for the open project.
TEST_F(ArrangeCommandsTest, ImportMidiFileAsksFirst)
{
    alerts.press("Create");
    EXPECT_EQ(send("File", "Import MIDI File"), 0) << "the application makes the new project";
    alerts.press("Cancel");
    EXPECT_EQ(send("File", "Import MIDI File"), -1);
    alerts.press("No");
    EXPECT_EQ(send("File", "Import MIDI File"), -1) << "no file chosen";
    // Three copies of the same text, one question for each of the three calls.
    EXPECT_EQ(messages(), (std::vector<std::string>(3, "Do you want to create a new project?")));
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Create", "No", "Cancel"}));
}

// The file comes from csvmidi instead of the program's own writer, so a mistake shared by reader
// and writer cannot hide. The tool has to be installed, or the assertion on its exit code stops
// the test.
TEST_F(ArrangeCommandsTest, ImportMidiFileMergesAFileMadeByAnOutsideTool)
{
    // One track with two notes, written by csvmidi.
    const std::filesystem::path csv = folder / "song.csv";
    // The umlaut checks that a path outside ASCII gets through the dialog and the reader.
    const std::filesystem::path midi = folder / "Bläser.mid";
    {
        std::ofstream out(csv);
        // The header line asks for format 1 with two tracks at 480 ticks per quarter note. The
        // first track holds only the tempo, the second two notes of one quarter each.
        out << "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
               "2, 0, Start_track\n2, 0, Title_t, \"Horns\"\n2, 0, Note_on_c, 0, 60, 100\n"
               "2, 480, Note_off_c, 0, 60, 0\n2, 480, Note_on_c, 0, 64, 100\n2, 960, Note_off_c, 0, 64, 0\n"
               "2, 960, End_track\n0, 0, End_of_file\n";
    }
    // The quotes keep the shell from splitting a path that contains spaces.
    const std::string command = "csvmidi '" + csv.string() + "' '" + midi.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    MTrackEvent* bass = plainTrack("Bass");
    (void)bass;
    alerts.press("No");
    files.choose({midi.string()});
    ASSERT_EQ(send("File", "Import MIDI File"), 1);
    // Merged: the project's own track stays, the file's track comes beside it.
    EXPECT_EQ(PAddTracks::countTracks(document, "MMidiTrackEvent"), 1);
    EXPECT_EQ(namesIn(root()->getNode()).front(), "Bass");
    // The folder is remembered under "MIDI Files".
    FNPath remembered(kPathFolder);
    // Loaded into a fresh path, so the folder can only come from the stored default.
    ASSERT_TRUE(remembered.loadDefault("MIDI Files"));
    EXPECT_EQ(std::filesystem::path(remembered.nativePath()), folder);
    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests().back().title, "Import MIDI");
}

// The dialog must start in the stored folder, the written file must be readable by midicsv, and
// saving somewhere else must not change what is stored.
TEST_F(ArrangeCommandsTest, ExportMidiFileWritesWhatAnOutsideToolReadsAndKeepsTheStoredFolder)
{
    ASSERT_EQ(PAddTracks::add(document, "MIDI").status, PAddTracks::Status::added);
    EXPECT_EQ(send("File", "Export MIDI File", true), 1);
    const std::filesystem::path stored = folder / "Stored";
    std::filesystem::create_directories(stored);
    // Differs from the folder the file is saved to, or the last check could not tell whether the
    // save had overwritten it.
    FNPath(stored.c_str(), kPathFolder).storeAsDefault("MIDI Files");
    // Cancelled: nothing written.
    files.cancel();
    EXPECT_EQ(send("File", "Export MIDI File"), -1);
    const std::filesystem::path midi = folder / "Übung.mid";
    files.choose({midi.string()});
    // Answers the question about the file type; the header read back below must then show format
    // 1.
    alerts.press("Type 1");
    ASSERT_EQ(send("File", "Export MIDI File"), 1);
    // The cancelled dialog counts as the first request.
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests().back().title, "Export MIDI File");
    EXPECT_EQ(std::filesystem::path(files.requests().back().startFolder), stored);
    EXPECT_EQ(files.requests().back().mode, dialogs::DialogMode::saveFile);
    const std::string csv = (folder / "out.csv").string();
    const std::string command = "midicsv '" + midi.string() + "' '" + csv + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(csv);
    std::string header;
    std::getline(in, header);
    // rfind with position 0 looks only at the start of the line, so this tests for a prefix. The
    // rest of the header, such as the track count, is left open.
    EXPECT_EQ(header.rfind("0, 0, Header, 1, ", 0), 0u) << header;
    // Onto a folder: refused with the reason, the folder stays as it was.
    const size_t alertsBefore = alerts.records().size();
    files.choose({stored.string()});
    EXPECT_EQ(send("File", "Export MIDI File"), -1);
    EXPECT_TRUE(std::filesystem::is_directory(stored));
    // One new alert, the refusal itself: asking for the type first would have made it two.
    ASSERT_EQ(alerts.records().size(), alertsBefore + 1) << "no type is asked for a target refused";
    EXPECT_FALSE(alerts.records().back().request.message.empty());
    // The save leaves the stored folder where it was.
    FNPath remembered(kPathFolder);
    ASSERT_TRUE(remembered.loadDefault("MIDI Files"));
    EXPECT_EQ(std::filesystem::path(remembered.nativePath()), stored);
}

// Three small answers of the controller. The inspector command flips a value between 0 and its
// maximum, and the compare message matches the controller's document but not the root inside it.
TEST_F(ArrangeCommandsTest, TheInspectorSwitchAndModelCompare)
{
    EXPECT_EQ(controller->getInspectorValue()->getValue(), 0);
    EXPECT_EQ(send("Editors", "Show/Hide Inspector"), 1);
    EXPECT_EQ(controller->getInspectorValue()->getValue(), controller->getInspectorValue()->getMax());
    EXPECT_EQ(send("Editors", "Show/Hide Inspector"), 1);
    EXPECT_EQ(controller->getInspectorValue()->getValue(), 0);
    FMessage compare("ModelCompare");
    compare.setObject("Model", document, 0);
    EXPECT_EQ(offerMessage(controller, &compare), 1);
    // Puts the root in place of the document under the same name in the same message.
    compare.setObject("Model", root(), 0);
    EXPECT_EQ(offerMessage(controller, &compare), 0);
    // A tool of another kind is not configured here.
    FMessage configure("ToolConfigure");
    // The message carries no tool at all, and the controller leaves it to others with 0.
    EXPECT_EQ(offerMessage(controller, &configure), 0);
}

TEST_F(ArrangeCommandsTest, AChangedEventColourSetMarksOnlyItsOwnProjectChanged)
{
    auto* colors = new UColorSet("Event Colors");
    colors->setColor("Red", UColor(0xff0000), 0);
    // Makes this set the project's own, which is what the controller has to recognise.
    root()->getAttributes().setObject(MEventImage::kEventColorsAttribute, colors, 1, true);
    auto* other = new UColorSet("Other");
    // The foreign set goes first, while the project is still unmodified. The other way round, the
    // check for "not modified" could not hold.
    for (UColorSet* set : {other, colors}) {
        auto* action = new GAction("Color", "Setup Changed");
        action->addAttribute("ColorSet", set, false);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 1);
        const int32_t result = offerMessage(controller, &message);
        if (set == other) {
            EXPECT_EQ(result, 0) << "another project's colours";
            EXPECT_FALSE(root()->isModified());
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(root()->isModified());
        }
    }
    other->release();
}

// An idle message copies the transport's sample rate into the setup, but only for the active
// project.
TEST_F(ArrangeCommandsTest, TheIdlePassTakesTheTransportsRate)
{
    // Added and made active first, because an inactive project's setup is left alone, as the
    // second half shows.
    MProject::instance().addRoot(root());
    MProject::instance().activateRoot(root());
    PArrangeSetup* setup = document->getSetup();
    // Starts at 44100 while the transport is set to 48000, so the change can be seen.
    setup->sampleRate = 44100.0f;
    gTransport().setSampleRate(48000.0f);
    FMessage idle{uint32_t(UController::kIdleMessage)};
    offerMessage(controller, &idle);
    EXPECT_EQ(setup->sampleRate, 48000.0f);
    // Another project active: this one's setup stays.
    PArrangement* other = new PArrangement(nullptr);
    MProject::instance().addRoot(other->getRoot());
    MProject::instance().activateRoot(other->getRoot());
    gTransport().setSampleRate(96000.0f);
    offerMessage(controller, &idle);
    // The transport is at 96000 by now; the old 48000 shows that the inactive project was skipped.
    EXPECT_EQ(setup->sampleRate, 48000.0f);
    // Both roots leave the project list before their documents are released, so the list never
    // points at a destroyed root.
    MProject::instance().removeRoot(other->getRoot());
    MProject::instance().removeRoot(root());
    other->release();
}

TEST_F(ArrangeCommandsTest, TheContextMenuOffersTheInfoSwitch)
{
    auto* editor = new MTimeEditController();
    editor->addContext(context);
    // One more reference for the time in the editor; the fixture still releases its own at the
    // end.
    controller->retain();
    ASSERT_TRUE(editor->addUnit(controller));
    // The controller reaches the info value through this editor, so it has to be set before the
    // menu is asked for.
    controller->setController(editor);
    UValue* info = editor->getShowInfoValue();
    ASSERT_NE(info, nullptr);
    // The title names what a click will do, not the present state: with the line shown (1) the
    // menu offers "Hide Info" under tag 1000, and with it hidden (0) "Show Info" under tag 1001.
    for (const auto& [shown, title, tag] :
         {std::tuple{1, "Hide Info", 1000}, std::tuple{0, "Show Info", 1001}}) {
        SCOPED_TRACE(title);
        info->changeValue(shown);
        // Starts with an item of its own, to show that the controller adds behind what is there.
        // Cut, a separator and the switch make the minimum of three.
        UContextMenu menu;
        menu.appendItem("Cut", 7);
        FMessage message{uint32_t(kContextMenu)};
        // The menu lives on the stack, so the message must not take it over.
        message.setObject("ContextMenu", &menu, 0);
        controller->handleMessage(&message);
        UMenu* items = menu.getMenu();
        ASSERT_GE(items->countItems(), 3);
        const int32_t last = items->countItems() - 1;
        EXPECT_EQ(items->getItem(last)->getTitle(), title);
        EXPECT_EQ(items->getItem(last)->getTag(), tag);
        EXPECT_EQ(items->getItem(last)->getTarget(), controller);
        EXPECT_TRUE(items->getItem(last - 1)->isSeparator());
        // The item's own message switches the info line.
        FMessage chosen{uint32_t(UController::kMenuCommandMessage)};
        chosen.setInt("Tag", tag);
        EXPECT_EQ(offerMessage(controller, &chosen), 1);
        // Tag 1001 turns the line on and tag 1000 turns it off, so each pass ends in the opposite
        // of the state it began with.
        EXPECT_EQ(info->getValue(), tag == 1001 ? 1 : 0);
    }
    editor->removeUnit(controller);
    editor->removeContext(context);
    editor->release();
}

// The track views as insertMedia reaches them.
class RecordingViews : public PTrackViewList {
public:
    using PTrackViewList::PTrackViewList;
    // Notes what an action carries instead of carrying it out, and answers true to every message.
    bool handleMessage(FMessage* message) override
    {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (message->isID(kActionPerform) && action) {
            name = std::string(action->getCategory().text()) + "/" + action->getName().text();
            auto* matrix = dynamic_cast<MTransferMatrix*>(action->getAttribute("Transfer"));
            // -1 marks an action without a transfer, as opposed to 0 for an empty one.
            entries = matrix ? int32_t(matrix->getEntries().size()) : -1;
            // Offsets are added behind those of earlier messages and never cleared, so a test has
            // to check them before it sends another.
            for (size_t i = 0; matrix && i < matrix->getEntries().size(); ++i)
                offsets.push_back(matrix->getEntries()[i].offset);
            selectedTrack = action->getIntAttribute("SelectedTrack");
        }
        return true;
    }
    std::string name;
    int32_t entries = 0;
    // -1 cannot be mistaken for the 0 that is read when the attribute is absent.
    int32_t selectedTrack = -1;
    std::vector<double> offsets;
};

// insertMedia wraps the list's objects into one "Edit/Insert" action and sends it to the views. Of
// the three objects here the point is left out, so two entries arrive, both at offset 0.
TEST_F(ArrangeCommandsTest, InsertMediaSendsAnInsertWithTheTransfer)
{
    auto* views = new RecordingViews(rows(), context);
    auto* first = new MListNode("One");
    auto* second = new MListNode("Two");
    UPoint notShared(1, 2);
    CmLinkedList list;
    // The list must not own its content: the point lies on the stack, and the test releases the
    // two nodes itself.
    list.setOwnershipMode(CmContainer::Mode(0));
    list.add(first);
    list.add(&notShared);
    list.add(second);
    controller->insertMedia(list, views, true);
    EXPECT_EQ(views->name, "Edit/Insert");
    EXPECT_EQ(views->entries, 2) << "only shared objects travel";
    EXPECT_EQ(views->offsets, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(views->selectedTrack, 1);
    // Put back so that the 0 below must come from the second action.
    views->selectedTrack = -1;
    controller->insertMedia(list, views, false);
    EXPECT_EQ(views->selectedTrack, 0) << "no \"SelectedTrack\"";
    first->release();
    second->release();
    views->release();
}

}} // namespace
} // namespace lumetra
