// The project browser window on the headless window server: its frame, title and content,
// the tool bar's values, the stored sync switch, the selection kept in step with the
// project window both ways, and the project's commands handed to the project window.
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/browser/tests/BrowserWindowScene.h"
#include "project/document/PArrangement.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Controller = PArrExplorerController;

// Stands in for the project window: it answers for the document and keeps what reaches it.
class ProjectWindow : public lumetra::UDocWindow {
public:
    ProjectWindow(PArrangement* document)
        : lumetra::UDocWindow(URect(20, 40, 500, 400), kStyleCloseBox, "Project"), document_(document)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (message->is("ModelCompare"))
            return message->getObject("Model") == static_cast<CmObject*>(document_);
        if (message->is("Select Objects")) {
            selected.clear();
            auto* list = dynamic_cast<CmContainer*>(message->getObject("List"));
            for (int32_t i = 0; list && i < list->getCount(); ++i)
                selected.push_back(list->at(i));
            ++selects;
            return true;
        }
        if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
            auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            actions.push_back(action ? std::string(action->getCategory().text()) + "/" + action->getName().text() : "");
            setMessageAnswer(message, 1);
            return true;
        }
        return lumetra::UDocWindow::handleMessage(message);
    }
    std::vector<CmObject*> selected;
    int32_t selects = 0;
    std::vector<std::string> actions;

private:
    PArrangement* document_;
};

class BrowserWindowTest : public WindowTest {
protected:
    GTreeEntry* entryOf(GTree* tree, const CmObject* object)
    {
        for (GTreeIterator walk(tree, GTreeIterator::kAll); !walk.isDone();) {
            GTreeEntry* entry = walk.next();
            auto* link = entry ? dynamic_cast<PArrBrowseLink*>(entry->getDataObject()) : nullptr;
            if (link && link->getObject() == object)
                return entry;
        }
        return nullptr;
    }
    MEvent* eventAt(MMidiPartEvent* part, int32_t index)
    {
        MAccessor* reader = part->getNode()->createAccessor(MDataNode::kRead);
        MEvent* event = nullptr;
        for (int32_t i = 0; i <= index; ++i)
            event = reader->next();
        reader->release();
        return event;
    }
    static int32_t syncSetting()
    {
        FDefaults* section = FDefaultPool::getSection(Controller::kSection, Controller::kSectionVersion, false);
        return section ? section->getInt(Controller::kSyncKey) : -1;
    }
};

TEST_F(BrowserWindowTest, TheWindowIsBuiltOnTheProjectWithItsTitleAndLimits)
{
    BrowserWindowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    UWindow* window = scene.window();
    EXPECT_EQ(window->getFrame(), URect(100, 100, 1000, 600));
    EXPECT_EQ(window->getStyle(), PArrExplorer::kStyle);
    EXPECT_STREQ(window->getContentTitle().text(), "browser");
    const std::string expected = std::string("Browse Project - ") + scene.root()->getName();
    EXPECT_EQ(std::string(window->getName().text()), expected);
    URect limits;
    window->getSizeLimits(limits);
    EXPECT_EQ(limits.left, PArrExplorer::kMinimumWidth);

    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getTreeViewer(), nullptr);
    ASSERT_NE(unit->getFolderViewer(), nullptr);
    // The part is open: its columns are the MIDI part's.
    UColumnList* columns = unit->getFolderViewer()->getColumnList();
    ASSERT_NE(columns, nullptr);
    std::vector<std::string> titles;
    for (int32_t i = 0; i < columns->countColumns(); ++i)
        titles.push_back(columns->getColumnAt(i)->getTitle().text());
    EXPECT_EQ(titles, (std::vector<std::string>{"Type", "Start Position", "End", "Length", "Data 1", "Data 2",
                                                "Channel", "Comment"}));
    // With "Sync Selection" on, every track has its parts listed before the first sync,
    // also a track that was never opened.
    GTree* tree = unit->getTreeViewer()->getTree();
    for (GTreeEntry* track = tree->getRoot()->getFirstChild(); track; track = track->getNextSibling()) {
        auto* link = dynamic_cast<PArrBrowseLink*>(track->getDataObject());
        if (link && link->is(PArrBrowseLink::kMidiTrack)) {
            EXPECT_TRUE(track->hasFlag(GTreeEntry::kFetched)) << track->getDepth();
        }
    }
    // The window finds itself by its root, the document's project window does not.
    EXPECT_EQ(PArrExplorer::findFor(scene.root()), window);
    EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel("UWindow", scene.document()), nullptr);
}

TEST_F(BrowserWindowTest, TheToolBarsValuesAreMadeOnceAndWiredToTheirOwners)
{
    BrowserWindowScene scene;
    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    const struct {
        const char* name;
        CmObject* owner;
        int32_t tag;
    } table[] = {
        {"expandAll", unit->getInformer(), PArrInformer::kExpandAllTag},
        {"collapseAll", unit->getInformer(), PArrInformer::kCollapseAllTag},
        {"add", unit->getInformer(), PArrInformer::kInsertTag},
        {"sync", unit, Controller::kSyncTag},
        {"filter", unit->getInformer(), 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        UValue* value = unit->getValue(row.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(unit->getValue(row.name), value) << "the same value every time";
        EXPECT_EQ(value->getOwner(), row.owner);
        EXPECT_EQ(value->getTag(), row.tag);
    }
    EXPECT_EQ(unit->getInformer()->getFilterValue(), unit->getValue("filter"));
    EXPECT_EQ(unit->getInformer()->getInsertValue(), unit->getValue("insert"));
    EXPECT_EQ(static_cast<CmObject*>(unit->getInformer()->getDisplayFormatValue()),
              static_cast<CmObject*>(unit->getValue("domain")));
    EXPECT_EQ(unit->getValue("other"), nullptr);
    EXPECT_EQ(unit->getValue(nullptr), nullptr);

    // Without a project there is no content and no value.
    Controller bare(nullptr, nullptr);
    EXPECT_EQ(bare.createView(URect(0, 0, 300, 200)), nullptr);
    for (const char* name : {"collapseAll", "expandAll", "insert", "filter", "domain", "add", "sync"})
        EXPECT_EQ(bare.getValue(name), nullptr) << name;
}

// The sync switch is stored when a browser closes and read when the next one opens.
TEST_F(BrowserWindowTest, TheSyncSwitchOutlivesTheWindow)
{
    BrowserWindowScene scene(false);
    EXPECT_EQ(syncSetting(), 1) << "on by default";
    PArrExplorer* first = scene.openBrowser();
    auto* unit = dynamic_cast<Controller*>(dynamic_cast<GEditController*>(first->getOwner())->getActiveUnit());
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->isSyncSelection());
    EXPECT_EQ(unit->getValue("sync")->getValue(), 1);
    unit->getValue("sync")->changeValue(0);
    EXPECT_FALSE(unit->isSyncSelection());
    scene.closeBrowser(first);
    run();
    EXPECT_EQ(syncSetting(), 0);
    PArrExplorer* second = scene.openBrowser();
    auto* again = dynamic_cast<Controller*>(dynamic_cast<GEditController*>(second->getOwner())->getActiveUnit());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isSyncSelection());
    EXPECT_EQ(again->getValue("sync")->getValue(), 0);
}

// The project's selection becomes the browser's: the deepest selected objects directly under
// a track are selected in the table and their track becomes the tree's current entry (the
// events inside a part are not looked at). While the browser is the active window, a change
// (its own) is not followed.
TEST_F(BrowserWindowTest, TheProjectsSelectionReachesTheTable)
{
    BrowserWindowScene scene;
    auto* project = new ProjectWindow(scene.document());
    registerWindow(project);
    project->show();
    project->bringToFront();
    run();
    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->isSyncSelection());
    GTree* tree = unit->getTreeViewer()->getTree();
    scene.verse()->setSelected(true);
    eventAt(scene.verse(), 0)->setSelected(true); // inside the part: not a candidate

    FMessage changed("Selection Changed");
    changed.setObject("Model", scene.root(), 0);
    EXPECT_FALSE(scene.window()->isActive());
    EXPECT_TRUE(unit->handleMessage(&changed));
    run();
    EXPECT_EQ(unit->getTreeViewer()->getCurrentEntry(), entryOf(tree, scene.keys()));
    EXPECT_TRUE(unit->getFolderViewer()->isSelected(entryOf(tree, scene.verse())));
    EXPECT_FALSE(unit->getFolderViewer()->isSelected(entryOf(tree, eventAt(scene.verse(), 0))));
    EXPECT_EQ(project->selects, 0) << "the browser's own change is not sent back";

    // Another project's change is not the browser's.
    FMessage other("Selection Changed");
    other.setObject("Model", scene.document(), 0);
    EXPECT_FALSE(unit->handleMessage(&other));

    // With the browser in front nothing moves.
    unit->getTreeViewer()->setCurrentEntry(entryOf(tree, scene.verse()), true);
    run();
    scene.window()->bringToFront();
    run();
    ASSERT_TRUE(scene.window()->isActive());
    EXPECT_TRUE(unit->handleMessage(&changed));
    EXPECT_EQ(unit->getTreeViewer()->getCurrentEntry(), entryOf(tree, scene.verse()));
    controller->removeWindow(project);
    project->release();
}

// Rows chosen by the user in the focused pane select their objects in the project window;
// a change in a pane without the focus, or with the switch off, does not.
TEST_F(BrowserWindowTest, TheBrowsersSelectionReachesTheProjectWindow)
{
    BrowserWindowScene scene;
    auto* project = new ProjectWindow(scene.document());
    registerWindow(project);
    project->show();
    run();
    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    GFolderViewer* table = unit->getFolderViewer();
    GTree* tree = unit->getTreeViewer()->getTree();
    MEvent* first = eventAt(scene.verse(), 0);
    ASSERT_NE(entryOf(tree, first), nullptr);

    controller->setFocusView(unit->getTreeViewer());
    table->selectEntry(entryOf(tree, first), false, false);
    run();
    EXPECT_EQ(project->selects, 0) << "the table has no focus";

    controller->setFocusView(table);
    table->selectEntry(entryOf(tree, eventAt(scene.verse(), 1)), false, false);
    run();
    EXPECT_GE(project->selects, 1);
    ASSERT_EQ(project->selected.size(), 1u);
    EXPECT_EQ(project->selected[0], eventAt(scene.verse(), 1));

    unit->getValue("sync")->changeValue(0);
    const int32_t before = project->selects;
    table->selectEntry(entryOf(tree, first), false, false);
    run();
    EXPECT_EQ(project->selects, before) << "switched off";
    // Switched on again, the tree pane's selection goes to the project at once.
    unit->getTreeViewer()->selectEntry(entryOf(tree, scene.verse()), false, false);
    run();
    unit->getValue("sync")->changeValue(1);
    run();
    EXPECT_EQ(project->selects, before + 1);
    ASSERT_EQ(project->selected.size(), 1u);
    EXPECT_EQ(project->selected[0], scene.verse());
    controller->removeWindow(project);
    project->release();
}

// Project and add-track commands typed in the browser act on the project window it floats
// with; others stay with the browser's panes.
TEST_F(BrowserWindowTest, ProjectCommandsGoToTheProjectWindow)
{
    BrowserWindowScene scene;
    auto* project = new ProjectWindow(scene.document());
    registerWindow(project);
    project->show();
    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    auto send = [&](const char* category, const char* name) {
        FMessage message{uint32_t(kActionQuery)};
        message.setObject("Action", new GAction(category, name), 1);
        return unit->handleMessage(&message);
    };
    EXPECT_FALSE(send("Project", "Open Pool")) << "no parent window yet";
    EXPECT_TRUE(project->actions.empty());
    project->attachWindow(scene.window());
    EXPECT_TRUE(send("Project", "Open Pool"));
    EXPECT_TRUE(send("AddTrack", "MMidiTrackEvent"));
    send("Edit", "Select All");
    EXPECT_EQ(project->actions, (std::vector<std::string>{"Project/Open Pool", "AddTrack/MMidiTrackEvent"}));

    FMessage compare("ModelCompare");
    compare.setObject("Model", scene.root(), 0);
    EXPECT_TRUE(unit->handleMessage(&compare));
    compare.setObject("Model", scene.document(), 0);
    EXPECT_FALSE(unit->handleMessage(&compare));
    controller->removeWindow(project);
    project->release();
}

// A double click on the tempo track's title opens the master track editor, floating with the
// browser's project window; asked again, the open one comes to the front.
TEST_F(BrowserWindowTest, TheTempoTracksTitleOpensTheMasterTrackEditor)
{
    BrowserWindowScene scene;
    auto* project = new ProjectWindow(scene.document());
    registerWindow(project);
    project->show();
    project->attachWindow(scene.window());
    // The project window goes before the scene's project, whatever the test ends with.
    std::unique_ptr<ProjectWindow, std::function<void(ProjectWindow*)>> closing(project, [this](ProjectWindow* w) {
        controller->removeWindow(w);
        w->release();
    });
    Controller* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    GTreeViewer* viewer = unit->getTreeViewer();
    GTreeEntry* tempoTrack = entryOf(viewer->getTree(), scene.root()->getTempoTrack());
    ASSERT_NE(tempoTrack, nullptr);
    PArrInformer* informer = unit->getInformer();
    const URect cell(0, 0, 100, 16);
    EXPECT_FALSE(informer->onCellClick(tempoTrack, cell, 0, viewer, 0)) << "a single click opens nothing";
    ASSERT_TRUE(informer->onCellClick(tempoTrack, cell, 0, viewer, 1));
    UWindow* editor = UDesktop::getDesktop()->findWindowForModel("UWindow", scene.root()->getTempoTrack());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getParentWindow(), project);
    EXPECT_TRUE(editor->isShown());
    ASSERT_TRUE(informer->onCellClick(tempoTrack, cell, 0, viewer, 1));
    EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel("UWindow", scene.root()->getTempoTrack()), editor);
    editor->close();
    run();
}

// A renamed project renames its browser.
TEST_F(BrowserWindowTest, TheTitleFollowsTheProjectsName)
{
    BrowserWindowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    scene.document()->setDocumentName("Second Song");
    scene.document()->changed(1);
    run();
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_STREQ(scene.window()->getName().text(), "Browse Project - Second Song");
}

}} // namespace
} // namespace lumetra::testing
