// The program's windows fit their desktop and their texts, as a user first meets them: the
// demo project's window fills the desktop below the menu bar with one vertical scroll bar,
// the about box goes with a click or Esc, the windows browser lists the project window, the
// host window is titled after it, and every text of the dialogs the menus open, of the
// track inspectors and of the editors fits its view in the fonts the program draws with.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DrumEditorScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/SampleEditorScenes.h"
#include "project/app/tests/TextFit.h"
#include "ui/controls/tests/ValueBoxLabels.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/treeviewers/GWindowsBrowser.h"
#include "model/MProject.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "project/app/PApplication.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "project/document/PAddTracks.h"
#include "ui/controls/UValue.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "editors/tracklist/PTrackViewList.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/deck/ZOVDeckHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const std::string kProjectTitle = "Lumetra Kiv Project - Demo.lpr";

class AppFit : public AppTest {
protected:
    // The program started on the demo project, as `lumetra Demo.lpr` starts it.
    PApplication* startOnDemo()
    {
        if (project_.empty())
            project_ = makeDemoProject(folders.root() / "demo");
        EXPECT_FALSE(project_.empty());
        auto* application = new PApplication();
        application->setStartupProjects({project_});
        return application;
    }
    UWindow* projectWindow(PApplication& application)
    {
        return projectWindowOf(dynamic_cast<PArrangement*>(application.getActiveDocument()));
    }
    // Scripts the clicks that choose the menu item; a failure when it is not there.
    Step choose(std::vector<std::string> path)
    {
        return [this, path] {
            EXPECT_TRUE(host.scriptMenuChoice(path)) << path.back() << " is not offered";
            return true;
        };
    }
    static bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }

private:
    std::string project_;
};

// Every window of the desktop's planes.
std::set<UWindow*> allWindows()
{
    std::set<UWindow*> all;
    UDesktop* desktop = UDesktop::getDesktop();
    for (int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kFloatingPlane, UDesktop::kModalPlane})
        for (UWindow* window : desktop->getWindows(plane))
            all.insert(window);
    return all;
}

// Where a view lies in its window.
URect inWindow(UView* view)
{
    UPoint origin(0, 0);
    view->localToWindow(origin);
    return URect(origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight());
}

// The server window's frame, title bar and border included.
raster::Rect structureOf(UWindow* window)
{
    auto* native = window ? static_cast<ui::Window*>(window->getWindowRef()) : nullptr;
    return native ? native->structureRect() : raster::Rect{};
}

TEST_F(AppFit, TheProjectWindowFillsTheDesktopBelowTheMenuBar)
{
    PApplication* application = startOnDemo();
    raster::Rect structure{};
    runSteps(*application, {[&] {
                 structure = structureOf(projectWindow(*application));
                 return true;
             }});
    application->release();
    raster::Rect below = host.server().mainScreenRect();
    below.top = host.server().menuBarRect().bottom;
    EXPECT_EQ(structure, below);
    EXPECT_EQ(below, raster::rect(0, 22, 1280, 800));
}

// The rows have one vertical scroll bar, beside them between the zoom slider above and the
// track height controls below; the bar across the bottom scrolls the time.
TEST_F(AppFit, TheRowsHaveOneVerticalScrollBar)
{
    PApplication* application = startOnDemo();
    std::vector<URect> vertical, horizontal;
    URect rows, sliders[2];
    int32_t sliderCount = 0;
    runSteps(*application, {[&] {
                 UWindow* window = projectWindow(*application);
                 CmLinkedList bars, found;
                 window->collectViews("UScrollBar", bars);
                 for (int32_t i = 0; i < bars.getCount(); ++i) {
                     const URect at = inWindow(static_cast<UView*>(bars.at(i)));
                     (at.getHeight() > at.getWidth() ? vertical : horizontal).push_back(at);
                 }
                 PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(window);
                 UView* scroll = unit->getTrackViewList()->getParent()->getParent();
                 rows = inWindow(scroll);
                 window->collectViews("USlider", found);
                 for (int32_t i = 0; i < found.getCount(); ++i) {
                     auto* slider = static_cast<UView*>(found.at(i));
                     if (slider->getParent() != scroll || sliderCount == 2)
                         continue;
                     sliders[sliderCount++] = inWindow(slider);
                 }
                 return true;
             }});
    application->release();
    ASSERT_EQ(vertical.size(), 1u);
    ASSERT_EQ(horizontal.size(), 1u);
    const URect bar = vertical[0];
    // At the rows' right edge, from 60 below their top to 105 above their bottom.
    EXPECT_EQ(bar.right, rows.right);
    EXPECT_EQ(bar.top, rows.top + PArrangeController::kBarMarginTop);
    EXPECT_EQ(bar.bottom, rows.bottom - PArrangeController::kBarMarginBottom);
    EXPECT_GT(bar.getHeight(), rows.getHeight() / 2);
    // The two sliders are no scroll bars: the zoom above the bar, the height below it.
    ASSERT_EQ(sliderCount, 2);
    std::sort(std::begin(sliders), std::end(sliders), [](const URect& a, const URect& b) { return a.top < b.top; });
    EXPECT_EQ(sliders[0].bottom, bar.top);
    EXPECT_GE(sliders[1].top, bar.bottom);
    // Time scrolls below the rows.
    EXPECT_GE(horizontal[0].top, rows.bottom);
    EXPECT_GT(horizontal[0].getWidth(), rows.getWidth() / 2);
}

TEST_F(AppFit, AClickOrEscClosesTheAboutBox)
{
    enum Gesture { kClickOnTheName, kClickBesideTheTexts, kEscape };
    for (const Gesture gesture : {kClickOnTheName, kClickBesideTheTexts, kEscape}) {
        SCOPED_TRACE(gesture);
        PApplication* application = startOnDemo();
        std::vector<std::string> lines;
        URect box;
        bool closed = false, stillRunning = false;
        runSteps(*application,
                 {choose({"Lumetra Kiv", "About"}),
                  [&] {
                      UWindow* about = application->getAboutWindow();
                      if (!drawn(about))
                          return false;
                      lines = application->getAboutLines();
                      box = about->getFrame();
                      const raster::Point centre = raster::pt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
                      if (gesture == kClickOnTheName)
                          host.click(centre);
                      else if (gesture == kClickBesideTheTexts)
                          host.click(raster::pt(box.left + 5, box.bottom - 5));
                      else
                          host.key(ui::kKeyEscape);
                      return true;
                  },
                  [&] {
                      closed = application->getAboutWindow() == nullptr;
                      return closed;
                  },
                  [&] {
                      stillRunning = projectWindow(*application) != nullptr;
                      return true;
                  }});
        application->release();
        EXPECT_EQ(lines, (std::vector<std::string>{"Lumetra Kiv", "Version 1.0.10 Build 110 - Built on Feb 20 2006"}));
        EXPECT_GE(box.getWidth(), 300);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(stillRunning) << "closing the about box ends nothing else";
        FDefaultPool::resetForTesting();
        PProjectFiles::resetForTesting();
        MProject::resetForTesting();
    }
}

TEST_F(AppFit, TheWindowsBrowserListsTheProjectWindow)
{
    PApplication* application = startOnDemo();
    std::vector<std::string> listed, menuEntries;
    runSteps(*application, {[&] {
                                // The Window menu names it too, after its own commands.
                                for (int16_t id : host.server().menuBar())
                                    if (const ui::Menu* menu = host.server().menu(id); menu && menu->title() == "Window")
                                        for (int item = 1; item <= menu->countItems(); ++item)
                                            menuEntries.push_back(menu->item(item)->text);
                                return true;
                            },
                            choose({"Window", "Windows..."}),
                            [&] {
                                auto* browser = dynamic_cast<GWindowsBrowserDialog*>(
                                    UDesktop::getDesktop()->getModalDialog());
                                if (!drawn(browser))
                                    return false;
                                std::vector<UWindow*> windows;
                                browser->getPanel()->collectWindows(windows, true);
                                for (UWindow* window : windows)
                                    listed.push_back(window->getName().text());
                                host.key(ui::kKeyEscape);
                                return true;
                            },
                            [&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; }});
    application->release();
    EXPECT_EQ(listed, std::vector<std::string>{kProjectTitle});
    // Its entry is indented once for the desktop it is attached to.
    EXPECT_NE(std::find(menuEntries.begin(), menuEntries.end(), "  " + kProjectTitle), menuEntries.end());
}

TEST_F(AppFit, TheHostWindowIsTitledAfterTheFrontDocumentWindow)
{
    // Before any window: the program's name.
    EXPECT_EQ(host.backend().title(), "Lumetra");
    PApplication* application = startOnDemo();
    std::string shown, underDialog, closed;
    runSteps(*application, {[&] {
                                shown = host.backend().title();
                                return true;
                            },
                            choose({"Project", "Project Setup..."}),
                            [&] {
                                if (!drawn(UDesktop::getDesktop()->getModalDialog()))
                                    return false;
                                // A modal dialog in front leaves the title to the document.
                                underDialog = host.backend().title();
                                host.key(ui::kKeyEscape);
                                return true;
                            },
                            [&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; },
                            [&] {
                                projectWindow(*application)->requestClose();
                                closed = host.backend().title();
                                return true;
                            }});
    application->release();
    EXPECT_EQ(shown, kProjectTitle);
    EXPECT_EQ(underDialog, kProjectTitle);
    EXPECT_EQ(closed, "Lumetra");
}

// Each dialog the menus open, and the project window's record line: the texts a user reads
// there, measured in the fonts the program draws with (not the test font), fit their views,
// and every value box's label stands clear of its arrows inside its window.
TEST_F(AppFit, EveryTextOfTheDialogsFitsItsView)
{
    struct Row {
        const char* name;
        std::vector<std::string> menu; // none: the project window
        std::vector<std::string> texts; // among the texts measured
        const char* golden = nullptr;   // the window as it opened, in the program's fonts
    };
    const std::vector<Row> rows = {
        {"project window", {}, {"Rec: 44100 Hz - 16 Bit - Max: "}},
        {"Project Setup", {"Project", "Project Setup..."},
         {"Start Position", "Record File Type", "Stereo Pan Law", "OK", "Cancel"}},
        {"Device Setup", {"Devices", "Device Setup..."}, {"Number of Disk Buffers", "Disk Buffer Size", "Release BSIO Driver in Background"}},
        {"About", {"Lumetra Kiv", "About"}, {"Lumetra Kiv", "Version 1.0.10 Build 110 - Built on Feb 20 2006"}},
        {"Windows", {"Window", "Windows..."}, {"OK", "Mode", "Close Windows"}},
        {"Add Multiple Tracks", {"Project", "Add Track", "Multiple..."}, {"OK"}},
        {"Beat Calculator", {"Project", "Beat Calculator"},
         {"Tap Tempo...", "Refresh", "Insert into Tempo Track", "At Tempo Track Start", "At Selection Start"},
         "fit-beat-calculator"},
        {"Markers", {"Project", "Markers"}, {"Add", "Remove", "Move", "Show"}, "fit-marker-window"},
        {"Devices", {"Devices", "Show Panels"}, {"Plug-in Information", "ZOV Master Effects"}, "fit-panel-strip"},
        {"Track Sheet", {"Project", "Track Sheet..."}, {"Y Page (1)", "X Page (1)", "Pen Width", "Repeat Time Column"}},
        {"Import Audio", {"File", "Import", "Audio File..."}, {"Types", "Up", "OK", "Cancel"}},
        {"Save As", {"File", "Save As..."}, {"Name", "Up", "OK", "Cancel"}},
    };
    // The file dialog as the program shows it, in a home of the test's own.
    installToolkitFileDialogs();
    const char* home = std::getenv("HOME");
    const std::string realHome = home ? home : "";
    ::setenv("HOME", folders.root().c_str(), 1);
    // The program's own fonts, as a user sees them.
    raster::setTestFontMode(false);
    PApplication* application = startOnDemo();
    std::vector<Step> steps;
    std::vector<std::vector<DrawnText>> measured(rows.size());
    std::vector<std::vector<std::string>> labelFaults(rows.size());
    std::vector<raster::PixelMap> pictures(rows.size());
    std::set<UWindow*> before;
    UWindow* opened = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.menu.empty()) {
            steps.push_back([&, i] {
                measured[i] = drawnTexts(projectWindow(*application));
                labelFaults[i] = valueBoxLabelFaults(projectWindow(*application));
                return true;
            });
            continue;
        }
        steps.push_back([&] {
            before = allWindows();
            return true;
        });
        steps.push_back(choose(row.menu));
        steps.push_back([&, i] {
            opened = nullptr;
            for (UWindow* window : allWindows())
                if (!before.count(window) && drawn(window))
                    opened = window;
            // A file dialog run as a sheet of the project window.
            if (UFileDialog* sheet = UFileDialog::getRunning(); !opened && sheet && drawn(sheet))
                opened = sheet;
            if (!opened)
                return false;
            measured[i] = drawnTexts(opened);
            labelFaults[i] = valueBoxLabelFaults(opened);
            if (rows[i].golden) {
                host.server().flush();
                pictures[i] = host.server().captureWindow(static_cast<ui::Window*>(opened->getWindowRef()));
            }
            // Esc ends a dialog's modal run; a panel goes as its close box closes it.
            if (UDesktop::getDesktop()->getModalDialog() == opened)
                host.key(ui::kKeyEscape);
            else
                opened->requestClose();
            return true;
        });
        steps.push_back([&] { return !allWindows().count(opened) || !opened->isShown(); });
    }
    runSteps(*application, steps);
    application->release();
    raster::setTestFontMode(true);
    dialogs::setBackend(nullptr);
    ::setenv("HOME", realHome.c_str(), 1);

    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::vector<std::string> texts;
        for (const DrawnText& text : measured[i]) {
            texts.push_back(text.text);
            EXPECT_TRUE(text.fits()) << text.view << " \"" << text.text << "\": " << text.width << " pixels in "
                                     << text.room;
        }
        // A value box's label clear of its arrows and inside its window.
        EXPECT_EQ(labelFaults[i], std::vector<std::string>{});
        for (const std::string& wanted : rows[i].texts)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& text) { return text.rfind(wanted, 0) == 0; }))
                << "\"" << wanted << "\" is not among the texts measured";
        if (rows[i].golden)
            expectGolden(pictures[i], LUMETRA_APP_TEST_DATA, rows[i].golden);
    }
}

// The track inspectors and the editors as a user opens them: a click on a track's name and
// Alt+I, a click on the part and the MIDI menu's editors, a double click on the part (its
// track has a drum map) and on the audio event. Their texts, in the program's fonts, fit
// their views, and their value boxes' labels stand clear.
TEST_F(AppFit, EveryTextOfTheInspectorsAndEditorsFitsItsView)
{
    raster::setTestFontMode(false);
    PApplication* application =
        startOnTheDemo([](const std::filesystem::path& folder, const std::string& project) {
            return assignDemoDrumMap(folder, project);
        });
    ASSERT_NE(application, nullptr);
    const auto document = [&] { return dynamic_cast<PArrangement*>(application->getActiveDocument()); };
    const auto unit = [&] { return PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document())); };
    const auto trackNamed = [&](const char* name) -> MTrackEvent* {
        for (MTrackEvent* track : PAddTracks::listTracks(document()->getRoot()))
            if (track->getName() && std::string(track->getName()) == name)
                return track;
        return nullptr;
    };
    const auto nameOfRow = [&](MTrackEvent* track) -> UControl* {
        PTrackControlList* rows = unit() ? unit()->getControlList() : nullptr;
        for (int32_t row = 0; track && rows && row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                return controlOf(controls, MEventController::of(track)->findValue("name"));
        return nullptr;
    };
    // The inspector once it shows the track, drawn.
    const auto inspectorOf = [&](const char* name) -> UView* {
        PInspectorInfoView* inspector = unit() ? unit()->getInspector() : nullptr;
        MTrackEvent* track = trackNamed(name);
        return track && inspector && inspector->isShown() && inspector->getObject() == track &&
                       inspector->getWindow() && inspector->getWindow()->getInvalidArea().isEmpty() &&
                       scriptPlayed(host)
                   ? inspector
                   : nullptr;
    };
    std::set<UWindow*> before;
    const auto newWindow = [&]() -> UView* {
        for (UWindow* window : allWindows())
            if (!before.count(window) && drawn(window) && scriptPlayed(host))
                return window;
        return nullptr;
    };
    struct Scene {
        const char* name;
        std::function<bool()> act;     // the user's clicks and keys; false until they can be played
        std::function<UView*()> shown; // what is measured, once it is there
        std::vector<std::string> texts; // among the texts measured
        bool window;                   // a window of its own, closed afterwards
        const char* golden = nullptr;  // as it is shown, in the program's fonts
    };
    const std::vector<Scene> scenes = {
        {"MIDI inspector",
         [&] {
             UControl* name = nameOfRow(trackNamed("MIDI 01"));
             if (!name || !scriptPlayed(host))
                 return false;
             host.click(centreOf(name)).hold(300).key(keyOf('i'), ui::kOption);
             return true;
         },
         [&] { return inspectorOf("MIDI 01"); }, {"M", "S", "R", "Input Transformer", "Vol", "Pan"}, false,
         "fit-midi-inspector"},
        {"audio inspector",
         [&] {
             UControl* name = nameOfRow(trackNamed("Audio 01"));
             if (!name || !scriptPlayed(host))
                 return false;
             host.click(centreOf(name)).hold(300);
             return true;
         },
         [&] { return inspectorOf("Audio 01"); }, {"M", "S", "R", "Stereo", "Surround"}, false,
         "fit-audio-inspector"},
        {"key editor",
         [&] {
             const std::optional<raster::Point> part = importedPartCentre(*application);
             if (!part || !scriptPlayed(host))
                 return false;
             host.click(*part).hold(300);
             return host.scriptMenuChoice({"MIDI", "Open Key Editor"});
         },
         newWindow, {}, true},
        {"list editor",
         [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Open List Editor"}); }, newWindow, {},
         true},
        {"drum editor",
         [&] {
             const std::optional<raster::Point> part = importedPartCentre(*application);
             if (!part || !scriptPlayed(host))
                 return false;
             host.doubleClick(*part).hold(300);
             return true;
         },
         newWindow, {}, true},
        {"sample editor",
         [&] {
             const std::optional<raster::Point> sine = sineOnDesktop(*application);
             if (!sine || !scriptPlayed(host))
                 return false;
             host.doubleClick(*sine).hold(300);
             return true;
         },
         newWindow, {}, true},
    };
    std::vector<std::vector<DrawnText>> measured(scenes.size());
    std::vector<std::vector<std::string>> labelFaults(scenes.size());
    std::vector<std::optional<raster::PixelMap>> pictures(scenes.size());
    std::vector<Step> steps;
    UView* opened = nullptr;
    for (size_t i = 0; i < scenes.size(); ++i) {
        steps.push_back([&, i] {
            before = allWindows();
            return scenes[i].act();
        });
        steps.push_back([&, i] {
            opened = scenes[i].shown();
            if (!opened)
                return false;
            measured[i] = drawnTexts(opened);
            labelFaults[i] = valueBoxLabelFaults(opened);
            host.server().flush();
            pictures[i] = cropped(host.server().composite(), testing::onDesktop(*opened));
            if (scenes[i].window)
                static_cast<UWindow*>(opened)->requestClose();
            return true;
        });
        if (scenes[i].window)
            steps.push_back([&] {
                return !allWindows().count(static_cast<UWindow*>(opened)) || !static_cast<UWindow*>(opened)->isShown();
            });
    }
    runSteps(*application, steps);
    application->release();
    raster::setTestFontMode(true);

    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].name);
        EXPECT_FALSE(measured[i].empty()) << "nothing measured";
        if (scenes[i].golden && pictures[i])
            expectGolden(*pictures[i], LUMETRA_APP_TEST_DATA, scenes[i].golden);
        std::vector<std::string> texts;
        for (const DrawnText& text : measured[i]) {
            texts.push_back(text.text);
            EXPECT_TRUE(text.fits()) << text.view << " \"" << text.text << "\": " << text.width << " pixels in "
                                     << text.room;
        }
        EXPECT_EQ(labelFaults[i], std::vector<std::string>{});
        for (const std::string& wanted : scenes[i].texts)
            EXPECT_TRUE(std::find(texts.begin(), texts.end(), wanted) != texts.end())
                << "\"" << wanted << "\" is not among the texts measured";
    }
}

}} // namespace
} // namespace lumetra::testing
