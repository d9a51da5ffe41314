// The Audio menu's dispatcher: every command of its table reaches its handler under the
// categories it is listed for and maps the handler's answer; unknown commands pass on; the
// process categories go to the process handler. The target collection takes directly
// selected audio events with a clip, skips locked ones and those a range only touches.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "model/MListNode.h"
#include "framework/GPreference.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/preferences/GPreferenceManager.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/controls/UValue.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

bool gAnswer = true;
std::vector<std::string> gCalls;

bool recorder(MEditContextHolder&, GAction& action, bool checkOnly)
{
    gCalls.push_back(std::string(action.getCategory().text()) + "/" + action.getName().text() +
                     (checkOnly ? " check" : " do"));
    return gAnswer;
}

// A part that answers as an audio part, with a node of its own for its events.
class FakeAudioPart : public MEvent {
public:
    explicit FakeAudioPart(double start) : start_(start), node_(new MListNode("Part")) {}
    ~FakeAudioPart() override { node_->release(); }
    bool isA(const char* name) const override { return std::string(name) == "MAudioPartEvent" || MEvent::isA(name); }
    bool isPartEvent() const override { return true; }
    MDataNode* getNode() const override { return node_; }
    double getStart() const override { return start_; }
    double getLength() const override { return 10.0; }
    MListNode* events() const { return node_; }

private:
    double start_;
    MListNode* node_;
};

struct Listed {
    const char* category; // null: any
    const char* name;
    int32_t onTrue, onFalse;
};

const Listed kTable[] = {
    {nullptr, "Open Process History", 1, -1},
    {nullptr, "Open Fade Editors", 1, -1},
    {nullptr, "To Origin", 1, -1},
    {nullptr, "Apply Fade Curve", 1, -1},
    {nullptr, "Apply Crossfade Curves", 1, -1},
    {nullptr, "Apply Crossfade Length", 1, -1},
    {nullptr, "Bounce", 1, -1},
    {nullptr, "Sync Point To Cursor", 1, -1},
    {nullptr, "Adjust Fades to Range", 1, -1},
    {"Audio", "Freeze Edits", 1, -1},
    {"Audio", "Crossfade", 1, -1},
    {"Audio", "Remove Fades", 1, -1},
    {"Audio", "Dissolve Part", 1, 0},
    {"Audio", "Events to Part", 2, 0},
    {"Audio", "Close Gaps", 1, -1},
    {"Hitpoints", "Create Audio Slices", 1, -1},
    {"Hitpoints", "Create Groove Quantize", 1, -1},
    {"Hitpoints", "Quantize Audio", 1, -1},
    {"Hitpoints", "Divide Audio Events", 1, -1},
    {"MIDI", "Quantize", 1, 0},
};

class AudioFunctionsTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        gCalls.clear();
        gAnswer = true;
        clip = makeClip("Take", 44100.0, 441000);
        editor = new TestEditor(root, node);
    }
    void TearDown() override
    {
        for (const Listed& row : kTable)
            MAudioEventOperations::installHandler(row.category, row.name, nullptr);
        MAudioEventOperations::installHandler("Audio", "Freeze Edits", &freezeEdits);
        MAudioEventOperations::installHandler("Audio", "Close Gaps", &closeGaps);
        MAudioEventOperations::installHandler("Audio", "Remove Fades", &removeFades);
        MAudioEventOperations::installHandler(nullptr, "Apply Crossfade Length", &applyCrossfadeLengthCommand);
        MAudioEventOperations::installHandler(nullptr, "Apply Fade Curve", &applyFadeCurveCommand);
        MAudioEventOperations::installHandler(nullptr, "Apply Crossfade Curves", &applyCrossfadeCurvesCommand);
        MAudioEventOperations::installHandler(nullptr, "To Origin", &moveEventsToOrigin);
        MAudioEventOperations::installHandler(nullptr, "Sync Point To Cursor", &syncPointToCursor);
        MAudioEventOperations::installHandler("Audio", "Dissolve Part", &dissolvePart);
        MAudioEventOperations::installHandler("Audio", "Events to Part", &eventsToPart);
        MAudioEventOperations::installHandler("Hitpoints", "Create Audio Slices", &createAudioSlices);
        MAudioEventOperations::installHandler("Hitpoints", "Create Groove Quantize", &createGrooveQuantize);
        MAudioEventOperations::installHandler("Hitpoints", "Quantize Audio", &quantizeAudio);
        MAudioEventOperations::installHandler("Hitpoints", "Divide Audio Events", &divideAudioEvents);
        MAudioEventOperations::installHandler("MIDI", "Quantize", &quantizeAudioEvents);
        resetAudioFunctionsForTesting();
        delete editor;
        clip->release();
        AudioFixture::TearDown();
    }
    int32_t send(const char* category, const char* name, bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction(category, name));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    MAudioEvent* event(double start, double seconds)
    {
        return place(makeEvent(clip, start, 0.0, seconds * 44100.0));
    }

    PAudioClip* clip = nullptr;
    TestEditor* editor = nullptr;
};

// Each listed command under its own category (and, for the first nine, under others too)
// reaches its handler once and maps true and false as listed; under a category it is not
// listed for it is not one of these commands.
TEST_F(AudioFunctionsTest, EveryListedCommandMapsItsHandlersAnswer)
{
    for (const Listed& row : kTable)
        ASSERT_TRUE(MAudioEventOperations::installHandler(row.category, row.name, &recorder)) << row.name;
    for (const Listed& row : kTable) {
        const std::vector<const char*> categories =
            row.category ? std::vector<const char*>{row.category} : std::vector<const char*>{"Audio", "Edit", "Other"};
        for (const char* category : categories) {
            SCOPED_TRACE(std::string(category) + "/" + row.name);
            for (const bool answer : {true, false}) {
                gAnswer = answer;
                gCalls.clear();
                EXPECT_EQ(send(category, row.name, !answer), answer ? row.onTrue : row.onFalse);
                EXPECT_EQ(gCalls, std::vector<std::string>{std::string(category) + "/" + row.name +
                                                           (answer ? " do" : " check")});
            }
        }
    }
    // Listed under another category: not this command.
    gCalls.clear();
    EXPECT_EQ(send("MIDI", "Close Gaps"), 0);
    EXPECT_EQ(send("Hitpoints", "Quantize"), 0);
    EXPECT_TRUE(gCalls.empty());
}

// What no handler of the table takes: "Calculate" and other hitpoint and MIDI names pass on;
// the process categories, every other category and the unclaimed "Audio" names go to the
// process handler, which answers 0 for what is not its own.
TEST_F(AudioFunctionsTest, UnlistedCommandsPassOnOrGoToTheProcessHandler)
{
    struct Row {
        const char* category;
        const char* name;
        int32_t withoutHandler;
        bool reachesProcess;
    };
    const Row rows[] = {
        {"Hitpoints", "Calculate", 0, false},      {"MIDI", "Legato", 0, false},
        {"Audio", "Find Selected in Pool", 0, true}, {"Process", "Gain", -1, true},
        {"Process Plugin", "Overdrive", -1, true},   {"Analyze", "Statistics", -1, true},
        {"Edit", "Cut", 0, true},                    {"audio", "Freeze Edits", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.category) + "/" + row.name);
        gCalls.clear();
        setProcessSelectedAudio(nullptr);
        EXPECT_EQ(send(row.category, row.name), row.withoutHandler);
        setProcessSelectedAudio([](MEditContextHolder&, GAction& action, bool checkOnly) -> int32_t {
            gCalls.push_back(std::string(action.getName().text()) + (checkOnly ? " check" : " do"));
            return 7;
        });
        EXPECT_EQ(send(row.category, row.name, true), row.reachesProcess ? 7 : 0);
        EXPECT_EQ(gCalls.size(), row.reachesProcess ? 1u : 0u);
    }
    // A command whose handler is not there yet shows disabled.
    EXPECT_EQ(send("Audio", "Crossfade"), -1);
    EXPECT_FALSE(MAudioEventOperations::installHandler("Audio", "Bounce", &recorder)) << "listed under any category";
}

// The editors' entry: a query message asks, any other message carries out; something that
// is not an edit-context holder passes on.
TEST_F(AudioFunctionsTest, TheEditorsEntryTellsAQueryFromAPerform)
{
    MAudioEventOperations::installHandler(nullptr, "Bounce", &recorder);
    FReleasedPtr<GAction> action(new GAction("Audio", "Bounce"));
    FReleasedPtr<FMessage> query(new FMessage(kActionQuery));
    FReleasedPtr<FMessage> perform(new FMessage(kActionPerform));
    MAudioEventOperations& operations = MAudioEventOperations::get();
    EXPECT_EQ(operations.performAction(editor, action.get(), query.get()), 1);
    EXPECT_EQ(operations.performAction(editor, action.get(), perform.get()), 1);
    EXPECT_EQ(operations.performAction(clip, action.get(), perform.get()), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Audio/Bounce check", "Audio/Bounce do"}));
    // Audio events and tracks hand out these operations once the layer installed them.
    installAudioEventOperations();
    EXPECT_EQ(&audioEventOperations(), &operations);
}

// Against an event from 1 s to 2 s: a range overlaps only when it reaches into it; one that
// ends where the event starts, or starts where it ends, takes nothing.
TEST_F(AudioFunctionsTest, ARangeTakesOnlyTheEventsItReachesInto)
{
    struct Row {
        double start, end;
        bool taken;
    };
    const Row rows[] = {{0.0, 1.0, false}, {0.0, 1.0001, true}, {1.9999, 3.0, true}, {2.0, 3.0, false},
                        {1.2, 1.5, true},  {0.0, 5.0, true}};
    MAudioEvent* target = event(1.0, 1.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " .. " + std::to_string(row.end));
        editor->selectRange(row.start, row.end, {target});
        MAudioTargetList list;
        EXPECT_EQ(MAudioEventOperations::collectAudioEventTargets(*editor, list, false, 0), row.taken);
        EXPECT_TRUE(list.hasRange);
        EXPECT_DOUBLE_EQ(list.rangeStart, row.start);
        EXPECT_DOUBLE_EQ(list.rangeEnd, row.end);
        EXPECT_EQ(list.getCount(), row.taken ? 1 : 0);
        // An event selection only: a range takes nothing.
        EXPECT_FALSE(MAudioEventOperations::collectAudioEventTargets(*editor, list, false,
                                                                     MAudioEventOperations::kEventSelectionOnly));
    }
}

// Directly selected events in selection order with their context; an event with the general
// lock, one without a clip, and every event of a locked track are skipped; stopAtFirst stops.
TEST_F(AudioFunctionsTest, SelectedAudioEventsAreCollectedInSelectionOrder)
{
    MAudioEvent* a = event(0.0, 1.0);
    MAudioEvent* b = event(2.0, 1.0);
    MAudioEvent* locked = event(4.0, 1.0);
    locked->setFlag(MEvent::kOtherLocked, true);
    MAudioEvent* empty = place(new MAudioEvent(nullptr));
    editor->select({b, locked, empty, a});

    MAudioTargetList list;
    ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(*editor, list, false, 0));
    EXPECT_FALSE(list.hasRange);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getObject(0), b);
    EXPECT_EQ(list.getObject(1), a);
    EXPECT_EQ(list.getContext(0), editor->currentContext());

    MAudioTargetList first;
    ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(*editor, first, true, 0));
    EXPECT_EQ(first.getCount(), 1);

    // The track's own event locked: nothing on it is a target.
    {
        // The context holds the track event's only reference.
        MAudioEvent* track = makeEvent(clip, 0.0, 0.0, 1.0);
        track->setFlag(MEvent::kPositionLocked, true);
        FReleasedPtr<MEditContext> lockedTrack(new MEditContext(root, node));
        lockedTrack->setPath(nullptr, track, node);
        TestEditor onLocked(root, node);
        onLocked.removeAllContexts();
        onLocked.addContext(lockedTrack.get());
        onLocked.select({a});
        MAudioTargetList none;
        EXPECT_FALSE(MAudioEventOperations::collectAudioEventTargets(onLocked, none, false, 0));
    }

    editor->select({});
    MAudioTargetList none;
    EXPECT_FALSE(MAudioEventOperations::collectAudioEventTargets(*editor, none, false, 0));
}

// A selected audio part gives its audio events, timed through a context of the part's own
// (a range 10 s into the arrangement meets an event at 1 s in a part at 9 s); with mode bit 1
// it gives none, and an empty selection in an editor of the part takes all of its events.
TEST_F(AudioFunctionsTest, AudioPartsGiveTheirEvents)
{
    auto* part = new FakeAudioPart(9.0);
    ASSERT_TRUE(node->addEvent(part));
    part->events()->setRoot(root);
    auto* inner = makeEvent(clip, 1.0, 0.0, 44100.0);
    auto* later = makeEvent(clip, 5.0, 0.0, 44100.0);
    ASSERT_TRUE(part->events()->addEvent(inner));
    ASSERT_TRUE(part->events()->addEvent(later));
    MAudioEvent* plain = event(0.0, 1.0);

    editor->select({plain, part});
    MAudioTargetList all;
    ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(*editor, all, false, 0));
    ASSERT_EQ(all.getCount(), 3);
    EXPECT_EQ(all.getObject(0), plain);
    EXPECT_EQ(all.getObject(1), inner);
    EXPECT_EQ(all.getObject(2), later);
    EXPECT_NE(all.getContext(1), editor->currentContext());
    EXPECT_EQ(all.getContext(1), all.getContext(2));
    EXPECT_EQ(all.getContext(1)->getEvent(), part);

    MAudioTargetList direct;
    ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(*editor, direct, false,
                                                                MAudioEventOperations::kSkipParts));
    EXPECT_EQ(direct.getCount(), 1);

    editor->selectRange(10.0, 10.5, {part});
    MAudioTargetList ranged;
    ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(*editor, ranged, false, 0));
    ASSERT_EQ(ranged.getCount(), 1);
    EXPECT_EQ(ranged.getObject(0), inner);

    // The editor of the part, nothing selected: with mode bit 4 every audio event of the part.
    {
        FReleasedPtr<MEditContext> outer(new MEditContext(root, node));
        FReleasedPtr<MEditContext> inside(new MEditContext(outer.get(), part));
        TestEditor partEditor(root, node);
        partEditor.removeAllContexts();
        partEditor.addContext(inside.get());
        MAudioTargetList none, whole;
        EXPECT_FALSE(MAudioEventOperations::collectAudioEventTargets(partEditor, none, false, 0));
        ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(partEditor, whole, false,
                                                                    MAudioEventOperations::kWholePart));
        ASSERT_EQ(whole.getCount(), 2);
        EXPECT_EQ(whole.getContext(0), inside.get());
        MAudioTargetList first;
        ASSERT_TRUE(MAudioEventOperations::collectAudioEventTargets(partEditor, first, true,
                                                                    MAudioEventOperations::kWholePart));
        EXPECT_EQ(first.getCount(), 1);
    }
    editor->select({});
}

// The start-up hook files both preferences with their defaults, and the shared-clips mode is
// read and written through them; without a manager there is none, and the mode reads 0.
TEST_F(AudioFunctionsTest, TheStartUpHookMakesThePreferences)
{
    setSharedClipsMode(2);
    EXPECT_EQ(getSharedClipsMode(), 0);
    EXPECT_TRUE(initAudioEditMethods());
    EXPECT_EQ(sharedClipsModeValue(), nullptr) << "no preference manager";

    // A folder of the case's own, gone with it: shards of this program run side by side.
    const ::lumetra::testing::TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    FDefaultPool::resetForTesting();
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(initAudioEditMethods());
    ASSERT_NE(sharedClipsModeValue(), nullptr);
    ASSERT_NE(drumModeForCloseGapsValue(), nullptr);
    EXPECT_EQ(sharedClipsModeValue()->countStrings(), 3);
    EXPECT_STREQ(sharedClipsModeValue()->getStringAt(1), "Assume New Versions");
    EXPECT_EQ(getSharedClipsMode(), 0);
    EXPECT_EQ(drumModeForCloseGapsValue()->getValue(), 1);
    setSharedClipsMode(2);
    EXPECT_EQ(getSharedClipsMode(), 2);
    manager->release();
    GPreferenceManager::resetForTesting();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

}} // namespace
} // namespace lumetra::test
