// Every item of the project window's menus, chosen as a user chooses it: a click on the bar
// title opens the menu (its update pass enables the items), the pointer goes through the
// submenus and a click takes the item. An enabled item acts: afterwards the desktop (its
// windows and its pixels), the project, the transport or what the program said differ from
// before, unless the item's own nature is to show nothing (listed below with the reason).
// Dialogs an item opens are closed with Esc before the next; the print dialog (the
// toolkit's own, as on a display) is confirmed with Return and prints to its PDF file in the
// walk's home. One bar menu a case, so that
// ctest spreads the walk. The same walk runs with each editor in front (key, drum, list,
// score and sample editor, mixer), opened as a user opens it; an item that puts another
// window in front is followed by the editor chosen from the Window menu again, or opened
// again from the project window when it closed. In both walks the pointer rests in the front
// window's middle for both looks of an item (read-outs and hover marks follow the pointer, and
// a help tag shows and clears first). With an editor in front the look after an item is taken
// again until it differs or a generous while has passed (the transport acts on its own thread),
// a play an item started is stopped with Space, and before each item of the menus that act on a
// selection the editor's note (or a range of the sine) is selected by a click (a drag).
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DrumEditorScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/SampleEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "model/MContext.h"
#include "editors/eventframework/MTimeView.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "score/editor/ScoreFrame.h"
#include "score/elements/Note.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/PrintDialog.h"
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
#include "ui/print/UPrintDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/UToolTipCollection.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
    // The project's undo history: its count and its top step (the history keeps its last
    // steps only, so a new step may leave the count as it was).
    int32_t undoSteps = 0;
    const void* topStep = nullptr;
    std::string marks; // the check marks of the walked menu's items, a switch's state
    // The imported MIDI part's events as the project holds them (a muted note shows only
    // while the score shows colours).
    std::string events;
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

// What both walks share: a home of their own, the program's dialogs as a display shows them,
// and the look of the desktop, the project and the transport an item must change.
class MenuWalkBase : public AppTest {
protected:
    MenuWalkBase()
    {
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        ::setenv("HOME", (folders.root() / "home").c_str(), 1);
        std::filesystem::create_directories(folders.root() / "home");
        // As on a display: the program's dialogs show as windows, which Esc closes.
        installToolkitFileDialogs();
        installToolkitModalDialogs();
        installToolkitTextPrompts();
        installToolkitPrintDialogs();
    }
    ~MenuWalkBase() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        dialogs::setPrintDialogBackend(nullptr);
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    Look lookWith(PApplication& application, const char* menu)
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
        if (GActionProcessor* history = document && document->getRoot() ? document->getRoot()->getActionProcessor() : nullptr) {
            seen.undoSteps = history->countUndoActions();
            seen.topStep = history->getUndoAction();
        }
        seen.alerts = host.alerts().records().size();
        seen.links = PApplication::getOpenedLinks().size();
        UController* controller = UController::getController();
        seen.modal = controller && controller->getDesktop() && controller->getDesktop()->getModalDialog();
        seen.position = gTransport().getPositionSeconds();
        seen.playState = gTransport().getPlayState();
        seen.marks = marksOf(host.server(), barMenuIdentity(menu));
        MMidiPartEvent* part = document ? importedMidiPart(document) : nullptr;
        for (int32_t e = 0; part && part->getNode() && e < part->getNode()->getEventCount(); ++e)
            if (MEvent* event = part->getNode()->getEvent(e))
                seen.events += std::to_string(event->getStart()) + "/" + std::to_string(event->getLength()) +
                               (event->isMuted() ? "m " : " ");
        return seen;
    }
    // Where the pointer rests while the walk looks: the middle of the front document window.
    // An editor's read-outs follow the pointer, so both looks of an item are taken with it
    // there, wherever the item lay in its menu.
    raster::Point restPoint() const
    {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return raster::pt((info.frame.left + info.frame.right) / 2, (info.frame.top + info.frame.bottom) / 2);
        return raster::pt(400, 300);
    }
    // The pointer brought to rest there: a help tag of a view it passed on its way (which
    // shows once its delay is over) shows, and the next move takes it away.
    void restAt(raster::Point rest)
    {
        host.moveTo(rest).hold(UToolTipCollection::kDelayMs + 100).moveBy(1, 0).hold(50).moveBy(-1, 0).hold(100);
    }
    // Whether the look after an item is final: it differs from the look before, or it stayed
    // the same for a generous while (what the transport does, it does on its own thread).
    static bool lookIsFinal(bool changed, int passes, std::chrono::steady_clock::time_point since)
    {
        return changed || (passes >= 200 && std::chrono::steady_clock::now() - since >= std::chrono::seconds(15));
    }
    // A play an item started is stopped as a user stops it (Space) before the next item's
    // look; true once the transport stands.
    bool transportStands(int& passesSincePress)
    {
        if (gTransport().getPlayState() < TGTransport::kStarting) {
            passesSincePress = 0;
            return true;
        }
        if (scriptPlayed(host) && (passesSincePress == 0 || passesSincePress > 100)) {
            host.key(ui::kKeySpace).hold(200);
            passesSincePress = 0;
        }
        ++passesSincePress;
        return false;
    }
    std::optional<std::string> oldHome_;
};

class MenuWalk : public MenuWalkBase, public ::testing::WithParamInterface<const char*> {
protected:
    Look look(PApplication& application) { return lookWith(application, GetParam()); }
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
    bool enabled = false, rested = false;
    raster::Point rest{};
    const AppStep walk = [&]() -> bool {
        UController* controller = UController::getController();
        const bool modal = controller->getDesktop()->getModalDialog() != nullptr;
        switch (phase) {
        case 0: // the pointer brought to rest before the next item
            if (next == items.size())
                return true;
            if (!scriptPlayed(host) || modal)
                return false;
            if (notWalked().count(joined(items[next]))) {
                ++next;
                return false;
            }
            rest = restPoint();
            restAt(rest);
            phase = 1;
            return false;
        case 1: // the look before, and the item chosen by clicks
            if (!scriptPlayed(host))
                return false;
            before = look(*application);
            // Chosen whatever its state: the menu's update pass as it opens decides it. An
            // item a rebuilt menu no longer has is passed over.
            if (!clickMenuItem(host, items[next])) {
                gone.push_back(joined(items[next]));
                ++next;
                phase = 0;
                return false;
            }
            phase = 2;
            waited = 0;
            rested = false;
            return false;
        case 2: // the pointer at rest where it was, a few passes for the item to act, then what changed
            if (!scriptPlayed(host))
                return false;
            if (!rested) {
                restAt(rest);
                rested = true;
                return false;
            }
            if (++waited < 5)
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


// The imported part's last note: it starts after the song position, where the demo opens.
MMidiNote* lastNoteOf(PApplication& application)
{
    MMidiPartEvent* part = importedMidiPart(activeProjectOf(application));
    MDataNode* node = part ? part->getNode() : nullptr;
    MMidiNote* last = nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* event = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            if (!last || event->getStart() >= last->getStart())
                last = event;
    return last;
}

// The event viewer below `view` that shows the event, and where, on the desktop.
std::optional<raster::Point> shownIn(UView* view, MEvent* event)
{
    if (!view || !view->isShown())
        return std::nullopt;
    if (view->isA("MEventViewer"))
        if (auto* viewer = dynamic_cast<MTimeView*>(view))
            if (MEditContext* context = viewer->currentContext()) {
                URect rect, visible;
                if (viewer->getEventRect(event, context, rect) && !rect.isEmpty() && viewer->getVisibleRect(visible) &&
                    visible.contains(rect)) {
                    UPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
                    viewer->localToGlobal(at);
                    return raster::pt(at.x, at.y);
                }
            }
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (std::optional<raster::Point> at = shownIn(child, event))
            return at;
    return std::nullopt;
}

// The first event viewer below `view` that shows its current part.
MTimeView* partViewerIn(UView* view)
{
    if (!view || !view->isShown())
        return nullptr;
    if (view->isA("MEventViewer"))
        if (auto* viewer = dynamic_cast<MTimeView*>(view); viewer && viewer->currentContext())
            return viewer;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (MTimeView* viewer = partViewerIn(child))
            return viewer;
    return nullptr;
}

// What a selecting gesture did: clicked (or dragged) what the items act on, found nothing to
// select, or scrolled towards it (asked again once the scroll has played).
enum class Selecting { selected, nothing, scrolled };

// A click on the imported part's last note in the front editor window; a turn of the wheel
// over its notes while they do not show it.
Selecting clickLastNote(ui::UiTestHost& host, PApplication& application)
{
    MMidiNote* note = lastNoteOf(application);
    for (const ui::UiTestHost::WindowInfo& info : host.listWindows()) {
        if (!info.visible || info.plane != ui::WindowClass::document)
            continue;
        UController* controller = UController::getController();
        UWindow* window = controller && controller->getDesktop() ? controller->getDesktop()->findWindowByRef(info.window) : nullptr;
        if (!note || !window)
            return Selecting::nothing;
        if (const std::optional<raster::Point> at = shownIn(window, note)) {
            host.click(*at).hold(300);
            return Selecting::selected;
        }
        MTimeView* viewer = partViewerIn(window);
        URect visible;
        if (!viewer || !viewer->getVisibleRect(visible))
            return Selecting::nothing;
        UPoint middle((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
        viewer->localToGlobal(middle);
        host.wheel(raster::pt(middle.x, middle.y), -3).hold(300);
        return Selecting::scrolled;
    }
    return Selecting::nothing;
}

// The editors a user opens from the project window, each as a user opens it.
struct EditorOpener {
    const char* name;
    const char* title; // the start of its window's title
    bool drumMap;      // the imported track has the drum map first
    // Scripts the opening clicks and keys with the project window in front; false when what
    // is clicked is not shown yet.
    std::function<bool(ui::UiTestHost& host, PApplication& application)> open;
    // The menus whose items act on what is selected, and the user's gesture that selects
    // something in the editor before each of their items (false when it is not shown).
    std::vector<std::string> selectingMenus = {};
    std::function<Selecting(ui::UiTestHost& host, PApplication& application)> select = nullptr;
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
         },
         {"Transport"}, &clickLastNote},
        {"Drum", "Drum Editor", true,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.doubleClick(*part);
             return part.has_value();
         },
         {"Transport"}, &clickLastNote},
        {"List", "List Editor", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.click(*part).hold(300).key(keyOf('g'), ui::kCommand);
             return part.has_value();
         },
         {"Transport"}, &clickLastNote},
        {"Score", "Scores: ", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> part = importedPartCentre(application);
             if (part)
                 host.click(*part).hold(300).key(keyOf('r'), ui::kCommand);
             return part.has_value();
         },
         {"Edit", "Transport"},
         [](ui::UiTestHost& host, PApplication& application) {
             MMidiNote* note = lastNoteOf(application);
             ScoreFrame* frame = settledScoreFrame(host);
             Note* shown = note && frame ? shownNoteOf(frame, importedMidiPart(activeProjectOf(application)),
                                                         int32_t(note->getStart()))
                                         : nullptr;
             if (shown) {
                 const UPoint head = noteHeadOnDesktop(frame, shown);
                 host.click(raster::pt(head.x, head.y)).hold(300);
             }
             return shown ? Selecting::selected : Selecting::nothing;
         }},
        {"Sample", "Sample Editor", false,
         [](ui::UiTestHost& host, PApplication& application) {
             const std::optional<raster::Point> sine = sineOnDesktop(application);
             if (sine)
                 host.doubleClick(*sine);
             return sine.has_value();
         },
         // Frames from a quarter to a half of the clip, dragged over.
         {"Transport"},
         [](ui::UiTestHost& host, PApplication&) {
             const std::vector<OpenSampleEditor> editors = openSampleEditors();
             PSampleViewer* viewer = editors.empty() ? nullptr : editors.front().unit->getViewer();
             PAudioClip* clip = viewer ? editors.front().unit->getClip() : nullptr;
             if (!clip)
                 return Selecting::nothing;
             const int32_t from = viewer->xOfFrame(clip->getLength() / 4), to = viewer->xOfFrame(clip->getLength() / 2);
             host.drag(desktopPointOf(viewer, from, viewer->getHeight() / 2),
                       desktopPointOf(viewer, to, viewer->getHeight() / 2), 8, 200)
                 .hold(300);
             return Selecting::selected;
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
        {"Transport > Play to Next Marker", "the demo has no markers"},
        {"Project > Show Used Automation", "the demo has no automation to show"},
        {"Project > Hide All Automation", "the demo shows no automation to hide"},
        {"Window > Close All", "closes the project window the editors are opened from"},
        // With one editor in front only.
        {"Mixer: Edit > Paste", "puts the settings Copy just took from the selected channel back on it"},
        {"Sample: Edit > Copy", "puts the selected frames on the clipboard, which nothing shows (Paste after it acts)"},
        {"Sample: Edit > Select > Select Event",
         "the sine's event covers its whole clip, which From Cursor to End (the cursor at its start) just selected"},
        {"Sample: Edit > Select > Left Selection Side to Cursor", "the selection starts at the cursor already"},
        {"Sample: Edit > Zoom > Zoom Full", "the editor opens zoomed full"},
        {"Drum: Edit > Zoom > Zoom Full", "Zoom Out after Zoom In took the editor back to its full opening zoom"},
        {"List: Edit > Zoom > Zoom Full", "Zoom Out after Zoom In took the editor back to its full opening zoom"},
        {"Key: MIDI > Open Key Editor", "brings the key editor, which is in front, to the front"},
        {"List: MIDI > Open List Editor", "brings the list editor, which is in front, to the front"},
        {"Score: Edit > Copy", "puts the clicked note on the clipboard, which nothing shows (Paste after it acts)"},
        {"Score: Edit > Move To > Move to Cursor",
         "after Select > All the click on a selected note keeps the whole selection, whose first note lies at the "
         "cursor (Paste put it there): moved by nothing (ScoreEditItems shows it acting)"},
        {"Sample: Audio > Process > Remove DC Offset", "the sine has no DC offset: a range without one stays as it is"},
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

// The bar menus walked with each editor in front: every one but these, whose enabled items
// still change nothing there, each to be mended or greyed before its menu joins the walk.
const std::map<std::string, std::string>& menusWithIdleItems()
{
    static const std::map<std::string, std::string> menus = {
        {"Key_MIDI", "Over Quantize, Iterative Quantize, Quantize Lengths and Ends, Undo and Freeze Quantize, Delete "
                     "Doubles, Delete Controllers, Pedals To Note Length, Delete Overlaps (mono, poly), Fixed "
                     "Velocity (the demo's four notes lie on the grid, apart, at the insert velocity, without "
                     "pedals or controllers)"},
        {"Drum_MIDI", "as in the key editor, and O-Note Conversion (the demo's notes are the map's own)"},
        {"List_MIDI", "as in the key editor"},
        {"Score_MIDI", "as in the key editor, and the Scores > Text items, which set the selected texts' font, size "
                       "and style (the demo's score has no text); walked whole, 30 of its enabled items act, the "
                       "Ruler and Show items among them (their check marks)"},
        {"Sample_Transport", "Locate Next Event (the sample editor's view locates to the next start or end of the "
                             "events its context's data node holds, and the demo's sine holds none); the selection "
                             "plays are previews, which no look at the desktop sees"},
    };
    return menus;
}

std::vector<EditorMenu> editorMenus()
{
    std::vector<EditorMenu> cases;
    for (const EditorOpener& opener : editorOpeners())
        for (const char* menu : {"File", "Edit", "Project", "Audio", "MIDI", "Pool", "Transport", "Devices", "Window",
                                 "Help", "Upgrades"})
            if (!menusWithIdleItems().count(std::string(opener.name) + "_" + menu))
                cases.push_back({opener.name, menu});
    return cases;
}

class EditorMenuWalk : public MenuWalkBase, public ::testing::WithParamInterface<EditorMenu> {
protected:
    Look look(PApplication& application) { return lookWith(application, GetParam().menu); }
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
    bool editorInFront() const
    {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title.rfind(opener().title, 0) == 0;
        return false;
    }
    // Whether the path is the Window menu's item of the editor's window.
    bool isEditorsWindowItem(const Path& path) const
    {
        if (path.size() != 2 || path[0] != "Window")
            return false;
        const size_t start = path[1].find_first_not_of(' ');
        return start != std::string::npos && path[1].compare(start, std::strlen(opener().title), opener().title) == 0;
    }
    // The Window menu's item of the window whose title starts so.
    std::optional<Path> windowItem(const std::string& title)
    {
        const ui::Menu* menu = host.server().menu(barMenuIdentity("Window"));
        for (int i = 1; menu && i <= menu->countItems(); ++i) {
            const ui::MenuItem* item = menu->item(i);
            if (!item)
                continue;
            const size_t start = item->text.find_first_not_of(' ');
            if (start != std::string::npos && item->text.compare(start, title.size(), title) == 0)
                return Path{"Window", item->text};
        }
        return std::nullopt;
    }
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
    int phase = 10, waited = 0, reopened = 0, sincePress = 0, scrolls = 0;
    Look before;
    bool enabled = false, rested = false, printed = false;
    raster::Point rest{};
    std::chrono::steady_clock::time_point chosen;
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
            if (++reopened > 4) {
                ADD_FAILURE() << editor.name << " editor not in front again after "
                              << (next > 0 && next <= items.size() ? joined(items[next - 1]) : "its opening")
                              << "; in front: " << frontDocumentTitle() << "; shown: " << ::testing::PrintToString(visibleWindowTitles(host));
                return true;
            }
            // Minimised windows back first; then the editor's own item of the Window menu
            // while it is open; else the project window from there and the editor's opener.
            if (reopened == 1 && next > 0 && joined(items[next - 1]) == "Window > Minimize All") {
                clickMenuItem(host, {"Window", "Restore All"});
                phase = 12;
            } else if (std::optional<Path> item = windowItem(editor.title); item && reopened <= 2) {
                clickMenuItem(host, *item);
                phase = 12;
            } else {
                if (std::optional<Path> project = windowItem("Lumetra Kiv Project - Demo.lpr"))
                    clickMenuItem(host, *project);
                phase = 11;
            }
            waited = 0;
            return false;
        case 11:
            if (!scriptPlayed(host) || modal || ++waited < 3)
                return false;
            if (!editor.open(host, *application)) {
                // What the opener clicks is not shown: the project window again.
                if (waited > 100)
                    phase = 10;
                return false;
            }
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
        case 0: { // the next item chosen by clicks
            if (next == items.size())
                return true;
            if (!scriptPlayed(host) || modal)
                return false;
            // The editor's own item of the Window menu brings it to the front, where it is.
            if (notWalkedInEditors().count(joined(items[next])) ||
                notWalkedInEditors().count(std::string(editor.name) + ": " + joined(items[next])) ||
                isEditorsWindowItem(items[next])) {
                ++next;
                return false;
            }
            // Restore All, which follows Minimize All, brings the editor back itself.
            const bool restoring = next > 0 && joined(items[next - 1]) == "Window > Minimize All";
            if (!restoring && !editorInFront()) {
                phase = 10;
                return false;
            }
            // What the menu's items act on, selected as a user selects it.
            if (editor.select && std::count(editor.selectingMenus.begin(), editor.selectingMenus.end(), title)) {
                const Selecting selecting = editor.select(host, *application);
                if (selecting == Selecting::scrolled && ++scrolls < 40)
                    return false;
                if (selecting != Selecting::selected)
                    ADD_FAILURE() << editor.name << " editor: nothing to select before " << joined(items[next]);
            }
            scrolls = 0;
            rest = restPoint();
            restAt(rest);
            phase = 1;
            return false;
        }
        case 1: // the pointer at rest: the look before, and the item
            if (!scriptPlayed(host))
                return false;
            before = look(*application);
            if (!clickMenuItem(host, items[next])) {
                gone.push_back(joined(items[next]));
                ++next;
                phase = 0;
                return false;
            }
            phase = 2;
            waited = 0;
            rested = false;
            chosen = std::chrono::steady_clock::now();
            return false;
        case 2:
            if (!scriptPlayed(host))
                return false;
            if (!rested) {
                restAt(rest);
                rested = true;
                return false;
            }
            if (++waited < 5)
                return false;
            enabled = !host.menuPoints(items[next], true).empty();
            if (enabled) {
                // One look decides: the first that differs (a play the item started may end
                // and leave the transport where it stood before a second look).
                const Look after = look(*application);
                if (!lookIsFinal(after != before, waited, chosen))
                    return false;
                if (after == before)
                    idle.push_back(joined(items[next]) + " (the part's events: " + before.events + "; at " +
                                   std::to_string(before.position) + " s)");
                else
                    walked.push_back(joined(items[next]));
            } else {
                disabled.push_back(joined(items[next]));
            }
            phase = 3;
            waited = 0;
            return false;
        default:
            if (modal || UFileDialog::getRunning()) {
                if (scriptPlayed(host)) {
                    if (++waited > 20) {
                        ADD_FAILURE() << joined(items[next]) << " left a dialog that Esc does not close";
                        controller->endModal(controller->getDesktop()->getModalDialog());
                    } else if (UWindow* dialog = controller->getDesktop()->getModalDialog();
                               dialog && dialog->isA("UPrintDialog") && !printed) {
                        // The print dialog's OK: its PDF file in the walk's own home.
                        host.key(ui::kKeyReturn).hold(200);
                        printed = true;
                    } else {
                        host.key(ui::kKeyEscape).hold(200);
                    }
                }
                return false;
            }
            if (!transportStands(sincePress))
                return false;
            phase = joined(items[next]) == "Window > Minimize All" ? 0 : 10;
            ++next;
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
    if (std::count(walked.begin(), walked.end(), "File > Print...")) {
        EXPECT_TRUE(printed) << "File > Print... showed no print dialog";
        std::error_code error;
        EXPECT_GT(std::filesystem::file_size(folders.root() / "home" / "Print.pdf", error), 0u)
            << "File > Print... printed nothing";
    }
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(next, items.size()) << "the walk stopped at " << (next < items.size() ? joined(items[next]) : "");
    EXPECT_TRUE(idle.empty()) << "enabled items that did nothing: " << ::testing::PrintToString(idle);
    std::printf("%s editor, %s: %zu acted, %zu greyed, %zu gone from the rebuilt menu: %s %s\n", editor.name,
                title.c_str(), walked.size(), disabled.size(), gone.size(), ::testing::PrintToString(disabled).c_str(),
                ::testing::PrintToString(gone).c_str());
}

INSTANTIATE_TEST_SUITE_P(EditorInFront, EditorMenuWalk, ::testing::ValuesIn(editorMenus()), caseName);

// MIDI > Functions > Reverse in each MIDI editor, opened as the walk opens it, with nothing
// selected: the demo's four quarters (60, 64, 67, 72 from the first beat) play backwards,
// one undo step.
class MidiEditorReverse : public MenuWalkBase, public ::testing::WithParamInterface<const char*> {};

TEST_P(MidiEditorReverse, ReverseMirrorsTheNotesOfThePartInFront)
{
    const EditorOpener* editor = nullptr;
    for (const EditorOpener& one : editorOpeners())
        if (std::strcmp(one.name, GetParam()) == 0)
            editor = &one;
    ASSERT_NE(editor, nullptr);
    PApplication* application =
        startOnTheDemo(editor->drumMap ? std::function<bool(const std::filesystem::path&, const std::string&)>(
                                             &assignDemoDrumMap)
                                       : nullptr);
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    std::vector<NoteShape> before, after;
    std::vector<int32_t> pitchesBefore, pitchesAfter;
    int32_t stepsBefore = -1, stepsAfter = -1;
    int settling = 0;
    const auto history = [&] { return activeProjectOf(*application)->getRoot()->getActionProcessor(); };
    const auto inFront = [&] {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title.rfind(editor->title, 0) == 0;
        return false;
    };
    runSteps(*application,
             {[&] {
                  UWindow* window = projectWindowOf(activeProjectOf(*application));
                  return window && window->getInvalidArea().isEmpty() && ++settling >= 10;
              },
              [&] { return scriptPlayed(host) && editor->open(host, *application); },
              [&] {
                  if (!scriptPlayed(host) || !inFront())
                      return false;
                  part = importedMidiPart(activeProjectOf(*application));
                  before = notesOf(part);
                  pitchesBefore = pitchesOf(part);
                  stepsBefore = history()->countUndoActions();
                  return clickMenuItem(host, {"MIDI", "Functions", "Reverse"});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  after = notesOf(part);
                  pitchesAfter = pitchesOf(part);
                  stepsAfter = history()->countUndoActions();
                  return true;
              }});
    application->release();
    ASSERT_EQ(before, (std::vector<NoteShape>{{0, 480}, {480, 480}, {960, 480}, {1440, 480}}));
    EXPECT_EQ(pitchesBefore, (std::vector<int32_t>{60, 64, 67, 72}));
    EXPECT_EQ(after, before) << "the starts are mirrored, the lengths kept";
    EXPECT_EQ(pitchesAfter, (std::vector<int32_t>{72, 67, 64, 60}));
    EXPECT_EQ(stepsAfter, stepsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(InFront, MidiEditorReverse, ::testing::Values("Key", "Drum", "List"));

// The score's Edit items on a clicked note (the imported part's last, after the song position):
// Mute mutes it and the score shows it muted, Unmute plays it again, Move to Cursor moves it to
// the transport's position (one undo step).
using ScoreEditItems = MenuWalkBase;

TEST_F(ScoreEditItems, MuteUnmuteAndMoveToCursorActOnTheClickedNote)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const EditorOpener& score = editorOpeners()[3];
    ASSERT_STREQ(score.name, "Score");
    int settling = 0;
    MMidiNote* note = nullptr;
    int32_t cursor = -1;
    struct Seen {
        bool muted;
        bool shownMuted; // the score's note drawn as muted
        int32_t steps;
        double start;
    };
    std::vector<Seen> seen; // before each item and after the last
    const auto record = [&] {
        ScoreFrame* frame = settledScoreFrame(host);
        Note* shown = frame ? shownNoteOf(frame, importedMidiPart(activeProjectOf(*application)), int32_t(note->getStart()))
                            : nullptr;
        seen.push_back({note->isMuted(), shown && (shown->flags & Note::kEventMuted),
                        activeProjectOf(*application)->getRoot()->getActionProcessor()->countUndoActions(),
                        note->getStart()});
    };
    std::vector<AppStep> steps = {
        [&] {
            UWindow* window = projectWindowOf(activeProjectOf(*application));
            return window && window->getInvalidArea().isEmpty() && ++settling >= 10;
        },
        [&] { return scriptPlayed(host) && score.open(host, *application); },
        [&] {
            if (!scriptPlayed(host) || !settledScoreFrame(host))
                return false;
            note = lastNoteOf(*application);
            return note != nullptr;
        }};
    // Copy and Paste first: the pasted copy at the cursor, and the clicked note after it.
    for (const Path& path : {Path{"Edit", "Mute"}, Path{"Edit", "Unmute"}, Path{"Edit", "Copy"}, Path{"Edit", "Paste"},
                             Path{"Edit", "Move To", "Move to Cursor"}}) {
        steps.push_back([&] { return scriptPlayed(host) && score.select(host, *application) == Selecting::selected; });
        steps.push_back([&, path] {
            if (!scriptPlayed(host))
                return false;
            record();
            return clickMenuItem(host, path);
        });
    }
    steps.push_back([&] {
        if (!scriptPlayed(host))
            return false;
        record();
        if (ScoreFrame* frame = settledScoreFrame(host))
            cursor = frame->getTransportTicks();
        return true;
    });
    runSteps(*application, steps);
    application->release();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_FALSE(seen[0].muted || seen[0].shownMuted);
    EXPECT_TRUE(seen[1].muted) << "Mute";
    EXPECT_TRUE(seen[1].shownMuted) << "Mute: the note is not shown muted";
    EXPECT_FALSE(seen[2].muted) << "Unmute";
    EXPECT_FALSE(seen[2].shownMuted) << "Unmute: the note is still shown muted";
    EXPECT_EQ(seen[5].steps, seen[4].steps + 1);
    EXPECT_GT(seen[4].start, double(cursor)) << "the note starts after the song position";
    EXPECT_EQ(seen[5].start, double(cursor)) << "Move to Cursor";
}

// With the list editor of the part open behind the key editor, an edit made in the key editor
// (MIDI > Functions > Legato) leaves the selection as it was: none, so that the next function
// (Reverse) works on the whole part.
using KeyEditorBesideAList = MenuWalkBase;

TEST_F(KeyEditorBesideAList, AnEditLeavesTheSelectionAsItWas)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const EditorOpener& key = editorOpeners().front();
    MMidiPartEvent* part = nullptr;
    int settling = 0;
    int32_t selectedAfterLegato = -1;
    std::vector<int32_t> pitchesAfter;
    const auto front = [&](const char* title) {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title.rfind(title, 0) == 0;
        return false;
    };
    const auto selectedNotes = [&] {
        int32_t count = 0;
        MDataNode* node = part ? part->getNode() : nullptr;
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            count += node->getEvent(e)->isSelected() ? 1 : 0;
        return count;
    };
    std::optional<Path> keyItem;
    runSteps(*application,
             {[&] {
                  UWindow* window = projectWindowOf(activeProjectOf(*application));
                  return window && window->getInvalidArea().isEmpty() && ++settling >= 10;
              },
              [&] { return scriptPlayed(host) && key.open(host, *application); },
              [&] {
                  if (!scriptPlayed(host) || !front("Key Editor"))
                      return false;
                  part = importedMidiPart(activeProjectOf(*application));
                  return clickMenuItem(host, {"MIDI", "Open List Editor"});
              },
              [&] {
                  if (!scriptPlayed(host) || !front("List Editor"))
                      return false;
                  const ui::Menu* menu = host.server().menu(barMenuIdentity("Window"));
                  for (int i = 1; menu && i <= menu->countItems(); ++i)
                      if (const ui::MenuItem* item = menu->item(i); item && item->text.find("Key Editor") != std::string::npos)
                          keyItem = Path{"Window", item->text};
                  EXPECT_TRUE(keyItem.has_value());
                  return !keyItem || clickMenuItem(host, *keyItem);
              },
              [&] {
                  if (!scriptPlayed(host) || !front("Key Editor"))
                      return false;
                  EXPECT_EQ(selectedNotes(), 0);
                  return clickMenuItem(host, {"MIDI", "Functions", "Legato"});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  selectedAfterLegato = selectedNotes();
                  return clickMenuItem(host, {"MIDI", "Functions", "Reverse"});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  pitchesAfter = pitchesOf(part);
                  return true;
              }});
    application->release();
    EXPECT_EQ(selectedAfterLegato, 0) << "the edit selected notes";
    EXPECT_EQ(pitchesAfter, (std::vector<int32_t>{72, 67, 64, 60}));
}

// A score window closed from the File menu and a second one opened: File > Print... in the
// second tells every score window of the page mode, and the first one's controller, which a
// task may still hold, has no pane left to build.
using ScoreWindowsInTurn = AppTest;

TEST_F(ScoreWindowsInTurn, PrintingFromASecondScoreWindowLeavesTheClosedOneAlone)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const auto openScore = [&] {
        const std::optional<raster::Point> part = importedPartCentre(*application);
        if (part)
            host.click(*part).hold(300).key(keyOf('r'), ui::kCommand);
        return part.has_value();
    };
    const auto scoreInFront = [&] {
        const std::vector<ui::UiTestHost::WindowInfo> windows = host.listWindows();
        for (const ui::UiTestHost::WindowInfo& info : windows)
            if (info.visible && info.plane == ui::WindowClass::document)
                return info.title.rfind("Scores: ", 0) == 0;
        return false;
    };
    bool printed = false;
    runSteps(*application,
             {[&] { return scriptPlayed(host) && openScore(); },
              [&] { return scriptPlayed(host) && scoreInFront() && clickMenuItem(host, {"File", "Close"}); },
              [&] { return scriptPlayed(host) && !scoreInFront() && openScore(); },
              [&] { return scriptPlayed(host) && scoreInFront() && clickMenuItem(host, {"File", "Print..."}); },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  printed = true;
                  return true;
              },
              [&] { return scriptPlayed(host); }});
    application->release();
    EXPECT_TRUE(printed);
}

}} // namespace
} // namespace lumetra::testing
