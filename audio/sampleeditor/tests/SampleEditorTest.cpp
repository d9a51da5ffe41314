// The sample editor: which clips open and in which window, its settings and window
// attributes with their stored spellings, the viewer's peak cache against a full compute,
// and what its preview plays.
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/processing/hitpoints/PHitpoint.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "audio/editing/functions/process/MAudioProcessCommands.h"
#include "audio/processing/processes/PGain.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "framework/GActionProcessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/misc/UClipboard.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "audio/sampleeditor/MSEFactory.h"
#include "audio/sampleeditor/PAudioScaleView.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleInformation.h"
#include "audio/sampleeditor/PSampleOverview.h"
#include "audio/sampleeditor/PSampleSelectionValues.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "audio/sampleeditor/SampleEditActionFilter.h"
#include "framework/GAction.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/GPreference.h"
#include "framework/GSelection.h"
#include "framework/preferences/GPreferenceManager.h"
#include "editors/eventframework/MTimeView.h"
#include "devices/transport/TransportDevice.h"
#include "model/commands/MCommand.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "audio/sampleeditor/PHitpointControls.h"
#include "audio/sampleeditor/PHitpointTool.h"
#include "audio/sampleeditor/PRegionView.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "foundation/messaging/FDependencies.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UColumnList.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/values/TTempoValue.h"
#include "editors/eventframework/PCurveTool.h"
#include "ui/windows/UCursor.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "model/MContext.h"
#include "transport/TGTransport.h"
#include "audio/files/streams/PAudioSegment.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "transport/TTime.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "model/commands/MMoveCommand.h"
#include "devices/core/PortReference.h"
#include "model/commands/MReplaceCommand.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/MTrack.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MMarkerEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "model/PPool.h"
#include "model/PPreviewer.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cmath>
#include <string>
#include <mutex>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::vector<int16_t> sine(int32_t frames, int32_t channels)
{
    std::vector<int16_t> samples(size_t(frames) * size_t(channels));
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] =
                int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * (3.0 + c) * i / frames)));
    return samples;
}

// Plays nothing; remembers what it was asked.
class FakePreviewer : public PPreviewer {
public:
    bool playClip(PMediaDescriptor* media, int32_t start, int32_t length, CmObject* client) override
    {
        plays.push_back({start, length, isLooping(), getVolume()});
        return PPreviewer::startRange(media, start, length, client);
    }
    double getPosition() const override { return position; }
    double position = 0.0;
    struct Play {
        int64_t start, count;
        bool loop;
        double gain;
    };
    std::vector<Play> plays;
    // Scrubs when `scrubs`: the material's seconds and where it started, then each target.
    bool startScrub(CmContainer& list, double at, CmObject* client) override
    {
        if (!scrubs)
            return false;
        scrubbedSeconds = 0.0;
        for (int32_t i = 0; i < list.getCount(); ++i)
            if (auto* segment = dynamic_cast<PAudioSegment*>(list.at(i)))
                scrubbedSeconds = std::max(scrubbedSeconds, segment->getEnd());
        targets = {at};
        return PPreviewer::startRange(nullptr, 0, 0, client);
    }
    void setScrubPosition(double at) override { targets.push_back(at); }
    bool scrubs = true;
    double scrubbedSeconds = 0.0;
    std::vector<double> targets;
};

// The offered action's answer from the window's frame controller, as a menu or key sends it.
int32_t offerAction(UWindow* window, const char* category, const char* name, bool query)
{
    auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
    FMessage message(query ? kActionQuery : kActionPerform);
    message.setObject("Action", new GAction(category, name), 1);
    return frame ? frame->handleOwnerMessage(&message) : 0;
}

// A menu's items: title and check.
using MenuItems = std::vector<std::pair<std::string, bool>>;
MenuItems itemsOf(const UMenu* menu)
{
    MenuItems items;
    for (int32_t i = 0; menu && i < menu->countItems(); ++i)
        items.emplace_back(menu->getItem(i)->getTitle(), menu->getItem(i)->isChecked());
    return items;
}

class SampleEditorTest : public WindowTest {
protected:
    SampleEditorTest() { PSampleEditController::initSettings(); }

    PAudioClip* clipOf(const std::string& name, int32_t frames, int32_t channels = 1)
    {
        const std::string file = folder / name;
        test::writeAudio(file, channels, sine(frames, channels));
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        PAudioImage* image = clip->getImage(true);
        EXPECT_TRUE(image && image->getImage()->build(0, 0));
        return clip;
    }

    // The windows shown that are sample editors.
    int32_t sampleEditorWindows()
    {
        std::vector<UWindow*> windows;
        UDesktop::getDesktop()->collectWindows("UWindow", windows);
        int32_t count = 0;
        for (UWindow* window : windows) {
            UWindowOwner* owner = window->getOwner();
            auto* frame = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
            count += frame && frame->countUnits() > 0 && frame->getUnit(0)->isA("PSampleEditController") ? 1 : 0;
        }
        return count;
    }

    // An event's editor, shown: its window and its unit (the window closes with the test's
    // own close).
    struct EventEditor {
        UWindow* window = nullptr;
        PSampleEditController* unit = nullptr;
    };
    EventEditor openEventEditor(MEditContext* context)
    {
        CmLinkedList contexts, windows;
        contexts.add(context);
        PSampleEditorConstructor constructor;
        EventEditor editor;
        if (!constructor.openEditor(contexts, windows))
            return editor;
        editor.window = static_cast<UWindow*>(windows.at(0));
        editor.window->show();
        run();
        auto* frame = dynamic_cast<MTimeEditController*>(editor.window->getOwner()->getOwnerObject());
        editor.unit = frame ? dynamic_cast<PSampleEditController*>(frame->getUnit(0)) : nullptr;
        return editor;
    }

    // An audio event on a track of the project, and its edit context there (the node takes
    // the event's reference).
    struct TrackOf {
        MListNode* node = nullptr;
        test::Ref<MEditContext> trackContext;
        test::Ref<MEditContext> context;
    };
    TrackOf placeOnTrack(MRoot* root, MEvent* event)
    {
        TrackOf placed;
        placed.node = new MListNode("Audio");
        auto* lane = new MTrack(root, PortReference());
        auto* track = new MTrackEvent(placed.node, lane);
        placed.node->release();
        lane->release();
        EXPECT_TRUE(root->getTrackList()->addEvent(track));
        test::Ref<MEditContext> rootContext(new MEditContext(root));
        placed.trackContext.reset(new MEditContext(rootContext.get(), track));
        EXPECT_TRUE(placed.node->addEvent(event));
        placed.context.reset(new MEditContext(placed.trackContext.get(), event));
        return placed;
    }

    // A project whose one audio event plays a new clip of the samples (in the project's pool
    // when asked), with the event's editor open.
    struct EditedEvent {
        MRoot* root = nullptr;
        PAudioClip* clip = nullptr; // held by the event
        MAudioEvent* event = nullptr;
        TrackOf placed;
        EventEditor editor;
    };
    EditedEvent editEventOf(const char* name, const std::vector<int16_t>& samples, int32_t channels, bool pooled)
    {
        EditedEvent edited;
        edited.root = new MRoot(nullptr, name);
        const int32_t frames = int32_t(samples.size()) / channels;
        const std::string file = folder / (std::string(name) + ".wav");
        test::writeAudio(file, channels, samples);
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        edited.clip = new PAudioClip(where.get());
        if (pooled) {
            test::Ref<FNPath> project(new FNPath(folder.path().c_str(), kPathFolder));
            edited.root->getPool()->setWorkingDirectory(project.get());
            EXPECT_NE(edited.root->getPool()->addMedia(edited.clip), nullptr);
        }
        edited.event = new MAudioEvent(edited.clip);
        edited.event->setLength(frames); // an audio event counts in frames
        edited.clip->release();
        edited.placed = placeOnTrack(edited.root, edited.event);
        edited.editor = openEventEditor(edited.placed.context.get());
        return edited;
    }
    void closeEdited(EditedEvent& edited)
    {
        if (edited.editor.window)
            edited.editor.window->close();
        run();
        edited.root->deactivate();
        edited.placed.context.reset();
        edited.placed.trackContext.reset();
        edited.root->release();
    }

    TempFolder folder;
};

TEST_F(SampleEditorTest, AClipOpensOnlyWhenNotLoopingNotEmptyAndWithItsFiles)
{
    test::Ref<PAudioClip> good(clipOf("good.wav", 1000));
    test::Ref<PAudioClip> looping(clipOf("loop.wav", 1000));
    ASSERT_NE(looping->getAudioStream(), nullptr);
    looping->getAudioStream()->setLooping(true);
    test::Ref<PAudioClip> empty(new PAudioClip());
    test::Ref<PAudioClip> missing(clipOf("gone.wav", 1000));
    std::filesystem::remove(folder / "gone.wav");
    missing->checkFiles();
    struct Case {
        const char* what;
        PAudioClip* clip;
        bool editable;
    } const cases[] = {
        {"a plain clip", good.get(), true},
        {"a looping stream", looping.get(), false},
        {"no frames", empty.get(), false},
        {"its file is missing", missing.get(), false},
        {"no clip", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canEditClip(c.clip), c.editable) << c.what;
        UWindow* window = openClipEditor(c.clip, nullptr);
        EXPECT_EQ(window != nullptr, c.editable) << c.what;
        if (window) {
            window->show();
            run();
        }
    }
    EXPECT_EQ(sampleEditorWindows(), 1);
}

TEST_F(SampleEditorTest, RemovingTheClipFromItsPoolClosesItsEditor)
{
    test::Ref<PPool> pool(new PPool(nullptr));
    test::Ref<PAudioClip> clip(clipOf("pooled.wav", 2000));
    test::Ref<PAudioClip> other(clipOf("other.wav", 2000));
    ASSERT_NE(pool->addMedia(clip.get()), nullptr);
    ASSERT_NE(pool->addMedia(other.get()), nullptr);
    for (PAudioClip* each : {clip.get(), other.get()}) {
        UWindow* window = openClipEditor(each, nullptr);
        ASSERT_NE(window, nullptr);
        window->show();
    }
    run();
    ASSERT_EQ(sampleEditorWindows(), 2);
    // Closed by a posted message once the change is told, never from inside it.
    ASSERT_TRUE(pool->removeMedia(clip.get()));
    EXPECT_EQ(sampleEditorWindows(), 2);
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(findSampleEditorWindow(clip.get())));
    controller->runOnce(); // one pass of the loop delivers it
    EXPECT_EQ(sampleEditorWindows(), 1);
    EXPECT_EQ(findSampleEditorWindow(clip.get()), nullptr);
    EXPECT_NE(findSampleEditorWindow(other.get()), nullptr);
}

TEST_F(SampleEditorTest, TheWindowIsTheAvailableAreaInsetByASixteenthAndAFifth)
{
    struct Case {
        URect available;
        URect window;
    } const cases[] = {
        {URect(0, 0, 1024, 768), URect(64, 153, 960, 615)},
        // Divisions round toward zero: 1023 / 16 = 63, 767 / 5 = 153.
        {URect(0, 0, 1023, 767), URect(63, 153, 960, 614)},
        {URect(0, 22, 1040, 790), URect(65, 175, 975, 637)},
    };
    for (const Case& c : cases) {
        const URect r = sampleEditorRect(c.available);
        EXPECT_EQ(r.left, c.window.left);
        EXPECT_EQ(r.top, c.window.top);
        EXPECT_EQ(r.right, c.window.right);
        EXPECT_EQ(r.bottom, c.window.bottom);
    }
    EXPECT_EQ(sampleEditorRect(URect(0, 0, 1024, 768)).getWidth(), 896);
    EXPECT_EQ(sampleEditorRect(URect(0, 0, 1024, 768)).getHeight(), 462);
}

TEST_F(SampleEditorTest, OneWindowPerClipFromThePoolAndFromEvents)
{
    test::Ref<PAudioClip> clip(clipOf("one.wav", 5000));
    test::Ref<PAudioClip> other(clipOf("two.wav", 5000));
    // From the pool, twice: the second brings the first forward.
    UWindow* first = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(first, nullptr);
    first->show();
    run();
    EXPECT_EQ(openClipEditor(clip.get(), nullptr), first);
    EXPECT_EQ(sampleEditorWindows(), 1);
    // The pool asks the component manager for the clip's "Editor Window": the same window.
    EXPECT_EQ(FComponentManager::createView(clip.get(), nullptr, "Editor Window", 0), static_cast<CmObject*>(first));
    EXPECT_EQ(sampleEditorWindows(), 1);
    FMessage compare("ModelCompare");
    compare.setObject("Model", clip.get(), 0);
    // Two events of one clip and one of another: one window more, for the other clip.
    test::Ref<MEditContext> parent(new MEditContext(static_cast<MRoot*>(nullptr)));
    test::Ref<MAudioEvent> a(new MAudioEvent(clip.get())), b(new MAudioEvent(clip.get())),
        c(new MAudioEvent(other.get()));
    test::Ref<MEditContext> ca(new MEditContext(parent.get(), a.get())), cb(new MEditContext(parent.get(), b.get())),
        cc(new MEditContext(parent.get(), c.get()));
    CmLinkedList contexts, windows;
    for (MEditContext* each : {ca.get(), cb.get(), cc.get()})
        contexts.add(each);
    PSampleEditorConstructor constructor;
    EXPECT_TRUE(constructor.acceptsEvent(a.get()));
    EXPECT_TRUE(constructor.openEditor(contexts, windows));
    ASSERT_EQ(windows.getCount(), 1);
    auto* made = static_cast<UWindow*>(windows.at(0));
    made->show();
    run();
    EXPECT_EQ(sampleEditorWindows(), 2);
    FMessage byEvent("ModelCompare");
    byEvent.setObject("Model", c.get(), 0);
    EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel("UWindow", c.get()), made);
    // Opened again: nothing new, and the answer says so.
    windows.removeAll();
    EXPECT_FALSE(constructor.openEditor(contexts, windows));
    EXPECT_EQ(windows.getCount(), 0);
    EXPECT_EQ(sampleEditorWindows(), 2);
    // Window layouts know the editor's windows by "PSampleEditor".
    UWindowFactory* factory = UWindowManager::getInstance()->findFactoryById("PSampleEditor");
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->isFactoryOf(made));
    EXPECT_TRUE(factory->isFactoryOf(first));
}

TEST_F(SampleEditorTest, TheSettingsSectionHoldsItsDefaultsUnderTheirStoredSpellings)
{
    FDefaults* section = FDefaultPool::getSection("PSampleEditor", 0, false);
    ASSERT_NE(section, nullptr);
    struct Int {
        const char* key;
        int32_t value;
    } const ints[] = {
        {"Show Loops", 0},        {"Show Hitpoints", 0},      {"Show Pitch Events", 0},   {"Show Info", 1},
        {"Show Audio EVent", 1},  {"Snap State", 0},          {"Show Level Scale", 1},    {"Show Zero Axis", 1},
        {"Show Half LevelAxis", 0}, {"Level Scale Mode", 0},  {"Vertical Scroll", 0},     {"Region View Width", 250},
    };
    for (const Int& i : ints) {
        int32_t stored = -1;
        EXPECT_TRUE(section->lookupInt(i.key, stored)) << i.key;
        EXPECT_EQ(section->getInt(i.key), i.value) << i.key;
    }
    EXPECT_DOUBLE_EQ(section->getDouble("Vertical Zoom"), 0.9);
    CmStr name;
    int32_t version = -1;
    PSampleEditController unit;
    ASSERT_TRUE(unit.getSettingsName(name, version));
    EXPECT_STREQ(name.text(), "PSampleEditor");
    EXPECT_EQ(version, 0);
    int32_t height = 0, width = 0;
    ASSERT_TRUE(unit.getMinimumSize(height, width));
    EXPECT_EQ(height, 253);
    EXPECT_EQ(width, 529);
    EXPECT_EQ(unit.getLeftInset(), 35);
}

TEST_F(SampleEditorTest, WindowAttributesRoundTripAndAMissingInfoViewMeansHidden)
{
    test::Ref<PAudioClip> clip(clipOf("attr.wav", 5000));
    UWindow* window = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    run();
    auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
    ASSERT_NE(frame, nullptr);
    auto* unit = dynamic_cast<PSampleEditController*>(frame->getUnit(0));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getViewer(), nullptr);
    unit->getViewer()->setViewFlag(PSampleViewer::kHalfLevelAxis, true);
    unit->getViewer()->setViewFlag(PSampleViewer::kZeroAxis, false);
    unit->getViewer()->setVerticalScale(3.5);
    unit->getHitpointModeValue()->setValue(1);
    FAttributes stored;
    ASSERT_TRUE(unit->saveAttributes(stored));
    int32_t value = -1;
    double zoom = 0.0;
    EXPECT_TRUE(stored.getInt32("Show HalfLevel Axis", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(stored.getInt32("Show Zero Axis", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(stored.getDouble("Vertical Zoom", zoom));
    EXPECT_DOUBLE_EQ(zoom, 3.5);
    EXPECT_TRUE(stored.getInt32("Infoview Visible", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(stored.getInt32("HitpointMode", value));
    EXPECT_EQ(value, 1);
    // Read back into a fresh state: the switches return, "HitpointMode" does not.
    unit->getViewer()->setViewFlag(PSampleViewer::kHalfLevelAxis, false);
    unit->getViewer()->setViewFlag(PSampleViewer::kZeroAxis, true);
    unit->getViewer()->setVerticalScale(1.0);
    unit->getHitpointModeValue()->setValue(0);
    ASSERT_TRUE(unit->loadAttributes(stored));
    EXPECT_TRUE(unit->getViewer()->showsHalfLevelAxis());
    EXPECT_FALSE(unit->getViewer()->showsZeroAxis());
    EXPECT_DOUBLE_EQ(unit->getViewer()->getVerticalScale(), 3.5);
    EXPECT_TRUE(unit->showsInfoLine());
    EXPECT_EQ(unit->getHitpointModeValue()->getValue(), 0);
    ASSERT_NE(unit->getInfoLine(), nullptr);
    EXPECT_NE(unit->getInfoLine()->getParent(), nullptr);
    UView* waveform = unit->getViewer()->getScrollView();
    ASSERT_NE(waveform, nullptr);
    const int32_t withInfo = waveform->getFrame().getHeight();
    FAttributes without;
    ASSERT_TRUE(unit->loadAttributes(without));
    EXPECT_FALSE(unit->showsInfoLine());
    EXPECT_EQ(unit->getInfoLine()->getParent(), nullptr) << "hidden, not only marked so";
    EXPECT_EQ(waveform->getFrame().getHeight(), withInfo + 25);
    FAttributes shown;
    shown.setInt("Infoview Visible", 1);
    ASSERT_TRUE(unit->loadAttributes(shown));
    EXPECT_NE(unit->getInfoLine()->getParent(), nullptr);
    EXPECT_EQ(waveform->getFrame().getHeight(), withInfo);
    // The level scale goes and comes back; the waveform's left edge follows it.
    ASSERT_NE(unit->getLevelScale(), nullptr);
    EXPECT_EQ(unit->getLevelScaleValue()->getTag(), 5001);
    EXPECT_EQ(waveform->getFrame().left, 35);
    FAttributes hidden;
    hidden.setInt("Scale Visible", 0);
    // The corner above it names its unit.
    ASSERT_NE(unit->getCorner(), nullptr);
    UView* cornerParent = unit->getCorner()->getParent();
    EXPECT_NE(cornerParent, nullptr);
    ASSERT_TRUE(unit->loadAttributes(hidden));
    EXPECT_EQ(unit->getLevelScale()->getParent(), nullptr);
    EXPECT_EQ(unit->getCorner()->getParent(), nullptr) << "the corner goes with the scale";
    EXPECT_EQ(waveform->getFrame().left, 0);
    EXPECT_EQ(frame->getLeftInset(), 0) << "the ruler was told: \"WorkArea Insets\" 0";
    unit->getLevelScaleValue()->changeValue(1);
    EXPECT_NE(unit->getLevelScale()->getParent(), nullptr);
    EXPECT_EQ(unit->getCorner()->getParent(), cornerParent);
    EXPECT_EQ(waveform->getFrame().left, 35);
    EXPECT_EQ(frame->getLeftInset(), 35);
    FAttributes scale;
    ASSERT_TRUE(unit->saveAttributes(scale));
    EXPECT_TRUE(scale.getInt32("Scale Visible", value));
    EXPECT_EQ(value, 1);
    // The vertical zoom keeps to its bounds.
    struct Zoom {
        double stored, shown;
    } const zooms[] = {{0.89, 0.9}, {0.9, 0.9}, {0.91, 0.91}, {14.99, 14.99}, {15.0, 15.0}, {15.01, 15.0}};
    for (const Zoom& z : zooms) {
        FAttributes one;
        one.setFloat("Vertical Zoom", z.stored);
        unit->loadAttributes(one);
        EXPECT_DOUBLE_EQ(unit->getViewer()->getVerticalScale(), z.shown) << z.stored;
    }
}

TEST_F(SampleEditorTest, ThePeakCacheEqualsAFullComputeAndKeepsToItsSize)
{
    // (columns + 2) * 2 * channels bytes, at most 32768: four channels at 4094 columns fit.
    struct Size {
        int32_t frames;
        int32_t channels;
        double spp;
        bool cached;
    } const sizes[] = {
        {4093, 4, 1.0, true}, {4094, 4, 1.0, true}, {4095, 4, 1.0, false},
        {8189, 2, 1.0, true}, {8190, 2, 1.0, true}, {8191, 2, 1.0, false},
        // Below one frame per column no cache is used at all.
        {1000, 1, 0.99, false}, {1000, 1, 1.0, true},
        {0, 1, 1.0, false},
    };
    for (const Size& s : sizes) {
        test::Ref<PAudioClip> clip(s.frames > 0 ? clipOf("size.wav", s.frames, s.channels) : new PAudioClip());
        test::Ref<PSampleViewer> viewer(new PSampleViewer(URect(0, 0, 200, 100), clip.get(), nullptr));
        viewer->setSamplesPerPixel(s.spp);
        EXPECT_EQ(viewer->isCacheInUse(), s.cached) << s.frames << " frames, " << s.channels << " channels";
    }
    EXPECT_EQ(PSampleViewer::cacheBytesFor(4094, 4), 32768);
    EXPECT_EQ(PSampleViewer::cacheBytesFor(4095, 4), 32776);

    // Filled in pieces while the view scrolls, the cache equals one compute of the whole.
    test::Ref<PAudioClip> clip(clipOf("stereo.wav", 40000, 2));
    test::Ref<PSampleViewer> viewer(new PSampleViewer(URect(0, 0, 300, 100), clip.get(), nullptr));
    viewer->setSamplesPerPixel(16.0);
    ASSERT_TRUE(viewer->isCacheInUse());
    const int64_t columns = viewer->getClipColumns();
    ASSERT_EQ(columns, 2500);
    ASSERT_TRUE(viewer->fillPeakCache(1000, 1300));
    EXPECT_EQ(viewer->getCacheFirst(), 1000);
    EXPECT_EQ(viewer->getCacheEnd(), 1300);
    ASSERT_TRUE(viewer->fillPeakCache(900, 1200));  // scrolled left
    ASSERT_TRUE(viewer->fillPeakCache(1250, 1600)); // and right
    EXPECT_EQ(viewer->getCacheFirst(), 900);
    EXPECT_EQ(viewer->getCacheEnd(), 1600);
    std::vector<uint8_t> whole(size_t(columns + 2) * 4, 0);
    PAudioImage* image = clip->getImage(false);
    ASSERT_TRUE(image->getColumnValues(whole.data(), 0.0, int32_t(columns), 16.0));
    const std::vector<uint8_t>& cache = viewer->getPeakCache();
    for (int64_t c = 900; c < 1600; ++c)
        for (int32_t b = 0; b < 4; ++b)
            ASSERT_EQ(cache[size_t(c * 4 + b)], whole[size_t(c * 4 + b)]) << "column " << c;
    // The frames of a column: column c from int(c * spp).
    viewer->setSamplesPerPixel(2.5);
    EXPECT_EQ(viewer->frameAtX(3), 7);
    EXPECT_EQ(viewer->frameAtX(4), 10);
}

TEST_F(SampleEditorTest, PreviewRangesFollowTheRulesInSixtyFourBits)
{
    constexpr int64_t kBig = int64_t(1) << 32; // a clip past the 32-bit frame count
    struct Case {
        const char* what;
        int64_t length, cursor;
        bool looping, selected;
        int64_t selStart, selCount, loopStart, loopEnd;
        int64_t start, count;
    } const cases[] = {
        {"from the cursor", 10000, 4000, false, false, 0, 0, 0, 0, 4000, 6000},
        {"a cursor 21 frames before the end", 10000, 9979, false, false, 0, 0, 0, 0, 9979, 21},
        {"a cursor 20 frames before the end", 10000, 9980, false, false, 0, 0, 0, 0, 0, 10000},
        {"a cursor before the clip", 10000, -1, false, false, 0, 0, 0, 0, 0, 10000},
        {"a cursor at the start", 10000, 0, false, false, 0, 0, 0, 0, 0, 10000},
        {"looping a 200-frame selection", 10000, 4000, true, true, 100, 200, 0, 0, 100, 200},
        {"looping a 199-frame selection plays the loop range", 10000, 4000, true, true, 100, 199, 500, 700, 500, 200},
        {"a loop range of 199 frames", 10000, 4000, true, true, 100, 150, 500, 699, 4000, 6000},
        {"a selection when not looping", 10000, 4000, false, true, 100, 5000, 0, 0, 4000, 6000},
        {"the whole of a clip past 32 bits", kBig + 10, 0, false, false, 0, 0, 0, 0, 0, kBig + 10},
        {"from a cursor past 32 bits", kBig + 1000, kBig, false, false, 0, 0, 0, 0, kBig, 1000},
        {"an empty clip", 0, 0, false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto r = PSampleEditController::previewRange(c.length, c.cursor, c.looping, c.selected, c.selStart,
                                                           c.selCount, c.loopStart, c.loopEnd);
        EXPECT_EQ(r.start, c.start) << c.what;
        EXPECT_EQ(r.count, c.count) << c.what;
    }
    struct Roll {
        const char* what;
        bool after;
        int64_t position, roll, length, start, count;
    } const rolls[] = {
        {"post-roll 0: two seconds from the end", true, 1000, 0, 1000000, 1000, 88200},
        {"fewer when the clip ends earlier", true, 1000, 0, 50000, 1000, 49000},
        {"a post-roll of its own", true, 1000, 4410, 1000000, 1000, 4410},
        {"pre-roll of two seconds to 1000: frames 0 to 999", false, 1000, 88200, 0, 0, 1000},
        {"pre-roll 0 to 100000", false, 100000, 0, 0, 11800, 88200},
        {"to frame 0: nothing", false, 0, 0, 0, 0, 0},
    };
    for (const Roll& r : rolls) {
        const auto got = r.after ? PSampleEditController::playFrom(r.position, r.roll, 44100.0, r.length)
                                 : PSampleEditController::playTo(r.position, r.roll, 44100.0);
        EXPECT_EQ(got.start, r.start) << r.what;
        EXPECT_EQ(got.count, r.count) << r.what;
    }
}

TEST_F(SampleEditorTest, ThePreviewSwitchPlaysThroughThePreviewerWithTheEventsGain)
{
    test::Ref<PAudioClip> clip(clipOf("preview.wav", 30000));
    test::Ref<MEditContext> parent(new MEditContext(static_cast<MRoot*>(nullptr)));
    struct Case {
        const char* what;
        bool event;
        float volume;
        double gain;
    } const cases[] = {
        {"a pool clip plays at full gain", false, 1.0f, 1.0},
        {"an event at 0.1 plays at 0.2", true, 0.1f, 0.2},
        {"an event at 0.2", true, 0.2f, 0.2},
        {"an event at 0.21", true, 0.21f, 0.21},
    };
    for (const Case& c : cases) {
        test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
        event->setVolume(c.volume);
        test::Ref<MEditContext> context(new MEditContext(parent.get(), event.get()));
        UWindow* window = c.event ? nullptr : openClipEditor(clip.get(), nullptr);
        CmLinkedList contexts, windows;
        contexts.add(context.get());
        if (c.event) {
            PSampleEditorConstructor constructor;
            ASSERT_TRUE(constructor.openEditor(contexts, windows)) << c.what;
            window = static_cast<UWindow*>(windows.at(0));
        }
        ASSERT_NE(window, nullptr) << c.what;
        window->show();
        run();
        auto* unit = dynamic_cast<PSampleEditController*>(
            dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject())->getUnit(0));
        ASSERT_NE(unit, nullptr);
        test::Ref<FakePreviewer> previewer(new FakePreviewer());
        unit->setPreviewer(previewer.get());
        UValue* preview = unit->getPreviewValue();
        EXPECT_EQ(preview->getTag(), PSampleEditController::kPreviewTag);
        preview->changeValue(1);
        ASSERT_EQ(previewer->plays.size(), 1u) << c.what;
        EXPECT_EQ(previewer->plays[0].start, 0) << c.what;
        EXPECT_EQ(previewer->plays[0].count, 30000) << c.what;
        EXPECT_FALSE(previewer->plays[0].loop);
        EXPECT_NEAR(previewer->plays[0].gain, c.gain, 1e-6) << c.what;
        EXPECT_TRUE(previewer->isPlaying());
        EXPECT_EQ(unit->getViewer()->getPlayedStart(), 0);
        EXPECT_EQ(unit->getViewer()->getPlayedEnd(), 30000);
        preview->changeValue(0);
        EXPECT_FALSE(previewer->isPlaying()) << c.what;
        unit->setPreviewer(nullptr);
        window->close();
        run();
    }
}

TEST_F(SampleEditorTest, ARangeThePreviewerCannotCountIsRefusedNotWrapped)
{
    test::Ref<PAudioClip> clip(clipOf("wide.wav", 1000));
    PSampleEditController unit(clip.get(), nullptr);
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    unit.setPreviewer(previewer.get());
    struct Case {
        int64_t start, count;
        bool plays;
    } const cases[] = {
        {0, INT32_MAX, true},
        {0, int64_t(INT32_MAX) + 1, false},
        {int64_t(INT32_MAX), 1, true},
        {int64_t(INT32_MAX) + 1, 1, false},
        {int64_t(1) << 32, 100, false},
        {0, 0, false},
        {-1, 10, false},
    };
    for (const Case& c : cases) {
        previewer->plays.clear();
        EXPECT_EQ(unit.playRange(c.start, c.count), c.plays) << c.start << " + " << c.count;
        EXPECT_EQ(previewer->plays.size(), c.plays ? 1u : 0u);
        if (c.plays) {
            EXPECT_EQ(previewer->plays[0].start, c.start);
            EXPECT_EQ(previewer->plays[0].count, c.count);
        }
    }
    unit.setPreviewer(nullptr);
}


// An event that starts 1000 frames into its clip: "Select Event" selects its frames of the
// clip and "Zoom to Event" shows its span in the project with a twentieth beside it; the
// viewer follows the editor's zoom. A pool clip's editor has no event to answer them.
TEST_F(SampleEditorTest, SelectEventAndZoomToEventTakeTheEditedEventsFrames)
{
    test::Ref<PAudioClip> clip(clipOf("event.wav", 5000));
    test::Ref<MEditContext> parent(new MEditContext(static_cast<MRoot*>(nullptr)));
    struct Case {
        const char* what;
        double start, offset, length;
        int64_t first, count;
    } const cases[] = {
        {"inside the clip", 1.0, 1000.0, 2000.0, 1000, 2000},
        {"the whole clip", 0.0, 0.0, 5000.0, 0, 5000},
        {"a frame short of its end", 2.0, 4999.0, 1.0, 4999, 1},
        {"half a frame rounds up", 2.0, 1000.4, 1999.2, 1000, 2000},
        {"reaching past its end", 2.0, 4000.0, 2000.0, 4000, 1000},
    };
    for (const Case& c : cases) {
        test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
        event->setStart(c.start);
        event->setOffset(c.offset);
        event->setLength(c.length);
        test::Ref<MEditContext> context(new MEditContext(parent.get(), event.get()));
        CmLinkedList contexts, windows;
        contexts.add(context.get());
        PSampleEditorConstructor constructor;
        ASSERT_TRUE(constructor.openEditor(contexts, windows)) << c.what;
        auto* window = static_cast<UWindow*>(windows.at(0));
        window->show();
        run();
        auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
        auto* unit = dynamic_cast<PSampleEditController*>(frame->getUnit(0));
        ASSERT_NE(unit, nullptr);
        PSampleViewer* viewer = unit->getViewer();
        EXPECT_EQ(offerAction(window, "Edit", "Select Event", true), 1) << c.what;
        EXPECT_EQ(offerAction(window, "Edit", "Select Event", false), 1) << c.what;
        int64_t first = -1, count = -1;
        EXPECT_TRUE(viewer->getSelectedFrames(first, count));
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(count, c.count) << c.what;

        EXPECT_EQ(offerAction(window, "Zoom", "Zoom to Event", true), 1) << c.what;
        EXPECT_EQ(offerAction(window, "Zoom", "Zoom to Event", false), 1) << c.what;
        run();
        // The event's span with a twentieth beside it, kept inside the editor's range: moved
        // in where it reaches past an end, the whole range where wider.
        const double start = parent->eventStartToGlobal(event.get()), end = parent->eventEndToGlobal(event.get());
        const double margin = (end - start) / 20.0;
        TTime rangeStart(gSecondsDomain, 0.0), rangeEnd(gSecondsDomain, 0.0);
        frame->getRangeStart(rangeStart);
        frame->getRangeEnd(rangeEnd);
        const double clipStart = rangeStart.convertInto(gSecondsDomain), clipEnd = rangeEnd.convertInto(gSecondsDomain);
        double expectStart = std::max(start - margin, 0.0), expectEnd = end + margin;
        const double span = expectEnd - expectStart;
        if (span >= clipEnd - clipStart)
            expectStart = clipStart, expectEnd = clipEnd;
        else if (expectEnd > clipEnd)
            expectEnd = clipEnd, expectStart = clipEnd - span;
        else if (expectStart < clipStart)
            expectStart = clipStart, expectEnd = clipStart + span;
        TTime shownStart, shownEnd;
        ASSERT_TRUE(frame->getVisibleRange(shownStart, shownEnd));
        // The scale keeps its resolution in single precision: two columns, or a tenth of a
        // frame at the finest zooms, of slack.
        auto* scroll = dynamic_cast<::lumetra::UScrollView*>(viewer->getScrollView());
        ASSERT_NE(scroll, nullptr);
        const double slack = std::max(2.0 * (expectEnd - expectStart) / scroll->getClientRect().getWidth(), 0.1 / 44100.0);
        EXPECT_NEAR(shownStart.convertInto(gSecondsDomain), expectStart, slack) << c.what;
        EXPECT_NEAR(shownEnd.convertInto(gSecondsDomain), expectEnd, slack) << c.what;
        // The waveform follows the zoom: a column holds the frames the zoom gives it, and the
        // frame at the visible start is the one the project's time there plays.
        const double rate = 44100.0, width = scroll->getClientRect().getWidth();
        const double spp = (shownEnd.convertInto(gSecondsDomain) - shownStart.convertInto(gSecondsDomain)) * rate / width;
        EXPECT_NEAR(viewer->getSamplesPerPixel(), spp, 1e-2 * spp) << c.what;
        const double origin = context->getOrigin().convertInto(gSecondsDomain);
        EXPECT_NEAR(double(viewer->frameAtX(scroll->getHScrollValue() ? scroll->getHScrollValue()->getValue() : 0)), (shownStart.convertInto(gSecondsDomain) - origin) * rate,
                    2.0 * spp + 1.0)
            << c.what;
        window->close();
        run();
    }
    // A pool clip's editor: refused, nothing selected, the zoom kept.
    UWindow* pool = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(pool, nullptr);
    pool->show();
    run();
    auto* unit = dynamic_cast<PSampleEditController*>(
        dynamic_cast<MTimeEditController*>(pool->getOwner()->getOwnerObject())->getUnit(0));
    const double zoom = unit->getViewer()->getSamplesPerPixel();
    for (const bool query : {true, false}) {
        EXPECT_EQ(offerAction(pool, "Edit", "Select Event", query), -1);
        EXPECT_EQ(offerAction(pool, "Zoom", "Zoom to Event", query), -1);
    }
    int64_t first = 0, count = 0;
    EXPECT_FALSE(unit->getViewer()->getSelectedFrames(first, count));
    EXPECT_EQ(unit->getViewer()->getSamplesPerPixel(), zoom);
    pool->close();
    run();
}


// A pool clip's editor plays on its own: the transport commands preview, and the editor's
// play cursor, not the project's, follows the preview and says where it ended.
TEST_F(SampleEditorTest, APoolClipsEditorPlaysOnItsOwnAndItsCursorFollowsThePreview)
{
    test::Ref<PAudioClip> clip(clipOf("local.wav", 30000));
    UWindow* window = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    run();
    auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
    auto* unit = dynamic_cast<PSampleEditController*>(frame->getUnit(0));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(frame->isDetached());
    EXPECT_TRUE(unit->isLocalPlayMode());
    EXPECT_EQ(frame->getSnapValue()->getValue(), 0);
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    unit->setPreviewer(previewer.get());
    const auto cursorFrame = [&] { return std::llround(frame->getTransportPosition().convertInto(gSecondsDomain) * 44100.0); };
    const auto postPreview = [&] {
        FMessage ended("Post Preview");
        unit->handleMessage(&ended);
    };

    // "Start" previews from the editor's cursor; the project's transport is not asked.
    frame->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, 1000.0 / 44100.0));
    EXPECT_EQ(offerAction(window, "Transport", "Start", true), 0);
    EXPECT_EQ(offerAction(window, "Transport", "Start", false), 1);
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_EQ(previewer->plays[0].start, 1000);
    EXPECT_EQ(previewer->plays[0].count, 29000);
    // A click-sized selection elsewhere while it plays: "Start" takes the cursor there.
    unit->getViewer()->setSelectedFrames(5000, 10);
    EXPECT_EQ(offerAction(window, "Transport", "Start", false), 1);
    EXPECT_EQ(cursorFrame(), 5000);
    // While it plays the cursor follows; "Stop" stops the preview, not the project.
    const int64_t started = unit->getPreviewStart();
    previewer->position = 2500.0;
    FMessage idle(PSampleEditController::kIdleMessage);
    unit->handleMessage(&idle);
    EXPECT_EQ(cursorFrame(), started + 2500);
    EXPECT_EQ(offerAction(window, "Transport", "Stop", false), 1);
    EXPECT_FALSE(previewer->isPlaying());

    // Where the cursor goes when a preview ends: the first end of a new editor goes to the
    // selection; later ones stay where the preview stopped, or go back to its start when
    // the transport returns to its start on stop.
    EXPECT_TRUE(unit->isPreviewDeferred());
    postPreview();
    EXPECT_FALSE(unit->isPreviewDeferred());
    EXPECT_EQ(cursorFrame(), 5000);
    postPreview();
    EXPECT_EQ(cursorFrame(), started + 2500);
    TransportDevice::setPreferencesForTesting(true, false, false);
    postPreview();
    TransportDevice::setPreferencesForTesting(false, false, false);
    EXPECT_EQ(cursorFrame(), started);

    EXPECT_EQ(offerAction(window, "Transport", "Return to Zero", true), 0);
    EXPECT_EQ(offerAction(window, "Transport", "Return to Zero", false), 1);
    EXPECT_EQ(cursorFrame(), 0);

    // "RestartPreview" plays once from the time given to the clip's end; without a time it
    // is refused.
    unit->getPreviewLoopValue()->changeValue(1);
    EXPECT_TRUE(previewer->isLooping());
    previewer->plays.clear();
    FMessage restart("RestartPreview");
    restart.setObject("Time", new TTime(gSecondsDomain, 20000.0 / 44100.0), 1);
    EXPECT_EQ(offerMessage(unit, &restart), 1);
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_EQ(previewer->plays[0].start, 20000);
    EXPECT_EQ(previewer->plays[0].count, 10000);
    EXPECT_FALSE(previewer->plays[0].loop);
    EXPECT_EQ(unit->getPreviewLoopValue()->getValue(), 0);
    EXPECT_EQ(unit->getPreviewStart(), 20000);
    FMessage bare("RestartPreview");
    EXPECT_EQ(offerMessage(unit, &bare), -1);
    previewer->stop();
    unit->setPreviewer(nullptr);
    window->close();
    run();
}

// The context menu's "Elements": each display part a checked item that toggles it.
TEST_F(SampleEditorTest, TheElementsMenuTogglesTheDisplayParts)
{
    test::Ref<PAudioClip> clip(clipOf("elements.wav", 8000));
    test::Ref<MEditContext> parent(new MEditContext(static_cast<MRoot*>(nullptr)));
    test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
    test::Ref<MEditContext> context(new MEditContext(parent.get(), event.get()));
    const EventEditor editor = openEventEditor(context.get());
    ASSERT_NE(editor.unit, nullptr);
    UWindow* window = editor.window;
    PSampleEditController* unit = editor.unit;
    auto* frame = unit->getTimeController();
    PSampleViewer* viewer = unit->getViewer();
    // Title and check of each item, as the menu shows them.
    const auto elements = [&] {
        auto* menu = new UContextMenu("Sample");
        FMessage message(kContextMenu);
        message.setObject("ContextMenu", menu, 0);
        EXPECT_EQ(offerMessage(unit, &message), 1);
        MenuItems items;
        UMenu* bar = menu->getMenu();
        UMenuItem* last = bar->countItems() > 0 ? bar->getItem(bar->countItems() - 1) : nullptr;
        EXPECT_TRUE(last && last->getSubMenu()) << "no Elements submenu";
        if (last && last->getSubMenu()) {
            EXPECT_EQ(last->getTitle(), "Elements");
            EXPECT_TRUE(bar->getItem(bar->countItems() - 2)->isSeparator());
            items = itemsOf(last->getSubMenu());
        }
        menu->release();
        return items;
    };
    const auto choose = [&](int32_t tag) {
        FMessage message(UController::kMenuCommandMessage);
        message.setInt("Tag", tag);
        offerMessage(unit, &message);
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(elements(), (Items{{"Audio Event", true}, {"Info Line", true}, {"Level Scale", true}, {"Zero Axis", true},
                                 {"Half Level Axis", false}}));
    choose(PSampleEditController::kShowEventTag);
    EXPECT_FALSE(viewer->getDisplayOption(PSampleViewer::kShowEvent));
    choose(PSampleEditController::kShowInfoTag);
    EXPECT_FALSE(unit->showsInfoLine());
    EXPECT_EQ(unit->getInfoLine()->getParent(), nullptr);
    EXPECT_EQ(frame->getShowInfoValue()->getValue(), 0) << "the tool bar's info button follows";
    choose(PSampleEditController::kLevelScaleTag);
    EXPECT_EQ(unit->getLevelScale()->getParent(), nullptr);
    choose(PSampleEditController::kZeroAxisTag);
    EXPECT_FALSE(viewer->showsZeroAxis());
    choose(PSampleEditController::kHalfLevelAxisTag);
    EXPECT_TRUE(viewer->showsHalfLevelAxis());
    EXPECT_EQ(elements(), (Items{{"Audio Event", false}, {"Info Line", false}, {"Level Scale", false},
                                 {"Zero Axis", false}, {"Half Level Axis", true}}));
    // And back.
    for (const int32_t tag : {PSampleEditController::kShowEventTag, PSampleEditController::kShowInfoTag,
                              PSampleEditController::kLevelScaleTag, PSampleEditController::kZeroAxisTag,
                              PSampleEditController::kHalfLevelAxisTag})
        choose(tag);
    EXPECT_TRUE(viewer->getDisplayOption(PSampleViewer::kShowEvent));
    EXPECT_TRUE(unit->showsInfoLine());
    EXPECT_NE(unit->getInfoLine()->getParent(), nullptr);
    EXPECT_NE(unit->getLevelScale()->getParent(), nullptr);
    EXPECT_TRUE(viewer->showsZeroAxis());
    EXPECT_FALSE(viewer->showsHalfLevelAxis());
    window->close();
    run();
}

// A window that shows a pool, as the pool window answers the desktop's search for it.
class PoolWindowStandIn : public UDocWindow {
public:
    using UDocWindow::UDocWindow;
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("ModelCompare") && pool && message->getObject("Model") == pool)
            return true;
        return UDocWindow::handleMessage(message);
    }
    CmObject* pool = nullptr;
};

// A pool clip's window in a layout: stored by its pool and its place among the pool's media,
// reopened for that clip (the first audio clip without a place) under the pool's window;
// an unknown pool or no window to put it under opens nothing.
TEST_F(SampleEditorTest, APoolClipsWindowIsStoredByItsPoolAndPlaceAndReopensThere)
{
    auto* root = new MRoot(nullptr, "Song");
    MProject::instance().addRoot(root);
    MProject::instance().activateRoot(root);
    PPool* pool = root->getPool();
    ASSERT_NE(pool, nullptr);
    test::Ref<PAudioClip> first(clipOf("first.wav", 3000)), second(clipOf("second.wav", 4000));
    ASSERT_NE(pool->addMedia(first.get()), nullptr);
    ASSERT_NE(pool->addMedia(second.get()), nullptr);
    auto* factory = dynamic_cast<MSEFactory*>(UWindowManager::getInstance()->findFactoryById("PSampleEditor"));
    ASSERT_NE(factory, nullptr);
    test::Ref<MEditContext> context(new MEditContext(root, second.get()));
    UWindow* window = openClipEditor(second.get(), context.get());
    ASSERT_NE(window, nullptr);
    window->show();
    run();

    FAttributes stored;
    ASSERT_TRUE(factory->saveWindowAttributes(window, stored, root));
    int32_t value = 0;
    EXPECT_TRUE(stored.getInt32("FromPool", value) && value == 1);
    EXPECT_TRUE(stored.getInt32("ClipIndex", value) && value == pool->indexOfMedia(second.get()));
    EXPECT_TRUE(stored.getInt32("PoolID", value) && uint32_t(value) == pool->getPoolId());
    // Without a project: the mark and the window's own attributes, no pool or place.
    FAttributes bare;
    ASSERT_TRUE(factory->saveWindowAttributes(window, bare, nullptr));
    EXPECT_TRUE(bare.getInt32("FromPool", value) && value == 1);
    EXPECT_FALSE(bare.getInt32("PoolID", value));
    EXPECT_FALSE(bare.getInt32("ClipIndex", value));
    // Another project's layout does not take it.
    auto* other = new MRoot(nullptr, "Other");
    FAttributes foreign;
    EXPECT_FALSE(factory->saveWindowAttributes(window, foreign, other));
    other->release();
    window->close();
    run();
    EXPECT_EQ(sampleEditorWindows(), 0);

    // No pool window and no project window to put it under: nothing opens.
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, root), nullptr);
    run();
    EXPECT_EQ(sampleEditorWindows(), 0);
    // An unknown pool: nothing opens.
    FAttributes unknown;
    unknown.setInt("FromPool", 1);
    unknown.setInt("PoolID", int64_t(pool->getPoolId()) + 1);
    EXPECT_EQ(factory->restoreWindowFromAttributes(unknown, root), nullptr);

    auto* poolWindow = open<PoolWindowStandIn>(URect(20, 20, 300, 200), "Pool");
    poolWindow->pool = pool;
    run();
    UWindow* reopened = factory->restoreWindowFromAttributes(stored, root);
    ASSERT_NE(reopened, nullptr);
    run();
    EXPECT_EQ(findSampleEditorWindow(second.get()), reopened);
    EXPECT_EQ(reopened->getParentWindow(), poolWindow);
    // Asked again: the open window, brought forward.
    EXPECT_EQ(factory->restoreWindowFromAttributes(stored, root), reopened);
    EXPECT_EQ(sampleEditorWindows(), 1);
    reopened->close();
    run();
    // The mark without a place: the pool's first audio clip, in the active project's pool.
    UWindow* firstClip = factory->restoreWindowFromAttributes(bare, nullptr);
    ASSERT_NE(firstClip, nullptr);
    run();
    EXPECT_EQ(findSampleEditorWindow(first.get()), firstClip);
    firstClip->close();
    poolWindow->close();
    run();
    MProject::instance().removeRoot(root);
    root->release();
}

// A new edit version of the edited event (another clip for it): the open editor shows the
// new clip, keeps both in its undo scope and previews on with the new one.
TEST_F(SampleEditorTest, AnEventsNewClipTakesItsEditorAlongAndThePreviewGoesOn)
{
    auto* root = new MRoot(nullptr, "Versions");
    test::Ref<PAudioClip> clip(clipOf("version1.wav", 6000)), version(clipOf("version2.wav", 9000));
    test::Ref<MEditContext> parent(new MEditContext(root));
    test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
    test::Ref<MEditContext> context(new MEditContext(parent.get(), event.get()));
    const EventEditor editor = openEventEditor(context.get());
    ASSERT_NE(editor.unit, nullptr);
    UWindow* window = editor.window;
    PSampleEditController* unit = editor.unit;
    // Nothing changed: the base's check, which finds nothing to do.
    EXPECT_FALSE(unit->updateContexts());
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    unit->setPreviewer(previewer.get());
    unit->getPreviewValue()->changeValue(1);
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_EQ(previewer->plays[0].count, 6000);

    ASSERT_TRUE(event->setClip(version.get()));
    EXPECT_TRUE(unit->updateContexts());
    EXPECT_EQ(unit->getClip(), version.get());
    EXPECT_EQ(unit->getViewer()->getClip(), version.get());
    EXPECT_EQ(unit->getOverview()->getClip(), version.get());
    ASSERT_EQ(previewer->plays.size(), 2u) << "the preview did not go on";
    EXPECT_EQ(previewer->plays[1].count, 9000);
    EXPECT_TRUE(previewer->isPlaying());
    ASSERT_NE(unit->getActionFilter(), nullptr);
    EXPECT_EQ(unit->getActionFilter()->getClips(), (std::vector<PAudioClip*>{clip.get(), version.get()}));
    // The new clip is the one the desktop finds the editor by.
    EXPECT_EQ(findSampleEditorWindow(version.get()), window);
    previewer->stop();
    unit->setPreviewer(nullptr);
    window->close();
    run();
    root->release();
}

// An edited event taken out of the project by a command: its first replacement of its kind
// becomes the edited event (the old one may be gone by the next edit); without one the
// window closes, and what was posted to the editor is not delivered first.
TEST_F(SampleEditorTest, AReplacedEventHandsItsEditorOnAndARemovedOneClosesTheWindow)
{
    auto* root = new MRoot(nullptr, "Replaced");
    test::Ref<PAudioClip> clip(clipOf("replaced.wav", 6000)), other(clipOf("replacement.wav", 9000));
    auto* edited = new MAudioEvent(clip.get());
    edited->setVolume(0.5f);
    TrackOf placed = placeOnTrack(root, edited);
    MListNode* node = placed.node;
    const EventEditor editor = openEventEditor(placed.context.get());
    placed.context.reset(); // only the editor's context holds the event now
    ASSERT_NE(editor.unit, nullptr);
    PSampleEditController* unit = editor.unit;
    EXPECT_FALSE(unit->updateContexts()) << "nothing changed";

    // A split's two pieces: the first one, on another clip, takes the editor.
    auto* left = new MAudioEvent(other.get());
    left->setVolume(0.75f);
    auto* right = new MAudioEvent(clip.get());
    auto* split = new MReplaceCommand(node, edited, left);
    split->addNewEvent(right);
    split->executeNow();
    ASSERT_EQ(edited->getParentNode(), nullptr);
    EXPECT_TRUE(unit->updateContexts());
    EXPECT_EQ(unit->getEvent(), left);
    EXPECT_EQ(unit->getContext(0)->getEvent(), left);
    EXPECT_EQ(unit->getOwnContexts().getCount(), 1);
    EXPECT_EQ(unit->getClip(), other.get());
    EXPECT_EQ(unit->getViewer()->getClip(), other.get());
    // The replaced event goes with the command that held it.
    split->release();
    MReplaceCommand::clearReplaced();
    node->clearChangeFlags(~0u);
    EXPECT_FALSE(unit->updateContexts());

    // An edit in the editor reads the edited event: the new one's gain, its title, its flags.
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    unit->setPreviewer(previewer.get());
    unit->getPreviewValue()->changeValue(1);
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_DOUBLE_EQ(previewer->plays[0].gain, 0.75);
    previewer->stop();
    run();
    CmStr title;
    EXPECT_TRUE(unit->getTitle(title));
    int64_t start = 0, end = 0;
    EXPECT_TRUE(unit->getViewer()->getEventFrames(start, end));
    unit->getViewer()->invalidate(unit->getViewer()->getBounds());
    run();

    // Deleted without a replacement: the window closes through a posted message, and the
    // messages posted to the editor before are cancelled.
    FMessenger* messenger = FMessenger::getMessenger();
    messenger->post(unit, new FMessage("Post Preview"));
    ASSERT_TRUE(messenger->isPosted(unit));
    auto* deletion = new MReplaceCommand(node, left, nullptr);
    deletion->executeNow();
    EXPECT_TRUE(unit->updateContexts());
    EXPECT_FALSE(messenger->isPosted(unit));
    EXPECT_TRUE(messenger->isPosted(editor.window));
    EXPECT_EQ(findSampleEditorWindow(other.get()), editor.window) << "closed from inside the check";
    unit->setPreviewer(nullptr);
    controller->runOnce();
    EXPECT_EQ(sampleEditorWindows(), 0);
    deletion->release();
    MReplaceCommand::clearReplaced();
    root->release();
}

// A clip whose frame i holds the value i (mono), and what its audio reads now (interleaved).
std::vector<int16_t> ramp(int32_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        samples[size_t(i)] = int16_t(i);
    return samples;
}

std::vector<int16_t> framesOf(PAudioClip* clip)
{
    AudioCluster* audio = clip->getAudio();
    const int64_t channels = std::max(clip->getNumChannels(), 1);
    const int64_t frames = std::max<int64_t>(clip->getLength(), 0);
    std::vector<int16_t> samples(size_t(frames * channels));
    if (!audio || samples.empty() || !audio->openInMode(kAudioOpenRead))
        return {};
    int64_t read = 0;
    {
        // The image worker reads the same cluster: positioning and transfer under its lock, as
        // an accessor does.
        std::lock_guard<AudioStream> hold(*audio);
        audio->setPosition(0);
        read = audio->readFrames(frames, samples.data());
    }
    audio->close();
    samples.resize(size_t(std::max<int64_t>(read, 0) * channels));
    return samples;
}

std::vector<int16_t> spliced(std::vector<int16_t> samples, size_t at, size_t removed, const std::vector<int16_t>& inserted)
{
    samples.erase(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + removed));
    samples.insert(samples.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
    return samples;
}

// The Edit menu's selection and clipboard commands on the edited clip: each change is one
// undo step that restores the frames; the answers follow the selection and the clipboard.
TEST_F(SampleEditorTest, TheEditCommandsChangeTheSelectedFramesInOneUndoStepEach)
{
    constexpr int32_t kFrames = 1000;
    auto* root = new MRoot(nullptr, "Edits");
    const std::string file = folder / "ramp.wav";
    test::writeAudio(file, 1, ramp(kFrames));
    test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
    auto* clip = new PAudioClip(where.get());
    auto* event = new MAudioEvent(clip);
    clip->release(); // goes with the project
    TrackOf placed = placeOnTrack(root, event);
    const EventEditor editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    const std::vector<int16_t> original = ramp(kFrames);
    ASSERT_EQ(framesOf(clip), original);
    GActionProcessor* history = root->getActionProcessor();
    const auto offer = [&](const char* name, bool query) { return offerAction(editor.window, "Edit", name, query); };
    UClipboard::getClipboard().removeAllItems();

    // Nothing selected: what needs a range is refused, Copy takes the whole clip, and Paste
    // has nothing to paste.
    viewer->setSelectedFrames(-1, 0);
    for (const char* name : {"Cut", "Delete", "Insert Silence", "Paste"})
        EXPECT_EQ(offer(name, true), -1) << name;
    EXPECT_EQ(offer("Select None", true), 0);
    EXPECT_EQ(offer("Select All", true), 1);
    EXPECT_EQ(offer("Select All", false), 1);
    int64_t start = -1, count = -1;
    ASSERT_TRUE(viewer->getSelectedFrames(start, count));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, kFrames);
    EXPECT_EQ(offer("Select None", false), 1);
    EXPECT_FALSE(viewer->getSelectedFrames(start, count));

    // Each edit over the frames [100, 100 + n), then undone: the bounds of a range at one
    // frame, and a position that replaces nothing.
    struct Case {
        const char* name;
        int64_t count; // -1: a position at 100
        std::vector<int16_t> after;
        int32_t answer;
    };
    const std::vector<int16_t> piece(original.begin() + 600, original.begin() + 610); // the clipboard below
    const std::vector<int16_t> silence1(1, 0), silence5(5, 0);
    const Case cases[] = {
        {"Delete", 5, spliced(original, 100, 5, {}), 1},
        {"Delete", 1, spliced(original, 100, 1, {}), 1},
        {"Delete", 0, original, -1},
        {"Insert Silence", 5, spliced(original, 100, 0, silence5), 1},
        {"Insert Silence", 1, spliced(original, 100, 0, silence1), 1},
        {"Cut", 5, spliced(original, 100, 5, {}), 1},
        {"Paste", 5, spliced(original, 100, 5, piece), 1},
        {"Paste", 2, spliced(original, 100, 2, piece), 1},
        {"Paste", 1, spliced(original, 100, 0, piece), 1}, // one frame replaces nothing
        {"Paste", -1, spliced(original, 100, 0, piece), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " over " + std::to_string(c.count));
        viewer->setSelectedFrames(600, 10);
        ASSERT_EQ(offer("Copy", false), 1);
        viewer->setSelectedFrames(100, std::max<int64_t>(c.count, 0));
        const int32_t before = history->countUndoActions();
        EXPECT_EQ(offer(c.name, true), c.answer);
        EXPECT_EQ(offer(c.name, false), c.answer);
        EXPECT_EQ(framesOf(clip), c.after);
        EXPECT_EQ(history->countUndoActions(), before + (c.answer > 0 ? 1 : 0));
        if (c.answer > 0) {
            history->undo();
            EXPECT_EQ(framesOf(clip), original) << "the undo did not restore the frames";
        }
    }
    // Cut leaves the frames it took on the clipboard: pasted back, the clip is whole again.
    viewer->setSelectedFrames(100, 5);
    ASSERT_EQ(offer("Cut", false), 1);
    viewer->setSelectedFrames(100, 0);
    ASSERT_EQ(offer("Paste", false), 1);
    EXPECT_EQ(framesOf(clip), original);

    // Pasting without a selection puts the audio before the clip's last frame.
    viewer->setSelectedFrames(600, 10);
    ASSERT_EQ(offer("Copy", false), 1);
    viewer->setSelectedFrames(-1, 0);
    ASSERT_EQ(offer("Paste", false), 1);
    const std::vector<int16_t> expected = spliced(spliced(original, 100, 5, {}), 100, 0,
                                                  std::vector<int16_t>(original.begin() + 100, original.begin() + 105));
    EXPECT_EQ(framesOf(clip), spliced(expected, kFrames - 1, 0, piece));

    // Audio of another rate or channel count is refused, and so is any change while a reader
    // holds the clip open; Copy still works then.
    test::writeAudio(folder / "stereo.wav", 2, sine(50, 2));
    test::Ref<FNPath> stereoPath(new FNPath((folder / "stereo.wav").c_str(), kPathFile));
    UClipboard::getClipboard().removeAllItems();
    test::Ref<AudioCluster> stereo(new AudioCluster(stereoPath.get()));
    UClipboard::getClipboard().addItem(stereo.get());
    viewer->setSelectedFrames(100, 5);
    EXPECT_EQ(offer("Paste", true), -1);
    EXPECT_EQ(offer("Paste", false), -1);
    clip->setMediaFlags(PAudioClip::kAccessorOpen, true);
    for (const char* name : {"Cut", "Delete", "Insert Silence", "Paste"})
        EXPECT_EQ(offer(name, true), -1) << name;
    EXPECT_EQ(offer("Copy", false), 1);
    clip->setMediaFlags(PAudioClip::kAccessorOpen, false);

    editor.window->close();
    run();
    UClipboard::getClipboard().removeAllItems();
    placed.context.reset();
    placed.trackContext.reset();
    root->release();
}

// "Create Regions" is refused; "Select" takes frames of this clip only; "Navigate" ▸ "Left"
// and "Right" centre the selection's start and end at the same width, "Up" and "Down" stay.
TEST_F(SampleEditorTest, SelectAndNavigateFollowTheClipAndTheSelection)
{
    auto* root = new MRoot(nullptr, "Navigate");
    PAudioClip* clip = clipOf("navigate.wav", 88200);
    test::Ref<PAudioClip> other(clipOf("other.wav", 100));
    auto* event = new MAudioEvent(clip);
    event->setLength(88200);
    clip->release();
    TrackOf placed = placeOnTrack(root, event);
    const EventEditor editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    EXPECT_EQ(offerAction(editor.window, "Audio", "Create Regions", true), -1);
    EXPECT_EQ(offerAction(editor.window, "Audio", "Create Regions", false), -1);

    // "Select in Loop": the frames between the locators, within the clip (two seconds).
    {
        TGTransport& transport = TGTransport::instance();
        const TTime keptLeft = transport.getLeftLocator(), keptRight = transport.getRightLocator();
        struct Case {
            double left, right; // seconds
            int32_t answer;
            int64_t start, count;
        };
        const Case cases[] = {
            {0.5, 1.0, 1, 22050, 22050},
            {1.5, 3.0, 1, 66150, 22050},  // held at the clip's end
            {1.0, 2.0, 1, 44100, 44100},  // ending at the clip's end
            {2.0, 3.0, -1, 0, 0},         // starting at the clip's end
            {1.0, 1.0, -1, 0, 0},         // empty
            {1.5, 1.75, 1, 66150, 11025}, // inside the clip
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.left);
            SCOPED_TRACE(c.right);
            viewer->setSelectedFrames(-1, 0);
            transport.setLocators(TTime(gSecondsDomain, c.left), TTime(gSecondsDomain, c.right));
            EXPECT_EQ(offerAction(editor.window, "Edit", "Select in Loop", true), c.answer);
            EXPECT_EQ(offerAction(editor.window, "Edit", "Select in Loop", false), c.answer);
            int64_t first = -1, frames = -1;
            EXPECT_EQ(viewer->getSelectedFrames(first, frames), c.answer > 0);
            if (c.answer > 0) {
                EXPECT_EQ(first, c.start);
                EXPECT_EQ(frames, c.count);
            }
        }
        transport.setLocators(keptLeft, keptRight);
    }

    const auto select = [&](CmObject* target, int32_t start, int32_t count) {
        FMessage message(kActionPerform);
        auto* action = new GAction("Edit", "Select");
        action->addAttribute("Clip", target, false);
        action->addIntAttribute("StartFrame", start);
        action->addIntAttribute("NumFrames", count);
        message.setObject("Action", action, 1);
        auto* frame = dynamic_cast<MTimeEditController*>(editor.window->getOwner()->getOwnerObject());
        return frame->handleOwnerMessage(&message);
    };
    int64_t start = -1, count = -1;
    EXPECT_EQ(select(clip, 44100, 4410), 1);
    ASSERT_TRUE(viewer->getSelectedFrames(start, count));
    EXPECT_EQ(start, 44100);
    EXPECT_EQ(count, 4410);
    EXPECT_EQ(select(other.get(), 10, 20), 1);
    ASSERT_TRUE(viewer->getSelectedFrames(start, count));
    EXPECT_EQ(start, 44100) << "another clip's frames were selected";

    auto* frame = dynamic_cast<MTimeEditController*>(editor.unit->getController());
    ASSERT_NE(frame, nullptr);
    const auto shown = [&] {
        TTime a(gSecondsDomain, 0.0), b(gSecondsDomain, 0.0);
        EXPECT_TRUE(frame->getVisibleRange(a, b));
        return std::pair<double, double>(a.convertInto(gSecondsDomain), b.convertInto(gSecondsDomain));
    };
    struct Case {
        const char* name;
        double centre; // seconds; < 0: the range stays
    } const cases[] = {{"Right", 1.1}, {"Left", 1.0}, {"Add Right", 1.1}, {"Add Left", 1.0}, {"Up", -1.0}, {"Down", -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 0.5), true, false));
        run();
        const std::pair<double, double> before = shown();
        EXPECT_EQ(offerAction(editor.window, "Navigate", c.name, true), 1);
        EXPECT_EQ(offerAction(editor.window, "Navigate", c.name, false), 1);
        run();
        const std::pair<double, double> after = shown();
        const double width = before.second - before.first;
        EXPECT_NEAR(after.second - after.first, width, width / 50);
        if (c.centre < 0) {
            EXPECT_NEAR(after.first, before.first, width / 50);
        } else {
            EXPECT_NEAR((after.first + after.second) / 2, c.centre, width / 25);
        }
    }
    editor.window->close();
    run();
    placed.context.reset();
    placed.trackContext.reset();
    root->release();
}

// The region made current is scrolled into view: one shown whole stays, a narrower one is
// centred at the same width, a wider one becomes the shown range. A preview of the previous
// region goes on with the new one; another preview is left alone.
TEST_F(SampleEditorTest, ACurrentRegionIsRevealedAndTakesOverThePreviousRegionsPreview)
{
    EditedEvent edited = editEventOf("revealed", ramp(88200), 1, true);
    ASSERT_NE(edited.editor.unit, nullptr);
    PSampleViewer* viewer = edited.editor.unit->getViewer();
    auto* frame = dynamic_cast<MTimeEditController*>(edited.editor.unit->getController());
    ASSERT_NE(frame, nullptr);
    const auto shown = [&] {
        TTime a(gSecondsDomain, 0.0), b(gSecondsDomain, 0.0);
        EXPECT_TRUE(frame->getVisibleRange(a, b));
        return std::pair<double, double>(a.convertInto(gSecondsDomain), b.convertInto(gSecondsDomain));
    };
    const double origin = viewer->frameToProjectSeconds(0.0);
    struct Case {
        const char* what;
        double start, length; // seconds into the clip
        double left, right;   // the shown range after, seconds into the clip
    } const cases[] = {
        {"shown whole", 0.1, 0.2, 0.0, 0.5},
        {"ending at the shown end", 0.3, 0.2, 0.0, 0.5},
        {"ending past it", 0.3, 0.25, 0.175, 0.675},
        {"narrower, further on", 1.0, 0.2, 0.85, 1.35},
        {"as wide as shown, further on", 1.0, 0.5, 1.0, 1.5},
        {"wider", 0.2, 1.2, 0.2, 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->setCurrentRegion(nullptr, false);
        ASSERT_TRUE(frame->setVisibleRange(TTime(gSecondsDomain, origin), TTime(gSecondsDomain, origin + 0.5), true, false));
        run();
        const double tolerance = (shown().second - shown().first) / 50;
        test::Ref<MRegionMarker> region(new MRegionMarker(c.start * 44100, c.length * 44100, "R"));
        viewer->setCurrentRegion(region.get(), true);
        run();
        EXPECT_EQ(viewer->getCurrentRegion(), region.get());
        EXPECT_NEAR(shown().first - origin, c.left, tolerance);
        EXPECT_NEAR(shown().second - origin, c.right, tolerance);
    }
    viewer->setCurrentRegion(nullptr, false);
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    edited.editor.unit->setPreviewer(previewer.get());
    test::Ref<MRegionMarker> a(new MRegionMarker(100, 400, "A")), b(new MRegionMarker(2000, 300, "B"));
    viewer->setCurrentRegion(a.get(), false);
    ASSERT_TRUE(viewer->previewRegion(a.get()));
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_EQ(previewer->getClient(), a.get());
    viewer->setCurrentRegion(b.get(), false);
    ASSERT_EQ(previewer->plays.size(), 2u) << "the preview stayed with the previous region";
    EXPECT_EQ(previewer->plays[1].start, 2000);
    EXPECT_EQ(previewer->plays[1].count, 300);
    EXPECT_EQ(previewer->getClient(), b.get());
    // An audition is not the region's preview: choosing another region leaves it.
    ASSERT_TRUE(edited.editor.unit->audition(0, 50));
    viewer->setCurrentRegion(a.get(), false);
    EXPECT_EQ(previewer->plays.size(), 3u);
    EXPECT_EQ(previewer->getClient(), nullptr);
    // Nor does a stopped preview of the previous region start again.
    ASSERT_TRUE(viewer->previewRegion(a.get()));
    previewer->stop();
    viewer->setCurrentRegion(b.get(), false);
    EXPECT_EQ(previewer->plays.size(), 4u);
    EXPECT_FALSE(previewer->isPlaying());
    viewer->setCurrentRegion(nullptr, false);
    edited.editor.unit->setPreviewer(nullptr);
    closeEdited(edited);
}

// A clip two events share: the question (or the preference that answers it) decides whether
// the edit changes the shared clip or a new version that only the edited event uses.
TEST_F(SampleEditorTest, AnEditOfASharedClipFollowsTheQuestionOrTheNewVersionMode)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(initAudioEditMethods());
    ASSERT_NE(sharedClipsModeValue(), nullptr);
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    constexpr int32_t kFrames = 400;
    const std::vector<int16_t> original = ramp(kFrames);
    const std::vector<int16_t> deleted = spliced(original, 100, 5, {});
    struct Case {
        const char* what;
        int32_t mode;
        const char* press; // the question's answer (mode 0)
        bool checked;
        int32_t answer;
        bool newVersion;
        int32_t storedMode;
    };
    const Case cases[] = {
        {"ask, Continue", 0, "Continue", false, 1, false, 0},
        {"ask, New Version, remembered", 0, "New Version", true, 1, true, 1},
        {"ask, Continue, remembered", 0, "Continue", true, 1, false, 2},
        {"ask, Cancel", 0, "Cancel", false, -1, false, 0},
        {"Assume New Versions", 1, nullptr, false, 1, true, 1},
        {"Assume Skipping", 2, nullptr, false, 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        setSharedClipsMode(c.mode);
        auto* root = new MRoot(nullptr, "Shared");
        const std::string file = folder / (std::string(c.what) + ".wav");
        test::writeAudio(file, 1, original);
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        auto* edited = new MAudioEvent(clip);
        auto* other = new MAudioEvent(clip);
        other->setStart(5.0);
        TrackOf placed = placeOnTrack(root, edited);
        ASSERT_TRUE(placed.node->addEvent(other));
        // In use, as an open project is: its events count as the clip's users.
        ASSERT_TRUE(root->activate());
        ASSERT_EQ(clip->getUserCount(), 2);
        const EventEditor editor = openEventEditor(placed.context.get());
        ASSERT_NE(editor.unit, nullptr);
        EXPECT_TRUE(editor.unit->getViewer()->isClipShared());
        if (c.press)
            alerts.press(c.press, c.checked);
        editor.unit->getViewer()->setSelectedFrames(100, 5);
        EXPECT_EQ(offerAction(editor.window, "Edit", "Delete", false), c.answer);
        EXPECT_EQ(alerts.records().size(), c.mode == 0 ? 1u : 0u);
        if (!alerts.records().empty()) {
            EXPECT_EQ(alerts.records().front().request.message, PSampleViewer::kSharedClipQuestion);
        }
        EXPECT_TRUE(alerts.unscripted().empty());
        EXPECT_EQ(getSharedClipsMode(), c.storedMode);
        EXPECT_EQ(other->getClip(), clip) << "the other event keeps the shared clip";
        EXPECT_EQ(edited->getClip() != clip, c.newVersion);
        EXPECT_EQ(framesOf(clip), c.answer > 0 && !c.newVersion ? deleted : original);
        if (c.newVersion && edited->getClip() != clip) {
            EXPECT_EQ(framesOf(edited->getClip()), deleted);
        }
        editor.window->close();
        run();
        root->deactivate();
        clip->release();
        placed.context.reset();
        placed.trackContext.reset();
        root->release();
    }
    dialogs::setAlertBackend(nullptr);
    resetAudioFunctionsForTesting();
    manager->release();
    GPreferenceManager::resetForTesting();
}

// The Process menu's processes work on the selected frames, or on the whole clip without a
// selection, as one undo step; a clip being read is not processed; "Freeze Edits" writes the
// processed audio out. Run after the shared-clip
// test, which resets the audio functions and with them the installed process commands.
TEST_F(SampleEditorTest, AProcessChangesTheSelectedFramesOrTheWholeClipInOneUndoStep)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(initAudioEditMethods());
    installAudioProcessCommands();
    ASSERT_TRUE(PGain::startUp());
    FDefaultPool::getSection("Gain", 0, true)->setDouble("Factor", 0.5);
    dialogs::ScriptedModalDialogs modal;
    dialogs::setModalDialogBackend(&modal);
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    constexpr int32_t kFrames = 1000;
    const std::vector<int16_t> original = ramp(kFrames);
    const auto halved = [&](int64_t from, int64_t count) {
        std::vector<int16_t> samples = original;
        for (int64_t f = from; f < from + count; ++f)
            samples[size_t(f)] = int16_t(std::lround(samples[size_t(f)] * 0.5));
        return samples;
    };
    struct Case {
        const char* what;
        int64_t start, count; // count -1: no selection
        int64_t changedFrom, changedCount;
    };
    const Case cases[] = {
        {"five frames", 100, 5, 100, 5},
        {"one frame", 100, 1, 100, 1},
        {"no selection", 0, -1, 0, kFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* root = new MRoot(nullptr, "Processes");
        // A process writes its frames into the project's edits folder: the clip is a pool's.
        PPool* pool = root->getPool();
        ASSERT_NE(pool, nullptr);
        test::Ref<FNPath> project(new FNPath(folder.path().c_str(), kPathFolder));
        pool->setWorkingDirectory(project.get());
        const std::string file = folder / (std::string(c.what) + ".wav");
        test::writeAudio(file, 1, original);
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        ASSERT_NE(pool->addMedia(clip), nullptr);
        auto* event = new MAudioEvent(clip);
        clip->release();
        TrackOf placed = placeOnTrack(root, event);
        const EventEditor editor = openEventEditor(placed.context.get());
        ASSERT_NE(editor.unit, nullptr);
        editor.unit->getViewer()->setSelectedFrames(c.count < 0 ? -1 : c.start, std::max<int64_t>(c.count, 0));
        GActionProcessor* history = root->getActionProcessor();
        const int32_t before = history->countUndoActions();
        // Being read, the clip is not processed.
        clip->setMediaFlags(PAudioClip::kAccessorOpen, true);
        EXPECT_EQ(offerAction(editor.window, "Process", "Gain", true), -1);
        clip->setMediaFlags(PAudioClip::kAccessorOpen, false);
        EXPECT_EQ(offerAction(editor.window, "Process", "Gain", true), 1);
        modal.ok();
        EXPECT_EQ(offerAction(editor.window, "Process", "Gain", false), 1);
        EXPECT_EQ(framesOf(clip), halved(c.changedFrom, c.changedCount));
        EXPECT_EQ(history->countUndoActions(), before + 1);
        history->undo();
        EXPECT_EQ(framesOf(clip), original);
        // A cancelled dialog changes nothing and leaves no undo step.
        modal.cancel();
        EXPECT_EQ(offerAction(editor.window, "Process", "Gain", false), -1);
        EXPECT_EQ(framesOf(clip), original);
        EXPECT_EQ(history->countUndoActions(), before);
        // Without edits there is nothing to freeze; processed, the clip's edits are frozen
        // into a new file and its audio stays as processed.
        EXPECT_EQ(offerAction(editor.window, "Audio", "Freeze Edits", true), -1);
        modal.ok();
        ASSERT_EQ(offerAction(editor.window, "Process", "Gain", false), 1);
        ASSERT_TRUE(clip->hasEdits());
        EXPECT_EQ(offerAction(editor.window, "Audio", "Freeze Edits", true), 1);
        alerts.press("New File");
        EXPECT_EQ(offerAction(editor.window, "Audio", "Freeze Edits", false), 1);
        EXPECT_FALSE(clip->hasEdits());
        EXPECT_EQ(framesOf(clip), halved(c.changedFrom, c.changedCount));
        editor.window->close();
        run();
        root->deactivate();
        placed.context.reset();
        placed.trackContext.reset();
        root->release();
    }
    dialogs::setModalDialogBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
    resetAudioFunctionsForTesting();
    manager->release();
    GPreferenceManager::resetForTesting();
}

// "Sync Point To Cursor" moves the edited event's sync point to the project's cursor in one
// undo step, with the event's borders under the cursor and nothing done where it already is;
// a pool clip's editor sets the clip's own sync point at its cursor.
TEST_F(SampleEditorTest, SyncPointToCursorMovesTheEventsSyncPointOrSetsTheClips)
{
    constexpr int32_t kFrames = 88200; // two seconds
    auto* root = new MRoot(nullptr, "Sync");
    PAudioClip* clip = clipOf("sync.wav", kFrames);
    auto* event = new MAudioEvent(clip);
    event->setLength(kFrames);
    clip->release();
    TrackOf placed = placeOnTrack(root, event);
    const EventEditor editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    TGTransport& transport = TGTransport::instance();
    GActionProcessor* history = root->getActionProcessor();
    struct Case {
        double cursor; // seconds
        int32_t answer;
        double snap; // the sync position afterwards
    };
    const Case cases[] = {
        {0.5, 1, 22050.0},
        {0.5, -1, 22050.0}, // already there
        {2.0, 1, 88200.0},  // the event's end
        {0.0, 1, 0.0},      // its start
        {2.0 + 1.0 / 44100, -1, 0.0}, // a frame past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        transport.locate(TTime(gSecondsDomain, c.cursor));
        transport.processCommands();
        ASSERT_DOUBLE_EQ(transport.getPositionSeconds(), c.cursor);
        const int32_t before = history->countUndoActions();
        EXPECT_EQ(offerAction(editor.window, "Audio", "Sync Point To Cursor", true), c.answer);
        EXPECT_EQ(offerAction(editor.window, "Audio", "Sync Point To Cursor", false), c.answer);
        EXPECT_NEAR(event->getSnapPosition(), c.snap, 1e-6);
        // Moves of one sync point in quick succession join the first one's undo step.
        EXPECT_EQ(history->countUndoActions(), before == 0 && c.answer > 0 ? 1 : std::max(before, 1));
    }
    history->undo();
    EXPECT_NEAR(event->getSnapPosition(), 0.0, 1e-6) << "undo left the sync point moved";
    editor.window->close();
    run();
    placed.context.reset();
    placed.trackContext.reset();
    root->release();
    transport.locate(TTime(gSecondsDomain, 0.0));
    transport.processCommands();

    // Without an event the clip's own sync point goes to the editor's cursor.
    test::Ref<PAudioClip> loose(clipOf("loose.wav", 30000));
    UWindow* window = openClipEditor(loose.get(), nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    run();
    auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
    ASSERT_NE(frame, nullptr);
    frame->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, 1000.0 / 44100.0));
    EXPECT_EQ(offerAction(window, "Audio", "Sync Point To Cursor", true), 1);
    EXPECT_EQ(offerAction(window, "Audio", "Sync Point To Cursor", false), 1);
    EXPECT_EQ(loose->getMarkerPosition(PAudioClip::kSyncPoint), 1000);
    window->close();
    run();
}

// A hitpoint slice runs from the last active hitpoint at or before a frame to the next one;
// the loop markers bound the first and the last slice; disabled hitpoints and those below the
// threshold bound nothing.
TEST_F(SampleEditorTest, AHitpointSliceLiesBetweenTheActiveHitpointsAroundAFrame)
{
    test::Ref<PAudioClip> clip(clipOf("slices.wav", 1000));
    test::Ref<PSampleViewer> viewer(new PSampleViewer(URect(0, 0, 200, 100), clip.get(), nullptr));
    int64_t start = -1, end = -1;
    viewer->getHitpointSlice(500, start, end);
    EXPECT_EQ(start, 500) << "without hitpoints the frame to the clip's end";
    EXPECT_EQ(end, 1000);
    const double threshold = clip->getHitpointThreshold();
    const auto add = [&](int32_t at, double level, bool disabled) {
        auto* hitpoint = new MHitPointEvent(at, level);
        if (disabled)
            hitpoint->setFlag(MHitPointEvent::kMuteFlag, true);
        ASSERT_TRUE(clip->addEvent(hitpoint));
    };
    add(200, threshold + 0.1, false);
    add(400, threshold + 0.1, false);
    add(500, threshold + 0.1, true);  // disabled
    add(600, threshold - 0.1, false); // below the threshold
    add(800, threshold + 0.1, false);
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 100);
    clip->setMarkerPosition(PAudioClip::kLoopRight, 900);
    struct Case {
        int64_t frame, start, end;
    };
    const Case cases[] = {
        {199, 100, 200}, {200, 200, 400}, {201, 200, 400}, {399, 200, 400}, {400, 400, 800},
        {550, 400, 800}, {650, 400, 800}, {799, 400, 800}, {800, 800, 900}, {950, 800, 900},
        {0, 100, 200},
    };
    for (const Case& c : cases) {
        viewer->getHitpointSlice(c.frame, start, end);
        EXPECT_EQ(start, c.start) << c.frame;
        EXPECT_EQ(end, c.end) << c.frame;
    }
    // A "Loop Right" at the last hitpoint leaves the last slice to the clip's end.
    clip->setMarkerPosition(PAudioClip::kLoopRight, 800);
    viewer->getHitpointSlice(850, start, end);
    EXPECT_EQ(start, 800);
    EXPECT_EQ(end, 1000);
}

// Short decaying bursts in silence, one starting at each frame given.
std::vector<int16_t> clicksAt(int32_t frames, const std::vector<int32_t>& at)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames), 0);
    for (int32_t start : at)
        for (int32_t t = 0; t < 3000 && start + t < frames; ++t)
            samples[size_t(start + t)] = int16_t(std::lround(
                28000.0 * std::sin(2.0 * M_PI * 1000.0 * t / 44100.0) * std::exp(-double(t) / 400.0)));
    return samples;
}

std::vector<int64_t> hitpointFrames(PAudioClip* clip)
{
    std::vector<int64_t> frames;
    for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
        if (event->isA("MHitPointEvent"))
            frames.push_back(int64_t(event->getStart()));
    return frames;
}

// "Hitpoints" / "Calculate" detects the hits of the selected frames (of the whole clip with
// one frame or none selected), encloses them in the loop markers and shows the hitpoints;
// "Divide Audio Events" then splits the clip's event at them.
TEST_F(SampleEditorTest, CalculateDetectsTheHitsOfTheSelectionOrTheWholeClip)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    const std::vector<int32_t> clicks = {4410, 30000, 60000};
    struct Case {
        const char* what;
        int64_t start, count; // -1: no selection
        int64_t loopLeft, loopRight;
        std::vector<int32_t> found;
    };
    constexpr int32_t kFrames = 88200;
    const Case cases[] = {
        {"no selection", -1, 0, 0, kFrames, clicks},
        {"one frame", 29000, 1, 0, kFrames, clicks},
        {"the middle click's frames", 29000, 20000, 29000, 49000, {30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* root = new MRoot(nullptr, "Hits");
        const std::string file = folder / (std::string(c.what) + ".wav");
        test::writeAudio(file, 1, clicksAt(kFrames, clicks));
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        auto* event = new MAudioEvent(clip);
        event->setLength(kFrames); // an audio event counts in frames
        clip->release();
        TrackOf placed = placeOnTrack(root, event);
        const EventEditor editor = openEventEditor(placed.context.get());
        ASSERT_NE(editor.unit, nullptr);
        ASSERT_EQ(editor.unit->getHitpointModeValue()->getValue(), 0);
        editor.unit->getViewer()->setSelectedFrames(c.start, c.count);
        EXPECT_EQ(offerAction(editor.window, "Hitpoints", "Calculate", true), 1);
        EXPECT_EQ(offerAction(editor.window, "Hitpoints", "Calculate", false), 1);
        EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), c.loopLeft);
        EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), c.loopRight);
        // The loop's tempo follows the new loop: a bar of 4/4 over it.
        EXPECT_NEAR(clip->getLoopTempo(), PHitpointControls::tempoOf(double(c.loopRight - c.loopLeft) / 44100.0, 1, 0, 4, 4),
                    1e-3);
        const std::vector<int64_t> found = hitpointFrames(clip);
        for (int32_t click : c.found)
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](int64_t f) { return std::llabs(f - click) <= 10; }))
                << "no hit at " << click;
        for (int64_t f : found)
            EXPECT_TRUE(f >= c.loopLeft && f < c.loopRight) << "a hit at " << f << " outside the frames analysed";
        EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 1) << "the hitpoints are not shown";
        // A clip that is being read is not analysed.
        clip->setMediaFlags(PAudioClip::kAccessorOpen, true);
        EXPECT_EQ(offerAction(editor.window, "Hitpoints", "Calculate", true), -1);
        clip->setMediaFlags(PAudioClip::kAccessorOpen, false);
        // The clip's event divided at the hits: pieces that together cover it, one undo step.
        const int32_t before = root->getActionProcessor()->countUndoActions();
        EXPECT_EQ(offerAction(editor.window, "Hitpoints", "Divide Audio Events", true), 1);
        EXPECT_EQ(offerAction(editor.window, "Hitpoints", "Divide Audio Events", false), 1);
        EXPECT_GT(placed.node->getEventCount(), 1);
        double covered = 0.0;
        for (int32_t e = 0; e < placed.node->getEventCount(); ++e)
            covered += placed.node->getEvent(e)->getLength();
        EXPECT_NEAR(covered, double(kFrames), 1.0);
        EXPECT_EQ(root->getActionProcessor()->countUndoActions(), before + 1);
        root->getActionProcessor()->undo();
        EXPECT_EQ(placed.node->getEventCount(), 1);
        editor.window->close();
        run();
        placed.context.reset();
        placed.trackContext.reset();
        root->release();
    }
    PHitpoint::resetForTesting();
    manager->release();
    GPreferenceManager::resetForTesting();
}

// An event inside a part whose content a second part shares: when the first part stops
// placing that content (deleted, or given a copy of its own), the editor moves under the
// other part when an editor holds a context of it, and the window closes when none does.
TEST_F(SampleEditorTest, APartThatNoLongerPlacesTheEventHandsTheEditorToAnotherPartShowingIt)
{
    enum class Loss { Deleted, OwnCopy, Kept };
    struct Case {
        const char* what;
        Loss loss;
        bool otherHasContext;
        bool otherDeletedToo;
    };
    const Case cases[] = {
        {"deleted, the other part open", Loss::Deleted, true, false},
        {"deleted, the other part not open", Loss::Deleted, false, false},
        {"deleted, the open other part deleted too", Loss::Deleted, true, true},
        {"given its own copy, the other part open", Loss::OwnCopy, true, false},
        {"still placing it", Loss::Kept, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* root = new MRoot(nullptr, "Parts");
        auto* first = new MPartEvent();
        auto* content = new MPartNode("Content");
        first->setNode(content);
        content->release();
        first->setLength(4.0);
        auto* second = new MPartEvent(*first); // shares the content
        second->setStart(8.0);
        // A clip of its own each time, gone with the project it joins.
        PAudioClip* clip = clipOf(std::string(c.what) + ".wav", 6000);
        auto* edited = new MAudioEvent(clip);
        clip->release();
        ASSERT_TRUE(content->addEvent(edited));
        TrackOf placed = placeOnTrack(root, first);
        ASSERT_TRUE(placed.node->addEvent(second));
        placed.context.reset(); // the first part's context is made below
        test::Ref<MEditContext> firstContext(new MEditContext(placed.trackContext.get(), first));
        test::Ref<MEditContext> secondContext(c.otherHasContext ? new MEditContext(placed.trackContext.get(), second)
                                                                : nullptr);
        test::Ref<MEditContext> eventContext(new MEditContext(firstContext.get(), edited));
        const EventEditor editor = openEventEditor(eventContext.get());
        eventContext.reset();
        firstContext.reset();
        ASSERT_NE(editor.unit, nullptr);
        PSampleEditController* unit = editor.unit;
        EXPECT_FALSE(unit->updateContexts()) << "nothing changed";

        MReplaceCommand* removal = nullptr;
        MReplaceCommand* removalOfOther = nullptr;
        if (c.loss == Loss::Deleted) {
            removal = new MReplaceCommand(placed.node, first, nullptr);
            removal->executeNow();
        } else if (c.loss == Loss::OwnCopy) {
            auto* own = new MPartNode("Own");
            first->setNode(own);
            own->release();
        } else {
            content->extendChangedRange(0.0, 1.0, true);
        }
        if (c.otherDeletedToo) {
            removalOfOther = new MReplaceCommand(placed.node, second, nullptr);
            removalOfOther->executeNow();
        }
        const bool follows = c.loss != Loss::Kept && c.otherHasContext && !c.otherDeletedToo;
        const bool closes = c.loss != Loss::Kept && !follows;
        EXPECT_EQ(unit->updateContexts(), follows || closes);
        if (follows) {
            ASSERT_EQ(unit->getOwnContexts().getCount(), 1);
            EXPECT_EQ(unit->getEvent(), edited);
            EXPECT_EQ(unit->getContext(0)->getEvent(), edited);
            EXPECT_EQ(unit->getContext(0)->getParent(), secondContext.get());
            // The event now lies eight seconds later, in the other part.
            EXPECT_NEAR(unit->getContext(0)->getOrigin().convertInto(gSecondsDomain), 8.0, 1e-9);
            content->clearChangeFlags(~0u);
            content->resetChangedRange();
            placed.node->clearChangeFlags(~0u);
            EXPECT_FALSE(unit->updateContexts()) << "settled under the other part";
        }
        if (c.loss == Loss::Kept) {
            EXPECT_EQ(unit->getContext(0)->getParent()->getEvent(), first);
        }
        EXPECT_EQ(FMessenger::getMessenger()->isPosted(editor.window), closes);
        controller->runOnce();
        EXPECT_EQ(sampleEditorWindows(), closes ? 0 : 1);
        if (!closes)
            editor.window->close();
        run();
        secondContext.reset();
        placed.trackContext.reset();
        if (removal)
            removal->release();
        if (removalOfOther)
            removalOfOther->release();
        MReplaceCommand::clearReplaced();
        root->release();
    }
}

// The project told its views of a change: a trimmed event redraws its shading in the
// overview, and a new sample rate re-times the editor in samples of that rate.
TEST_F(SampleEditorTest, TheEditorFollowsATrimmedEventAndANewProjectRate)
{
    auto* root = new MRoot(nullptr, "Retimed");
    root->setSampleRate(44100.0f);
    test::Ref<PAudioClip> clip(clipOf("retimed.wav", 44100));
    auto* edited = new MAudioEvent(clip.get());
    edited->setLength(44100.0);
    TrackOf placed = placeOnTrack(root, edited);
    const EventEditor editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    PSampleEditController* unit = editor.unit;
    MTimeEditController* frame = unit->getTimeController();
    ASSERT_NE(frame, nullptr);
    run();
    host.server().flush();
    editor.window->validate();

    // Trimmed in the project by half a second: the viewer and the overview draw again.
    MEditContext* parent = unit->getContext(0)->getParent();
    test::Ref<MSizeEndCommand> trim(new MSizeEndCommand(edited, *parent, parent->eventEndToGlobal(edited) - 0.5));
    trim->executeNow();
    frame->update(root, 1);
    int64_t start = 0, end = 0;
    ASSERT_TRUE(unit->getViewer()->getEventFrames(start, end));
    EXPECT_EQ(end - start, 22050);
    UView* overview = unit->getOverview();
    UPoint corner(0, 0);
    overview->localToWindow(corner);
    URect shown(corner.x, corner.y, corner.x + overview->getWidth(), corner.y + overview->getHeight());
    URect invalid = editor.window->getInvalidArea();
    invalid.intersect(shown);
    EXPECT_FALSE(invalid.isEmpty()) << "the overview still shows the untrimmed event";
    run();

    // A new project rate: the selection counts samples of it, the clip lasts its frames at
    // that rate, and the overview spans them.
    PTimeScale* ruler = frame->getTimeScale();
    ASSERT_NE(ruler, nullptr);
    const double perPixel = ruler->getResolution();
    EXPECT_NEAR(unit->getViewer()->getSamplesPerPixel(), perPixel * 44100.0, 1e-6);
    root->setSampleRate(48000.0f);
    frame->update(root, 1);
    auto* range = dynamic_cast<PRangeSelection*>(unit->getViewer()->getSelection());
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->getDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    TTime first, last;
    unit->getStart(first);
    unit->getEnd(last);
    EXPECT_NEAR(last.getValue() - first.getValue(), 44100.0 / 48000.0, 1e-9);
    EXPECT_NEAR(unit->getViewer()->getSamplesPerPixel(), ruler->getResolution() * 48000.0, 1e-6);
    PTimeScale* whole = unit->getOverview()->getTimeScale();
    ASSERT_NE(whole, nullptr);
    TTime wholeStart, wholeEnd;
    whole->getStart(wholeStart);
    whole->getEnd(wholeEnd);
    EXPECT_NEAR(wholeEnd.convertInto(gSecondsDomain) - wholeStart.convertInto(gSecondsDomain), 44100.0 / 48000.0, 1e-9);
    // Told again at the same rate: nothing to re-time.
    EXPECT_FALSE(unit->followSampleRate());
    editor.window->close();
    run();
    placed.context.reset();
    root->release();
}

// With "Link Editors" on, an audio event selected in another view of the project becomes the
// edited event: the window shows its clip.
TEST_F(SampleEditorTest, LinkedEditorsFollowTheAudioEventAnotherViewSelects)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(MTimeEditController::startup());
    const char* path[] = {"Editing", "Link Editors", nullptr};
    auto* link = dynamic_cast<GPrefBoolValue*>(manager->getPreference(path));
    ASSERT_NE(link, nullptr);
    auto* root = new MRoot(nullptr, "Linked");
    test::Ref<PAudioClip> first(clipOf("linked1.wav", 6000)), second(clipOf("linked2.wav", 9000));
    test::Ref<MEditContext> parent(new MEditContext(root));
    test::Ref<MAudioEvent> edited(new MAudioEvent(first.get())), other(new MAudioEvent(second.get()));
    test::Ref<MEditContext> context(new MEditContext(parent.get(), edited.get()));
    const EventEditor editor = openEventEditor(context.get());
    ASSERT_NE(editor.unit, nullptr);
    PSampleEditController* unit = editor.unit;
    {
        MTimeView source(URect(0, 0, 200, 100), parent.get(), nullptr);
        source.getSelection()->add(edited.get());
        source.getSelection()->add(other.get());
        const auto selectionChanged = [&](CmObject* model) {
            FMessage changed("Selection Changed");
            changed.setObject("Initiator", &source, 0);
            changed.setObject("Model", model, 0);
            return offerMessage(unit, &changed);
        };
        // Off, or from another project: the editor stays with its event.
        FDefaultPool::setInt("PEventEdit", "Link Editors", 0);
        link->load();
        selectionChanged(root);
        EXPECT_EQ(unit->getEvent(), edited.get());
        FDefaultPool::setInt("PEventEdit", "Link Editors", 1);
        link->load();
        ASSERT_TRUE(MTimeEditController::isLinkEditors());
        test::Ref<CmObject> elsewhere(new MRoot(nullptr, "Elsewhere"));
        selectionChanged(elsewhere.get());
        EXPECT_EQ(unit->getEvent(), edited.get());
        // On: the first selected event other than the edited one.
        EXPECT_EQ(selectionChanged(root), 1);
        EXPECT_EQ(unit->getEvent(), other.get());
        EXPECT_EQ(unit->getClip(), second.get());
        EXPECT_EQ(unit->getViewer()->getClip(), second.get());
        EXPECT_EQ(unit->getOverview()->getClip(), second.get());
        ASSERT_EQ(unit->getOwnContexts().getCount(), 1);
        EXPECT_EQ(unit->getContext(0)->getEvent(), other.get());
        EXPECT_EQ(unit->getActionFilter()->getClips(), (std::vector<PAudioClip*>{first.get(), second.get()}));
        source.getSelection()->removeAll();
    }
    editor.window->close();
    run();
    root->release();
    manager->release();
    GPreferenceManager::resetForTesting();
    MTimeEditController::resetForTesting();
    FDefaultPool::removeSection("PEventEdit", 0);
}

// The viewer in a window: the three wave styles, fine and coarse zooms, mono and stereo, a
// selection and the zero and half-level axes.
TEST_F(SampleEditorTest, TheViewerDrawsTheWaveStylesAtEachZoom)
{
    struct Case {
        const char* name;
        int32_t style, channels;
        double spp;
        bool halfLevel;
        int32_t frames;
    } const cases[] = {
        {"sample-viewer-solid-64-stereo", 0, 2, 64.0, false, 40000},
        {"sample-viewer-framed-64-stereo", 1, 2, 64.0, true, 40000},
        {"sample-viewer-both-64-mono", 2, 1, 64.0, false, 40000},
        // A short clip, so that the cycles show at one frame a column (cached) and below.
        {"sample-viewer-solid-1-mono", 0, 1, 1.0, false, 400},
        {"sample-viewer-framed-1-stereo", 1, 2, 1.0, false, 400},
        {"sample-viewer-solid-half-stereo", 0, 2, 0.5, true, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Ref<PAudioClip> clip(clipOf(std::string(c.name) + ".wav", c.frames, c.channels));
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 260, 60 + 130), "viewer");
        auto* viewer = new PSampleViewer(URect(0, 0, 240, 110), clip.get(), nullptr);
        ASSERT_TRUE(window->addChild(viewer));
        PSampleViewer::setWaveImageStyle(c.style);
        viewer->setSamplesPerPixel(c.spp);
        viewer->setViewFlag(PSampleViewer::kHalfLevelAxis, c.halfLevel);
        viewer->setSelectedFrames(int64_t(40 * c.spp), int64_t(30 * c.spp));
        // At one frame a column the whole clip's columns no longer fit: drawn from the image.
        EXPECT_EQ(viewer->isCacheInUse(), c.spp >= 1.0 && PSampleViewer::cacheBytesFor(viewer->getClipColumns(), c.channels) <= 32768);
        window->invalidate(window->getBounds());
        run();
        host.server().flush();
        expectGolden(host.server().captureWindow(window->server()), LUMETRA_SAMPLE_EDITOR_TEST_DATA, c.name);
        window->close();
        run();
    }
    PSampleViewer::setWaveImageStyle(0);
}

// The edited event's parts: the clip outside it shaded (the selection still shows there),
// its start and end flags, the sync point, and in hitpoint mode the hitpoints instead of it.
TEST_F(SampleEditorTest, TheViewerShadesOutsideTheEventAndFlagsItsEdgesSyncPointAndHitpoints)
{
    struct Hit {
        int32_t column;
        double level;
        bool locked, disabled;
    };
    struct Case {
        const char* name;
        int32_t channels, frames;
        double spp;
        int32_t eventStart, eventEnd, sync; // columns
        bool hitpointMode;
        bool endDrops;
    } const cases[] = {
        {"sample-viewer-event-64-stereo", 2, 40000, 64.0, 40, 160, 90, false, false},
        {"sample-viewer-hitpoints-64-mono", 1, 40000, 64.0, 20, 210, 90, true, false},
        // Flags that would overlap: the end flag one row lower.
        {"sample-viewer-close-flags-1-mono", 1, 400, 1.0, 60, 140, 100, false, true},
    };
    // Shown: a plain one, a locked one below the threshold, a disabled one; hidden: one
    // below the threshold; one outside the event.
    const Hit hits[] = {{85, 0.8, false, false}, {105, 0.1, true, false}, {125, 0.9, false, true},
                        {145, 0.1, false, false}, {225, 0.8, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Ref<PAudioClip> clip(clipOf(std::string(c.name) + ".wav", c.frames, c.channels));
        clip->setHitpointThreshold(0.5);
        for (const Hit& hit : hits) {
            auto* made = new MHitPointEvent(int32_t(hit.column * c.spp), hit.level);
            made->setLocked(hit.locked);
            made->setFlag(MHitPointEvent::kMuteFlag, hit.disabled);
            clip->addEvent(made);
        }
        test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
        event->setOffset(c.eventStart * c.spp);
        event->setLength((c.eventEnd - c.eventStart) * c.spp);
        event->setSnapPoint((c.sync - c.eventStart) * c.spp);
        test::Ref<PSampleEditController> editor(new PSampleEditController(event.get(), nullptr));
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 260, 60 + 130), "viewer");
        auto* viewer = new PSampleViewer(URect(0, 0, 240, 110), clip.get(), nullptr);
        ASSERT_TRUE(window->addChild(viewer));
        viewer->setEditor(editor.get());
        viewer->setSamplesPerPixel(c.spp);
        viewer->setDisplayOption(PSampleViewer::kShowEvent, true);
        viewer->setDisplayOption(PSampleViewer::kShowHitpoints, c.hitpointMode);
        viewer->setSelectedFrames(int64_t(20 * c.spp), int64_t(40 * c.spp));

        EXPECT_TRUE(viewer->isElementShown(PSampleViewer::kEventElement, nullptr));
        EXPECT_EQ(viewer->isElementShown(PSampleViewer::kSyncPointElement, nullptr), !c.hitpointMode);
        std::vector<bool> shown;
        for (MEvent* element = clip->getEventList().firstEvent(); element; element = element->nextEvent())
            shown.push_back(viewer->isElementShown(PSampleViewer::classifyElement(element), element));
        const std::vector<bool> expected = c.hitpointMode ? std::vector<bool>{true, true, true, false, true} : std::vector<bool>(5, false);
        EXPECT_EQ(shown, expected);
        const URect start = viewer->getElementRect(nullptr, PSampleViewer::kEventElement, true);
        const URect end = viewer->getElementRect(nullptr, PSampleViewer::kEventElement, false);
        EXPECT_EQ(start.left, c.eventStart);
        EXPECT_EQ(end.right, c.eventEnd);
        EXPECT_GE(start.getWidth(), PSampleViewer::kFlagMinWidth);
        EXPECT_EQ(end.top, c.endDrops ? PSampleViewer::kHandleHeight : 0);
        const URect sync = viewer->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true);
        EXPECT_EQ(sync, URect(c.sync, 110 / 2 - 6, c.sync + 12, 110 / 2 + 6));
        const URect hit = viewer->getElementRect(clip->getEventList().firstEvent(), PSampleViewer::kHitpointElement, true);
        EXPECT_EQ(hit, URect(85 - 6, 0, 85 + 6, 12));

        window->invalidate(window->getBounds());
        run();
        host.server().flush();
        expectGolden(host.server().captureWindow(window->server()), LUMETRA_SAMPLE_EDITOR_TEST_DATA, c.name);
        window->close();
        run();
    }
}

TEST(SampleViewerFlags, TheEndFlagDropsARowOnlyWhileItWouldOverlapTheStartFlag)
{
    // Width max(text + 4, 60): at the bound, one below and one above.
    EXPECT_EQ(PSampleViewer::flagWidth(55), 60);
    EXPECT_EQ(PSampleViewer::flagWidth(56), 60);
    EXPECT_EQ(PSampleViewer::flagWidth(57), 61);
    // The end flag's left edge less than its width right of the start flag's left edge.
    EXPECT_TRUE(PSampleViewer::endFlagDrops(100, 159, 60));
    EXPECT_FALSE(PSampleViewer::endFlagDrops(100, 160, 60));
    EXPECT_FALSE(PSampleViewer::endFlagDrops(100, 161, 60));
    EXPECT_TRUE(PSampleViewer::endFlagDrops(100, 40, 60));
}

// What a viewer shows of the clip's elements, by kind.
TEST(SampleViewerFlags, OnlyHitpointsTheEventAndTheSyncPointAreElementsOfTheView)
{
    test::Ref<MHitPointEvent> hit(new MHitPointEvent(10, 0.5));
    test::Ref<MMarkerEvent> marker(new MMarkerEvent());
    test::Ref<MRegionMarker> region(new MRegionMarker());
    test::Ref<MAudioEvent> event(new MAudioEvent(nullptr));
    EXPECT_EQ(PSampleViewer::classifyElement(hit.get()), PSampleViewer::kHitpointElement);
    EXPECT_EQ(PSampleViewer::classifyElement(marker.get()), PSampleViewer::kRangeMarkerElement);
    EXPECT_EQ(PSampleViewer::classifyElement(region.get()), PSampleViewer::kRegionElement);
    EXPECT_EQ(PSampleViewer::classifyElement(event.get()), PSampleViewer::kEventElement);
    EXPECT_EQ(PSampleViewer::classifyElement(nullptr), PSampleViewer::kNoElement);
    PSampleViewer viewer;
    viewer.setDisplayOption(PSampleViewer::kShowEvent, true);
    for (int32_t kind : {1, 3, 6, 0})
        EXPECT_FALSE(viewer.isElementShown(kind, nullptr)) << kind;
    // Without an editor's event: no event flags, the clip's own sync point.
    EXPECT_FALSE(viewer.isElementShown(PSampleViewer::kEventElement, nullptr));
    EXPECT_TRUE(viewer.isElementShown(PSampleViewer::kSyncPointElement, nullptr));
    viewer.setDisplayOption(PSampleViewer::kShowHitpoints, true);
    EXPECT_FALSE(viewer.isElementShown(PSampleViewer::kSyncPointElement, nullptr));
}

// The tool bar's selection fields: 1-based edges and the length, and what typing an edge does.
TEST_F(SampleEditorTest, TheSelectionFieldsShowTheSelectionOneBasedAndTakeTypedEdges)
{
    test::Ref<PAudioClip> clip(clipOf("fields.wav", 1000));
    test::Ref<PSampleViewer> viewer(new PSampleViewer(URect(0, 0, 200, 100), clip.get(), nullptr));
    test::Ref<PSampleSelectionValues> fields(new PSampleSelectionValues(viewer.get()));
    UValue* left = fields->getValue("leftSelection");
    UValue* right = fields->getValue("rightSelection");
    UValue* range = fields->getValue("selectionRange");
    ASSERT_TRUE(left && right && range);
    EXPECT_EQ(fields->getValue("other"), nullptr);
    EXPECT_EQ(left->getMax(), 1000);
    const auto shown = [&] { return std::vector<int32_t>{left->getValue(), right->getValue(), range->getValue()}; };
    const auto selection = [&] {
        int64_t start = -1, count = -1;
        viewer->getSelectedFrames(start, count);
        return std::pair<int64_t, int64_t>(start, count);
    };
    // What the viewer selects, the fields show.
    struct Shown {
        int64_t start, count;
        std::vector<int32_t> fields;
    } const selections[] = {
        {100, 100, {101, 200, 100}},
        {5, 0, {6, 0, 0}},        // a position
        {0, 0, {0, 0, 0}},        // at the first frame the range's 0 to 0 is no selection
        {999, 1, {1000, 1000, 1}}, // the last frame
        {-1, 0, {0, 0, 0}},       // nothing
    };
    for (const Shown& c : selections) {
        viewer->setSelectedFrames(c.start, c.count);
        EXPECT_EQ(shown(), c.fields) << c.start << "+" << c.count;
    }
    // Typed edges, from a selection: the value typed, then the selection it makes.
    struct Typed {
        int64_t start, count;
        UValue* field;
        int32_t typed;
        int64_t newStart, newCount;
    } const typed[] = {
        {100, 100, left, 151, 150, 50},  // the start moves, the end stays
        {100, 100, left, 301, 300, 0},   // past the end: the end follows
        {100, 100, right, 250, 100, 150}, // the end moves
        {100, 100, right, 99, 100, 0},   // before the start: the start's position
        {150, 0, right, 1, 150, 1},      // a position: 1 makes a frame of it
        {150, 0, right, 160, 150, 10},   // a position: an end after it
        {150, 0, right, 100, 100, 0},    // a position: one before it moves there
        {150, 0, right, 150, 150, 0},
    };
    for (const Typed& c : typed) {
        viewer->setSelectedFrames(c.start, c.count);
        c.field->changeValue(c.typed);
        EXPECT_EQ(selection(), std::make_pair(c.newStart, c.newCount))
            << c.start << "+" << c.count << (c.field == left ? " left " : " right ") << c.typed;
    }
    // The length is shown only: typing it changes nothing.
    viewer->setSelectedFrames(100, 100);
    range->changeValue(7);
    EXPECT_EQ(selection(), std::make_pair(int64_t(100), int64_t(100)));
}

// A command that names what it changes.
class NamingCommand : public MCommand {
public:
    NamingCommand(std::vector<CmObject*> nodes, std::vector<CmObject*> events) : nodes_(nodes), events_(events) {}
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override
    {
        if (nodes)
            for (CmObject* n : nodes_)
                nodes->add(n);
        if (events)
            for (CmObject* e : events_)
                events->add(e);
    }
    void execute() override {}
    void undo() override {}

private:
    std::vector<CmObject*> nodes_, events_;
};

// A track event stand-in.
class TrackLike : public MEvent {
public:
    bool isTrackEvent() const override { return true; }
};

TEST_F(SampleEditorTest, TheUndoScopeTakesTheShownClipsAndRefusesTrackEdits)
{
    test::Ref<PAudioClip> clip(clipOf("undo.wav", 100)), other(clipOf("undo2.wav", 100)), later(clipOf("undo3.wav", 100));
    test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
    test::Ref<TrackLike> track(new TrackLike());
    auto actionOf = [](std::vector<CmObject*> nodes, std::vector<CmObject*> events) {
        auto* action = new GAction("Edit", "Test");
        auto* command = new NamingCommand(nodes, events);
        action->setAttribute("Command", command, true);
        command->release();
        return action;
    };
    SampleEditActionFilter withEvent(clip.get(), event.get()), clipMode(clip.get(), nullptr);
    struct Case {
        const char* what;
        std::vector<CmObject*> nodes, events;
        bool withEvent, clipMode;
    } const cases[] = {
        {"the shown clip", {clip.get()}, {}, true, true},
        {"another clip", {other.get()}, {}, false, false},
        {"the clip and a track event", {clip.get()}, {track.get()}, false, true},
        {"no command objects", {}, {}, false, false},
        {"a clip added later", {later.get()}, {}, true, true},
    };
    withEvent.addClip(later.get());
    clipMode.addClip(later.get());
    clipMode.addClip(later.get()); // the list only grows, each clip once
    EXPECT_EQ(clipMode.getClips().size(), 2u);
    for (const Case& c : cases) {
        test::Ref<GAction> action(actionOf(c.nodes, c.events));
        EXPECT_EQ(withEvent.accept(action.get()), c.withEvent) << c.what;
        EXPECT_EQ(clipMode.accept(action.get()), c.clipMode) << c.what;
    }
    EXPECT_FALSE(withEvent.accept(nullptr));
}

// A pool clip's editor inserts its clip into the project as the pool would; an event's editor
// leaves the "Media" actions to others.
struct InsertCall {
    std::string name;
    std::vector<CmObject*> media;
    bool query;
};
std::vector<InsertCall> gInsertCalls;

int32_t recordInsert(PPool*, GAction* action, const std::vector<CmObject*>& media, bool query)
{
    gInsertCalls.push_back({action->getName().text(), media, query});
    return 1;
}

TEST_F(SampleEditorTest, APoolClipsEditorInsertsItsClipIntoTheProjectThroughThePool)
{
    const PPoolHooks kept = PPool::getHooks();
    PPoolHooks hooks = kept;
    hooks.insertIntoProject = &recordInsert;
    PPool::setHooks(hooks);
    gInsertCalls.clear();
    test::Ref<PPool> pool(new PPool(nullptr));
    test::Ref<PAudioClip> clip(clipOf("inserted.wav", 3000));
    ASSERT_NE(pool->addMedia(clip.get()), nullptr);
    UWindow* window = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    run();
    const char* names[] = {"Insert into Project at Cursor", "Insert into Project at Origin",
                           "Insert into Project at Timecode Position"};
    for (const char* name : names) {
        EXPECT_EQ(offerAction(window, "Media", name, true), 1) << name;
        EXPECT_EQ(offerAction(window, "Media", name, false), 1) << name;
    }
    ASSERT_EQ(gInsertCalls.size(), 6u);
    for (size_t i = 0; i < gInsertCalls.size(); ++i) {
        EXPECT_EQ(gInsertCalls[i].name, names[i / 2]);
        EXPECT_EQ(gInsertCalls[i].media, std::vector<CmObject*>{clip.get()}) << "only the editor's clip";
        EXPECT_EQ(gInsertCalls[i].query, i % 2 == 0);
    }
    window->close();
    run();

    // An event's editor: not its to answer.
    gInsertCalls.clear();
    auto* root = new MRoot(nullptr, "Inserting");
    test::Ref<MEditContext> parent(new MEditContext(root));
    test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
    test::Ref<MEditContext> context(new MEditContext(parent.get(), event.get()));
    const EventEditor editor = openEventEditor(context.get());
    ASSERT_NE(editor.window, nullptr);
    EXPECT_EQ(offerAction(editor.window, "Media", names[0], true), 0);
    EXPECT_EQ(offerAction(editor.window, "Media", names[0], false), 0);
    EXPECT_TRUE(gInsertCalls.empty());
    editor.window->close();
    run();
    root->release();
    PPool::setHooks(kept);
}

// A lane's centre moves at most by what the zoom adds above full level, shared over the
// lanes; without channels there is nothing to scroll.
TEST(SampleLevelScroll, TheReachIsWhatTheZoomAddsOverFullLevelSharedOverTheLanes)
{
    struct Case {
        int32_t height;
        double zoom;
        int32_t channels;
        int32_t reach;
    } const cases[] = {
        {300, 0.9, 1, 0},     {300, 1.0, 1, 0},     {300, 1.01, 1, 1},    {300, 2.0, 1, 150},
        {300, 2.0, 2, 75},    {301, 1.5, 1, 75},    {300, 15.0, 2, 1050}, {300, 2.0, 0, 0},
        {0, 15.0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PSampleEditController::verticalScrollReach(c.height, c.zoom, c.channels), c.reach)
            << c.height << " px at " << c.zoom << " over " << c.channels;
}

// The zoom gives the level scroll its range and takes it away again; the level scale only
// offers its drag while there is a range; the scroll is kept with the settings and the window.
TEST_F(SampleEditorTest, TheVerticalZoomSetsTheLevelScrollRangeWhichTheWindowKeeps)
{
    test::Ref<PAudioClip> clip(clipOf("levels.wav", 4000, 2));
    UWindow* window = openClipEditor(clip.get(), nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    run();
    auto* frame = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
    auto* unit = frame ? dynamic_cast<PSampleEditController*>(frame->getUnit(0)) : nullptr;
    ASSERT_NE(unit, nullptr);
    PSampleViewer* viewer = unit->getViewer();
    UScrollValue* scroll = unit->getVerticalScrollValue();
    PAudioScaleView* scale = unit->getLevelScale();
    ASSERT_TRUE(viewer && scroll && scale && unit->getVerticalScrollBar());
    EXPECT_EQ(unit->getVerticalScrollBar()->getParent(), viewer->getScrollView()->getParent());
    // No range: the scale never offers its drag.
    EXPECT_EQ(scroll->getMin(), 0);
    EXPECT_EQ(scroll->getMax(), 0);
    scale->onMouseEnter(UPoint(10, 10));
    EXPECT_EQ(scale->getHoverZone(), 0);

    const int32_t h = viewer->getHeight();
    unit->getVerticalScale()->setZoom(3.0);
    EXPECT_DOUBLE_EQ(viewer->getVerticalScale(), 3.0);
    const int32_t reach = PSampleEditController::verticalScrollReach(h, 3.0, 2);
    ASSERT_GT(reach, 0);
    EXPECT_EQ(scroll->getMin(), -reach);
    EXPECT_EQ(scroll->getMax(), reach);
    EXPECT_EQ(scroll->getLineStep(), PSampleEditController::kScrollLineStep);
    EXPECT_EQ(scroll->getPageStep(), PSampleEditController::kScrollPageStep);
    scale->onMouseMove(UPoint(10, 10));
    EXPECT_EQ(scale->getHoverZone(), PAudioScaleView::kScrollZone);
    scroll->changeValue(reach);
    PAudioImageStyle style(0, 1.0);
    viewer->fillImageStyle(style);
    EXPECT_EQ(style.verticalOffset, -reach);
    // Beyond the limits the slider's scale stops at 15.
    unit->getVerticalScale()->setZoom(40.0);
    EXPECT_DOUBLE_EQ(viewer->getVerticalScale(), PSampleEditController::kMaxVerticalZoom);

    // Stored: the settings and the window's attributes keep the scroll.
    unit->getVerticalScale()->setZoom(3.0);
    scroll->changeValue(reach / 2);
    unit->writeUnitSettings();
    EXPECT_EQ(unit->getSettings()->getInt("Vertical Scroll"), reach / 2);
    FAttributes attributes;
    ASSERT_TRUE(unit->saveAttributes(attributes));
    int32_t stored = 0;
    ASSERT_TRUE(attributes.getInt32("Vertical Scroll", stored));
    EXPECT_EQ(stored, reach / 2);
    scroll->changeValue(0);
    ASSERT_TRUE(unit->loadAttributes(attributes));
    EXPECT_EQ(scroll->getValue(), reach / 2);

    // Back to the least zoom: no range, the lanes at their centres again.
    unit->getVerticalScale()->setZoom(PSampleEditController::kMinVerticalZoom);
    EXPECT_EQ(scroll->getMin(), 0);
    EXPECT_EQ(scroll->getMax(), 0);
    EXPECT_EQ(scroll->getValue(), 0);
    unit->getSettings()->setInt("Vertical Scroll", 0);
    window->close();
    run();
}

TEST_F(SampleEditorTest, TheOverviewCachesItsColumnsOnlyFromOneFramePerColumn)
{
    struct Case {
        int32_t frames;
        bool cached;
    } const cases[] = {{199, false}, {200, true}, {201, true}, {40000, true}};
    for (const Case& c : cases) {
        test::Ref<PAudioClip> clip(clipOf("overview.wav", c.frames));
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 220, 60 + 60), "overview");
        auto* overview = new PSampleOverview(URect(0, 0, 200, 40), clip.get(), nullptr, nullptr);
        ASSERT_TRUE(window->addChild(overview));
        window->invalidate(window->getBounds());
        run();
        host.server().flush();
        EXPECT_EQ(overview->hasPeakCache(), c.cached) << c.frames << " frames over 200 columns";
        EXPECT_DOUBLE_EQ(overview->framesPerColumn(), c.frames / 200.0);
        // Only the clip's events changed: the cache stays.
        overview->clipChanged(0, c.frames / 2, false);
        EXPECT_EQ(overview->hasPeakCache(), c.cached);
        window->close();
        run();
    }
}

// The clip's image finished its work on the worker (it says so without a range): the
// overview's cached columns were read before, maybe from the values the worker replaced, so
// they go and the strip is drawn again from the image.
TEST_F(SampleEditorTest, TheOverviewReadsItsColumnsAgainOnceTheImageFinishedItsWork)
{
    auto* root = new MRoot(nullptr, "Imaged");
    root->setSampleRate(44100.0f);
    test::Ref<PAudioClip> clip(clipOf("imaged.wav", 44100));
    auto* edited = new MAudioEvent(clip.get());
    edited->setLength(44100.0);
    TrackOf placed = placeOnTrack(root, edited);
    const EventEditor editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    PSampleOverview* overview = editor.unit->getOverview();
    ASSERT_NE(overview, nullptr);
    run();
    host.server().flush();
    ASSERT_TRUE(overview->hasPeakCache());
    // What the clip announces of its image's notice: its waveform changed, no range (the
    // editor hears it here at once rather than at the root's next pass). A change of the
    // clip's events alone keeps the cache.
    const uint32_t changes = clip->getChangeFlags();
    clip->clearChangeFlags(changes);
    clip->setChangeFlags(PAudioClip::kChangedClipEvents);
    editor.unit->update(clip.get(), 1);
    EXPECT_TRUE(overview->hasPeakCache());
    editor.window->validate();
    clip->setChangeFlags(PAudioClip::kChangedWaveform);
    editor.unit->update(clip.get(), 1);
    clip->clearChangeFlags(PAudioClip::kChangedWaveform | PAudioClip::kChangedClipEvents);
    clip->setChangeFlags(changes);
    EXPECT_FALSE(overview->hasPeakCache()) << "the overview kept the columns it read before the image's work";
    EXPECT_FALSE(editor.window->getInvalidArea().isEmpty());
    run();
    host.server().flush();
    EXPECT_TRUE(overview->hasPeakCache());
    editor.window->close();
    run();
    placed.context.reset();
    root->release();
}

// The overview shades the clip outside the edited event and marks its edges and sync point,
// only while the viewer shows the event.
TEST_F(SampleEditorTest, TheOverviewShadesAndFlagsTheEventTheViewerShows)
{
    struct Case {
        const char* what;
        int64_t offset, length, sync; // frames of a 40000-frame clip over 200 columns
        bool showEvent;
        int32_t x0, x1, xs;
        const char* golden;
    } const cases[] = {
        {"a quarter of the clip", 10000, 10000, 15000, true, 50, 100, 75, "sample-overview-event"},
        {"the whole clip: flags at both ends, no shading", 0, 40000, 0, true, 0, 200, 0, nullptr},
        {"both edges in column 0", 0, 100, 50, true, 0, 0, 0, nullptr},
        {"the event display off", 10000, 10000, 15000, false, -1, -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Ref<PAudioClip> clip(clipOf("overview-event.wav", 40000, 2));
        test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
        event->setOffset(double(c.offset));
        event->setLength(double(c.length));
        event->setSnapPoint(double(c.sync - c.offset));
        test::Ref<PSampleEditController> editor(new PSampleEditController(event.get(), nullptr));
        test::Ref<PSampleViewer> viewer(new PSampleViewer(URect(0, 0, 200, 100), clip.get(), nullptr));
        viewer->setEditor(editor.get());
        viewer->setDisplayOption(PSampleViewer::kShowEvent, c.showEvent);
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 220, 60 + 60), "overview");
        auto* overview = new PSampleOverview(URect(0, 0, 200, 40), clip.get(), viewer.get(), nullptr);
        ASSERT_TRUE(window->addChild(overview));
        int32_t x0 = 0, x1 = 0, xs = 0;
        overview->eventColumns(x0, x1, xs);
        EXPECT_EQ(std::vector<int32_t>({x0, x1, xs}), std::vector<int32_t>({c.x0, c.x1, c.xs}));
        if (c.golden) {
            window->invalidate(window->getBounds());
            run();
            host.server().flush();
            expectGolden(host.server().captureWindow(window->server()), LUMETRA_SAMPLE_EDITOR_TEST_DATA, c.golden);
        }
        overview->setViewer(nullptr);
        window->close();
        run();
    }
}

TEST(SampleLevelScale, LabelsComeEveryTwentyFivePixelsOrMoreInDoublingSteps)
{
    struct Count {
        int32_t p, unit, labels;
    } const counts[] = {
        {24, PAudioScaleView::kPercent, 0},  {25, PAudioScaleView::kPercent, 1},  {26, PAudioScaleView::kPercent, 1},
        {49, PAudioScaleView::kPercent, 1},  {50, PAudioScaleView::kPercent, 2},  {51, PAudioScaleView::kPercent, 2},
        {99, PAudioScaleView::kPercent, 2},  {100, PAudioScaleView::kPercent, 4}, {101, PAudioScaleView::kPercent, 4},
        // Percent from five labels up counts in fives: 5, 10, 20 ...
        {124, PAudioScaleView::kPercent, 4}, {125, PAudioScaleView::kPercent, 5}, {130, PAudioScaleView::kPercent, 5},
        {250, PAudioScaleView::kPercent, 10}, {400, PAudioScaleView::kPercent, 10},
        {25, PAudioScaleView::kDecibels, 1}, {50, PAudioScaleView::kDecibels, 2}, {100, PAudioScaleView::kDecibels, 4},
        {125, PAudioScaleView::kDecibels, 4}, {400, PAudioScaleView::kDecibels, 16},
    };
    for (const Count& c : counts)
        EXPECT_EQ(PAudioScaleView::labelCount(c.p, c.unit), c.labels) << "P = " << c.p << ", unit " << c.unit;

    auto texts = [](int32_t top, int32_t bottom, double zoom, int32_t unit) {
        std::vector<std::string> out;
        for (const auto& label : PAudioScaleView::laneLabels(top, bottom, zoom, 0, unit, 10))
            out.push_back(label.text);
        return out;
    };
    using Texts = std::vector<std::string>;
    // A lane whose full level lies 130 pixels from its centre.
    EXPECT_EQ(texts(0, 260, 1.0, PAudioScaleView::kPercent),
              (Texts{"100", "80", "60", "40", "20", "0", "-20", "-40", "-60", "-80", "-100"}));
    // At 60 pixels only 100 and 50.
    EXPECT_EQ(texts(0, 120, 1.0, PAudioScaleView::kPercent), (Texts{"100", "50", "0", "-50", "-100"}));
    // Decibels repeat the upper texts below the centre without a minus sign.
    const Texts db = texts(0, 120, 1.0, PAudioScaleView::kDecibels);
    ASSERT_EQ(db.size(), 5u);
    EXPECT_EQ(db[0], "0.0");
    EXPECT_EQ(db[1], "-6.0");
    EXPECT_EQ(db[3], db[1]);
    EXPECT_EQ(db[4], db[0]);
    EXPECT_EQ(db[2], std::string("-") + char(0xB0));
    // Below -20 dB whole decibels.
    EXPECT_EQ(PAudioScaleView::labelText(0.05, PAudioScaleView::kDecibels, false), "-26");
}

// The level scale's unit menu, as its context menu and its corner offer it.
TEST_F(SampleEditorTest, TheLevelScalesUnitMenuChoosesTheUnitAndHidesTheScale)
{
    test::Ref<PAudioScaleView> scale(new PAudioScaleView(URect(0, 0, 40, 100), nullptr));
    const auto items = [&](CmObject* asked) {
        auto* menu = new UContextMenu("Scale");
        FMessage message(UContextMenu::kContextMenuMessage);
        message.setObject("ContextMenu", menu, 0);
        EXPECT_TRUE(asked->handleMessage(&message));
        const MenuItems found = itemsOf(menu->getMenu());
        menu->release();
        return found;
    };
    const auto choose = [&](int32_t tag) {
        FMessage message(UController::kMenuCommandMessage);
        message.setInt("Tag", tag);
        return scale->handleMessage(&message);
    };
    using Items = MenuItems;
    // Without a show value there is nothing to hide.
    EXPECT_EQ(items(scale.get()), (Items{{"%", true}, {"dB", false}}));
    test::Ref<UValue> shown(new UValue());
    shown->setValue(1);
    scale->setShowValue(shown.get());
    EXPECT_EQ(items(scale.get()), (Items{{"%", true}, {"dB", false}, {UMenuItem::kSeparator, false}, {"Hide", false}}));
    EXPECT_TRUE(choose(PAudioScaleView::kDecibels));
    EXPECT_EQ(scale->getMode(), PAudioScaleView::kDecibels);
    EXPECT_TRUE(choose(PAudioScaleView::kDecibels));
    EXPECT_EQ(scale->getMode(), PAudioScaleView::kDecibels);
    // The corner offers the same items and names the unit.
    test::Ref<PAudioScaleCorner> corner(new PAudioScaleCorner(URect(0, 0, 40, 20), scale.get()));
    EXPECT_EQ(items(corner.get()), (Items{{"%", false}, {"dB", true}, {UMenuItem::kSeparator, false}, {"Hide", false}}));
    EXPECT_STREQ(PAudioScaleView::unitText(scale->getMode()), "dB");
    EXPECT_STREQ(PAudioScaleView::unitText(7), "");
    EXPECT_TRUE(choose(PAudioScaleView::kHideTag));
    EXPECT_EQ(shown->getValue(), 0);
    EXPECT_FALSE(choose(99)) << "not the scale's item";
    scale->setShowValue(nullptr);
}

// Draws a text in a colour of its own, and so leaves that font on its window's drawing
// device for the views drawn after it.
class LeftoverFont : public UView {
public:
    LeftoverFont(const URect& frame, uint32_t rgb) : UView(frame, "UView"), rgb_(rgb) {}
    CmObject* clone() const override { return nullptr; }
    void draw(const URect&) override
    {
        UDrawPort port(this);
        UFont font;
        font.setColor(UColor(rgb_));
        port.setFont(font);
        port.drawText("x", UPoint(2, 10));
    }

private:
    uint32_t rgb_;
};

// The level scale's labels and its corner's unit are black, the information line's fields in
// the scheme's data colour, whatever font the window's drawing device holds when they draw:
// the one the view drawn before them left, or a new device's own when an update redraws them
// alone (they took that font, so that which view drew last before them decided their colour
// and size).
TEST_F(SampleEditorTest, TheLevelScaleAndTheInformationLineDrawTheirOwnTextColourWhateverWasDrawnBefore)
{
    test::Ref<PAudioClip> clip(clipOf("scale-labels.wav", 4000, 2));
    // A scheme of the process's own, as the program installs one.
    struct SchemeInstalled {
        SchemeInstalled()
        {
            auto* scheme = new UScheme();
            resetScheme(scheme);
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        ~SchemeInstalled() { UScheme::resetSchemes(); }
    } const installed;
    const URect cornerFrame(20, 0, 60, 20), scaleFrame(20, 20, 60, 200), infoFrame(20, 220, 420, 245);
    struct Drawn {
        std::vector<uint32_t> corner, scale, info;
        uint32_t dataColour;
    };
    const auto pixels = [](const raster::PixelMap& map, const URect& r) {
        std::vector<uint32_t> values;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                values.push_back(map.value(x, y) & 0xFFFFFF);
        return values;
    };
    struct Case {
        const char* name;
        uint32_t leftover;
        bool alone;
    } const cases[] = {
        {"after a blue text", 0x0000FF, false},
        {"after a red text", 0xFF0000, false},
        {"redrawn alone", 0x0000FF, true},
    };
    std::vector<Drawn> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 420, 60 + 250), "scale");
        auto* viewer = new PSampleViewer(URect(60, 20, 260, 200), clip.get(), nullptr);
        auto* scale = new PAudioScaleView(scaleFrame, viewer);
        // Each drawn right after a view that leaves its font.
        EXPECT_TRUE(window->addChild(new LeftoverFont(URect(0, 0, 20, 20), c.leftover)));
        EXPECT_TRUE(window->addChild(new PAudioScaleCorner(cornerFrame, scale)));
        EXPECT_TRUE(window->addChild(new LeftoverFont(URect(0, 20, 20, 40), c.leftover)));
        EXPECT_TRUE(window->addChild(scale));
        EXPECT_TRUE(window->addChild(viewer));
        EXPECT_TRUE(window->addChild(new LeftoverFont(URect(0, 220, 20, 245), c.leftover)));
        EXPECT_TRUE(window->addChild(new PSampleInformation(infoFrame, viewer)));
        window->invalidate(window->getBounds());
        run();
        if (c.alone) {
            window->invalidate(URect(cornerFrame.left, cornerFrame.top, scaleFrame.right, scaleFrame.bottom));
            window->invalidate(infoFrame);
            run();
        }
        host.server().flush();
        const raster::PixelMap content = host.server().captureContent(window->server());
        UScheme* scheme = window->getScheme();
        ASSERT_NE(scheme, nullptr);
        drawn.push_back({pixels(content, cornerFrame), pixels(content, scaleFrame), pixels(content, infoFrame),
                         scheme->getColor(SchemeElement::kDataFieldFore).getRGB()});
        window->close();
        run();
    }
    const auto has = [](const std::vector<uint32_t>& values, uint32_t rgb) {
        return std::find(values.begin(), values.end(), rgb) != values.end();
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(has(drawn[i].scale, 0x000000)) << "the labels in black";
        EXPECT_TRUE(has(drawn[i].corner, 0x000000)) << "the unit in black";
        EXPECT_TRUE(has(drawn[i].info, drawn[i].dataColour)) << "the fields in the data colour";
        for (uint32_t foreign : {0x0000FFu, 0xFF0000u}) {
            EXPECT_FALSE(has(drawn[i].scale, foreign)) << std::hex << foreign;
            EXPECT_FALSE(has(drawn[i].corner, foreign)) << std::hex << foreign;
            EXPECT_FALSE(has(drawn[i].info, foreign)) << std::hex << foreign;
        }
        // Compared as a whole: a dump of thousands of pixels would say no more.
        EXPECT_TRUE(drawn[i].scale == drawn.front().scale);
        EXPECT_TRUE(drawn[i].corner == drawn.front().corner);
        EXPECT_TRUE(drawn[i].info == drawn.front().info);
    }
}

TEST(SampleInformationLine, TheFieldsKeepTheirFormatsAndTrailingBlanks)
{
    EXPECT_EQ(PSampleInformation::clipText(44100.0, 16, 88200), "44.100 kHz - 16 bits - Length: 88200");
    EXPECT_EQ(PSampleInformation::clipText(48000.0, 24, int64_t(1) << 33), "48.000 kHz - 24 bits - Length: 8589934592");
    EXPECT_EQ(PSampleInformation::domainText(), "Samples");
    struct Case {
        int64_t start, count;
        int32_t edits;
        double zoom;
        const char* text;
    } const cases[] = {
        {-1, 0, 0, 2.0, "Selected: -      Edits: 0     Zoom: 2.00"},
        {99, 0, 1, 1.0, "Selected Between: [ 99 - 100 ]      Edits: 1     Zoom: 1 / 1.00"},
        {99, 1, 2, 0.5, "Selected: 1 Frame [ 100 ]       Edits: 2     Zoom: 1 / 2.00"},
        {99, 2, 3, 1.01, "Selected: 2 [ 100 - 101 ]       Edits: 3     Zoom: 1.01"},
        {0, 44100, 0, 0.0, "Selected: 44100 [ 1 - 44100 ]       Edits: 0     Zoom: 0.00"},
        {int64_t(1) << 32, 2, 0, 64.0, "Selected: 2 [ 4294967297 - 4294967298 ]       Edits: 0     Zoom: 64.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PSampleInformation::editorText(c.start, c.count, c.edits, c.zoom), c.text) << c.text;
    // A translation serves only when it converts the same arguments in the same order.
    struct Format {
        const char* english;
        const char* translated;
        bool kept;
    } const formats[] = {
        {"Selected: %ld [ %ld - %ld ]       ", "Auswahl: %ld [ %ld - %ld ]       ", true},
        {"Selected: %ld [ %ld - %ld ]       ", "Auswahl: %s [ %ld - %ld ]", false},
        {"Selected: %ld [ %ld - %ld ]       ", "Auswahl: %ld [ %ld ]", false},
        {"Selected: %ld [ %ld - %ld ]       ", "Auswahl: %ld [ %ld - %ld - %n ]", false},
        {"%.3f kHz - %d bits - ", "%.3f kHz - %d Bit (100%%) - ", true},
        {"%.3f kHz - %d bits - ", "%d kHz - %.3f Bit - ", false},
        {"Selected: -      ", nullptr, false},
    };
    for (const Format& f : formats)
        EXPECT_STREQ(PSampleInformation::checkedFormat(f.english, f.translated), f.kept ? f.translated : f.english)
            << (f.translated ? f.translated : "none");
}

// The hitpoint tool starts in "Disable"; "ToolConfigure" for a hitpoint tool sets its mode,
// one for another tool leaves it and is not handled; the cursor follows the mode.
TEST_F(SampleEditorTest, TheHitpointToolStartsDisablingTakesOnlyItsOwnConfigurationAndShowsTheModeByItsCursor)
{
    test::Ref<PHitpointTool> tool(new PHitpointTool());
    EXPECT_EQ(tool->getMode(), PHitpointTool::kDisable);
    EXPECT_STREQ(tool->getIdentifier(), "Hitpoint Tool");
    EXPECT_STREQ(tool->getTitle(), "Hitpoint Edit");
    const auto configure = [&](GTool* from, int32_t tag) {
        test::Ref<FMessage> message(new FMessage("ToolConfigure"));
        message->setInt("OptionTag", tag);
        message->setObject("Tool", from, 0);
        return tool->handleMessage(message.get());
    };
    test::Ref<PTimeCurveTool> curve(new PTimeCurveTool());
    EXPECT_FALSE(configure(curve.get(), PHitpointTool::kMove));
    EXPECT_EQ(tool->getMode(), PHitpointTool::kDisable);
    struct Row {
        int32_t mode;
        UCursor* (*expected)();
    };
    const Row rows[] = {
        {PHitpointTool::kLock, [] { return UCursor::getCursor(PHitpointTool::kLockCursorResource, nullptr); }},
        {PHitpointTool::kDisable, [] { return UCursor::getThemeCursor(PHitpointTool::kDisableCursor); }},
        {PHitpointTool::kMove, [] { return UCursor::getThemeCursor(PHitpointTool::kMoveCursor); }},
        {3, [] { return static_cast<UCursor*>(nullptr); }},
        {-1, [] { return static_cast<UCursor*>(nullptr); }},
    };
    test::Ref<PHitpointTool> other(new PHitpointTool());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_TRUE(configure(other.get(), row.mode));
        EXPECT_EQ(tool->getMode(), row.mode);
        UCursor* cursor = tool->getCursor(UPoint());
        UCursor* expected = row.expected();
        EXPECT_EQ(cursor, expected);
        if (cursor)
            cursor->release();
        if (expected)
            expected->release();
        // The icon stays the same: only the cursor shows the mode.
        EXPECT_EQ(tool->getIcon(), findEditorBitmap("bmHitpointDisableIcon"));
    }
}

// The pencil's level: the height inside the press lane (limited to the lane) over the lane's
// height, moved by the level scroll and magnified by the vertical zoom, limited to full scale.
TEST(SamplePencil, TheLevelFollowsTheHeightInsideTheLaneAndStaysWithinFullScale)
{
    struct Row {
        int32_t y, height;
        double offset, zoom;
        float level;
    } const rows[] = {
        {0, 100, 0.0, 1.0, 1.0f},        // the lane's top
        {-1, 100, 0.0, 1.0, 1.0f},       // above it: the top
        {1, 100, 0.0, 1.0, 0.98f},
        {50, 100, 0.0, 1.0, 0.0f},       // the middle
        {99, 100, 0.0, 1.0, -0.98f},
        {100, 100, 0.0, 1.0, -1.0f},     // the bottom
        {101, 100, 0.0, 1.0, -1.0f},     // below it: the bottom
        {50, 100, 0.25, 1.0, 0.5f},      // scrolled: the level offset moves the middle
        {50, 100, -0.25, 2.0, -0.25f},
        {25, 100, 0.0, 2.0, 0.25f},      // magnified
        {0, 100, 0.0, 0.9, 1.0f},        // beyond full scale: limited
        {50, 0, 0.0, 1.0, 0.0f},         // no lane
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "y " << row.y << " h " << row.height << " offset " << row.offset);
        EXPECT_FLOAT_EQ(PSampleViewer::pencilLevel(row.y, row.height, row.offset, row.zoom), row.level);
    }
    // The line keeps the other channel and passes through both ends.
    std::vector<float> frames = {9, 0, 9, 0, 9, 0, 9, 0, 9, 0};
    PSampleViewer::drawPencilLine(frames.data(), 10, 5, 2, 1, 10, 0.0f, 14, 1.0f);
    EXPECT_EQ(frames, (std::vector<float>{9, 0.0f, 9, 0.25f, 9, 0.5f, 9, 0.75f, 9, 1.0f}));
}

// A pencil stroke at two columns a frame draws into the channel under the press only (the
// mouse leaving that lane draws its edge), as straight lines between the steps' frames; the
// release puts the drawn frames in the clip as one undo step "Drawing" through a file in the
// project's edits folder, and undo gives the frames back. A mono segment of two frames sets
// the current frame alone; outside a pool nothing is kept and a note says so; zoomed out past
// a frame a column, or with no lane height, the pencil draws nothing.
TEST_F(SampleEditorTest, ThePencilDrawsItsChannelAsOneUndoableDrawingThroughAnEditFile)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    constexpr int32_t kFrames = 400;
    constexpr int32_t kHeight = 110;
    const auto levelOf = [](int16_t sample) { return double(sample) / 32768.0; };
    struct Stroke {
        const char* what;
        int32_t channels;
        bool pooled;
        double spp;
        int32_t height;
        std::vector<UPoint> points; // the press, the moves; the release at the last
        int64_t firstColumn = 0;
    };
    const Stroke strokes[] = {
        {"stereo, lower lane", 2, true, 0.5, kHeight, {UPoint(20, 80), UPoint(40, 100), UPoint(60, 0)}},
        {"stereo, upper lane", 2, true, 0.5, kHeight, {UPoint(60, 10), UPoint(30, 54), UPoint(30, 109)}},
        {"mono, two frames", 1, true, 0.5, kHeight, {UPoint(20, 20), UPoint(22, 90)}},
        // 111 rows make two lanes of 55: the bottom row would name a third.
        {"stereo, bottom row", 2, true, 0.5, 111, {UPoint(20, 110), UPoint(30, 60)}},
        {"outside a pool", 1, false, 0.5, kHeight, {UPoint(20, 20), UPoint(40, 90)}},
        {"a frame a column", 1, true, 1.0, kHeight, {UPoint(20, 20), UPoint(40, 90)}},
        {"no lane height", 2, true, 0.5, 1, {UPoint(20, 0), UPoint(40, 1)}},
        // Scrolled to the clip's end (frame 390 at x 0): the line goes on past it, and
        // comes back from where it went.
        {"past the clip's end", 2, true, 0.5, kHeight, {UPoint(4, 80), UPoint(40, 60), UPoint(12, 100)}, 780},
        {"mono, past the end", 1, true, 0.5, kHeight, {UPoint(4, 80), UPoint(40, 60), UPoint(12, 100)}, 780},
    };
    for (const Stroke& stroke : strokes) {
        SCOPED_TRACE(stroke.what);
        auto* root = new MRoot(nullptr, "Pencil");
        test::Ref<FNPath> project(new FNPath(folder.path().c_str(), kPathFolder));
        root->getPool()->setWorkingDirectory(project.get());
        const std::string file = folder / (std::string(stroke.what) + ".wav");
        const std::vector<int16_t> original = sine(kFrames, stroke.channels);
        test::writeAudio(file, stroke.channels, original);
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        test::Ref<PAudioClip> clip(new PAudioClip(where.get()));
        ASSERT_TRUE(clip->getImage(true) && clip->getImage(false)->getImage()->build(0, 0));
        if (stroke.pooled) {
            ASSERT_NE(root->getPool()->addMedia(clip.get()), nullptr);
        }
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 260, 60 + 130), "pencil");
        auto* viewer = new PSampleViewer(URect(0, 0, 240, stroke.height), clip.get(), nullptr);
        ASSERT_TRUE(window->addChild(viewer));
        viewer->setSamplesPerPixel(stroke.spp);
        viewer->setFirstColumn(stroke.firstColumn);
        viewer->setTool(new GDrawTool());
        ASSERT_TRUE(viewer->getTool() && viewer->getTool()->isA("GDrawTool"));
        run();
        GActionProcessor* history = root->getActionProcessor();
        const int32_t before = history->countUndoActions();
        const size_t alertsBefore = alerts.records().size();

        // What the stroke should leave: the lane of the press, lines between the steps.
        const int32_t laneHeight = stroke.height / stroke.channels;
        const int32_t channel = laneHeight > 0 ? std::min(stroke.points[0].y / laneHeight, stroke.channels - 1) : 0;
        std::vector<double> expected(original.size());
        for (size_t i = 0; i < original.size(); ++i)
            expected[i] = levelOf(original[i]);
        int64_t previous = viewer->frameAtX(stroke.points[0].x);
        double previousLevel = 0.0;
        int64_t drawnFirst = -1, drawnLast = -1;
        const auto set = [&](int64_t f, double level) {
            if (f < 0 || f >= kFrames)
                return;
            expected[size_t(f * stroke.channels + channel)] = level;
            drawnFirst = drawnFirst < 0 ? f : std::min(drawnFirst, f);
            drawnLast = std::max(drawnLast, f);
        };
        for (const UPoint& point : stroke.points) {
            const double level = PSampleViewer::pencilLevel(point.y - channel * laneHeight, laneHeight, 0.0,
                                                            viewer->getVerticalScale());
            const int64_t frame = viewer->frameAtX(point.x);
            const int64_t from = std::min(frame, previous), to = std::max(frame, previous);
            if (from == to || (stroke.channels == 1 && to - from + 1 <= 2)) {
                set(frame, level);
            } else {
                const bool inside = previous >= 0 && previous < kFrames;
                const double start = inside ? expected[size_t(previous * stroke.channels + channel)] : previousLevel;
                for (int64_t f = from; f <= to; ++f)
                    set(f, start + (level - start) * double(f - previous) / double(frame - previous));
            }
            previous = frame;
            previousLevel = level;
        }

        test::Ref<GManipulator> manipulator(new GManipulator(viewer, stroke.points[0], 0));
        for (size_t i = 0; i < stroke.points.size(); ++i) {
            manipulator->setState(i == 0 ? GManipulator::kStarting : GManipulator::kDragging);
            viewer->manipulate(manipulator.get(), stroke.points[i]);
        }
        const bool draws = stroke.spp < 1.0 && laneHeight > 0;
        EXPECT_EQ((viewer->getViewFlags() & PSampleViewer::kPencilStroke) != 0, draws);
        // Until the release the clip keeps its frames: the stroke draws into a copy.
        EXPECT_EQ(framesOf(clip.get()), original);
        ASSERT_FALSE(draws && drawnFirst < 0) << "the stroke misses the clip";
        if (draws) {
            EXPECT_EQ(viewer->getDrawnFirst(), drawnFirst);
            EXPECT_EQ(viewer->getDrawnLast(), drawnLast);
        }
        manipulator->setState(GManipulator::kEnding);
        viewer->manipulate(manipulator.get(), stroke.points.back());
        EXPECT_EQ(viewer->getViewFlags() & PSampleViewer::kPencilStroke, 0u);
        run();
        if (!draws || !stroke.pooled) {
            EXPECT_EQ(framesOf(clip.get()), original);
            EXPECT_EQ(history->countUndoActions(), before);
            ASSERT_EQ(alerts.records().size(), alertsBefore + (draws ? 1 : 0));
            if (draws) {
                EXPECT_EQ(alerts.records().back().request.message, PSampleViewer::kDrawingNotKept);
            }
        } else {
            EXPECT_EQ(alerts.records().size(), alertsBefore);
            const std::vector<int16_t> drawn = framesOf(clip.get());
            ASSERT_EQ(drawn.size(), original.size());
            for (size_t i = 0; i < drawn.size(); ++i)
                ASSERT_NEAR(levelOf(drawn[i]), expected[i], 1.5 / 32768.0) << "sample " << i;
            ASSERT_EQ(history->countUndoActions(), before + 1);
            EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Drawing");
            // The drawn frames live in a new file of the project's edits folder.
            const std::filesystem::path edits = std::filesystem::path(folder.path()) / "Edits";
            EXPECT_TRUE(std::filesystem::is_directory(edits));
            EXPECT_TRUE(clip->hasEdits());
            history->undo();
            EXPECT_EQ(framesOf(clip.get()), original);
            history->redo();
            EXPECT_EQ(framesOf(clip.get()), drawn);
        }
        window->close();
        run();
        root->release();
    }
    dialogs::setAlertBackend(nullptr);
}

// The loop's tempo from its length in seconds and its bars and beats of a signature: only
// from 1 to 600 beats a minute, never without bars or beats or for a denominator of 0.
TEST(HitpointTempo, TheLoopsLengthInQuarterNotesGivesTheTempoWithinOneToSixHundred)
{
    struct Row {
        const char* what;
        double seconds;
        int32_t bars, beats, numerator, denominator;
        double tempo;
    } const rows[] = {
        {"a bar of 4/4 in 2 s", 2.0, 1, 0, 4, 4, 120.0},
        {"a bar of 6/8 in 2 s", 2.0, 1, 0, 6, 8, 90.0},
        {"two beats alone", 2.0, 0, 2, 4, 4, 60.0},
        {"two bars and a beat", 4.5, 2, 1, 4, 4, 120.0},
        {"no bars or beats", 2.0, 0, 0, 4, 4, -1.0},
        {"a stored denominator of 0", 2.0, 1, 0, 4, 0, -1.0},
        {"no length", 0.0, 1, 0, 4, 4, -1.0},
        {"700", 240.0 / 700.0, 1, 0, 4, 4, -1.0},
        {"600, the highest", 0.4, 1, 0, 4, 4, 600.0},
        {"just above 600", 0.3999, 1, 0, 4, 4, -1.0},
        {"just below 600", 0.4001, 1, 0, 4, 4, 60.0 / (0.4001 / 4.0)},
        {"1, the lowest", 240.0, 1, 0, 4, 4, 1.0},
        {"just below 1", 240.1, 1, 0, 4, 4, -1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_DOUBLE_EQ(PHitpointControls::tempoOf(row.seconds, row.bars, row.beats, row.numerator, row.denominator),
                         row.tempo);
    }
}

// The hitpoint controls keep their values with the clip: a clip opened for the first time gets
// the sensitivity 60 (its threshold 0.4), a stored threshold shows inverted; the bars, beats
// and signature are stored and give the loop's tempo (none disables the tempo and clears the
// clip's loop tempo); the controls are enabled in hitpoint mode only; the note filter keeps
// the hitpoints on its grid, one to a grid position, and "Sensivity" clears their states.
// In hitpoint mode the ruler counts the clip's own time: the editor leaves the transport, the
// ruler's scale takes maps of its own at the loop's tempo and the controls' signature, counts
// from the loop's start and shows the loop markers as its locators, which move the clip's loop
// markers (whole frames, never before the clip). The project's maps stay as they are and the
// waveform keeps its columns; off, the ruler follows the project again.
TEST_F(SampleEditorTest, InHitpointModeTheRulerCountsTheLoopsOwnTempoFromItsStart)
{
    constexpr int32_t kFrames = 88200;
    EditedEvent edited = editEventOf("Ruler", sine(kFrames, 1), 1, false);
    MRoot* root = edited.root;
    PAudioClip* clip = edited.clip;
    EventEditor& editor = edited.editor;
    ASSERT_NE(editor.unit, nullptr);
    MTimeEditController* frame = editor.unit->getTimeController();
    ASSERT_NE(frame, nullptr);
    PTimeScale* scale = frame->getTimeScale();
    PTimeScaleView* ruler = frame->getTimeScaleView();
    PSampleViewer* viewer = editor.unit->getViewer();
    PHitpointControls* controls = editor.unit->getHitpointControls();
    ASSERT_TRUE(scale && ruler && viewer && controls);
    // A loop of one second: one bar of 4/4 at 240.
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 22050);
    clip->setMarkerPosition(PAudioClip::kLoopRight, 66150);
    const auto columns = [&] {
        return std::vector<int32_t>{viewer->xOfFrame(0), viewer->xOfFrame(kFrames / 2), viewer->xOfFrame(kFrames)};
    };
    const std::vector<int32_t> before = columns();
    const bool timeLinear = scale->isTimeLinear();
    const double projectLeft = ruler->getLeftLocatorTime().convertInto(gSecondsDomain);
    ASSERT_FALSE(frame->isDetached());
    ASSERT_EQ(scale->getTempoMap(), root->getTempoMap());
    const TTimeDomain samples(kDomainSamples, 44100.0);
    const double origin = editor.unit->getContext(0)->getOrigin().convertInto(samples);

    editor.unit->getHitpointModeValue()->changeValue(1);
    EXPECT_TRUE(frame->isDetached());
    TTempoMap* own = scale->getTempoMap();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, root->getTempoMap());
    ASSERT_NE(scale->getSignatureMap(), nullptr);
    EXPECT_NE(scale->getSignatureMap(), root->getSignatureMap());
    EXPECT_FLOAT_EQ(controls->getTempoValue()->getFloatValue(), 240.0f);
    EXPECT_FLOAT_EQ(own->getTempoAtSeconds(0.0), 240.0f);
    EXPECT_DOUBLE_EQ(root->getTempoMap()->secondsToTicks(0.5), 480.0) << "the project's tempo changed";
    EXPECT_NEAR(ruler->getLeftLocatorTime().convertInto(samples), origin + 22050, 1e-6);
    EXPECT_NEAR(ruler->getRightLocatorTime().convertInto(samples), origin + 66150, 1e-6);
    TTime counted(samples, 0.0);
    scale->getOrigin(counted);
    EXPECT_NEAR(counted.convertInto(samples), -(origin + 22050), 1e-6) << "the ruler does not count from the loop";
    EXPECT_EQ(scale->isTimeLinear(), timeLinear);
    EXPECT_EQ(columns(), before) << "the waveform moved";

    // The controls' signature goes to the ruler's own map only: one bar of 3/4 a second, 180.
    controls->getSignatureValue()->changeFraction(3, 4);
    TBarPosition bar;
    ASSERT_TRUE(scale->getSignatureMap()->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 3);
    ASSERT_TRUE(root->getSignatureMap()->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 4);
    EXPECT_FLOAT_EQ(own->getTempoAtSeconds(0.0), 180.0f);

    // The ruler's locators move the loop markers, truncated to whole frames and never before
    // the clip's first frame; the tempo follows the new loop.
    const struct {
        bool right;
        double at; // frames from the edit origin
        int32_t kind;
        int64_t frame;
    } moves[] = {
        {false, 11025.7, PAudioClip::kLoopLeft, 11025},
        {true, 77175.0, PAudioClip::kLoopRight, 77175},
        {false, 1.0, PAudioClip::kLoopLeft, 1},
        {false, 0.0, PAudioClip::kLoopLeft, 0},
        {false, -1.0, PAudioClip::kLoopLeft, 0},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.at);
        ruler->setLocatorTime(m.right, TTime(samples, origin + m.at));
        EXPECT_EQ(clip->getMarkerPosition(m.kind), m.frame);
    }
    ruler->setLocatorTime(false, TTime(samples, origin + 11025));
    EXPECT_FLOAT_EQ(own->getTempoAtSeconds(0.0), 120.0f) << "a bar of 3/4 in 1.5 s";
    scale->getOrigin(counted);
    EXPECT_NEAR(counted.convertInto(samples), -(origin + 11025), 1e-6) << "the count stayed at the old loop start";
    EXPECT_EQ(columns(), before);
    // "Calculate" in hitpoint mode takes the selected frames as the loop: the ruler follows.
    viewer->setSelectedFrames(4410, 44100);
    ASSERT_EQ(offerAction(editor.window, "Hitpoints", "Calculate", false), 1);
    EXPECT_NEAR(ruler->getLeftLocatorTime().convertInto(samples), origin + 4410, 1e-6);
    EXPECT_NEAR(ruler->getRightLocatorTime().convertInto(samples), origin + 48510, 1e-6);
    scale->getOrigin(counted);
    EXPECT_NEAR(counted.convertInto(samples), -(origin + 4410), 1e-6);
    EXPECT_EQ(own, scale->getTempoMap()) << "the ruler's own maps were made anew";

    editor.unit->getHitpointModeValue()->changeValue(0);
    EXPECT_FALSE(frame->isDetached()) << "an event's editor follows the transport again";
    EXPECT_EQ(scale->getTempoMap(), root->getTempoMap());
    EXPECT_EQ(scale->getSignatureMap(), root->getSignatureMap());
    EXPECT_DOUBLE_EQ(ruler->getLeftLocatorTime().convertInto(gSecondsDomain), projectLeft) << "not the transport's locator";
    EXPECT_EQ(scale->isTimeLinear(), timeLinear);
    EXPECT_EQ(columns(), before);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 4410) << "leaving the mode moved the loop";
    closeEdited(edited);
}

TEST_F(SampleEditorTest, TheHitpointControlsKeepTheirValuesWithTheClipAndFilterItsHitpoints)
{
    constexpr int32_t kFrames = 88200; // 2 s: a bar of 4/4 at 120
    EditedEvent edited = editEventOf("Controls", sine(kFrames, 1), 1, false);
    MRoot* root = edited.root;
    PAudioClip* clip = edited.clip;
    TrackOf& placed = edited.placed;
    EventEditor& editor = edited.editor;
    ASSERT_EQ(sampleRateOf(root), 44100.0);
    ASSERT_NE(root->getTempoMap(), nullptr);
    ASSERT_DOUBLE_EQ(root->getTempoMap()->secondsToTicks(0.5), 480.0) << "the project does not start at 120";
    ASSERT_NE(editor.unit, nullptr);
    PHitpointControls* controls = editor.unit->getHitpointControls();
    ASSERT_NE(controls, nullptr);
    EXPECT_FLOAT_EQ(controls->getSensitivityValue()->getFloatValue(), 60.0f);
    EXPECT_DOUBLE_EQ(clip->getHitpointThreshold(), 0.4);
    for (const char* name : {"sensitivity", "bars", "beats", "signature", "tempo", "filter"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(editor.unit->getValue(name), nullptr);
        EXPECT_EQ(editor.unit->getValue(name), controls->getValue(name));
        EXPECT_FALSE(controls->getValue(name)->isEnabled()) << "enabled outside hitpoint mode";
    }
    EXPECT_EQ(controls->getValue("threshold"), nullptr);
    UStringListValue* filter = controls->getFilterValue();
    ASSERT_EQ(filter->countStrings(), 5);
    EXPECT_STREQ(filter->getStringAt(0), "Sensivity");
    EXPECT_STREQ(filter->getStringAt(4), "1/32");

    editor.unit->getHitpointModeValue()->changeValue(1);
    EXPECT_TRUE(controls->getBarsValue()->isEnabled());
    // One bar of 4/4 over the whole clip.
    EXPECT_FLOAT_EQ(controls->getTempoValue()->getFloatValue(), 120.0f);
    EXPECT_TRUE(controls->getTempoValue()->isEnabled());
    EXPECT_DOUBLE_EQ(clip->getLoopTempo(), 120.0);
    controls->getSignatureValue()->changeFraction(6, 8);
    EXPECT_FLOAT_EQ(controls->getTempoValue()->getFloatValue(), 90.0f);
    controls->getBarsValue()->changeValue(0);
    EXPECT_FALSE(controls->getTempoValue()->isEnabled()) << "a tempo without bars or beats";
    EXPECT_DOUBLE_EQ(clip->getLoopTempo(), 0.0);
    controls->getBeatsValue()->changeValue(3);
    EXPECT_FLOAT_EQ(controls->getTempoValue()->getFloatValue(), 90.0f);
    controls->getSensitivityValue()->changeFloatValue(75.0f);
    EXPECT_NEAR(clip->getHitpointThreshold(), 0.25, 1e-6);
    editor.unit->getHitpointModeValue()->changeValue(0);
    EXPECT_FALSE(controls->getBarsValue()->isEnabled());

    // Opened again, the clip's values come back.
    editor.window->close();
    run();
    editor = openEventEditor(placed.context.get());
    ASSERT_NE(editor.unit, nullptr);
    controls = editor.unit->getHitpointControls();
    EXPECT_NEAR(controls->getSensitivityValue()->getFloatValue(), 75.0f, 1e-4);
    EXPECT_EQ(controls->getBarsValue()->getValue(), 0);
    EXPECT_EQ(controls->getBeatsValue()->getValue(), 3);
    EXPECT_EQ(controls->getSignatureValue()->getNumerator(), 6);
    EXPECT_EQ(controls->getSignatureValue()->getDenominator(), 8);
    filter = controls->getFilterValue();

    // The note filter at 120 (a quarter note 22050 frames), from the loop start at frame 0.
    constexpr double kSixteenth = 22050.0 / 4.0;
    struct Hit {
        int32_t frame;
        double level;
    };
    const std::vector<Hit> hits = {
        {int32_t(kSixteenth), 0.9},             // the second sixteenth: passes
        {int32_t(kSixteenth) + 100, 0.9},       // the same sixteenth, farther: out
        {int32_t(3 * kSixteenth) - 60, 0.9},    // the fourth sixteenth, near...
        {int32_t(3 * kSixteenth) + 10, 0.9},    // ...and nearer still: passes instead
        {int32_t(5.46 * kSixteenth), 0.9},      // far between two: out
    };
    for (const Hit& hit : hits)
        ASSERT_TRUE(clip->addEvent(new MHitPointEvent(hit.frame, hit.level)));
    const auto states = [&] {
        std::vector<uint16_t> soft;
        for (MEvent* e = clip->getEventList().firstEvent(); e; e = e->nextEvent())
            if (auto* hitpoint = dynamic_cast<MHitPointEvent*>(e))
                soft.push_back(hitpoint->getSoftFlags());
        return soft;
    };
    constexpr uint16_t on = MHitPointEvent::kSoftOn, off = MHitPointEvent::kSoftOff;
    filter->changeValue(3); // "1/16"
    int64_t stored = 0;
    EXPECT_TRUE(clip->getAttributes().getInt64("HPFilterMode", stored) && stored == 3);
    EXPECT_EQ(states(), (std::vector<uint16_t>{on, off, off, on, off}));
    // A loop that ends before the last two: they are filtered out whatever their place.
    clip->setMarkerPosition(PAudioClip::kLoopRight, int64_t(2 * kSixteenth));
    controls->applyNoteFilter(-1);
    EXPECT_EQ(states(), (std::vector<uint16_t>{on, off, off, off, off}));
    filter->changeValue(0); // "Sensivity"
    EXPECT_EQ(states(), (std::vector<uint16_t>{0, 0, 0, 0, 0}));
    closeEdited(edited);
}

// Dragged times snap: in hitpoint mode with the range tool to the nearer end of the hitpoint
// slice within 5 columns (not 6, nor with another tool), else to the nearest zero crossing
// while the editor snaps, else stay; never before the clip.
TEST_F(SampleEditorTest, DraggedTimesSnapToASliceEndWithinFiveColumnsElseToAZeroCrossing)
{
    constexpr int32_t kFrames = 88200;
    // Three cycles: rising through 0 every 29400 frames.
    EditedEvent edited = editEventOf("Snap", sine(kFrames, 1), 1, false);
    PAudioClip* clip = edited.clip;
    const TrackOf& placed = edited.placed;
    const EventEditor& editor = edited.editor;
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    const double spp = viewer->getSamplesPerPixel();
    ASSERT_GT(spp, 1.0);
    constexpr int64_t kHit = 40000;
    auto* hitpoint = new MHitPointEvent(int32_t(kHit), PSampleViewer::kHandAddedLevel);
    hitpoint->setLocked(true);
    ASSERT_TRUE(clip->addEvent(hitpoint));
    // The middle of the column that many columns from the frame's.
    const auto columnsFrom = [&](int64_t frame, int32_t columns) {
        return std::floor(double(viewer->frameAtX(viewer->xOfFrame(frame) + columns)) + spp / 2.0);
    };
    // The slices before the first hitpoint start at "Loop Left".
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 0);
    editor.unit->getHitpointModeValue()->changeValue(1);
    viewer->setTool(new PRangeSelectTool());
    struct Row {
        const char* what;
        double frame, snapped;
    };
    const Row sliced[] = {
        {"5 columns after the hitpoint", columnsFrom(kHit, 5), double(kHit)},
        {"4 columns after", columnsFrom(kHit, 4), double(kHit)},
        {"6 columns after", columnsFrom(kHit, 6), columnsFrom(kHit, 6)},
        {"5 columns before", columnsFrom(kHit, -5), double(kHit)},
        {"6 columns before", columnsFrom(kHit, -6), columnsFrom(kHit, -6)},
        {"before the clip", -5.0, 0.0},
    };
    for (const Row& row : sliced) {
        SCOPED_TRACE(row.what);
        EXPECT_DOUBLE_EQ(viewer->snapClipFrame(row.frame), row.snapped);
    }
    // Through the range tool's time, in the project.
    const double origin = placed.context->getOrigin().convertInto(TTimeDomain(kDomainSamples, 44100.0));
    TTime time(TTimeDomain(kDomainSamples, 44100.0), origin + columnsFrom(kHit, 3));
    EXPECT_TRUE(viewer->snapTime(time, 0, nullptr, 0));
    EXPECT_DOUBLE_EQ(time.getValue(), origin + double(kHit));
    // Another tool does not snap to the slice.
    viewer->setTool(new GDrawTool());
    EXPECT_DOUBLE_EQ(viewer->snapClipFrame(columnsFrom(kHit, 3)), columnsFrom(kHit, 3));
    // Snapping on: the nearest zero crossing.
    editor.unit->getValue("snapOnOff")->changeValue(1);
    ASSERT_TRUE(viewer->isSnapOn());
    EXPECT_NEAR(viewer->snapClipFrame(29400.0 + 7.0), 29400.0, 1.0);
    EXPECT_NEAR(viewer->snapClipFrame(58800.0 - 9.0), 58800.0, 1.0);
    editor.unit->getValue("snapOnOff")->changeValue(0);
    EXPECT_DOUBLE_EQ(viewer->snapClipFrame(29407.0), 29407.0);
    closeEdited(edited);
}

// The sync point under the mouse is the hover element with any tool but the hitpoint tool; a
// drag moves the edited event's sync point in one undo step "Move Event" (not when let go
// where it was), and a pool clip's own sync point directly, without an undo step.
TEST_F(SampleEditorTest, ADraggedSyncPointMovesTheEventsSyncPointOrTheClipsOwn)
{
    constexpr int32_t kFrames = 88200;
    EditedEvent edited = editEventOf("Sync", sine(kFrames, 1), 1, false);
    MRoot* root = edited.root;
    PAudioClip* clip = edited.clip;
    MAudioEvent* event = edited.event;
    const EventEditor& editor = edited.editor;
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    GActionProcessor* history = root->getActionProcessor();
    const auto drag = [&](PSampleViewer* on, int32_t by) {
        const URect handle = on->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true);
        const UPoint press((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
        EXPECT_TRUE(on->hitTestElements(press)) << "the sync point is not under the mouse";
        EXPECT_EQ(PSampleViewer::getHover().kind, PSampleViewer::kSyncPointElement);
        test::Ref<GManipulator> manipulator(on->findObjectAt(on->getTool(), press));
        EXPECT_NE(manipulator.get(), nullptr);
        if (!manipulator)
            return;
        // The manipulator hands on the element's column: the handle's left edge.
        for (const int32_t state : {GManipulator::kStarting, GManipulator::kDragging, GManipulator::kEnding}) {
            manipulator->setState(state);
            on->manipulate(manipulator.get(), UPoint(handle.left + (state == GManipulator::kStarting ? 0 : by), press.y));
        }
    };
    // The event's sync point shows with the event.
    editor.unit->getShowEventValue()->changeValue(1);
    ASSERT_TRUE(viewer->isElementShown(PSampleViewer::kSyncPointElement, nullptr));
    ASSERT_GT(viewer->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true).getWidth(), 0);
    // The hitpoint tool hits hitpoints alone.
    viewer->setTool(new PHitpointTool());
    const URect handle = viewer->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true);
    EXPECT_FALSE(viewer->hitTestElements(UPoint(handle.left + 1, (handle.top + handle.bottom) / 2)));
    viewer->setTool(new PRangeSelectTool());
    // The hitpoint tool turned hitpoint mode on, which hides the sync point.
    editor.unit->getHitpointModeValue()->changeValue(0);
    const double before = event->getSnapPosition();
    const int32_t undoBefore = history->countUndoActions();
    drag(viewer, 20);
    EXPECT_NEAR(event->getSnapPosition(), before + double(viewer->frameAtX(handle.left + 20) - viewer->frameAtX(handle.left)),
                1.0);
    ASSERT_EQ(history->countUndoActions(), undoBefore + 1);
    EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Move Event");
    // Let go where it was: nothing to undo.
    drag(viewer, 0);
    EXPECT_EQ(history->countUndoActions(), undoBefore + 1);
    history->undo();
    EXPECT_DOUBLE_EQ(event->getSnapPosition(), before);
    editor.window->close();
    run();

    // A pool clip's editor moves the clip's own sync point.
    clip->setMarkerPosition(PAudioClip::kSyncPoint, 10000);
    UWindow* pool = openClipEditor(clip, nullptr);
    ASSERT_NE(pool, nullptr);
    pool->show();
    run();
    auto* unit = dynamic_cast<PSampleEditController*>(
        dynamic_cast<MTimeEditController*>(pool->getOwner()->getOwnerObject())->getUnit(0));
    ASSERT_NE(unit, nullptr);
    PSampleViewer* own = unit->getViewer();
    const URect mark = own->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true);
    ASSERT_GT(mark.getWidth(), 0) << "the clip's own sync point is not shown";
    const int32_t undoPool = history->countUndoActions();
    drag(own, 30);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kSyncPoint), own->frameAtX(mark.left + 30));
    EXPECT_EQ(history->countUndoActions(), undoPool);
    pool->close();
    edited.editor.window = nullptr; // closed above
    closeEdited(edited);
}

// "Bounce" makes a new clip of the selected frames, the next version of the clip's file in its
// pool, and opens it in a sample editor attached to this one; without a selection of a frame
// at least it is refused.
TEST_F(SampleEditorTest, BounceOpensANewVersionOfTheSelectedFramesInItsOwnEditor)
{
    constexpr int32_t kFrames = 4000;
    EditedEvent edited = editEventOf("Bounce", ramp(kFrames), 1, true);
    MRoot* root = edited.root;
    PAudioClip* clip = edited.clip;
    const EventEditor& editor = edited.editor;
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    struct Row {
        const char* what;
        int64_t start, count; // -1: none
        int32_t answer;
    } const refused[] = {
        {"no selection", -1, 0, -1},
        {"a position", 100, 0, -1},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.what);
        viewer->setSelectedFrames(row.start, row.count);
        EXPECT_EQ(offerAction(editor.window, "Audio", "Bounce", true), row.answer);
    }
    viewer->setSelectedFrames(1000, 1);
    EXPECT_EQ(offerAction(editor.window, "Audio", "Bounce", true), 1) << "one frame is a selection";
    viewer->setSelectedFrames(1000, 2000);
    const int32_t mediaBefore = root->getPool()->countMedia();
    ASSERT_EQ(sampleEditorWindows(), 1);
    EXPECT_EQ(offerAction(editor.window, "Audio", "Bounce", false), 1);
    run();
    EXPECT_EQ(sampleEditorWindows(), 2) << "no editor for the bounced frames";
    ASSERT_EQ(root->getPool()->countMedia(), mediaBefore + 1);
    PAudioClip* made = nullptr;
    for (int32_t i = 0; i < root->getPool()->countMedia(); ++i)
        if (auto* each = dynamic_cast<PAudioClip*>(root->getPool()->getMediaAt(i)); each && each != clip)
            made = each;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getLength(), 2000);
    EXPECT_GT(made->getVersion(), clip->getVersion());
    const std::vector<int16_t> source = ramp(kFrames);
    EXPECT_EQ(framesOf(made), std::vector<int16_t>(source.begin() + 1000, source.begin() + 3000));
    UWindow* opened = findSampleEditorWindow(made);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getParentWindow(), editor.window) << "not attached to the editor's window";
    opened->close();
    closeEdited(edited);
}

// Audio dragged in from elsewhere is inserted at the dropped frame: clusters of the clip's rate
// and channel count, the drag's last first, one after the other, as one undo step; a drag
// without audio of the clip's kind inserts nothing.
TEST_F(SampleEditorTest, DroppedAudioGoesInAtTheDroppedFrameInReverseOrderOfTheDrag)
{
    constexpr int32_t kFrames = 1000;
    EditedEvent edited = editEventOf("Drop", ramp(kFrames), 1, false);
    MRoot* root = edited.root;
    PAudioClip* clip = edited.clip;
    const EventEditor& editor = edited.editor;
    ASSERT_NE(editor.unit, nullptr);
    PSampleViewer* viewer = editor.unit->getViewer();
    // Two pieces of another clip's audio, told apart by their values, and a stereo one.
    const auto piece = [&](const char* name, int32_t frames, int32_t channels, int16_t value) {
        const std::string path = folder / name;
        test::writeAudio(path, channels, std::vector<int16_t>(size_t(frames * channels), value));
        test::Ref<FNPath> at(new FNPath(path.c_str(), kPathFile));
        test::Ref<PAudioClip> source(new PAudioClip(at.get()));
        return source->getAudio()->copyRange(0, frames);
    };
    test::Ref<AudioCluster> first(piece("first.wav", 10, 1, 1111));
    test::Ref<AudioCluster> second(piece("second.wav", 20, 1, 2222));
    test::Ref<AudioCluster> stereo(piece("stereo.wav", 30, 2, 3333));
    GActionProcessor* history = root->getActionProcessor();
    const int32_t before = history->countUndoActions();
    const int32_t x = 40;
    const int64_t at = std::clamp<int64_t>(viewer->frameAtX(x), 0, kFrames);
    {
        // Only the stereo piece: nothing the clip can take.
        test::Ref<UDragPack> drag(new UDragPack(stereo.get(), nullptr, 0));
        EXPECT_TRUE(viewer->canAcceptDrop(UPoint(x, 10), drag.get())) << "audio is offered";
        EXPECT_EQ(viewer->dropAudio(UPoint(x, 10), drag.get()), 0);
        EXPECT_EQ(framesOf(clip), ramp(kFrames));
        EXPECT_EQ(history->countUndoActions(), before);
    }
    test::Ref<UDragPack> drag(new UDragPack(first.get(), nullptr, 0));
    drag->addItem(stereo.get());
    drag->addItem(second.get());
    EXPECT_EQ(viewer->dropAudio(UPoint(x, 10), drag.get()), 2);
    std::vector<int16_t> expected = ramp(kFrames);
    std::vector<int16_t> inserted(20, 2222);
    inserted.insert(inserted.end(), 10, 1111);
    expected.insert(expected.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
    EXPECT_EQ(framesOf(clip), expected) << "not the drag's last first at frame " << at;
    ASSERT_EQ(history->countUndoActions(), before + 1);
    EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Insert Dropped Audio");
    history->undo();
    EXPECT_EQ(framesOf(clip), ramp(kFrames));
    // A drag out of this view is its own range drag, not a drop of audio.
    test::Ref<UDragPack> own(new UDragPack(first.get(), viewer, 0));
    EXPECT_EQ(viewer->dropAudio(UPoint(x, 10), own.get()), 0);

    // The selected frames drag out as a region of the clip; without a frame selected nothing.
    viewer->setSelectedFrames(100, 0);
    EXPECT_EQ(viewer->createDragData(), nullptr);
    viewer->setSelectedFrames(100, 200);
    test::Ref<PRegionClip> data(viewer->createDragData());
    ASSERT_NE(data.get(), nullptr);
    EXPECT_EQ(data->getClip(), clip);
    EXPECT_EQ(data->PRegionClip::getStart(), 100);
    EXPECT_EQ(data->PRegionClip::getLength(), 200);
    // A range tool press inside the selection starts that drag and is handled.
    auto* range = new PRangeSelectTool();
    viewer->setTool(range);
    range->setToolFlag(PRangeSelectTool::kInside, true);
    ASSERT_TRUE(range->isOverPlainDrag());
    test::Ref<GManipulator> press(viewer->findObjectAt(range, UPoint(viewer->xOfFrame(150), 40)));
    EXPECT_NE(dynamic_cast<GNullManipulator*>(press.get()), nullptr) << "the press did not drag the frames out";
    closeEdited(edited);
}

// The scrub tool's press scrubs the whole clip from the pressed frame, the editor's cursor
// following each target; the release stops it and, following the project, locates the
// transport where it ended; a pool clip's editor plays on its own and leaves the transport.
// A previewer that cannot scrub ends the press without effect.
TEST_F(SampleEditorTest, TheScrubToolScrubsTheWholeClipAndTheTransportFollowsOnlyTheProjectsEditor)
{
    for (const bool ofEvent : {true, false}) {
        SCOPED_TRACE(ofEvent ? "an event's editor" : "a pool clip's editor");
        EditedEvent edited;
        test::Ref<PAudioClip> own;
        UWindow* window = nullptr;
        PSampleEditController* unit = nullptr;
        if (ofEvent) {
            edited = editEventOf("scrubbed", ramp(44100), 1, true);
            unit = edited.editor.unit;
        } else {
            own = test::Ref<PAudioClip>(clipOf("scrubbed-clip.wav", 44100));
            window = openClipEditor(own.get(), nullptr);
            ASSERT_NE(window, nullptr);
            window->show();
            run();
            unit = dynamic_cast<PSampleEditController*>(
                dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject())->getUnit(0));
        }
        ASSERT_NE(unit, nullptr);
        PSampleViewer* viewer = unit->getViewer();
        PAudioClip* clip = unit->getClip();
        test::Ref<FakePreviewer> previewer(new FakePreviewer());
        previewer->setLooping(true);
        unit->setPreviewer(previewer.get());
        TGTransport::instance().locate(TTime(gSecondsDomain, 0.0));
        EXPECT_EQ(unit->isLocalPlayMode(), !ofEvent);
        auto* scrub = new PScrubTool();
        viewer->setTool(scrub);
        const int32_t x = viewer->xOfFrame(clip->getLength() / 2);
        const int64_t pressed = viewer->frameAtX(x);
        test::Ref<GManipulator> press(viewer->findObjectAt(scrub, UPoint(x, viewer->getHeight() / 2)));
        ASSERT_NE(press.get(), nullptr) << "the press did not scrub";
        EXPECT_TRUE(previewer->isPlaying());
        EXPECT_FALSE(previewer->isLooping()) << "a scrub does not loop";
        EXPECT_DOUBLE_EQ(previewer->scrubbedSeconds, 1.0) << "the whole clip is scrubbed";
        ASSERT_EQ(previewer->targets.size(), 1u);
        EXPECT_DOUBLE_EQ(previewer->targets[0], double(pressed) / 44100.0);
        MTimeEditController* frame = unit->getTimeController();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isPreviewing());
        EXPECT_NEAR(frame->getTransportPosition().convertInto(gSecondsDomain), viewer->frameToProjectSeconds(double(pressed)), 1e-9);
        // The mouse moved on: the target and the cursor follow; the clip bounds it.
        // The cursor moves by whole columns.
        const double column = (viewer->getSamplesPerPixel() + 1.0) / 44100.0;
        for (const int64_t to : {int64_t(0), int64_t(8000), clip->getLength()}) {
            unit->scrubTo(to);
            EXPECT_DOUBLE_EQ(previewer->targets.back(), double(to) / 44100.0);
            EXPECT_NEAR(frame->getTransportPosition().convertInto(gSecondsDomain), viewer->frameToProjectSeconds(double(to)), column);
        }
        unit->scrubTo(4410);
        // No button is down here: tracking ends at once, as at a release.
        press->track();
        EXPECT_FALSE(previewer->isPlaying()) << "the release did not stop the scrub";
        EXPECT_FALSE(unit->isScrubbing());
        EXPECT_FALSE(frame->isPreviewing());
        const double requested = TGTransport::instance().getRequestedPosition().convertInto(gSecondsDomain);
        if (ofEvent)
            EXPECT_NEAR(requested, viewer->frameToProjectSeconds(4410.0), 1e-6);
        else
            EXPECT_DOUBLE_EQ(requested, 0.0) << "a pool clip's scrub moved the transport";
        // A previewer that cannot scrub: nothing happens.
        previewer->scrubs = false;
        previewer->targets.clear();
        test::Ref<GManipulator> refused(viewer->findObjectAt(scrub, UPoint(x, viewer->getHeight() / 2)));
        EXPECT_EQ(refused.get(), nullptr);
        EXPECT_FALSE(previewer->isPlaying());
        EXPECT_FALSE(unit->isScrubbing());
        unit->scrubTo(100);
        EXPECT_TRUE(previewer->targets.empty()) << "a refused scrub is moved";
        unit->setPreviewer(nullptr);
        if (ofEvent) {
            closeEdited(edited);
        } else {
            window->close();
            run();
        }
    }
}

// An audio event converts to its frames of its clip's audio, so that a dragged event drops as
// audio: none without a clip, nothing for another kind of object.
TEST_F(SampleEditorTest, AnAudioEventConvertsToItsFramesOfTheClipForADrop)
{
    const std::string file = folder / "cluster.wav";
    test::writeAudio(file, 1, ramp(1000));
    test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
    test::Ref<PAudioClip> clip(new PAudioClip(where.get()));
    test::Ref<MAudioEvent> event(new MAudioEvent(clip.get()));
    event->setOffset(100);
    event->setLength(250);
    test::Ref<UClusterFilter> filter(new UClusterFilter());
    EXPECT_STREQ(filter->getSourceClass(), "MAudioEvent");
    EXPECT_STREQ(filter->getTargetClass(), "AudioCluster");
    ASSERT_TRUE(filter->canConvert(event.get()));
    test::Ref<CmObject> converted(filter->convert(event.get()));
    auto* cluster = dynamic_cast<AudioCluster*>(converted.get());
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->getLength(), 250);
    ASSERT_TRUE(cluster->openInMode(kAudioOpenRead));
    std::vector<int16_t> frames(250);
    cluster->setPosition(0);
    EXPECT_EQ(cluster->readFrames(250, frames.data()), 250);
    cluster->close();
    const std::vector<int16_t> all = ramp(1000);
    EXPECT_EQ(frames, std::vector<int16_t>(all.begin() + 100, all.begin() + 350));
    test::Ref<MAudioEvent> empty(new MAudioEvent(nullptr));
    EXPECT_FALSE(filter->canConvert(empty.get()));
    EXPECT_EQ(filter->convert(empty.get()), nullptr);
    EXPECT_FALSE(filter->canConvert(clip.get()));
    // The program's converter has it: a dragged event offers audio.
    test::Ref<UDragPack> drag(new UDragPack(event.get(), nullptr, 0));
    EXPECT_TRUE(drag->canProvide(0, "AudioCluster"));
    EXPECT_NE(dynamic_cast<AudioCluster*>(drag->getItemAs(0, "AudioCluster")), nullptr);
}

// The region panel over an edited clip: adding from the selection (an equal region only
// alerts), choosing, selecting, playing, renaming and removing, each change one undo step.
TEST_F(SampleEditorTest, TheRegionListAddsRemovesSelectsAndPlaysTheClipsRegions)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    EditedEvent edited = editEventOf("regions", ramp(4000), 1, true);
    ASSERT_NE(edited.editor.unit, nullptr);
    edited.event->setVolume(0.1f);
    PSampleEditController* unit = edited.editor.unit;
    PSampleViewer* viewer = unit->getViewer();
    test::Ref<FakePreviewer> previewer(new FakePreviewer());
    unit->setPreviewer(previewer.get());
    test::Ref<PRegionView> panel(new PRegionView());
    panel->setViewer(viewer);
    UMatrixView* table = PRegionView::createTable(URect(0, 0, 300, 100), viewer);
    panel->addChild(table);
    panel->setTable(table);
    PRegionListDef* rows = panel->getListDef();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getClip(), edited.clip);
    GActionProcessor* history = edited.root->getActionProcessor();
    const auto press = [&](int32_t tag) {
        UValue* value = panel->getValue(tag == PRegionView::kAddTag      ? "addRegion"
                                        : tag == PRegionView::kRemoveTag ? "removeRegion"
                                        : tag == PRegionView::kSelectTag ? "selectRegion"
                                                                         : "playRegion");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getTag(), tag);
        value->changeValue(1);
        value->changeValue(0);
    };

    // Without a selection, and with a position (no frame), only the note.
    for (const int64_t count : {int64_t(-1), int64_t(0)}) {
        alerts.clear();
        viewer->setSelectedFrames(count < 0 ? -1 : 100, 0);
        press(PRegionView::kAddTag);
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, PRegionView::kNeedsSelection);
        EXPECT_EQ(rows->countRegions(), 0);
    }
    // Three regions, whatever their names: the fourth is "Region 4", its name edited at once.
    const int32_t before = history->countUndoActions();
    for (const auto& [start, count] : {std::pair{100, 50}, std::pair{400, 1}, std::pair{1000, 600}}) {
        viewer->setSelectedFrames(start, count);
        press(PRegionView::kAddTag);
    }
    EXPECT_EQ(history->countUndoActions(), before + 3);
    EXPECT_EQ(rows->countRegions(), 3);
    EXPECT_EQ(table->getRowCount(), 3);
    MRegionMarker* second = rows->regionAt(1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->getName(), "Region 2");
    EXPECT_EQ(second->getStart(), 400.0);
    EXPECT_EQ(second->getLength(), 1.0);
    EXPECT_EQ(table->getFirstSelectedRow(), 2) << "the new region's row is chosen";
    rows->regionAt(0)->setName("Intro");
    viewer->setSelectedFrames(2000, 10);
    press(PRegionView::kAddTag);
    EXPECT_STREQ(rows->regionAt(3)->getName(), "Region 4");

    // An equal selection offers the region: "OK" leaves the table, "Show" chooses its row.
    table->deselectAll();
    for (const char* answer : {"OK", "Show"}) {
        alerts.clear();
        alerts.press(answer);
        viewer->setSelectedFrames(400, 1);
        press(PRegionView::kAddTag);
        run();
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, PRegionView::kAlreadyExists);
        EXPECT_EQ(rows->countRegions(), 4) << answer;
        if (std::strcmp(answer, "Show") == 0)
            EXPECT_EQ(table->getFirstSelectedRow(), 1);
        else
            EXPECT_LT(table->getFirstSelectedRow(), 0);
    }
    EXPECT_EQ(viewer->getCurrentRegion(), second) << "the chosen row is the viewer's region";
    MRegionMarker* last = rows->regionAt(3);
    // One frame longer or shorter is another region.
    for (const int64_t count : {int64_t(2), int64_t(1)}) {
        viewer->setSelectedFrames(count == 2 ? 400 : 401, count);
        alerts.clear();
        press(PRegionView::kAddTag);
        EXPECT_TRUE(alerts.records().empty()) << count;
    }
    EXPECT_EQ(rows->countRegions(), 6);

    // Select, play (the event's 0.1 plays at 0.2) and rename the chosen region.
    table->deselectAll();
    table->selectRow(rows->rowOf(last));
    press(PRegionView::kSelectTag);
    int64_t start = 0, count = 0;
    ASSERT_TRUE(viewer->getSelectedFrames(start, count));
    EXPECT_EQ(start, 2000);
    EXPECT_EQ(count, 10);
    press(PRegionView::kPlayTag);
    ASSERT_EQ(previewer->plays.size(), 1u);
    EXPECT_EQ(previewer->plays[0].start, 2000);
    EXPECT_EQ(previewer->plays[0].count, 10);
    EXPECT_NEAR(previewer->plays[0].gain, 0.2, 1e-6);
    EXPECT_EQ(unit->getPreviewStart(), 2000);
    const int32_t display = TGTransport::instance().getDisplayDomain().getId();
    TGTransport::instance().setDisplayDomain(10);
    EXPECT_EQ(rows->positionText(2000, true), "2001") << "frames count from 1 in the Samples display";
    EXPECT_EQ(rows->positionText(2010, false), "2010");
    TGTransport::instance().setDisplayDomain(display);

    // Remove clears the viewer's region first; undo brings the region back.
    const int32_t beforeRemove = history->countUndoActions();
    EXPECT_NE(viewer->getCurrentRegion(), nullptr);
    press(PRegionView::kRemoveTag);
    run();
    EXPECT_EQ(viewer->getCurrentRegion(), nullptr);
    EXPECT_EQ(rows->countRegions(), 5);
    EXPECT_EQ(table->getRowCount(), 5);
    EXPECT_EQ(history->countUndoActions(), beforeRemove + 1);
    history->undo();
    EXPECT_EQ(rows->countRegions(), 6);
    // Without a chosen region the buttons do nothing.
    table->deselectAll();
    viewer->setSelectedFrames(-1, 0);
    for (const int32_t tag : {PRegionView::kRemoveTag, PRegionView::kSelectTag, PRegionView::kPlayTag})
        press(tag);
    EXPECT_EQ(rows->countRegions(), 6);
    EXPECT_FALSE(viewer->getSelectedFrames(start, count));
    EXPECT_EQ(previewer->plays.size(), 1u);

    panel->setViewer(nullptr);
    unit->setPreviewer(nullptr);
    dialogs::setAlertBackend(nullptr);
    closeEdited(edited);
}

// A start or end typed into the table moves that edge in one undoable step, kept inside the
// clip with at least one frame between them; the text is read in the display format.
TEST_F(SampleEditorTest, TheRegionListTakesATypedStartOrEndInTheDisplayFormat)
{
    EditedEvent edited = editEventOf("region-edges", ramp(4000), 1, true);
    ASSERT_NE(edited.editor.unit, nullptr);
    // An open project's: its changes reach the table and the viewer on the next pass.
    if (!edited.root->isAttachedRoot()) {
        ASSERT_TRUE(edited.root->activate());
    }
    PSampleViewer* viewer = edited.editor.unit->getViewer();
    ASSERT_EQ(edited.clip->getLength(), 4000);
    test::Ref<PRegionView> panel(new PRegionView());
    panel->setViewer(viewer);
    UMatrixView* table = PRegionView::createTable(URect(0, 0, 300, 100), viewer);
    panel->addChild(table);
    panel->setTable(table);
    PRegionListDef* rows = panel->getListDef();
    viewer->setSelectedFrames(1000, 600);
    ASSERT_TRUE(panel->addRegion());
    table->setCellEditor(nullptr);
    ASSERT_EQ(viewer->getCurrentRegion(), rows->regionAt(0)) << "the new region's row is not chosen";
    GActionProcessor* history = edited.root->getActionProcessor();
    TGTransport& transport = TGTransport::instance();
    const int32_t display = transport.getDisplayDomain().getId();
    transport.setDisplayDomain(kDomainSamples);
    // Types the text into the cell's editor and commits it as a user's Return does.
    const auto type = [&](int32_t column, const char* text) {
        URect cell;
        ASSERT_TRUE(table->getCellRect(column, 0, cell));
        ASSERT_TRUE(rows->editCell(cell, column, 0, false));
        auto* edit = dynamic_cast<UTextEdit*>(table->getCellEditor());
        ASSERT_NE(edit, nullptr);
        edit->getValue()->setString(text);
        table->setCellEditor(nullptr);
    };
    const int32_t start = PRegionListDef::kStartColumn, end = PRegionListDef::kEndColumn;
    struct Case {
        int32_t column;
        const char* text;
        int64_t start, length;
        const char* step; // none: nothing changed
    } const cases[] = {
        {start, "901", 900, 700, "Set Region Start"},   // counted from 1
        {start, "1599", 1598, 2, "Set Region Start"},
        {start, "1600", 1599, 1, "Set Region Start"},   // the last frame that keeps one
        {start, "1601", 1599, 1, "Set Region Start"},   // at the end: limited
        {start, "1", 0, 1600, "Set Region Start"},
        {start, "0", 0, 1600, "Set Region Start"},      // before the clip: 0
        {start, "1001", 1000, 600, nullptr},            // the start it has
        {start, "", 1000, 600, nullptr},
        {start, "abc", 1000, 600, nullptr},
        {start, "12a", 1000, 600, nullptr},
        {end, "1601", 1000, 601, "Set Region End"},
        {end, "1002", 1000, 2, "Set Region End"},
        {end, "1001", 1000, 1, "Set Region End"},       // one frame after the start
        {end, "1000", 1000, 1, "Set Region End"},       // at the start: limited
        {end, "3999", 1000, 2999, "Set Region End"},
        {end, "4000", 1000, 3000, "Set Region End"},    // the clip's end
        {end, "4001", 1000, 3000, "Set Region End"},    // past it: limited
        {end, " 1600 ", 1000, 600, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column == start ? "start " : "end ") + c.text);
        const int32_t before = history->countUndoActions();
        type(c.column, c.text);
        MRegionMarker* region = rows->regionAt(0);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(int64_t(region->getStart()), c.start);
        EXPECT_EQ(int64_t(region->getLength()), c.length);
        EXPECT_EQ(rows->countRegions(), 1);
        EXPECT_EQ(viewer->getCurrentRegion(), region) << "the viewer's region did not follow";
        if (!c.step) {
            EXPECT_EQ(history->countUndoActions(), before);
            continue;
        }
        ASSERT_EQ(history->countUndoActions(), before + 1);
        EXPECT_STREQ(history->getUndoAction()->getDescription().text(), c.step);
        history->undo();
        // The clip's notice of the undo, as the next idle pass delivers it.
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(int64_t(rows->regionAt(0)->getStart()), 1000);
        EXPECT_EQ(int64_t(rows->regionAt(0)->getLength()), 600);
        EXPECT_EQ(viewer->getCurrentRegion(), rows->regionAt(0)) << "the viewer's region did not follow the undo";
    }

    // Seconds: the text the cell shows for a frame is read back as that frame, and the
    // chosen region stays the viewer's through the change.
    transport.setDisplayDomain(kDomainSeconds);
    // 80 ms: a whole millisecond, as the Seconds display shows it.
    const int64_t endFrame = int64_t(transport.getSampleRate() > 0.0f ? transport.getSampleRate() : 44100.0f) * 2 / 25;
    ASSERT_LT(endFrame, edited.clip->getLength());
    const std::string shown = PRegionListDef::positionText(endFrame, false);
    type(end, shown.c_str());
    EXPECT_EQ(int64_t(rows->regionAt(0)->getLength()), endFrame - 1000) << shown;
    EXPECT_EQ(viewer->getCurrentRegion(), rows->regionAt(0));
    int64_t typed = -1;
    EXPECT_FALSE(TTimeValue::framesFromText("", false, typed));
    EXPECT_FALSE(TTimeValue::framesFromText(nullptr, false, typed));
    // Undone back to before the add, the region the viewer held is gone with it.
    history->undo();
    history->undo();
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(rows->countRegions(), 0);
    EXPECT_EQ(viewer->getCurrentRegion(), nullptr) << "the viewer holds a region the clip no longer has";

    transport.setDisplayDomain(display);
    panel->setViewer(nullptr);
    closeEdited(edited);
}

// The default columns, and a layout the panel had stored comes back with the next one.
TEST_F(SampleEditorTest, TheRegionColumnsStartFromTheDefaultsAndKeepTheirLayout)
{
    FDefaultPool::setObject(PRegionView::kSettingsSection, "Columns", new UColumnList(), PRegionView::kSettingsVersion);
    ASSERT_TRUE(PRegionView::fillSettings()) << "an unusable layout is replaced";
    auto* stored = static_cast<UColumnList*>(
        FDefaultPool::getObject(PRegionView::kSettingsSection, "Columns", "UColumnList", PRegionView::kSettingsVersion));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getFlags(), 7);
    struct Column {
        int32_t width;
        const char* title;
        int32_t minimum;
    } const expected[] = {{15, "", 15}, {100, "Description", 20}, {70, "Start Position", 20}, {70, "End", 20}};
    ASSERT_EQ(stored->countColumns(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stored->getColumnAt(i)->getWidth(), expected[i].width) << i;
        EXPECT_EQ(std::string(stored->getColumnAt(i)->getName().text()), expected[i].title) << i;
        EXPECT_EQ(stored->getColumnAt(i)->getMinWidth(), expected[i].minimum) << i;
    }
    {
        test::Ref<PRegionView> panel(new PRegionView());
        UMatrixView* table = PRegionView::createTable(URect(0, 0, 300, 100), nullptr);
        panel->addChild(table);
        panel->setTable(table);
        table->getColumnList()->getColumnAt(1)->setWidth(160);
    }
    {
        test::Ref<PRegionView> panel(new PRegionView());
        UMatrixView* table = PRegionView::createTable(URect(0, 0, 300, 100), nullptr);
        panel->addChild(table);
        panel->setTable(table);
        EXPECT_EQ(table->getColumnList()->getColumnAt(1)->getWidth(), 160) << "the layout was not kept";
        EXPECT_EQ(table->getRowCount(), 0);
    }
    FDefaultPool::setObject(PRegionView::kSettingsSection, "Columns", PRegionView::defaultColumns(), PRegionView::kSettingsVersion);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
