// The project window as a new user meets it: the tool bar shows every tool with the arrow
// active, and the first edit a user tries works through real events only: a click selects
// the demo's audio event, a drag moves it one bar, Ctrl+Z puts it back, Ctrl+S saves and
// Ctrl+Q quits without a question.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/InfoLineScenes.h"

#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TSignatureMap.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Null when no document is active or the active one is not a PArrangement.
PArrangement* activeProject(PApplication& application)
{
    return dynamic_cast<PArrangement*>(application.getActiveDocument());
}

PArrangeController* arrangeControllerOf(PArrangement* document)
{
    return PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
}

// The demo's one audio event with the context of its track.
struct AudioEvent {
    // Null when nothing was found. findAudioEvent sets event and frame together, so a non-null
    // event means frame holds a value.
    MEvent* event = nullptr;
    std::optional<MContext> frame;
    // An event's start is stored relative to its track, so the track's context turns it into a
    // global time. Call this only after checking event, because frame is dereferenced without a
    // check.
    double start() const { return frame->eventStartToGlobal(event); }
};

// Walks the tracks in listTracks order and the events in node order and stops at the first match,
// so with several audio events the earliest in that order wins. Callers look the event up again
// when they need it, and test event for null before using the result.
AudioEvent findAudioEvent(PArrangement* document)
{
    AudioEvent found;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return found;
    MContext top(root);
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        MDataNode* node = track->getNode();
        // The node test sits in the loop condition, so a track without a node is skipped like one
        // with no events.
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (MEvent* event = node->getEvent(e); event && event->isA("MAudioEvent")) {
                found.event = event;
                found.frame.emplace(top, track);
                return found;
            }
    }
    return found;
}

// One bar of the project's signature from the given time, in seconds of its tempo.
double barAfter(const MContext& frame, double seconds)
{
    // The position stays fractional here; only the bar lookup below truncates it to a whole tick.
    // A time between two bar lines therefore keeps its offset when the bar length is added.
    const double ticks = frame.secondsToPPQ(seconds);
    TSignatureMap* signatures = frame.getRoot()->getSignatureMap();
    TBarPosition position;
    if (!signatures || !signatures->getBarPosition(int32_t(ticks), position))
        return 0.0;
    // The length is the distance between two neighbouring bar lines, which follows the signature
    // in force at that bar. From the middle of a bar the result is still one full bar, not the
    // remainder up to the next line: in 4/4 at a steady 120 beats per minute, 1.0 s gives 2.0 s,
    // although the next bar line is only 1.0 s away.
    const int32_t bar = signatures->barToTicks(position.bar + 1, 0, 0) - signatures->barToTicks(position.bar, 0, 0);
    // The bar is added in ticks and converted back afterwards, so the tempo is applied by the
    // context and not assumed here. The 0.0 returned above for a failed lookup is caught by the
    // test's check that the bar is greater than zero.
    return frame.ppqToSeconds(ticks + bar) - seconds;
}

raster::Point centre(const URect& r) { return raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2); }

// Calls `step` on every idle pass of the running application until it quits by itself;
// after `limit` passes the run is a failure and the loop is ended.
class PassDriver : public CmObject {
public:
    // The step receives the pass number, counted from 1. With a limit of 4000 it is called for
    // passes 1 to 3999 at most.
    PassDriver(int limit, std::function<void(int)> step) : limit_(limit), step_(std::move(step)) {}
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        // The count goes up before the comparison, and neither branch applies beyond the limit. If
        // the loop needs more passes to wind down after quitWithoutAsking, the failure is not
        // recorded a second time and the step is not called again.
        if (++count_ == limit_) {
            ADD_FAILURE() << "the program did not quit";
            PApplication::get()->quitWithoutAsking();
        } else if (count_ < limit_) {
            step_(count_);
        }
        // Returns false after running the step as well, so the idle message is not reported as
        // handled.
        return false;
    }

private:
    int limit_;
    int count_ = 0;
    std::function<void(int)> step_;
};

// Registers the step, runs the application until its loop ends, then unregisters. The application
// itself stays with the caller, who still reads its exit code and releases it.
void runDriven(PApplication& application, int limit, std::function<void(int)> step)
{
    auto* driver = new PassDriver(limit, std::move(step));
    application.getController()->addIdleReceiver(driver);
    application.run();
    // The controller is fetched again because it may no longer exist once run() has returned. The
    // driver is removed before it is released, so a surviving controller keeps no pointer to it.
    if (UController* controller = application.getController())
        controller->removeIdleReceiver(driver);
    driver->release();
}

// Binary mode keeps the bytes exactly as stored, so two results can be compared directly. A file
// that cannot be opened yields an empty string, not an error.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "at S s" of the named event as `lumetra-cli info` reads the project from its file.
std::string storedStart(const std::filesystem::path& folder, const std::string& project, const std::string& name)
{
    const std::string out = demoProjectInfo(folder, project);
    // The quotes belong to the search text, so a longer name that merely ends in the wanted one
    // does not match. For the name sine, output containing "sine" at 1.000 s yields 1.000.
    const std::string mark = "\"" + name + "\" at ";
    const size_t at = out.find(mark);
    // The failure text is returned in place of a time, so the caller's comparison fails and prints
    // what the tool really wrote.
    if (at == std::string::npos)
        return "no event \"" + name + "\" in: " + out;
    const size_t from = at + mark.size();
    // Cuts up to the next space. If there is none, the huge count from npos makes substr take the
    // rest of the output.
    return out.substr(from, out.find(' ', from) - from);
}

using ProjectWindowEditing = AppTest;

TEST_F(ProjectWindowEditing, TheToolBarShowsEveryToolWithTheArrowActive)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Results are copied into locals while the window exists, because the application is released
    // before they are checked. The starting values are ones the checks reject, so a callback that
    // stops early cannot pass.
    std::string active, viewerTool;
    int32_t buttons = 0, selected = -1;
    URect bar;
    std::optional<raster::PixelMap> shot;
    runApplication(*application, 5, [&] {
        PArrangeController* controller = arrangeControllerOf(activeProject(*application));
        // A fatal assertion inside the lambda leaves only the lambda; the test goes on to release
        // the application and then checks the untouched values.
        ASSERT_NE(controller, nullptr);
        GToolGroup* group = controller->getController()->getToolGroup();
        ASSERT_NE(group, nullptr);
        buttons = group->countToolButtons();
        selected = group->getSelectedIndex();
        if (GToolButton* pressed = group->getToolButton(selected); pressed && pressed->getTool())
            active = pressed->getTool()->getClassName();
        if (GTool* tool = controller->getTrackViewList()->getTool())
            viewerTool = tool->getClassName();
        bar = projectWindowToolBar(activeProject(*application));
        host.server().flush();
        // An empty rectangle leaves shot without a value, and the assertions after the run report
        // that before anything dereferences it.
        if (!bar.isEmpty())
            shot.emplace(cropped(host.server().composite(), bar));
    });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    EXPECT_EQ(buttons, 9);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(active, "GSelectTool");
    // The event area works with the arrow's clone from the start.
    EXPECT_EQ(viewerTool, "GSelectTool");

    ASSERT_FALSE(bar.isEmpty());
    ASSERT_TRUE(shot.has_value());
    const raster::PixelMap& tools = *shot;
    // Each button shows its own picture, and the active face is not an idle one's.
    constexpr int kButton = 30;
    // Equal pictures collapse into one entry, so the set is as large as the button count only if
    // no two faces are the same.
    std::set<std::string> faces;
    for (int i = 0; i < buttons; ++i) {
        // Button i starts at x = 30 * i, and a margin of 2 pixels is left out on each side, so
        // button 1 is read from x 32 to 57. The comma keeps neighbouring values from running
        // together into the same digits.
        std::string pixels;
        for (int y = 2; y < kButton - 2; ++y)
            for (int x = 2; x < kButton - 2; ++x)
                pixels += std::to_string(tools.color(i * kButton + x, y).packed()) + ",";
        faces.insert(pixels);
    }
    EXPECT_EQ(int32_t(faces.size()), buttons) << "two tools look alike";
    // Samples the same spot near the corner of the first three buttons, at x 3, 33 and 63. The
    // active first must differ from the second, while the second and third, both idle, must agree.
    EXPECT_NE(tools.color(3, 3).packed(), tools.color(kButton + 3, 3).packed()) << "the active tool does not stand out";
    EXPECT_EQ(tools.color(kButton + 3, 3).packed(), tools.color(2 * kButton + 3, 3).packed());
    expectGolden(tools, LUMETRA_APP_TEST_DATA, "project-window-tool-bar");
}

// The check a new user makes first, through real events only.
TEST_F(ProjectWindowEditing, ClickDragUndoSaveAndQuitWorkOnTheDemosAudioEvent)
{
    folders.installProgramSkin();
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string project = makeDemoProject(folder);
    ASSERT_FALSE(project.empty());
    // Contents and write time are both taken before the application opens the file. Since the move
    // is undone before saving, the saved bytes may equal the old ones, and then only the time
    // shows that a save took place.
    const std::string before = fileBytes(project);
    const auto writtenBefore = std::filesystem::last_write_time(project);
    auto* application = new PApplication();
    application->setStartupProjects({project});

    enum Phase { kOpening, kSelecting, kDragging, kUndoing, kSaving, kQuitting };
    // Each phase reads the outcome of the input scripted by the phase before it, scripts the next
    // input and moves on. Input is only queued here, so its effect can be read no earlier than a
    // later pass.
    Phase phase = kOpening;
    double start = 0, bar = 0, dragged = 0, undone = 0;
    bool selected = false, savedClean = false;
    raster::Point grip{};
    int32_t barPixels = 0;
    // Whether what was scripted has played.
    auto played = [&] {
        // Positive while the script's time cursor lies ahead of the virtual clock: a cursor at
        // 1300 with the clock at 1200 gives 100, so the step waits. Equal times still count as
        // waiting, and the input queue must be empty too.
        const int32_t ahead = int32_t(host.cursorTick() - host.backend().virtualClock().ticks());
        return ahead < 0 && host.backend().pendingInput() == 0;
    };
    // Only the key code is used; the shift state the lookup reports is ignored, as the shortcuts
    // are sent with the command modifier alone. A failed lookup returns from this lambda only, and
    // the check at the top of the next pass then ends the run.
    auto command = [&](char character) {
        uint8_t code = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter(uint8_t(character), code, shift));
        host.key(code, ui::kCommand).hold(300);
    };
    runDriven(*application, 4000, [&](int pass) {
        // A step that failed ends the run rather than being tried again on every pass.
        if (::testing::Test::HasFatalFailure()) {
            PApplication::get()->quitWithoutAsking();
            return;
        }
        // Document, controller and event are looked up on every pass, because they may not exist
        // yet while the project opens and may be gone while it closes. In both cases the pass does
        // nothing.
        PArrangement* document = activeProject(*application);
        PArrangeController* controller = arrangeControllerOf(document);
        AudioEvent audio = findAudioEvent(document);
        // The opening phase is exempt from played() because nothing has been scripted at that
        // point.
        if (!controller || !audio.event || pass < 5 || (phase != kOpening && !played()))
            return;
        switch (phase) {
        case kOpening: {
            const URect shown = onDesktop(controller->getTrackViewList(), audio.event);
            // The rows come with the window's first drawing: until then there is nothing to click.
            if (shown.isEmpty())
                return;
            // Both values are taken before any input, as the reference for the drag and for the
            // undo.
            start = audio.start();
            bar = barAfter(*audio.frame, start);
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            ASSERT_NE(editor, nullptr);
            int32_t from = 0, to = 0;
            // Converting both ends and subtracting leaves a pure distance, so where the event
            // currently sits in the view does not matter: pixels 40 and 200 would give a drag of
            // 160.
            ASSERT_TRUE(editor->getTimeScale()->timeToPixel(TTime(gSecondsDomain, start), from));
            ASSERT_TRUE(editor->getTimeScale()->timeToPixel(TTime(gSecondsDomain, start + bar), to));
            barPixels = to - from;
            grip = centre(shown);
            // The grid snaps an event's start to bars; the demo's starts between two, so the
            // user turns the snap off (J) to move it by exactly one bar.
            uint8_t snapKey = 0;
            bool shift = false;
            ASSERT_TRUE(ui::keyCodeForCharacter('j', snapKey, shift));
            // The snap key has to play before the drag, and the holds separate the key from the
            // click and the click from what follows. The click uses the same point from which the
            // drag later starts.
            host.hold(300).key(snapKey).hold(300).click(grip).hold(600);
            phase = kSelecting;
            break;
        }
        case kSelecting:
            // Read before the drag is queued, so it shows what the click alone did.
            selected = audio.event->isSelected();
            // The vertical position stays the same, which keeps the event on its track and makes
            // the move purely one in time.
            host.drag(grip, raster::pt(grip.h + barPixels, grip.v), 12, 600).hold(600);
            phase = kDragging;
            break;
        case kDragging:
            // The position is recorded before the undo is queued; the next phase reads it again
            // once the undo has played.
            dragged = audio.start();
            command('z');
            phase = kUndoing;
            break;
        case kUndoing:
            undone = audio.start();
            command('s');
            phase = kSaving;
            break;
        case kSaving:
            // The modified state is read before quitting, as a project without unsaved changes is
            // what lets the program close without a question.
            savedClean = !document->needsSave();
            command('q');
            phase = kQuitting;
            break;
        case kQuitting:
            // Nothing more is scripted. The passes continue until the quit takes effect, and if it
            // never does, the driver's pass limit ends the run as a failure.
            break;
        }
    });
    // The exit code has to be read before the application is released.
    const int exitCode = application->exitCode();
    application->release();

    EXPECT_DOUBLE_EQ(start, 1.0);
    // Fatal on purpose: with a bar of zero, the drag check below would also accept an event that
    // never moved.
    ASSERT_GT(bar, 0.0);
    EXPECT_TRUE(selected) << "the click did not select the event";
    EXPECT_NEAR(dragged, start + bar, 1e-6) << "the drag did not move the event one bar";
    EXPECT_NEAR(undone, start, 1e-6) << "Ctrl+Z did not put the event back";
    EXPECT_TRUE(savedClean) << "Ctrl+S left the project modified";
    EXPECT_EQ(phase, kQuitting) << "not every step was reached";
    EXPECT_EQ(exitCode, 0);
    // No question was asked on the way.
    EXPECT_TRUE(host.alerts().records().empty());
    // Saved: the file changed on disk, and reads back with the event where it is.
    EXPECT_TRUE(fileBytes(project) != before || std::filesystem::last_write_time(project) != writtenBefore);
    // The undo came before the save, so the file must hold the original start of 1.0 s and not the
    // dragged one.
    EXPECT_EQ(storedStart(folder, project, "sine"), "1.000");
}

// The controls the info line shows for the selection, left to right; none while it shows
// no fields.
std::vector<UView*> infoFields(PArrangeController* controller)
{
    // An empty list covers several cases alike: no controller, an info line detached from the
    // window, or content that is not a PEventInfoView, such as the label shown for several
    // selected events.
    std::vector<UView*> fields;
    auto* editor = controller ? dynamic_cast<PTimeEditController*>(controller->getController()) : nullptr;
    auto* line = editor ? dynamic_cast<PSelectionInfoView*>(editor->getInfoView()) : nullptr;
    // A parent is required because the view object still exists while the line is hidden; without
    // this test, the fields of a hidden line could be counted as shown.
    UView* content = line && line->getParent() ? line->getContent() : nullptr;
    if (content && content->isA("PEventInfoView"))
        content->getChildren(fields);
    return fields;
}

TEST_F(ProjectWindowEditing, TheInfoLineEditsTheSelectedMidiPartsTransposeAndAudioEventsDescriptionAndVolume)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PArrangeController* controller = nullptr;
    MMidiPartEvent* part = nullptr;
    std::vector<std::string> titles;
    int32_t transpose = 0;
    bool selected = false, shownBefore = false, hiddenBetween = false;
    std::string undone, described, leveled, description;
    float volume = 0.0f;
    MEvent* audioEvent = nullptr;
    std::optional<raster::PixelMap> audioLine;
    // Names the action that the next undo would revert, or gives an empty string when there is
    // none. Read straight after an edit, it shows which undo step that edit left on top.
    const auto lastUndo = [&] {
        GAction* action = activeProject(*application)->getRoot()->getActionProcessor()->getUndoAction();
        return std::string(action ? action->getDescription().text() : "");
    };
    const auto toggleInfoLine = [&] {
        uint8_t code = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter('i', code, shift));
        host.key(code, ui::kCommand).hold(300);
    };
    std::optional<raster::PixelMap> line, selectedLine;
    // Each step checks or records what the previous step's input produced, then scripts the next
    // input, so their order cannot be changed. Pointers such as part and controller are set in the
    // first step and used by the later ones.
    const std::vector<std::function<void()>> steps = {
        [&] {
            PArrangement* document = activeProject(*application);
            controller = arrangeControllerOf(document);
            part = findMidiPart(document);
            ASSERT_NE(part, nullptr);
            const URect shown = onDesktop(controller ? controller->getTrackViewList() : nullptr, part);
            ASSERT_FALSE(shown.isEmpty());
            host.click(centre(shown)).hold(300);
        },
        [&] {
            selected = part->isSelected();
            // What the click shows, as the SDL2 twin shows it too.
            if (const std::optional<URect> shown = infoLineShowing(activeProject(*application), part))
                selectedLine = cropped(host.server().composite(), *shown);
            // The window shows the info line; Ctrl+I hides it, and again shows it.
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            ASSERT_NE(editor, nullptr);
            ASSERT_NE(editor->getInfoView(), nullptr);
            // Shown or hidden is judged by the parent: the editor still returns the info view when
            // it is detached from the window.
            shownBefore = editor->getInfoView()->getParent() != nullptr;
            toggleInfoLine();
        },
        [&] {
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            hiddenBetween = editor->getInfoView()->getParent() == nullptr;
            toggleInfoLine();
        },
        [&] {
            std::vector<UView*> fields = infoFields(controller);
            ASSERT_EQ(fields.size(), 8u) << "the info line does not show the part's fields";
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            // The plain casts rely on the size assertion above, since infoFields returns fields
            // only when the line and its content have these types.
            auto* info = static_cast<PEventInfoView*>(static_cast<PSelectionInfoView*>(editor->getInfoView())->getContent());
            for (const CmStr& label : info->getLabels())
                titles.emplace_back(label.text());
            // Field 7 is the last of the eight and matches the title Transpose in the same
            // position of the expected list. The return character ends the entry.
            host.click(centre(onDesktop(*fields[7]))).hold(300).type("150\r").hold(300);
        },
        [&] {
            transpose = part->getTranspose();
            undone = lastUndo();
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            const raster::PixelMap& desktop = host.server().composite();
            // Cropped before the click on the audio event replaces the part's fields.
            line = cropped(desktop, onDesktop(*editor->getInfoView()));
            // Then the audio event.
            audioEvent = findAudioEvent(activeProject(*application)).event;
            ASSERT_NE(audioEvent, nullptr);
            host.click(centre(onDesktop(controller->getTrackViewList(), audioEvent))).hold(300);
        },
        [&] {
            // The fields are queried again in each step, as the selection, and with it the row of
            // controls, has changed since the part was edited.
            std::vector<UView*> fields = infoFields(controller);
            ASSERT_EQ(fields.size(), 12u) << "the info line does not show the audio event's fields";
            host.click(centre(onDesktop(*fields[1]))).hold(300).type("Lead\r").hold(300);
        },
        [&] {
            // Read before the volume is typed, because that edit puts its own action on top of the
            // undo list.
            described = lastUndo();
            std::vector<UView*> fields = infoFields(controller);
            ASSERT_EQ(fields.size(), 12u);
            host.click(centre(onDesktop(*fields[7]))).hold(300).type("-6\r").hold(300);
        },
        [&] {
            leveled = lastUndo();
            auto* event = static_cast<MAudioEvent*>(audioEvent);
            // A missing description becomes an empty string, since a std::string must not be
            // assigned from a null pointer.
            description = event->getDescription() ? event->getDescription() : "";
            volume = event->getVolume();
            auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
            audioLine = cropped(host.server().composite(), onDesktop(*editor->getInfoView()));
        },
    };
    // A non-fatal check, so a run that fails still reaches the release below.
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_TRUE(selected) << "the click did not select the part";
    EXPECT_TRUE(shownBefore);
    EXPECT_TRUE(hiddenBetween) << "Ctrl+I did not hide the info line";
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Start Position", "End", "Length", "Offset", "Mute", "Lock",
                                                 "Transpose"}));
    // Typed above the top, the transpose stops at 100, as one undo step.
    EXPECT_EQ(transpose, 100);
    EXPECT_EQ(undone, "Transpose Part");
    // The audio event's description and volume, each its own undo step.
    EXPECT_EQ(described, "Set Event Description");
    EXPECT_EQ(leveled, "Set Volume");
    EXPECT_EQ(description, "Lead");
    // The field takes decibels while the event stores a linear gain: 10 to the power of -6/20 is
    // about 0.501187.
    EXPECT_NEAR(volume, 0.501187f, 1e-4);
    ASSERT_TRUE(selectedLine.has_value()) << "the click did not fill the info line with the part's fields";
    expectGolden(*selectedLine, LUMETRA_APP_TEST_DATA, "demo-midi-part-info-line-selected");
    ASSERT_TRUE(line.has_value());
    expectGolden(*line, LUMETRA_APP_TEST_DATA, "demo-midi-part-info-line");
    ASSERT_TRUE(audioLine.has_value());
    expectGolden(*audioLine, LUMETRA_APP_TEST_DATA, "demo-audio-event-info-line");
}

// The MIDI parts of the document's tracks, in track order.
std::vector<MEvent*> midiParts(PArrangement* document)
{
    // Borrowed pointers, in node order within a track. The document must not be null, since it is
    // dereferenced without a check.
    std::vector<MEvent*> parts;
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        for (int32_t e = 0; track->getNode() && e < track->getNode()->getEventCount(); ++e)
            if (MEvent* event = track->getNode()->getEvent(e); event && event->isA("MMidiPartEvent"))
                parts.push_back(event);
    return parts;
}

// Two parts selected together: no controller edits several parts at once, so the info line
// says so and shows no field (a part's own controller has no part to show there); one part
// again shows that part's fields.
TEST_F(ProjectWindowEditing, TwoSelectedPartsShowNoFieldsInTheInfoLineAndOneShowsItsOwn)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PArrangeController* controller = nullptr;
    std::vector<MEvent*> parts;
    // Both start at values the final checks reject, 99 against 0 and 0 against 8, so a step that
    // never ran cannot look like a success.
    size_t fieldsOfTwo = 99, fieldsOfOne = 0;
    bool bothSelected = false;
    std::string shownOfTwo;
    // Gives the label's text, or an empty string when the line shows something other than a
    // ULabel.
    const auto shownText = [&] {
        auto* editor = dynamic_cast<PTimeEditController*>(controller->getController());
        auto* line = editor ? dynamic_cast<PSelectionInfoView*>(editor->getInfoView()) : nullptr;
        UView* content = line ? line->getContent() : nullptr;
        return content && content->isA("ULabel") ? std::string(content->getName().text()) : std::string();
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            PArrangement* document = activeProject(*application);
            controller = arrangeControllerOf(document);
            ASSERT_NE(controller, nullptr);
            MMidiPartEvent* part = findMidiPart(document);
            ASSERT_NE(part, nullptr);
            // Ctrl+D makes a second part after it.
            host.click(centre(onDesktop(controller->getTrackViewList(), part))).hold(300);
            uint8_t d = 0;
            bool shift = false;
            ASSERT_TRUE(ui::keyCodeForCharacter('d', d, shift));
            host.key(d, ui::kCommand).hold(300);
        },
        [&] {
            parts = midiParts(activeProject(*application));
            // Exactly two, so the demo contributes one part and the shortcut one copy; the steps
            // after this index parts[0] and parts[1].
            ASSERT_EQ(parts.size(), 2u) << "Ctrl+D made no second part";
            PTrackViewList* list = controller->getTrackViewList();
            // The plain click leaves the first part selected, and the second click adds to it
            // because Shift is held down around it. The key is released again so that the next
            // step's click is a plain one.
            host.click(centre(onDesktop(list, parts[0]))).hold(200);
            host.keyDown(ui::kKeyShift);
            host.click(centre(onDesktop(list, parts[1])));
            host.keyUp(ui::kKeyShift);
            host.hold(300);
        },
        [&] {
            bothSelected = parts[0]->isSelected() && parts[1]->isSelected();
            // Count and text are read before the click below reduces the selection to a single
            // part.
            fieldsOfTwo = infoFields(controller).size();
            shownOfTwo = shownText();
            host.click(centre(onDesktop(controller->getTrackViewList(), parts[1]))).hold(300);
        },
        [&] { fieldsOfOne = infoFields(controller).size(); },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    EXPECT_TRUE(bothSelected) << "Shift+click did not add the second part";
    EXPECT_EQ(fieldsOfTwo, 0u);
    EXPECT_EQ(shownOfTwo, "Multiple Objects Selected");
    EXPECT_EQ(fieldsOfOne, 8u) << "one part shows its name, times, offset, mute, lock and transpose";
}

}} // namespace
} // namespace lumetra::testing
