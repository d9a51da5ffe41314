// The MIDI channel settings window's slot menu on SDL2: opened by a press on insert slot 1's
// menu, it shows in the host window the pixels of the headless golden. So does the Quantizer's
// window, opened by the slot's edit switch, and the chorder's with its two keyboards.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "foundation/object/FInitializer.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/tracks/PMidiChannel.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showMidiSlotMenu(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                  ui::HeadlessBackend* script, const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    // Scripted input long after the scene keeps the headless menu tracking going while the
    // scene lets the menu go itself.
    if (script)
        script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(1200, 780), 1000000));
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    bool pressing = false;
    int shows = 0;
    PMidiChannel* channel = nullptr;
    runStages(*application, [&] { return !pressing; },
              {[&] {
                   auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                   ASSERT_NE(document, nullptr);
                   channel = midiChannelOf(document);
                   ASSERT_NE(channel, nullptr);
                   // The strip's edit button's value: the channel's settings open.
                   channel->getEditValue().changeValue(1);
               },
               [&] {
                   auto* settings = channel ? dynamic_cast<UView*>(channel->getSettingsWindow()) : nullptr;
                   ASSERT_NE(settings, nullptr);
                   UView* menu = controlOf(settings, &channel->getInsertTypeValue(1));
                   ASSERT_NE(menu, nullptr);
                   UPoint origin(0, 0);
                   menu->localToGlobal(origin);
                   UPoint corner(0, 0);
                   settings->localToGlobal(corner);
                   const raster::Point on = raster::pt(origin.x + 2, origin.y + 2);
                   const raster::Rect frame =
                       raster::rect(corner.x, corner.y, corner.x + settings->getWidth(), corner.y + settings->getHeight());
                   server.setMenusShownHook([&, on, frame] {
                       if (++shows != 4)
                           return;
                       // A few showings in, the press has reached the server on either backend.
                       shown = croppedPicture(screen(), frame.left, frame.top, frame.right - frame.left,
                                              frame.bottom - frame.top);
                       // Let go where it was pressed, which leaves a pop-up open, and Esc: the
                       // slot keeps its "No Effect".
                       const uint32_t at = server.backend().clock().ticks();
                       feed(twinInput(ui::HostInput::Kind::buttonUp, on, at + 1));
                       for (const ui::HostInput::Kind kind : {ui::HostInput::Kind::keyDown, ui::HostInput::Kind::keyUp}) {
                           ui::HostInput escape = twinInput(kind, on, at + 2);
                           escape.keyCode = ui::kKeyEscape;
                           feed(escape);
                       }
                       pressing = false;
                   });
                   pressing = true;
                   const uint32_t now = server.backend().clock().ticks();
                   feed(twinInput(ui::HostInput::Kind::mouseMove, on, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, on, now + 2));
               },
               [&] { server.setMenusShownHook(nullptr); }});
    application->release();
    endProgramState();
    EXPECT_GE(shows, 4) << "the menu never stayed open";
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

// The demo's first MIDI track (track 2) with the effect in insert slot 1: the settings window
// opens, then the slot's edit switch opens the effect's window.
raster::PixelMap showInsertWindow(ui::WindowServer& server, const SdlTwin::Screen& screen, const std::string& project,
                                  const char* effect, const char* windowClass = "PMidiEffectWindow")
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    PMidiChannel* channel = nullptr;
    UView* editor = nullptr;
    runStages(*application, [] { return true; },
              {[&] {
                   auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                   ASSERT_NE(document, nullptr);
                   channel = midiChannelOf(document);
                   ASSERT_NE(channel, nullptr);
                   ASSERT_NE(channel->getInsert(1), nullptr);
                   ASSERT_STREQ(channel->getInsert(1)->getName().text(), effect);
                   channel->getEditValue().changeValue(1);
               },
               [&] {
                   ASSERT_NE(channel, nullptr);
                   channel->getInsertEditValue(1).changeValue(1);
               },
               [&] {
                   ASSERT_NE(channel, nullptr);
                   editor = dynamic_cast<UView*>(
                       UDesktop::getDesktop()->findWindowForModel(windowClass, channel->getInsert(1)));
                   ASSERT_NE(editor, nullptr) << "the edit switch opened no window";
                   server.flush();
               },
               [&] {
                   ASSERT_NE(editor, nullptr);
                   UPoint corner(0, 0);
                   editor->localToGlobal(corner);
                   shown = croppedPicture(screen(), corner.x, corner.y, editor->getWidth(), editor->getHeight());
               }});
    application->release();
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

raster::PixelMap showQuantizerWindow(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                                     const std::string& project)
{
    return showInsertWindow(server, screen, project, "Quantizer");
}

TEST(PAppMidiEffectsSdlTwin, TheQuantizersWindowShowsInTheHostWindowAsTheGolden)
{
    // Just opened, its first number field takes the keys.
    expectDemoTwinShowsGolden(&showQuantizerWindow, "midi-quantizer-window-opened",
                              [](const std::filesystem::path& folder, const std::string& project) {
                                  return runCommand(demoCliCommand(folder) + "set-effect " + lumetra::testing::quoted(std::filesystem::path(project)) +
                                                    " midi-insert:2:1 Quantizer --param strength=50 >/dev/null 2>&1") ==
                                         0;
                              });
}

TEST(PAppMidiEffectsSdlTwin, TheChordersWindowWithItsKeyboardsShowsInTheHostWindowAsTheGolden)
{
    // "All Notes": the trigger keyboard shows all its keys, 60 marked.
    expectDemoTwinShowsGolden(
        [](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*, const std::string& project) {
            return showInsertWindow(server, screen, project, "Chorder");
        },
        "midi-chorder-window-opened", [](const std::filesystem::path& folder, const std::string& project) {
            return runCommand(demoCliCommand(folder) + "set-effect " + quoted(std::filesystem::path(project)) +
                              " midi-insert:2:1 Chorder --param chordmode=0 >/dev/null 2>&1") == 0;
        });
}

TEST(PAppMidiEffectsSdlTwin, TheTrackControlWindowShowsInTheHostWindowAsTheGolden)
{
    // The bundle ships the sample scripts; the default instrument's panel shows.
    expectDemoTwinShowsGolden(
        [](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*, const std::string& project) {
            return showInsertWindow(server, screen, project, "Track Control", "CtmEffectWindow");
        },
        "track-control-window", [](const std::filesystem::path& folder, const std::string& project) {
            namespace fs = std::filesystem;
            const fs::path bundled = folder.parent_path() / "bundle" / "lumetra" / "Contents" / "Scripts" / "Trackmixer";
            fs::create_directories(bundled);
            for (const auto& entry : fs::directory_iterator(LUMETRA_SOURCE_DIR "/midi/effects/trackcontrol/scripts"))
                fs::copy_file(entry.path(), bundled / entry.path().filename());
            // The demo's earlier runs found no scripts in the bundle and left their user an
            // empty folder; a user without one gets the bundle's.
            fs::remove_all(folder / "data" / "Lumetra" / "Scripts" / "Trackmixer");
            // The start-up hooks run once a process: after an earlier scene's program the
            // library is read here, from the folders this program starts with.
            if (FInitializer::getHookCount() == 0 && CTMDeviceLibrary::instance().getCount() == 0)
                CTMDeviceLibrary::installScripts((folder.parent_path() / "data" / "Lumetra").string(),
                                                 (folder.parent_path() / "bundle" / "lumetra" / "Contents").string());
            return runCommand(demoCliCommand(folder) + "set-effect " + quoted(fs::path(project)) +
                              " midi-insert:2:1 'Track Control' >/dev/null 2>&1") == 0;
        });
}

TEST(PAppMidiEffectsSdlTwin, TheOpenMidiSlotMenuShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showMidiSlotMenu, "midi-insert-slot-menu-open");
}

}} // namespace
} // namespace lumetra::testing
