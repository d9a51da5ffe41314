// "Merge Midi in Loop" on SDL2: the demo's MIDI track with its transposing insert, selected
// by a click on its name and merged over the first bar with "Include Inserts" clicked on,
// shows in the host window the project window of the headless golden: the merged part an
// octave up.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/MergeScene.h"

#include "editors/midieditors/functions/MMidiMerge.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MProjectActionInterpreter.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }

PMidiMergeOptionsDialog* mergeDialog()
{
    return dynamic_cast<PMidiMergeOptionsDialog*>(UDesktop::getDesktop()->getModalDialog());
}

// The parts on the source track other than the demo's own.
std::vector<MMidiPartEvent*> mergedParts(MTrackEvent* track, MMidiPartEvent* demoPart)
{
    std::vector<MMidiPartEvent*> parts;
    MDataNode* node = track ? track->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)); part && part != demoPart)
            parts.push_back(part);
    return parts;
}

// The number of the item of that title in the bar menu (1 the first); 0 for none.
int32_t itemNumber(const std::string& menuTitle, const std::string& itemTitle)
{
    UController* controller = UController::getController();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    for (int32_t m = 0; bar && m < bar->countMenus(); ++m)
        if (UMenu* menu = bar->getMenu(m); menu->getTitle() == menuTitle)
            for (int32_t i = 0; i < menu->countItems(); ++i)
                if (menu->getItem(i)->getTitle() == itemTitle)
                    return i + 1;
    return 0;
}

raster::PixelMap showMergedProjectWindow(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                         ui::HeadlessBackend* script, const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Scripted input long after the scene keeps the headless menu tracking going while the
    // scene feeds its moves one at a time (an empty script lets the menu go).
    if (script)
        script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(1200, 780), 1000000));
    std::optional<raster::PixelMap> shown;
    int shows = 0;
    TwinWait wait;
    int stage = 0;
    MTrackEvent* source = nullptr;
    MMidiPartEvent* demoPart = nullptr;
    const auto window = [&] { return projectWindowOf(activeProjectOf(*application)); };
    const auto insertsOn = [] {
        PMidiMergeOptionsDialog* dialog = mergeDialog();
        return dialog && drawn(dialog) && dialog->getIncludeInserts()->getValue() != 0;
    };
    const auto ready = [&] {
        bool now = false;
        const char* what = "";
        switch (stage) {
        case 0: now = drawn(window()) && midiTrackName(*application).has_value(), what = "the track's row"; break;
        case 1: now = source && source->isSelected(), what = "the click to select the track"; break;
        case 2: now = drawn(mergeDialog()), what = "the merge's dialog"; break;
        case 3: now = insertsOn(), what = "the click on \"Include Inserts\""; break;
        default:
            now = !mergeDialog() && mergedParts(source, demoPart).size() == 1 && drawn(window()),
            what = "the merged part to be drawn";
            break;
        }
        return now || wait.gaveUp(what);
    };
    const auto ticks = [&] { return server.backend().clock().ticks() + 18; };
    const auto click = [&](raster::Point at) {
        const uint32_t now = ticks();
        feed(twinInput(ui::HostInput::Kind::mouseMove, at, now));
        feed(twinInput(ui::HostInput::Kind::buttonDown, at, now + 1));
        feed(twinInput(ui::HostInput::Kind::buttonUp, at, now + 8));
    };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   PArrangement* document = activeProjectOf(*application);
                   source = midiPartsTrack(document);
                   demoPart = findMidiPart(document);
                   ASSERT_NE(source, nullptr);
                   loopTheFirstBar(document->getRoot());
                   click(*midiTrackName(*application));
                   stage = 1;
               },
               [&] {
                   wait.restart();
                   // The MIDI menu's "Merge Midi in Loop": pressed on the title, let go on the
                   // item once the pane has shown a few times. Its dialog is modal: the
                   // stages go on inside its loop.
                   const int16_t id = barMenuIdentity("MIDI");
                   ASSERT_NE(id, 0);
                   const int32_t number = itemNumber("MIDI", "Merge Midi in Loop");
                   const ui::MenuPane pane = server.barMenuPane(id);
                   ASSERT_GT(number, 0);
                   ASSERT_LE(size_t(number), pane.items.size());
                   const ui::Rect t = server.menuTitleRect(id);
                   const ui::Rect r = pane.items[size_t(number - 1)];
                   const raster::Point onTitle = raster::pt((t.left + t.right) / 2, (t.top + t.bottom) / 2);
                   const raster::Point onItem = raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                   server.setMenusShownHook([&, onItem] {
                       ++shows;
                       const uint32_t now = server.backend().clock().ticks();
                       if (shows == 1)
                           feed(twinInput(ui::HostInput::Kind::mouseMove, onItem, now + 1));
                       else if (shows == 4)
                           feed(twinInput(ui::HostInput::Kind::buttonUp, onItem, now + 1));
                   });
                   const uint32_t now = server.backend().clock().ticks();
                   feed(twinInput(ui::HostInput::Kind::mouseMove, onTitle, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, onTitle, now + 2));
                   stage = 2;
               },
               [&] {
                   wait.restart();
                   server.setMenusShownHook(nullptr);
                   PMidiMergeOptionsDialog* dialog = mergeDialog();
                   ASSERT_NE(dialog, nullptr);
                   UControl* box = controlOf(dialog, dialog->getIncludeInserts());
                   ASSERT_NE(box, nullptr);
                   click(centreOf(box));
                   stage = 3;
               },
               [&] {
                   wait.restart();
                   ui::HostInput in = twinInput(ui::HostInput::Kind::keyDown, raster::pt(0, 0), ticks());
                   in.keyCode = ui::kKeyReturn;
                   in.character = '\r';
                   feed(in);
                   in.kind = ui::HostInput::Kind::keyUp;
                   in.when += 1;
                   feed(in);
                   stage = 4;
               },
               [&] {
                   UWindow* project = window();
                   ASSERT_NE(project, nullptr);
                   // The demo's first bar, four quarters, an octave up through the insert.
                   std::vector<int32_t> wanted = pitchesOf(demoPart);
                   wanted.resize(std::min<size_t>(wanted.size(), 4));
                   for (int32_t& pitch : wanted)
                       pitch += 12;
                   const std::vector<MMidiPartEvent*> merged = mergedParts(source, demoPart);
                   ASSERT_EQ(merged.size(), 1u);
                   EXPECT_EQ(wanted.size(), 4u);
                   EXPECT_EQ(pitchesOf(merged[0]), wanted);
                   // The record line tells the disk's free time, which is not the golden's.
                   raster::PixelMap all = screen();
                   maskRecordLine(all);
                   shown = cropped(all, onDesktop(*project));
               }});
    application->release();
    endProgramState();
    TGTransport::resetForTesting();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppMergeSdlTwin, TheMergedPartThroughTheInsertShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showMergedProjectWindow, "merge-midi-project-window", &putTransposingInsertAndSend);
}

}} // namespace
} // namespace lumetra::testing
