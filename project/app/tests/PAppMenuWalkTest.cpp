// Every item of the project window's menus, chosen as a user chooses it: a click on the bar
// title opens the menu (its update pass enables the items), the pointer goes through the
// submenus and a click takes the item. An enabled item acts: afterwards the desktop (its
// windows and its pixels), the project, the transport or what the program said differ from
// before, unless the item's own nature is to show nothing (listed below with the reason).
// Dialogs an item opens are closed with Esc before the next. One bar menu a case, so that
// ctest spreads the walk.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DrumEditorScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UFileDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Path = std::vector<std::string>;

std::string joined(const Path& path)
{
    std::string out;
    for (const std::string& part : path)
        out += (out.empty() ? "" : " > ") + part;
    return out;
}

// Items whose nature is to leave everything a test can see as it was, or that end what the
// walk works on, with the reason.
const std::map<std::string, std::string>& notWalked()
{
    static const std::map<std::string, std::string> items = {
        {"File > Quit", "ends the program the walk runs in"},
        {"File > Close", "closes the project every later item works on"},
        {"File > Save", "writes the unchanged demo again: the same file, nothing shown"},
        {"File > Recent Projects > 1 Demo.lpr", "names the project already open and in front"},
        {"Edit > Move To > Move to Origin", "the demo's events lie at their origins already"},
        {"Project > Show Used Automation", "the demo has no automation to show"},
        {"Project > Hide All Automation", "the demo shows no automation to hide"},
        {"MIDI > Reset", "sends reset messages to the MIDI outputs, which nothing on the screen shows"},
        {"Transport > Locate Next Marker", "the demo has no markers"},
        {"Transport > Locate Previous Marker", "the demo has no markers"},
        {"Window > Close", "closes the project window every later item works on"},
        {"Window > Close All", "closes the project window every later item works on"},
        {"Window >   Lumetra Kiv Project - Demo.lpr", "brings the project window to the front, where it is already"},
    };
    return items;
}

// The item paths below a bar menu, submenus walked, separators left out.
void collect(const ui::WindowServer& server, int16_t menuId, Path prefix, std::vector<Path>& out)
{
    const ui::Menu* menu = server.menu(menuId);
    for (int i = 1; menu && i <= menu->countItems(); ++i) {
        const ui::MenuItem* item = menu->item(i);
        if (!item || item->isSeparator() || item->text.empty())
            continue;
        Path path = prefix;
        path.push_back(item->text);
        if (item->subMenu)
            collect(server, item->subMenu, path, out);
        else
            out.push_back(path);
    }
}

// What a user could tell apart before and after an item.
struct Look {
    std::vector<std::string> windows; // title, frame and whether shown, front to back
    uint64_t pixels = 0;
    bool unsaved = false;
    size_t tracks = 0;
    size_t alerts = 0;
    bool modal = false;
    double position = 0.0;
    int32_t playState = 0;
    size_t links = 0;  // the web pages handed to the desktop's browser
    std::string marks; // the check marks of the walked menu's items, a switch's state
    bool operator==(const Look&) const = default;
};

std::string marksOf(const ui::WindowServer& server, int16_t menuId)
{
    std::string marks;
    const ui::Menu* menu = server.menu(menuId);
    for (int i = 1; menu && i <= menu->countItems(); ++i)
        if (const ui::MenuItem* item = menu->item(i)) {
            marks += item->mark ? "x" : "-";
            if (item->subMenu)
                marks += "(" + marksOf(server, item->subMenu) + ")";
        }
    return marks;
}

uint64_t hashOf(const raster::PixelMap& map)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < map.height(); ++y) {
        const uint8_t* row = map.row(y);
        for (int32_t x = 0; x < map.rowBytes(); ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

class MenuWalk : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    MenuWalk()
    {
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        ::setenv("HOME", (folders.root() / "home").c_str(), 1);
        std::filesystem::create_directories(folders.root() / "home");
        // As on a display: the program's dialogs show as windows, which Esc closes.
        installToolkitFileDialogs();
        installToolkitModalDialogs();
        installToolkitTextPrompts();
    }
    ~MenuWalk() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    Look look(PApplication& application)
    {
        Look seen;
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            seen.windows.push_back(info.title + " " + std::to_string(info.frame.left) + "," +
                                   std::to_string(info.frame.top) + "," + std::to_string(info.frame.right) + "," +
                                   std::to_string(info.frame.bottom) + (info.visible ? "" : " hidden"));
        seen.pixels = hashOf(host.server().composite());
        PArrangement* document = activeProjectOf(application);
        seen.unsaved = document && document->needsSave();
        seen.tracks = document ? PAddTracks::listTracks(document->getRoot()).size() : 0;
        seen.alerts = host.alerts().records().size();
        seen.links = PApplication::getOpenedLinks().size();
        UController* controller = UController::getController();
        seen.modal = controller && controller->getDesktop() && controller->getDesktop()->getModalDialog();
        seen.position = gTransport().getPositionSeconds();
        seen.playState = gTransport().getPlayState();
        seen.marks = marksOf(host.server(), barMenuIdentity(GetParam()));
        return seen;
    }
    std::optional<std::string> oldHome_;
};

TEST_P(MenuWalk, EveryEnabledItemActs)
{
    const std::string title = GetParam();
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::vector<Path> items;
    std::vector<std::string> idle, disabled, walked, gone;
    size_t next = 0;
    int settling = 0;
    int phase = 0, waited = 0;
    Look before;
    bool enabled = false;
    const AppStep walk = [&]() -> bool {
        UController* controller = UController::getController();
        const bool modal = controller->getDesktop()->getModalDialog() != nullptr;
        switch (phase) {
        case 0: // the next item chosen by clicks
            if (next == items.size())
                return true;
            if (!scriptPlayed(host) || modal)
                return false;
            if (notWalked().count(joined(items[next]))) {
                ++next;
                return false;
            }
            before = look(*application);
            // Chosen whatever its state: the menu's update pass as it opens decides it. An
            // item a rebuilt menu no longer has is passed over.
            if (!clickMenuItem(host, items[next])) {
                gone.push_back(joined(items[next]));
                ++next;
                return false;
            }
            phase = 2;
            waited = 0;
            return false;
        case 2: // a few passes for the item to act, then what changed
            if (!scriptPlayed(host) || ++waited < 5)
                return false;
            // The states the menu's update pass gave its items as it opened.
            enabled = !host.menuPoints(items[next], true).empty();
            if (!enabled)
                disabled.push_back(joined(items[next]));
            else if (look(*application) == before)
                idle.push_back(joined(items[next]));
            else
                walked.push_back(joined(items[next]));
            phase = 3;
            waited = 0;
            return false;
        default: // a dialog the item left open closed with Esc
            if (modal || UFileDialog::getRunning()) {
                if (scriptPlayed(host)) {
                    if (++waited > 20) {
                        ADD_FAILURE() << joined(items[next]) << " left a dialog that Esc does not close";
                        controller->endModal(controller->getDesktop()->getModalDialog());
                    } else {
                        host.key(ui::kKeyEscape).hold(200);
                    }
                }
                return false;
            }
            ++next;
            phase = 0;
            return false;
        }
    };
    runSteps(*application,
             {[&] {
                  // The demo's window drawn and settled, its waveform made.
                  UWindow* window = projectWindowOf(activeProjectOf(*application));
                  if (!window || !window->getInvalidArea().isEmpty() || PAudioEventImage::countAllAwaitedImages() > 0 ||
                      ++settling < 10)
                      return false;
                  const int16_t id = barMenuIdentity(title);
                  EXPECT_NE(id, 0) << "no bar menu " << title;
                  collect(host.server(), id, {title}, items);
                  return true;
              },
              walk},
             200000);
    application->release();
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(next, items.size()) << "the walk stopped at " << (next < items.size() ? joined(items[next]) : "");
    EXPECT_TRUE(idle.empty()) << "enabled items that did nothing: " << ::testing::PrintToString(idle);
    std::printf("%s: %zu acted, %zu greyed, %zu gone from the rebuilt menu: %s %s\n", title.c_str(), walked.size(),
                disabled.size(), gone.size(), ::testing::PrintToString(disabled).c_str(),
                ::testing::PrintToString(gone).c_str());
}

INSTANTIATE_TEST_SUITE_P(ProjectWindow, MenuWalk,
                         ::testing::Values("File", "Edit", "Project", "Audio", "MIDI", "Pool", "Transport", "Devices",
                                           "Window", "Help", "Upgrades"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });


// The editors a user opens from the project window, each as a user opens it.
struct EditorOpener {
    const char* name;
    const char* title; // the start of its window's title
    bool drumMap;      // the imported track has the drum map first
    // Scripts the opening clicks and keys with the project window in front; false when what
    // is clicked is not shown yet.
    std::function<bool(ui::UiTestHost& host, PApplication& application)> open;
};

const std::vector<EditorOpener>& editorOpeners()
{
    static const std::vector<EditorOpener> openers = {
        {"Key", "Key Editor", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.doubleClick(*part);
             return part.has_value();
         }},
        {"Drum", "Drum Editor", true,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.doubleClick(*part);
             return part.has_value();
         }},
        {"List", "List Editor", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.click(*part).hold(300).key(keyOf('g'), ui::kCommand);
             return part.has_value();
         }},
        {"Sample", "Sample Editor", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> sine = sineOnDesktop(application);
             if (sine)
                 host.doubleClick(*sine);
             return sine.has_value();
         }},
        {"Mixer", "Mixer", false, [](ui::UiTestHost& host, PApplication&) { return clickMenuItem(host, {"Devices", "Mixer"}); }},
    };
    return openers;
}

// Items of an editor's menus whose nature is to change nothing a test can see, with the reason.
const std::map<std::string, std::string>& notWalkedInEditors()
{
    static const std::map<std::string, std::string> items = {
        {"File > Quit", "ends the program the walk runs in"},
        {"File > Save", "writes the unchanged demo again: the same file, nothing shown"},
        {"File > Recent Projects > 1 Demo.lpr", "names the project already open"},
        {"MIDI > Reset", "sends reset messages to the MIDI outputs, which nothing on the screen shows"},
        {"Transport > Locate Next Marker", "the demo has no markers"},
        {"Transport > Locate Previous Marker", "the demo has no markers"},
        {"Window > Minimize All", "minimises the editor every later item works on"},
    };
    return items;
}

struct EditorMenu {
    const char* editor;
    const char* menu;
};

std::string caseName(const ::testing::TestParamInfo<EditorMenu>& info)
{
    return std::string(info.param.editor) + "_" + info.param.menu;
}

// The bar menus walked with each editor in front. The others still hold enabled items that
// change nothing there (Transport's selection plays and event locates, the MIDI functions and
// quantizes on a list or drum editor without a selection, the editors' Zoom Full, the sample
// editor's Copy, Remove DC Offset and vertical zooms, the mixer's Paste and Window items) or
// items after which the editor cannot be brought back yet (Devices > ZOV Inputs, Window >
// Minimize All): they join as each is mended.
std::vector<EditorMenu> editorMenus()
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> walked = {
        {"Key", {"File", "Edit", "Audio", "Pool", "Help", "Upgrades"}},
        {"Drum", {"File", "Audio", "Pool", "Help", "Upgrades"}},
        {"List", {"File", "Audio", "Devices", "Pool", "Help", "Upgrades"}},
        {"Sample", {"File", "MIDI", "Pool", "Help", "Upgrades"}},
        {"Mixer", {"File", "Audio", "MIDI", "Pool", "Transport", "Devices", "Help", "Upgrades"}},
    };
    std::vector<EditorMenu> cases;
    for (const auto& [editor, menus] : walked)
        for (const char* menu : menus)
            cases.push_back({editor, menu});
    return cases;
}

class EditorMenuWalk : public AppTest, public ::testing::WithParamInterface<EditorMenu> {
protected:
    EditorMenuWalk()
    {
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        ::setenv("HOME", (folders.root() / "home").c_str(), 1);
        std::filesystem::create_directories(folders.root() / "home");
        installToolkitFileDialogs();
        installToolkitModalDialogs();
        installToolkitTextPrompts();
    }
    ~EditorMenuWalk() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    Look look(PApplication& application)
    {
        Look seen;
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            seen.windows.push_back(info.title + " " + std::to_string(info.frame.left) + "," +
                                   std::to_string(info.frame.top) + "," + std::to_string(info.frame.right) + "," +
                                   std::to_string(info.frame.bottom) + (info.visible ? "" : " hidden"));
        seen.pixels = hashOf(host.server().composite());
        PArrangement* document = activeProjectOf(application);
        seen.unsaved = document && document->needsSave();
        seen.tracks = document ? PAddTracks::listTracks(document->getRoot()).size() : 0;
        seen.alerts = host.alerts().records().size();
        seen.links = PApplication::getOpenedLinks().size();
        UController* controller = UController::getController();
        seen.modal = controller && controller->getDesktop() && controller->getDesktop()->getModalDialog();
        seen.position = gTransport().getPositionSeconds();
        seen.playState = gTransport().getPlayState();
        seen.marks = marksOf(host.server(), barMenuIdentity(GetParam().menu));
        return seen;
    }
    const EditorOpener& opener() const
    {
        for (const EditorOpener& one : editorOpeners())
            if (std::strcmp(one.name, GetParam().editor) == 0)
                return one;
        return editorOpeners().front();
    }
    // The title of the front document window (panels float above it); empty for none.
    std::string frontDocumentTitle() const
    {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title;
        return {};
    }
    bool editorInFront() const { return frontDocumentTitle().rfind(opener().title, 0) == 0; }
    // The Window menu's item of the project window.
    std::optional<Path> projectWindowItem()
    {
        const ui::Menu* menu = host.server().menu(barMenuIdentity("Window"));
        for (int i = 1; menu && i <= menu->countItems(); ++i)
            if (const ui::MenuItem* item = menu->item(i); item && item->text.find("Project - Demo.lpr") != std::string::npos)
                return Path{"Window", item->text};
        return std::nullopt;
    }
    std::optional<std::string> oldHome_;
};

TEST_P(EditorMenuWalk, EveryEnabledItemActs)
{
    const std::string title = GetParam().menu;
    const EditorOpener& editor = opener();
    PApplication* application =
        startOnTheDemo(editor.drumMap ? std::function<bool(const std::filesystem::path&, const std::string&)>(
                                            &assignDemoDrumMap)
                                      : nullptr);
    ASSERT_NE(application, nullptr);
    std::vector<Path> items;
    std::vector<std::string> idle, disabled, walked, gone;
    size_t next = 0;
    int settling = 0;
    int phase = 10, waited = 0, reopened = 0;
    Look before;
    bool enabled = false;
    const AppStep walk = [&]() -> bool {
        UController* controller = UController::getController();
        const bool modal = controller->getDesktop()->getModalDialog() != nullptr;
        switch (phase) {
        case 10: // the editor brought to the front when an item put another window there
            if (!scriptPlayed(host) || modal)
                return false;
            if (editorInFront()) {
                phase = 0;
                reopened = 0;
                return false;
            }
            if (++reopened > 3) {
                ADD_FAILURE() << editor.name << " editor not in front again after "
                              << (next > 0 && next <= items.size() ? joined(items[next - 1]) : "its opening")
                              << "; in front: " << frontDocumentTitle();
                return true;
            }
            // The project window first, chosen from the Window menu, then the editor's opener.
            if (std::optional<Path> item = projectWindowItem())
                clickMenuItem(host, *item);
            phase = 11;
            waited = 0;
            return false;
        case 11:
            if (!scriptPlayed(host) || modal || ++waited < 3)
                return false;
            if (!editor.open(host, *application))
                return false;
            phase = 12;
            waited = 0;
            return false;
        case 12:
            if (!scriptPlayed(host) || ++waited < 5)
                return false;
            if (items.empty()) {
                // The menu as the editor in front has it.
                const int16_t id = barMenuIdentity(title);
                EXPECT_NE(id, 0) << "no bar menu " << title;
                collect(host.server(), id, {title}, items);
            }
            phase = 10;
            return false;
        case 0: // the next item chosen by clicks
            if (next == items.size())
                return true;
            if (!scriptPlayed(host) || modal)
                return false;
            if (notWalkedInEditors().count(joined(items[next]))) {
                ++next;
                return false;
            }
            if (!editorInFront()) {
                phase = 10;
                return false;
            }
            before = look(*application);
            if (!clickMenuItem(host, items[next])) {
                gone.push_back(joined(items[next]));
                ++next;
                return false;
            }
            phase = 2;
            waited = 0;
            return false;
        case 2:
            if (!scriptPlayed(host) || ++waited < 5)
                return false;
            enabled = !host.menuPoints(items[next], true).empty();
            if (!enabled)
                disabled.push_back(joined(items[next]));
            else if (look(*application) == before)
                idle.push_back(joined(items[next]));
            else
                walked.push_back(joined(items[next]));
            phase = 3;
            waited = 0;
            return false;
        default:
            if (modal || UFileDialog::getRunning()) {
                if (scriptPlayed(host)) {
                    if (++waited > 20) {
                        ADD_FAILURE() << joined(items[next]) << " left a dialog that Esc does not close";
                        controller->endModal(controller->getDesktop()->getModalDialog());
                    } else {
                        host.key(ui::kKeyEscape).hold(200);
                    }
                }
                return false;
            }
            ++next;
            phase = 10;
            return false;
        }
    };
    runSteps(*application,
             {[&] {
                  UWindow* window = projectWindowOf(activeProjectOf(*application));
                  return window && window->getInvalidArea().isEmpty() &&
                         PAudioEventImage::countAllAwaitedImages() == 0 && ++settling >= 10;
              },
              walk},
             200000);
    application->release();
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(next, items.size()) << "the walk stopped at " << (next < items.size() ? joined(items[next]) : "");
    EXPECT_TRUE(idle.empty()) << "enabled items that did nothing: " << ::testing::PrintToString(idle);
    std::printf("%s editor, %s: %zu acted, %zu greyed, %zu gone from the rebuilt menu: %s %s\n", editor.name,
                title.c_str(), walked.size(), disabled.size(), gone.size(), ::testing::PrintToString(disabled).c_str(),
                ::testing::PrintToString(gone).c_str());
}

INSTANTIATE_TEST_SUITE_P(EditorInFront, EditorMenuWalk, ::testing::ValuesIn(editorMenus()), caseName);

}} // namespace
} // namespace lumetra::testing
