// The program as its start-up registers it: every library it links runs its registration
// table after the tables of the libraries it links, every track kind has its row views, and
// every menu item has a handler unless docs/status.md names the issue that brings it.
#include "project/app/tests/AppFixture.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/Registration.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "project/app/PAppKeyTable.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "model/MContext.h"
#include "foundation/containers/CmLinkedList.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UWindow.h"
#include "editors/tracklist/PTrackViewList.h"
#include "project/app/PApplication.h"
#include "score/model/DeferredEventRemoval.h"
#include "score/model/ScorePainter.h"
#include "score/ui/ScoreMenu.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// --- The libraries -----------------------------------------------------------------------------

struct Library {
    std::string name;
    bool linked = false;
    std::string table; // empty: the library has none
    std::vector<std::string> links;
};

// The build's description of the tree's libraries (cmake/LumetraProgramLibraries.cmake).
std::vector<Library> programLibraries()
{
    std::vector<Library> libraries;
    std::ifstream in(LUMETRA_PROGRAM_LIBRARIES);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Library library;
        std::string kind, linked;
        words >> library.name >> kind >> linked >> library.table;
        library.linked = linked == "linked";
        if (library.table == "-")
            library.table.clear();
        std::replace(library.table.begin(), library.table.end(), '+', ' ');
        for (std::string link; words >> link;)
            library.links.push_back(link);
        libraries.push_back(library);
    }
    return libraries;
}

TEST(AppRegistration, EveryLibraryOfTheProgramRunsItsTableAfterTheTablesOfTheLibrariesItLinks)
{
    const std::vector<Library> libraries = programLibraries();
    ASSERT_FALSE(libraries.empty()) << LUMETRA_PROGRAM_LIBRARIES;
    std::map<std::string, const Library*> byName;
    for (const Library& library : libraries)
        byName[library.name] = &library;
    const std::vector<std::string>& ran = registeredLibraries();
    const auto position = [&](const std::string& table) {
        return std::find(ran.begin(), ran.end(), table) - ran.begin();
    };
    std::vector<std::string> faults;
    for (const Library& library : libraries) {
        if (!library.linked || library.table.empty())
            continue;
        const auto own = position(library.table);
        if (own == std::ssize(ran)) {
            faults.push_back(library.name + ": its table \"" + library.table + "\" never runs");
            continue;
        }
        for (const std::string& link : library.links)
            if (const Library* below = byName[link]; below && !below->table.empty() && position(below->table) > own)
                faults.push_back(library.name + ": runs before " + link);
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// What the program leaves out, and why: the plug-in side and the build's own tools.
TEST(AppRegistration, TheProgramLinksEveryLibraryButThePlugInSideAndTheTools)
{
    const std::map<std::string, std::string> outside = {
        {"zovframework", "compiled into each effect bundle"},
        {"zovframework_old", "compiled into each effect bundle"},
        {"effects_shared", "the effect bundles' common code"},
        {"overdrive_dsp", "the overdrive bundle's signal path"},
        {"phaser_dsp", "the phaser bundle's signal path"},
        {"twindelay_dsp", "the twin-tap delay bundle's signal path"},
        {"zovartwork", "the build-time artwork tools"},
        {"zovtesthost", "the plug-in test host tool"},
    };
    std::set<std::string> absent, expected;
    for (const Library& library : programLibraries())
        if (!library.linked)
            absent.insert(library.name);
    for (const auto& [name, why] : outside)
        expected.insert(name);
    EXPECT_EQ(absent, expected);
}

using AppReach = AppTest;

// --- The menu items ----------------------------------------------------------------------------

// The first receiver of the action route that answers the query of the command's action
// (the route GAction::query takes); null when none answers.
CmObject* handlerOf(const GCommand& command)
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    std::vector<CmObject*> route{hooks.getFrontDocumentWindow()};
    for (int32_t i = 0; i < hooks.countCommandTargets(); ++i)
        route.push_back(hooks.getCommandTarget(i));
    route.push_back(hooks.getApplication());
    for (CmObject* receiver : route) {
        if (!receiver)
            continue;
        auto* message = new FMessage(kActionQuery);
        auto* action = new GAction(command.getCategory().text(), command.getName().text());
        message->setObject("Action", action, 0);
        const int32_t answer = offerMessage(receiver, message);
        message->release();
        action->release();
        if (answer != 0)
            return receiver;
    }
    return nullptr;
}

// An item without a command answers through its target (the application without one), or
// through the menu that keeps its items' state itself (the window menu).
CmObject* tagHandlerOf(UMenuItem& item)
{
    CmObject* target = item.getTarget() ? item.getTarget() : UApplication::getApplication();
    if (!target)
        return nullptr;
    if (item.getMenu() && (item.getMenu()->getFlags() & UMenu::kKeepState))
        return target;
    auto* message = new FMessage(GCommand::kMenuEnable);
    message->setObject("MenuItem", &item, 0);
    message->setInt("Tag", item.getTag());
    const int32_t answer = offerMessage(target, message);
    message->release();
    return answer != 0 ? target : nullptr;
}

// "Menu > Item" for each item of the bar, with its command ("Category/Name", or "[tag]") and
// the class of the first handler found; submenus give their items.
void listItems(UMenu& menu, const std::string& path, std::map<std::string, std::string>& handlers)
{
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        if (item->isSeparator())
            continue;
        const std::string here = path + " > " + item->getTitle();
        if (UMenu* sub = item->getSubMenu()) {
            listItems(*sub, here, handlers);
            continue;
        }
        std::string key;
        CmObject* handler = nullptr;
        if (auto* command = dynamic_cast<GCommand*>(item->getTarget())) {
            key = std::string(command->getCategory().text()) + "/" + command->getName().text();
            handler = handlerOf(*command);
        } else {
            key = here + " [" + std::to_string(item->getTag()) + "]";
            handler = tagHandlerOf(*item);
        }
        // A handler found in any of the states listed counts; the first one found is named.
        if (!handlers.count(key) || (handler && handlers[key].empty()))
            handlers[key] = handler ? handler->getClassName() : "";
    }
}

// Each key the program's key table binds, as "Key <packed key> Category/Name", with the class of
// the first handler that the command its key reaches answers; a key that reaches another
// command than its entry's is named with that command instead of a handler.
void listKeys(std::map<std::string, std::string>& handlers)
{
    int32_t count = 0;
    const GKeyTableEntry* table = appKeyTable(count);
    GCommandManager& manager = GCommandManager::instance();
    for (int32_t i = 0; i < count; ++i) {
        const GKeyTableEntry& entry = table[i];
        if (!entry.key.character && !entry.key.virtualKey && !entry.key.modifiers)
            continue;
        const std::string key = "Key " + std::to_string(lowerCaseKey(entry.key).toInt()) + " " + entry.category +
                                "/" + entry.name;
        std::vector<GKeyCommand*> assignments;
        std::string handler;
        if (!manager.findAssignmentByKey(entry.key, assignments)) {
            handler = "(no assignment)";
        } else if (!assignments.front()->is(entry.category, entry.name)) {
            handler = std::string("(bound to ") + assignments.front()->getCategory().text() + "/" +
                      assignments.front()->getCommand().text() + ")";
        } else if (GCommand* command = manager.findCommand(entry.category, entry.name)) {
            CmObject* found = handlerOf(*command);
            handler = found ? found->getClassName() : "";
        } else {
            handler = "(no command)";
        }
        if (!handlers.count(key) || handlers[key].empty() || handlers[key][0] == '(')
            handlers[key] = handler;
    }
}

// The commands docs/status.md names as having no handler yet: "`Category/Name`" on a line that
// names the issue that brings them ("issue N").
std::set<std::string> commandsStatusLeavesOut()
{
    std::ifstream in(std::string(LUMETRA_SOURCE_DIR) + "/docs/status.md");
    const std::regex issue("issue [0-9]+");
    const std::regex command("`([A-Za-z ]+/[^`]+)`");
    std::set<std::string> named;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("no handler") == std::string::npos || !std::regex_search(line, issue))
            continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), command); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1]);
    }
    return named;
}

TEST_F(AppReach, EveryMenuItemHasAHandlerUnlessTheStatusNamesTheIssueThatBringsIt)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::map<std::string, std::string> handlers, keyHandlers;
    runApplication(*application, 5, [&] {
        UMenuBar* bar = application->getController()->getMenuBar();
        ASSERT_NE(bar, nullptr);
        const auto listAll = [&] {
            for (int32_t m = 0; m < bar->countMenus(); ++m)
                listItems(*bar->getMenu(m), bar->getMenu(m)->getTitle(), handlers);
            listKeys(keyHandlers);
        };
        const auto perform = [](const char* category, const char* name) {
            auto* action = new GAction(category, name);
            const int32_t answer = action->perform();
            action->release();
            return answer;
        };
        // The commands on a selection answer only while there is one: the demo window in
        // front with nothing selected, with its events selected, with them muted, then with a
        // range over every row.
        listAll();
        // The program's skin has no transport sections yet: the panel is not offered, and
        // choosing it opens no empty window.
        EXPECT_LT(perform("Transport", "Panel"), 0);
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            EXPECT_NE(info.title, "Transport");
        EXPECT_GT(perform("Edit", "Select All"), 0);
        listAll();
        EXPECT_GT(perform("Edit", "Mute Objects"), 0);
        listAll();
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
        ASSERT_NE(controller, nullptr);
        PTrackViewList* list = controller->getTrackViewList();
        ASSERT_NE(list, nullptr);
        auto* range = new PRangeSelection(list, list->getRowScale());
        range->setRange(TTime(gSecondsDomain, 0.5), TTime(gSecondsDomain, 3.0));
        range->setTracks(0, 2);
        list->setSelection(range); // the list takes the reference
        listAll();
        // The sine's sample editor in front, opened as a double-click on its event opens it.
        MAudioEvent* sine = nullptr;
        auto* row = dynamic_cast<MTimeView*>(list->getTrackView(0));
        ASSERT_NE(row, nullptr);
        for (int32_t x = 0; x < row->getWidth() && !sine; x += 2)
            sine = dynamic_cast<MAudioEvent*>(row->getObjectAt(UPoint(x, row->getHeight() / 2)));
        ASSERT_NE(sine, nullptr) << "the demo's first row shows no audio event";
        MEditContext* track = row->findContext(sine);
        ASSERT_NE(track, nullptr);
        auto* context = new MEditContext(track, sine);
        CmLinkedList contexts, windows;
        contexts.add(context);
        const bool opened = PSampleEditorConstructor::getInstance()->openEditor(contexts, windows);
        context->release();
        ASSERT_TRUE(opened);
        auto* editor = static_cast<UWindow*>(windows.at(0));
        editor->show();
        listAll();
        editor->close();
    });
    application->release();
    ASSERT_GT(handlers.size(), 100u);

    // Handlers that answer only in a state the demo does not reach: passed over.
    const std::map<std::string, std::string> answeredElsewhere = {
        {"Audio/Dissolve Part", "an audio part selected (otherwise it is left to the MIDI functions)"},
        {"Audio/Minimize File", "the pool window in front with a clip selected"},
        {"Edit/History", "an action to undo or redo in the active project"},
        {"Edit/To Real Copy", "a selected event that shares its data with another"},
        {"File/Export Score", "a score window in front (PAppScoreExportTest)"},
        {"File/PageSetup", "the track sheet window in front"},
        {"File/Print", "the track sheet window in front"},
        {"MIDI/ONote Conversion", "a selected MIDI part on a track that uses a drum map"},
        {"Scores/auto layout", "a score window in page mode in front"},
        {"Score Functions/flip", "a score window in front (its frame answers the score functions)"},
        {"Score Functions/1 to voice", "a score window in front"},
        {"Score Functions/2 to voice", "a score window in front"},
        {"Score Functions/3 to voice", "a score window in front"},
        {"Score Functions/4 to voice", "a score window in front"},
        {"Scores/staff set", "a score window in front"},
        {"Scores/set font", "a score window in front"},
    };
    const std::set<std::string> leftOut = commandsStatusLeavesOut();
    std::vector<std::string> unhandled, handledThoughLeftOut;
    for (const auto& [item, handler] : handlers) {
        if (answeredElsewhere.count(item))
            continue;
        if (handler.empty() && !leftOut.count(item))
            unhandled.push_back(item);
        if (!handler.empty() && leftOut.count(item))
            handledThoughLeftOut.push_back(item + " (" + handler + ")");
    }
    EXPECT_EQ(unhandled, std::vector<std::string>{});
    // The status stays true: a command that found its handler leaves its line.
    EXPECT_EQ(handledThoughLeftOut, std::vector<std::string>{});
    // Some handlers by name, so that a command answered by the wrong receiver shows.
    const std::pair<const char*, const char*> expected[] = {
        {"File/Save", "PApplication"},
        {"Edit/Cut", "UDocWindow"},
        {"AddTrack/MIDI", "UDocWindow"},
        {"Devices/Show Panels", "PStudio"},
        {"Devices/Mixer", "PStudio"},
        {"Devices/Setup", "PApplication"},
        {"Devices/Load Progression", "PApplication"},
        {"File/File Browser", "PApplication"},
        {"Transport/Panel", "TransportDevice"},
        {"Transport/Metronome On", "TransportDevice"},
        {"MIDI/Quantize Setup", "PMidiSetup"},
        {"Help > Lumetra Kiv Help [1000]", "PApplication"},
        {"Upgrades > Special Offers... [1015]", "PApplication"},
    };
    for (const auto& [item, handler] : expected)
        EXPECT_EQ(handlers[item], handler) << item;

    // Every key the table binds reaches its own command, and that command a handler; the
    // stroke tool is the drum editor's only.
    std::vector<std::string> keysWithoutHandler;
    for (const auto& [key, handler] : keyHandlers)
        if ((handler.empty() || handler[0] == '(') && key.find(" Tool/Stroke Tool") == std::string::npos)
            keysWithoutHandler.push_back(key + " " + handler);
    EXPECT_EQ(keysWithoutHandler, std::vector<std::string>{});
    EXPECT_GT(keyHandlers.size(), 60u);
    EXPECT_EQ(keyHandlers["Key 57 Tool/Play Tool"], "UDocWindow");
}

// --- The track kinds ---------------------------------------------------------------------------

// The titles of the view components registered for exactly this data class under the
// category, in registration order.
std::vector<std::string> viewTitles(const char* dataClass, const char* category)
{
    std::vector<std::string> titles;
    for (int32_t i = 0; i < FComponentManager::countViewComponents(); ++i)
        if (const FViewComponent* view = FComponentManager::getViewComponent(i))
            if (view->getDataClass().compare(dataClass) == 0 && view->getCategory().compare(category) == 0)
                titles.emplace_back(view->getTitle().text());
    return titles;
}

TEST_F(AppReach, EveryTrackKindHasItsTrackViewAndTrackControlView)
{
    struct Kind {
        const char* dataClass;
        const char* trackView;
        const char* controlView;
    };
    const Kind kinds[] = {
        {"MAudioTrackEvent", "Audio Track View", "Audio Track Controls"},
        {"MMidiTrackEvent", "Midi Track View", "Midi Track Controls"},
        {"MFolderTrack", "Folder Track View", "Folder Track Controls"},
        {"MMarkerTrackEvent", "marker Track View", "Marker Track Controls"},
        {"MAutomationTrackEvent", "Auto Track View", "Auto Track Controls"},
        {"MDeviceTrackEvent", "Device Track View", "Device Track Controls"},
        {"MVideoTrackEvent", "Video Track View", "Video Track Controls"},
    };
    // The tempo and signature tracks are the master track editor's, not rows of the list.
    // The folder's lane is drawn inside the folder's own row.
    const std::set<std::string> notInTheList = {"MTrackEvent", "MTempoTrackEvent", "MSignatureTrackEvent",
                                                "MFolderDataTrack"};
    auto* application = new PApplication();
    // Per data class, the titles registered under each category: exactly one each.
    std::map<std::string, std::vector<std::vector<std::string>>> seen;
    std::vector<std::string> unlisted;
    // The components come from the start-up hooks, which the application's run runs.
    runApplication(*application, 2, [&] {
        for (const Kind& kind : kinds)
            seen[kind.dataClass] = {viewTitles(kind.dataClass, "Track View"),
                                    viewTitles(kind.dataClass, "Track Control View")};
        const FClassRegistry& registry = FClassRegistry::getRegistry();
        for (int32_t i = 0; i < registry.getCount(); ++i) {
            const FClass* record = registry.at(i);
            if (!record || !record->inheritsFrom("MTrackEvent") || notInTheList.count(record->getName()))
                continue;
            if (std::none_of(std::begin(kinds), std::end(kinds),
                             [&](const Kind& kind) { return record->getName() == std::string(kind.dataClass); }))
                unlisted.emplace_back(record->getName());
        }
    });
    application->release();
    for (const Kind& kind : kinds)
        EXPECT_EQ(seen[kind.dataClass],
                  (std::vector<std::vector<std::string>>{{kind.trackView}, {kind.controlView}}))
            << kind.dataClass;
    // A track kind the program registers is listed above with its two views.
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// Counts the notices a score window would hear from the score menu.
class NoticeCounter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { notices.push_back(hint); }
    std::vector<int32_t> notices;
};

TEST_F(AppReach, TheScoreMenuTakesTheScoreActionsOnlyWithAScoreWindowInFront)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runApplication(*application, 5, [&] {
        ScoreMenu* menu = application->getScoreMenu();
        ASSERT_NE(menu, nullptr);
        GApplicationHooks& hooks = GApplicationHooks::get();
        bool listed = false;
        for (int32_t i = 0; i < hooks.countCommandTargets(); ++i)
            listed = listed || hooks.getCommandTarget(i) == menu;
        EXPECT_TRUE(listed) << "the score menu is a command target from start-up on";
        NoticeCounter counter;
        menu->addDependent(&counter);
        menu->setEnabled(true);
        // The project window is in front, not a score window: the menu answers nothing.
        ASSERT_NE(hooks.getFrontDocumentWindow(), nullptr);
        for (const auto& [category, name] : std::vector<std::pair<const char*, const char*>>{
                 {"Scores", "Toggle Mode"}, {"Score Meter Scale", "rulerCM"}, {"Score Meter Scale", "rulerOFF"}}) {
            for (uint32_t id : {uint32_t(kActionQuery), uint32_t(kActionPerform)}) {
                auto* message = new FMessage(id);
                auto* action = new GAction(category, name);
                message->setObject("Action", action, 0);
                EXPECT_EQ(offerMessage(menu, message), 0) << category << "/" << name;
                message->release();
                action->release();
            }
            auto* action = new GAction(category, name);
            EXPECT_LE(action->perform(), 0) << category << "/" << name << ": nothing in the program takes it";
            action->release();
        }
        EXPECT_EQ(counter.notices, std::vector<int32_t>{});
        menu->removeDependent(&counter);
        EXPECT_NE(scorePainter(), nullptr) << "score elements draw through the drawing layer's painter";
        EXPECT_TRUE(DeferredEventRemoval::hasIdleRelease()) << "score events are removed through the run loop";
    });
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
