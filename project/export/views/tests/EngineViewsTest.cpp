// The engines' views and their option dialog: what the PCM options view's menus hold and
// show for the settings, what a choice in them sets, the import boxes following each other,
// the ID3 tag's view, and the option dialog run headless through the modal dialog service
// and in the controller's modal loop, where the save dialog's events close it.

#include "audio/files/codecs/ID3v1Tag.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/dialogs/ModalDialog.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "project/export/PAudioExport.h"
#include "project/export/OggEngine.h"
#include "project/export/WaveEngine.h"
#include "project/export/views/EngineViews.h"
#include "project/export/views/ID3v1TagView.h"
#include "project/export/views/OggEngineView.h"
#include "project/export/views/PAudioExportView.h"
#include "project/export/views/POptionDialog.h"
#include "project/export/views/tests/ViewTreeSupport.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// These values restate the layout's measures, so the expected frames below are worked out here and
// not read from the view. The division drops the remainder: (407 - 24) / 3 is 127, and three
// columns with two gaps of 8 take 397 of the 407.
constexpr int32_t m = 8, row = 20, kBox = 18;
constexpr int32_t kColumn = (407 - 3 * m) / 3;

// Finds the first check box whose whole title matches and gives its value, or null when the view
// has none. Callers that dereference the result directly rely on the box being there.
UValue* boxTitled(UView* view, const char* title)
{
    for (UCheckBox* box : allOf<UCheckBox>(view))
        if (box->getName().compare(title) == 0)
            return box->getValue();
    return nullptr;
}

// Gives each test of this fixture a started program, reset defaults and fresh control metrics.
// Defaults are reset on both sides, so that settings stored by one test do not show up in the next
// one's engines.
class EngineViewsTest : public AppTest {
protected:
    EngineViewsTest()
    {
        // A function static runs the initializers once for this fixture, however many tests it
        // has. The components created by name and the view makers have to be registered before a
        // test body starts.
        static const bool started = FInitializer::runAll();
        (void)started;
        FDefaultPool::resetForTesting();
        UScheme::resetMetricsForTests();
    }
    ~EngineViewsTest() override
    {
        FDefaultPool::resetForTesting();
        // One test below takes the view makers away by installing null. Putting them back here,
        // after every test, keeps the others independent of the order they run in.
        installEngineViews();
    }
};

TEST_F(EngineViewsTest, TheOptionsViewsMenusShowWhatWillBeWritten)
{
    // The size is in bytes per sample: 1, 2 and 3 have items of their own in the menu, 4 does not.
    // The channels menu has 3 items for a maximum of 2 channels and 5 above that, as the case with
    // a maximum of 3 shows, even though that engine writes stereo.
    struct Case {
        int32_t maxChannels, channels;
        bool split;
        int32_t size, rate;
        int32_t channelItems;
        const char *channel, *resolution, *sampleRate;
        int32_t resolutionItems, rateItems;
    } cases[] = {
        {2, 1, false, 2, 44100, 3, "Mono", "16 Bit", "44.100 kHz", 3, 10},
        {2, 2, true, 3, 48000, 3, "Stereo Split", "24 Bit", "48.000 kHz", 3, 10},
        {2, 2, false, 1, 8000, 3, "Stereo Interleaved", "8 Bit", "8.000 kHz", 3, 10},
        {6, 6, true, 2, 96000, 5, "6 Chan. Split", "16 Bit", "96.000 kHz", 3, 10},
        {6, 6, false, 2, 88200, 5, "6 Chan. Interleaved", "16 Bit", "88.200 kHz", 3, 10},
        // A size or a rate without an item of the table gets one of its own.
        {3, 2, false, 4, 50000, 5, "Stereo Interleaved", "32 Bit Float", "50.000 kHz", 4, 11},
        {2, 2, false, 4, 1000, 3, "Stereo Interleaved", "32 Bit Float", "1.000 kHz", 4, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.resolution + " " + c.sampleRate);
        WaveEngine engine;
        engine.setMaxChannels(c.maxChannels);
        engine.setNumChannels(c.channels);
        engine.setSplit(c.split);
        engine.setSampleSize(c.size);
        engine.setSampleRate(c.rate);
        // The argument false leaves out the Include and Import to frames. The cast also catches a
        // null result, so the assertion after it covers both no view and an object that is not
        // one.
        auto* view = dynamic_cast<UView*>(engine.createOptionsView(false));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getFrame(), URect(0, 0, 407, 170));
        UStringListValue* channels = menuOf(frameTitled(view, "Channels"));
        UStringListValue* resolution = menuOf(frameTitled(view, "Resolution"));
        UStringListValue* rate = menuOf(frameTitled(view, "Sample Rate"));
        // The menus are looked up by the titles of their frames. A renamed frame stops the test
        // here instead of crashing in the checks below.
        ASSERT_TRUE(channels && resolution && rate);
        EXPECT_EQ(channels->countStrings(), c.channelItems);
        EXPECT_EQ(chosen(channels), c.channel);
        EXPECT_EQ(resolution->countStrings(), c.resolutionItems);
        EXPECT_EQ(chosen(resolution), c.resolution);
        EXPECT_EQ(rate->countStrings(), c.rateItems);
        EXPECT_EQ(chosen(rate), c.sampleRate);
        // The engine finds the channels menu by its tag and must get the very value the view
        // shows. A copy would let the engine and the menu drift apart.
        EXPECT_EQ(engine.getControlValue(CoderEngine::kChannelsMenu), channels);
        EXPECT_EQ(allOf<UCheckBox>(view).size(), 0u) << "no Include and Import to without asking";
        view->release();
    }
    const char* rates[10] = {"8.000 kHz",  "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                             "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"};
    // An engine with its settings untouched shows the table of rates itself, in rising order. The
    // position in this list is what a choice reports, so the order matters as much as the texts.
    WaveEngine engine;
    auto* view = dynamic_cast<UView*>(engine.createOptionsView(false));
    UStringListValue* rate = menuOf(frameTitled(view, "Sample Rate"));
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_STREQ(rate->getStringAt(i), rates[i]);
    view->release();
}

// Checks the same layout for three engines made by name, with and without the two lower frames,
// which must not move the upper ones.
TEST_F(EngineViewsTest, TheOptionsPanelsFramesStandInThreeColumns)
{
    for (const char* name : {"WaveEngine", "AiffEngine", "SDIIEngine"}) {
        for (const bool withIncludeAndImport : {false, true}) {
            SCOPED_TRACE(std::string(name) + (withIncludeAndImport ? " with Include and Import to" : ""));
            auto* engine = dynamic_cast<CoderEngine*>(
                FComponentManager::createComponent(nullptr, CoderEngine::kCategory, name));
            ASSERT_NE(engine, nullptr);
            auto* view = dynamic_cast<UView*>(engine->createOptionsView(withIncludeAndImport));
            // The engine goes first on purpose. The view was handed to the caller with a reference
            // of its own and is measured below without the engine.
            engine->release();
            ASSERT_NE(view, nullptr);
            // Two rows of 23 lie above the frames, so they start at 46. A frame two rows high is
            // 43, ending at 89; the lower pair starts 8 further down at 97 and, with 3 * 8 + 2 *
            // 21 + 1 = 67, ends at 164, inside the view's 170.
            const int32_t top = (row + 3) * 2;
            const struct {
                const char* title;
                URect at; // in the view
            } frames[] = {
                {"Channels", URect(0, top, kColumn, top + 2 * row + 3)},
                {"Resolution", URect(kColumn + m, top, 2 * kColumn + m, top + 2 * row + 3)},
                {"Sample Rate", URect(2 * (kColumn + m), top, 3 * kColumn + 2 * m, top + 2 * row + 3)},
                {"Include", URect(0, top + 2 * row + 3 + m, kColumn, top + 2 * row + 3 + m + 3 * m + 2 * (kBox + 3) + 1)},
                {"Import to",
                 URect(kColumn + m, top + 2 * row + 3 + m, 2 * kColumn + m, top + 2 * row + 3 + m + 3 * m + 2 * (kBox + 3) + 1)},
            };
            for (const auto& f : frames) {
                UFrame* frame = frameTitled(view, f.title);
                if (!withIncludeAndImport && (std::string(f.title) == "Include" || std::string(f.title) == "Import to")) {
                    EXPECT_EQ(frame, nullptr) << f.title;
                    continue;
                }
                ASSERT_NE(frame, nullptr) << f.title;
                // getFrame() answers in the coordinates of the parent, which may itself be nested
                // in the options view. Taking both origins to window coordinates and adding their
                // difference gives the frame's place in the view, whatever lies between them.
                URect at = frame->getFrame();
                UPoint corner(0, 0);
                frame->getParent()->localToWindow(corner);
                UPoint origin(0, 0);
                view->localToWindow(origin);
                at.offset(corner.x - origin.x, corner.y - origin.y);
                EXPECT_EQ(at, f.at) << f.title;
            }
            // Four boxes come with the two lower frames: Automation and Effects, Pool and Audio
            // Track.
            EXPECT_EQ(allOf<UCheckBox>(view).size(), withIncludeAndImport ? 4u : 0u);
            view->release();
        }
    }
}

TEST_F(EngineViewsTest, AChoiceInAMenuSetsTheEngine)
{
    WaveEngine engine;
    engine.setMaxChannels(6);
    // Starting in mono, the menu stands on item 0, so the first choice below, item 4, changes both
    // the channel count and what the menu shows.
    engine.setNumChannels(1);
    auto* view = dynamic_cast<UView*>(engine.createOptionsView(true));
    ASSERT_NE(view, nullptr);
    UStringListValue* channels = menuOf(frameTitled(view, "Channels"));
    UStringListValue* resolution = menuOf(frameTitled(view, "Resolution"));
    UStringListValue* rate = menuOf(frameTitled(view, "Sample Rate"));
    // Item 0 is mono; after it come pairs, split before interleaved: 1 and 2 for stereo, 3 and 4
    // for the engine's maximum. Item 3 with a maximum of 6 therefore gives 6 channels, split.
    const struct {
        int32_t item, channels;
        bool split;
    } layouts[] = {{4, 6, false}, {1, 2, true}, {3, 6, true}, {2, 2, false}, {0, 1, false}};
    for (const auto& l : layouts) {
        channels->changeValue(l.item);
        EXPECT_EQ(engine.getNumChannels(), l.channels) << l.item;
        EXPECT_EQ(engine.isSplit(), l.split) << l.item;
    }
    // The item's index plus one is the size in bytes, so item 2, 24 bit, sets 3. The items are
    // taken out of order to show that the choice before does not matter.
    for (const auto& [item, bytes] : std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {0, 1}, {1, 2}}) {
        resolution->changeValue(item);
        EXPECT_EQ(engine.getSampleSize(), bytes) << item;
    }
    for (int32_t item = 0; item < 10; ++item) {
        // The menu and kRates must keep the same order, since the index of the item picks the
        // rate.
        rate->changeValue(item);
        EXPECT_EQ(engine.getSampleRate(), CommonEngine::kRates[item]) << item;
    }
    // The boxes of the two frames.
    UValue* automation = boxTitled(view, "Automation");
    UValue* effects = boxTitled(view, "Effects");
    UValue* pool = boxTitled(view, "Pool");
    UValue* track = boxTitled(view, "Audio Track");
    ASSERT_TRUE(automation && effects && pool && track);
    // A new engine has Automation checked, so unchecking it below is a real change.
    EXPECT_EQ(automation->getValue(), 1);
    automation->changeValue(0);
    effects->changeValue(0);
    EXPECT_FALSE(engine.wantsAutomation());
    EXPECT_FALSE(engine.wantsEffects());
    // "Audio Track" checks "Pool"; unchecking "Pool" unchecks "Audio Track"; "Pool" alone
    // leaves "Audio Track" as it was.
    track->changeValue(1);
    EXPECT_EQ(pool->getValue(), 1);
    EXPECT_TRUE(engine.importsToPool() && engine.importsToTrack());
    // Audio Track is still checked at this point, which is what makes this the case where
    // unchecking Pool has to take the other box with it.
    pool->changeValue(0);
    EXPECT_EQ(track->getValue(), 0);
    EXPECT_FALSE(engine.importsToPool() || engine.importsToTrack());
    pool->changeValue(1);
    EXPECT_EQ(track->getValue(), 0);
    EXPECT_TRUE(engine.importsToPool());
    EXPECT_FALSE(engine.importsToTrack());
    view->release();
    // A view that outlives its engine reports to nobody.
    auto* kept = new WaveEngine;
    auto* left = dynamic_cast<UView*>(kept->createOptionsView(true));
    kept->release();
    // Nothing is expected after these choices. The boxes and menus still report their changes, and
    // the test passes when that does not reach for the released engine.
    boxTitled(left, "Pool")->changeValue(1);
    menuOf(frameTitled(left, "Channels"))->changeValue(2);
    left->release();
}

TEST_F(EngineViewsTest, TheSaveDialogsAreaShowsTheOptionsOfTheChosenTypesEngine)
{
    // The job holds one entry per engine, with the engine, its file type and its options view. The
    // area works on these entries, so the test compares with their pointers rather than with
    // copies.
    auto* job = new PAudioExport();
    std::vector<EngineInfo*> entries;
    for (const char* name : {"WaveEngine", "AiffEngine", "SDIIEngine"})
        entries.push_back(job->addEngine(
            dynamic_cast<CoderEngine*>(FComponentManager::createComponent(nullptr, CoderEngine::kCategory, name))));
    // The selection comes before the area is made, because the area shows the selected engine's
    // view from the start.
    job->setSelectedEngine(entries[0]);
    auto* area = dynamic_cast<UView*>(engineViews().makeExportOptionsView(*job));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getFrame(), URect(0, 0, 407, 170));
    // Plays the save dialog: a FileSelector message names the event under "Type". The last
    // argument of setObject is 1 for the string made here and given away, and 0 for the file type,
    // which stays with its engine. The cast is needed because setObject takes no const object.
    auto send = [&](const char* type, const FFileType* fileType) {
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        if (fileType)
            message->setObject("FileType", const_cast<FFileType*>(fileType), 0);
        const bool taken = area->handleMessage(message);
        message->release();
        return taken;
    };
    ASSERT_EQ(area->getChildCount(), 1);
    EXPECT_EQ(area->getFirstChild(), entries[0]->optionsView);
    // The type the dialog chooses brings its engine's view; a view made once comes back.
    CmObject* waveView = entries[0]->optionsView;
    // The order ends on entry 0, whose view was already shown at the start. That lets the check
    // after the loop tell a view that came back from one that was made again.
    for (const int32_t i : {1, 2, 0}) {
        EXPECT_TRUE(send("NewFileType", entries[size_t(i)]->fileType)) << i;
        ASSERT_EQ(area->getChildCount(), 1);
        EXPECT_EQ(area->getFirstChild(), entries[size_t(i)]->optionsView) << i;
        EXPECT_EQ(job->getSelectedEngine(), entries[size_t(i)]);
    }
    EXPECT_EQ(entries[0]->optionsView, waveView);
    EXPECT_NE(entries[1]->optionsView, nullptr);
    EXPECT_TRUE(send("CancelClicked", nullptr));
    EXPECT_TRUE(send("NewSelectedPath", nullptr));
    EXPECT_TRUE(send("SomethingElse", nullptr)) << "every message of the dialog is the area's";
    // A choice in the view reaches its engine.
    menuOf(frameTitled(area, "Resolution"))->changeValue(2);
    // Item 2 of the resolution menu is 24 bit, hence 3 bytes. It also shows that the view brought
    // back is still connected to its engine.
    EXPECT_EQ(entries[0]->engine->getSampleSize(), 3);
    area->release();
    job->release();
}

// A wave engine whose options view has a size of its own and that notes what it hears of
// the save dialog.
class HearingEngine : public WaveEngine {
public:
    // The two sizes let a test tell the views of several such engines apart by their frames alone.
    HearingEngine(int32_t width, int32_t height) : width_(width), height_(height) {}
    CmObject* createOptionsView(bool) override { return new UView(URect(0, 0, width_, height_), nullptr); }
    // Notes the event's name, then leaves the message and the answer to the base class, so
    // listening does not change how the engine behaves. Messages of other kinds, or without a
    // string under "Type", are not noted.
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("FileSelector"))
            if (const auto* type = dynamic_cast<const CmString*>(message->getObject("Type")))
                heard.emplace_back(type->text());
        return WaveEngine::handleMessage(message);
    }
    std::vector<std::string> heard;

private:
    int32_t width_, height_;
};

// The area stands at the command's frame, then takes the shown engine view's size; each
// message of the dialog reaches the engine selected when it comes, OK gives the job the
// dialog's path (a copy kept by the area) and a new type swaps the view and the size.
TEST_F(EngineViewsTest, TheExportAreaTakesItsEngineViewsSizeAndPassesTheDialogsMessagesOn)
{
    auto* job = new PAudioExport();
    auto* wide = new HearingEngine(500, 120);
    auto* tall = new HearingEngine(300, 240);
    EngineInfo* first = job->addEngine(wide);
    EngineInfo* second = job->addEngine(tall);
    auto* aiff = dynamic_cast<CoderEngine*>(FComponentManager::createComponent(nullptr, CoderEngine::kCategory, "AiffEngine"));
    ASSERT_NE(aiff, nullptr);
    // The two wave engines share their file type: the second is told apart by the AIFF type.
    second->fileType = aiff->getFileType();
    job->setSelectedEngine(first);
    // Making the area does not yet show an engine's view: it keeps the frame it was given until
    // updateEngineView() is called, so both states can be checked.
    auto* area = new PAudioExportView(PAudioExportView::defaultFrame(), job);
    EXPECT_EQ(area->getFrame(), URect(0, 0, 395 + 4 * currentControlScheme().getMetric(0), 205));
    EXPECT_STREQ(area->getName().text(), "Export Audio Parameters");
    area->updateEngineView();
    EXPECT_EQ(area->getFrame(), URect(0, 0, 500, 120));
    ASSERT_EQ(area->getShownView(), first->optionsView);
    EXPECT_EQ(area->getShownView()->getFrame(), URect(0, 0, 500, 120));
    // Sends one event with at most one object under the given key. With a null object the key is
    // not read, so it may be null as well. The object is lent with 0 and stays the caller's.
    auto send = [&](const char* type, const char* key, CmObject* object) {
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        if (object)
            message->setObject(key, object, 0);
        EXPECT_TRUE(area->handleMessage(message)) << type;
        message->release();
    };
    // The order inside the area matters: the message goes to the engine still selected, and after
    // that the selection and the view change. So the wide engine hears of the new type and the
    // tall one does not.
    send("NewFileType", "FileType", const_cast<FFileType*>(second->fileType));
    EXPECT_EQ(job->getSelectedEngine(), second);
    EXPECT_EQ(area->getShownView(), second->optionsView);
    EXPECT_EQ(area->getFrame(), URect(0, 0, 300, 240)) << "the area follows the new view";
    EXPECT_EQ(area->getChildCount(), 1);
    EXPECT_EQ(wide->heard, (std::vector<std::string>{"NewFileType"})) << "the engine chosen before hears it";
    {
        // The path lives in this block alone. The check after it can hold only if the area made a
        // copy and did not keep the pointer from the message.
        FNPath shown("/tmp/shown.wav", kPathFile);
        send("NewSelectedPath", "SelectedPath", &shown);
    }
    ASSERT_NE(area->getSelectedPath(), nullptr) << "kept past the message";
    EXPECT_EQ(area->getSelectedPath()->nativePath(), "/tmp/shown.wav");
    send("CancelClicked", nullptr, nullptr);
    // The NewSelectedPath sent just before is missing from the list: the area keeps that event to
    // itself, and the engine hears of the cancel alone.
    EXPECT_EQ(tall->heard, (std::vector<std::string>{"CancelClicked"}));
    // An OK without a path clears the path remembered from the selection. The area still answers
    // that it took the message, but the engine's list does not grow.
    send("OkClicked", "SelectedPath", nullptr);
    EXPECT_EQ(area->getSelectedPath(), nullptr);
    EXPECT_EQ(tall->heard.size(), 1u) << "OK without a path is not passed on";
    {
        FNPath chosen("/tmp/chosen.wav", kPathFile);
        send("OkClicked", "SelectedPath", &chosen);
    }
    EXPECT_EQ(job->getPath().nativePath(), "/tmp/chosen.wav");
    EXPECT_EQ(tall->heard, (std::vector<std::string>{"CancelClicked", "OkClicked"}));
    area->release();
    // This engine was asked for its file type and never given to the job, so the test drops the
    // reference itself.
    aiff->release();
    job->release();
}

// An engine with further options: the ID3 tag in its dialog, opened by its Options button.
class TaggedEngine : public WaveEngine {
public:
    CmObject* createOptionDialogView() override { return tag.createView(); }
    // A press of the Options button runs the dialog right here, so this call returns once the
    // dialog has closed, and the base class does not see that change. OK and Cancel are noted and
    // still passed on to the base.
    void update(CmObject* sender, int32_t hint) override
    {
        auto* value = dynamic_cast<UValue*>(sender);
        // Testing for a value other than 0 makes a press open the dialog and the button's return
        // to 0 leave it alone.
        if (value && value->getTag() == kOptionsTag && value->getValue() != 0) {
            results.push_back(runOptionsDialog());
            return;
        }
        if (value && (value->getTag() == lumetra::UModalDialog::kOkTag || value->getTag() == lumetra::UModalDialog::kCancelTag))
            buttons.push_back(value->getTag());
        WaveEngine::update(sender, hint);
    }
    ID3v1Tag tag;
    std::vector<bool> results;
    std::vector<int32_t> buttons;
};

// The scripted backend that also notes whether the Options button was enabled meanwhile.
class WatchingDialogs : public dialogs::ScriptedModalDialogs {
public:
    explicit WatchingDialogs(CoderEngine& engine) : engine_(engine) {}
    // Looks at the engine before handing over to the script, because the scripted run answers the
    // dialog and the state during it would be gone afterwards.
    bool run(dialogs::ModalDialogModel& dialog) override
    {
        UValue* button = engine_.getControlValue(CoderEngine::kOptionsButton);
        enabledWhileRunning.push_back(button && button->isEnabled());
        running.push_back(engine_.getOptionDialog() != nullptr);
        return ScriptedModalDialogs::run(dialog);
    }
    std::vector<bool> enabledWhileRunning, running;

private:
    CoderEngine& engine_;
};

TEST_F(EngineViewsTest, TheOptionDialogRunsHeadlessThroughTheModalDialogService)
{
    // The engine is on the heap and counted, since the button made from it reports to it and both
    // are released at the end.
    auto* engine = new TaggedEngine;
    engine->tag.genre = 0;
    engine->tag.year = 2000;
    auto* button = dynamic_cast<UTextButton*>(static_cast<UView*>(engine->makeOptionsButton(5, 6)));
    ASSERT_NE(button, nullptr);
    // The button is placed by its top left corner and brings its own size: from (5, 6) to (80, 30)
    // is 75 by 24.
    EXPECT_EQ(button->getFrame(), URect(5, 6, 80, 30));
    EXPECT_EQ(button->getName().compare("Options"), 0);
    WatchingDialogs modal(*engine);
    // The backend is global and points to a local object, so it has to be taken out again before
    // this test ends.
    dialogs::setModalDialogBackend(&modal);
    // OK after changes: the tag takes them and the dialog answers true; Cancel answers false
    // (what a control changed stays, as the control reported it); unscripted, it is
    // cancelled.
    modal.set("Year", 1999);
    modal.set("Genre", 0); // the first item of the sorted menu
    // The calls of set() collect answers up to ok() or cancel(), which closes one script. Two
    // scripts are prepared for the three runs below, so the third finds none.
    modal.set("Insert Options", 0);
    modal.ok();
    modal.set("Year", 2150);
    modal.cancel();
    for (int i = 0; i < 3; ++i) {
        // The change calls TaggedEngine::update, which runs the whole dialog before it returns.
        // The button is then put back to 0 by hand, and each round gives one result.
        button->getValue()->changeValue(1);
        button->getValue()->setValue(0);
    }
    dialogs::setModalDialogBackend(nullptr);

    EXPECT_EQ(engine->results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(engine->buttons, (std::vector<int32_t>{lumetra::UModalDialog::kOkTag, lumetra::UModalDialog::kCancelTag,
                                                     lumetra::UModalDialog::kCancelTag}))
        << "the buttons reach the engine; nobody answering presses Cancel";
    // The year comes from the second, cancelled run: 2000 became 1999 with OK, then 2150. Cancel
    // changes the answer and does not restore the value.
    EXPECT_EQ(engine->tag.year, 2150);
    EXPECT_EQ(engine->tag.genre, 123) << "Acapella";
    EXPECT_FALSE(engine->tag.insert);
    ASSERT_EQ(modal.records().size(), 3u);
    EXPECT_EQ(modal.records()[0].title, "ID3 Tag Options");
    EXPECT_EQ(modal.records()[0].controls,
              (std::vector<std::string>{"Title", "Artist", "Album", "Year", "Genre", "Comment", "Insert Options"}));
    EXPECT_FALSE(modal.records()[2].scripted);
    EXPECT_TRUE(modal.mistakes().empty());
    // The button is disabled during a run, which keeps a second dialog from being opened over the
    // first.
    EXPECT_EQ(modal.enabledWhileRunning, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(modal.running, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(button->getValue()->isEnabled()) << "enabled again after each run";
    EXPECT_EQ(engine->getOptionDialog(), nullptr);
    button->release();
    engine->release();
}

TEST_F(EngineViewsTest, WithoutTheUserInterfaceNoViewIsMadeAndNoDialogRuns)
{
    // Null makers stand for a program without a user interface. The engine has to answer null or
    // false instead of calling a maker that is not there.
    installCoderEngineViews(nullptr);
    installID3v1TagViewMaker(nullptr, nullptr);
    TaggedEngine engine;
    EXPECT_EQ(engine.createOptionsView(true), nullptr);
    EXPECT_EQ(engine.makeIncludeFrame(0, 0), nullptr);
    EXPECT_EQ(engine.makeImportFrame(0, 0), nullptr);
    EXPECT_EQ(engine.makeOptionsButton(0, 0), nullptr);
    EXPECT_EQ(engine.tag.createView(), nullptr);
    EXPECT_FALSE(engine.runOptionsDialog());
    // Brings back the tag's view alone; the engines' makers stay away. This separates having a
    // view from being able to run a dialog with it.
    installID3v1TagView();
    dialogs::ScriptedModalDialogs modal;
    dialogs::setModalDialogBackend(&modal);
    modal.ok();
    EXPECT_FALSE(engine.runOptionsDialog()) << "a view but nobody to show it";
    // The prepared OK is still waiting, which proves that the false came before the backend was
    // asked and not from a cancelled dialog.
    EXPECT_EQ(modal.pending(), 1u);
    dialogs::setModalDialogBackend(nullptr);
}

TEST_F(EngineViewsTest, TheTagsViewReportsToTheTag)
{
    ID3v1Tag tag;
    tag.title.assign("Song");
    tag.year = 1987;
    // Genre 31 is Trance. The menu is sorted by name, so its items' positions are not genre
    // numbers, and the view has to translate in both directions.
    tag.genre = 31;
    tag.insert = true;
    auto* view = dynamic_cast<UView*>(tag.createView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getName().compare("ID3 Tag Options"), 0);
    EXPECT_GE(view->getWidth(), 290);
    // Six rows of 20 and 15 more make 135, the height used again as the first case of the dialog's
    // frame test.
    EXPECT_EQ(view->getHeight(), 6 * row + 15);
    auto menus = allOf<UOptionMenu>(view);
    ASSERT_EQ(menus.size(), 1u);
    auto* genres = dynamic_cast<UStringListValue*>(menus[0]->getValue());
    ASSERT_NE(genres, nullptr);
    ASSERT_EQ(genres->countStrings(), ID3v1Tag::kGenreCount);
    const auto& sorted = ID3v1Tag::sortedGenreNames();
    for (int32_t i = 0; i < ID3v1Tag::kGenreCount; ++i)
        EXPECT_STREQ(genres->getStringAt(i), sorted[size_t(i)]) << i;
    EXPECT_EQ(chosen(genres), "Trance");
    EXPECT_STREQ(genres->getStringAt(0), "Acapella");

    // Each control under its tag.
    std::vector<UValue*> values(7, nullptr);
    // Sorts the values by tag into seven places, taking those the tag object owns. The tags must
    // run from 0 to 6, as they index the vector directly; a place left null below means a control
    // that is missing or reports elsewhere.
    for (UControl* control : allOf<UControl>(view))
        if (UValue* value = control->getValue(); value && value->getOwner() == &tag)
            values[size_t(value->getTag())] = value;
    for (UValue* value : values)
        ASSERT_NE(value, nullptr);
    CmStr text;
    values[ID3v1Tag::kTitleTag]->getString(text);
    EXPECT_STREQ(text.text(), "Song");
    EXPECT_EQ(values[ID3v1Tag::kYearTag]->getValue(), 1987);
    values[ID3v1Tag::kArtistTag]->setString("Band");
    values[ID3v1Tag::kAlbumTag]->setString("Record");
    values[ID3v1Tag::kCommentTag]->setString("Take 2");
    values[ID3v1Tag::kYearTag]->changeValue(2200);
    // Item 0 is Acapella, genre 123: the first name in the sorted menu, but far from the first
    // number.
    genres->changeValue(0);
    values[ID3v1Tag::kInsertTag]->changeValue(0);
    EXPECT_STREQ(tag.artist.text(), "Band");
    EXPECT_STREQ(tag.album.text(), "Record");
    EXPECT_STREQ(tag.comment.text(), "Take 2");
    EXPECT_EQ(tag.year, 2199) << "the year box ends at 2199";
    // The lower end is held like the upper one: -1 becomes 0, so the tag never takes the raw
    // number typed.
    values[ID3v1Tag::kYearTag]->changeValue(-1);
    EXPECT_EQ(tag.year, 0);
    EXPECT_EQ(tag.genre, 123);
    EXPECT_FALSE(tag.insert);
    view->release();

    // A genre past the list (a tag read from a file) shows none.
    tag.genre = 200;
    // The view reads the tag's settings when it is made, so a new one is needed to show the
    // changed genre.
    view = dynamic_cast<UView*>(tag.createView());
    ASSERT_NE(view, nullptr);
    auto* unknown = dynamic_cast<UStringListValue*>(allOf<UOptionMenu>(view)[0]->getValue());
    // No item is chosen for an unknown number, rather than a wrong name being shown. Choosing one
    // afterwards works as usual.
    EXPECT_EQ(unknown->getValue(), -1);
    EXPECT_EQ(chosen(unknown), "");
    unknown->changeValue(0);
    EXPECT_EQ(tag.genre, 123);
    view->release();
}

TEST_F(EngineViewsTest, TheDialogHoldsTheViewInItsFrameWithOkAndCancel)
{
    // The content is at least as wide as the two buttons need. With 290 the view decides, giving
    // 306; with 50 the buttons decide, giving 168; the third width is 152, where 152 + 16 meets
    // 168 exactly.
    struct Case {
        int32_t width, height;
    } cases[] = {{290, 135}, {50, 30}, {m + 2 * 80 - 2 * m, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The view starts at (3, 4) to show that its old position does not count: the dialog
        // centres it in the decoration and uses its size alone.
        auto* view = new UView(URect(3, 4, 3 + c.width, 4 + c.height), "Further");
        bool result = true;
        auto* dialog = new POptionDialog(view, &result, nullptr);
        const URect content(m, m, m + std::max(c.width + 2 * m, m + 2 * 80), m + c.height + 2 * m);
        // For the first case the content is 306 by 151, so the dialog is 322 wide and 151 + 24 +
        // 24 = 199 high: three margins and the row of buttons.
        EXPECT_EQ(dialog->getWidth(), content.getWidth() + 2 * m);
        EXPECT_EQ(dialog->getHeight(), content.getHeight() + 3 * m + 24);
        UFrame* decoration = dialog->getDecoration();
        ASSERT_NE(decoration, nullptr);
        EXPECT_EQ(decoration->getFrame(), content);
        EXPECT_EQ(view->getParent(), decoration);
        const URect& inside = decoration->getBounds();
        EXPECT_EQ(view->getFrame().left, (inside.getWidth() - c.width) / 2);
        EXPECT_EQ(view->getFrame().top, (inside.getHeight() - c.height) / 2);
        UControl* ok = dialog->getDefaultButton();
        ASSERT_NE(ok, nullptr);
        // OK is 80 by 24 and stands one margin from the right and bottom edges; in the first case
        // that is from (234, 167) to (314, 191).
        EXPECT_EQ(ok->getFrame(), URect(dialog->getWidth() - m - 80, dialog->getHeight() - m - 24, dialog->getWidth() - m,
                                        dialog->getHeight() - m));
        // The view hangs in the dialog's decoration by now, so it goes with the dialog and is not
        // released separately.
        dialog->release();
    }
}

// Does what the save dialog does while the option dialog runs.
class SaveDialogEvents : public CmObject {
public:
    // Runs from the message queue while runOptionsDialog() is blocking the test, which is the one
    // way to act on the dialog from the same thread.
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<POptionDialog*>(engine->getOptionDialog());
        if (!dialog) {
            // The message may arrive before the dialog exists. Posting another tries again on a
            // later pass; without it nothing would close the dialog and the loop would not end.
            FMessenger::getMessenger()->post(this, new FMessage("Next"));
            return true;
        }
        if (type.empty()) {
            dialog->getDefaultButton()->getValue()->changeValue(1);
            return true;
        }
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type.c_str()), 1);
        // Goes through the engine, as an event passed on by the export area does, and keeps the
        // answer for the test to check after the dialog has closed.
        taken = engine->handleMessage(message);
        message->release();
        return true;
    }
    CoderEngine* engine = nullptr;
    std::string type; // empty: OK is pressed
    bool taken = false;
};

// Uses the window fixture with its desktop and sets no scripted backend, so the dialog runs in the
// real modal loop.
class OptionDialogLoopTest : public WindowTest {
protected:
    OptionDialogLoopTest()
    {
        // This static is separate from the one in the other fixture, so a process running both
        // calls runAll() twice.
        static const bool started = FInitializer::runAll();
        (void)started;
        FDefaultPool::resetForTesting();
    }
    ~OptionDialogLoopTest() override { FDefaultPool::resetForTesting(); }
};

TEST_F(OptionDialogLoopTest, TheSaveDialogsEventsCloseARunningDialog)
{
    // The save dialog's own OK also ends the options with false: its three events close the option
    // dialog unanswered, and true comes from the option dialog's OK button alone.
    struct Case {
        const char* type;
        bool result;
    } cases[] = {{"NewFileType", false}, {"OkClicked", false}, {"CancelClicked", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TaggedEngine engine;
        SaveDialogEvents events;
        events.engine = &engine;
        events.type = c.type;
        // Posted before the dialog starts, because the next call does not return until the dialog
        // is closed. The message waits in the queue for the modal loop to deliver it.
        FMessenger::getMessenger()->post(&events, new FMessage("Next"));
        EXPECT_EQ(engine.runOptionsDialog(), c.result);
        EXPECT_EQ(events.taken, !events.type.empty());
        EXPECT_EQ(engine.getOptionDialog(), nullptr);
        EXPECT_EQ(desktop->getModalDialog(), nullptr) << "the dialog has left the desktop";
    }
}

// The Ogg Vorbis engine's view: its quality row, the Include frame, the channel pair, the
// seven rates and the Options button, each showing the engine's settings and reporting to it.
TEST_F(EngineViewsTest, TheOggOptionsViewShowsAndSetsTheEnginesSettings)
{
    // Qualities are shown by range: 0.3 is still Fast, 0.31 already Medium, and 0.75 Highest. The
    // last rate, 96000, is not among the seven items and shows as the first one; this menu does
    // not add an item as the PCM view's does.
    struct Case {
        float quality;
        int32_t channels, rate;
        const char *qualityItem, *rateItem;
    } cases[] = {
        {0.3f, 1, 44100, "Fast", "44.100 kHz"},     {0.31f, 2, 48000, "Medium", "48.000 kHz"},
        {0.5f, 2, 8000, "Medium", "8.000 kHz"},     {0.75f, 1, 22050, "Highest", "22.050 kHz"},
        {1.0f, 2, 96000, "Highest", "8.000 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quality << " " << c.channels << " " << c.rate);
        OggEngine engine;
        engine.setQuality(c.quality);
        engine.setNumChannels(c.channels);
        engine.setSampleRate(c.rate);
        auto* view = dynamic_cast<UView*>(engine.createOptionsView(true));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getFrame(), URect(0, 0, 407, 170));
        // The menus come in the order of the view's tree, so the quality menu is first and the
        // rate menu second. The quality menu has no titled frame to find it by.
        std::vector<UOptionMenu*> menus = allOf<UOptionMenu>(view);
        ASSERT_EQ(menus.size(), 2u);
        auto* quality = dynamic_cast<UStringListValue*>(menus[0]->getValue());
        ASSERT_NE(quality, nullptr);
        EXPECT_EQ(menus[0]->getFrame().getWidth(), OggEngineViewGeometry::kQualityMenuWidth);
        ASSERT_EQ(quality->countStrings(), 3);
        EXPECT_EQ(chosen(quality), c.qualityItem);
        UStringListValue* rate = menuOf(frameTitled(view, "Sample Rate"));
        ASSERT_NE(rate, nullptr);
        ASSERT_EQ(rate->countStrings(), 7);
        EXPECT_STREQ(rate->getStringAt(6), "48.000 kHz");
        EXPECT_EQ(chosen(rate), c.rateItem);
        std::vector<ULabel*> labels = allOf<ULabel>(view);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels[0]->getFrame().getWidth(), OggEngineViewGeometry::kLabelWidth);
        EXPECT_NE(frameTitled(view, "Include"), nullptr);
        UFrame* pair = frameTitled(view, "Channels");
        ASSERT_NE(pair, nullptr);
        std::vector<URadioButton*> radios = allOf<URadioButton>(pair);
        ASSERT_EQ(radios.size(), 2u);
        // Exactly one of the two buttons is on, as the cases use 1 or 2 channels.
        EXPECT_EQ(radios[0]->getValue()->getValue(), c.channels == 1 ? 1 : 0) << "Mono";
        EXPECT_EQ(radios[1]->getValue()->getValue(), c.channels == 2 ? 1 : 0) << "Stereo";
        EXPECT_EQ(allOf<UTextButton>(view).size(), 1u) << "the Options button";

        // What the user picks reaches the engine.
        quality->changeValue(0);
        // Choosing an item sets a fixed quality, not the range it was shown for. In the first case
        // Fast is already shown for 0.3, and choosing it still has to give 0.2.
        EXPECT_EQ(engine.getQuality(), 0.2f);
        rate->changeValue(3);
        EXPECT_EQ(engine.getSampleRate(), 22050);
        // Presses the button that is off, so the channel count changes in every case: from mono
        // the stereo button, index 1, sets 2.
        radios[c.channels == 1 ? 1 : 0]->getValue()->changeValue(1);
        EXPECT_EQ(engine.getNumChannels(), c.channels == 1 ? 2 : 1);
        view->release();
    }
}

}} // namespace
} // namespace lumetra::testing
