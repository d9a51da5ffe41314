// The device browser over a studio on the headless window server: what the tree lists
// and in which columns, the cells, the context menu, the value column following changes,
// and device panels opened from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/browser/PDeviceTreeController.h"
#include "devices/browser/PDeviceTreeInformer.h"
#include "devices/core/PDevice.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A bank that is little more than a preset count: every preset is called "p" and the current one
// is index 0. That is enough here, because the tests look at the bank's own row and its place in
// the lists, not at its presets.
class Bank : public PPresetBank {
public:
    Bank(const char* name, int32_t count) : PPresetBank(name), count_(count) {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return count_; }
    const char* getPresetName(int32_t) const override { return "p"; }
    int32_t findCurrentPreset(PDeviceNode*) override { return 0; }

private:
    int32_t count_;
};

// Two preset banks, three child nodes and four parameters (tags 10 to 13).
class RichDevice : public PDevice {
public:
    // The device keeps the reference that new gives each bank, and getPresetBank lends the
    // pointers out without adding one. The release in the destructor pairs with this line.
    explicit RichDevice(const char* name) : PDevice(name), banks{new Bank("Bank A", 2), new Bank("Bank B", 3)}
    {
        // Tags and values both follow from the index: i = 3 gives tag 13 and value 30, which the
        // cell test expects as the texts "13" and "30".
        for (int32_t i = 0; i < 4; ++i) {
            values[i].setTag(10 + i);
            values[i].setValue(i * 10);
        }
        // The children get this device as their parent and are handed over by addChild; unlike the
        // banks they are not released in the destructor.
        for (const char* child : {"Child 1", "Child 2", "Child 3"})
            addChild(new PDeviceNode(child, this));
    }
    ~RichDevice() override
    {
        for (Bank* bank : banks)
            bank->release();
    }
    int32_t getParameterCount() override { return 4; }
    // The index is turned into a tag, and the tag then finds the value: index 2 gives 12, and
    // queryParameterKind5(12) returns values[2]. Tags outside 10 to 13 give null, so the array is
    // not read past its ends.
    int32_t getParameterValue(int32_t index) override { return 10 + index; }
    UValue* queryParameterKind5(int32_t tag) override { return tag >= 10 && tag < 14 ? &values[tag - 10] : nullptr; }
    bool getParameterName(int32_t tag, CmStr& text) override
    {
        text = ("Param " + std::to_string(tag)).c_str();
        return true;
    }
    int32_t getPresetBankCount() override { return 2; }
    PPresetBank* getPresetBank(int32_t index) override { return index >= 0 && index < 2 ? banks[index] : nullptr; }

    UIntValue values[4] = {UIntValue(0, 127), UIntValue(0, 127), UIntValue(0, 127), UIntValue(0, 127)};
    Bank* banks[2];
};

// A MIDI device definition with a named three-byte filter and a plain one.
class MidiDefinition : public PMidiDeviceNode {
public:
    explicit MidiDefinition(const char* name, bool top = false) : PMidiDeviceNode(name), top_(top)
    {
        // The first number of a pair is the byte the message column prints, so these patterns come
        // out as "B0 07 7F " and "90 3C ".
        const MidiPatternEntry volume[] = {{0xB0, 0xFF}, {0x07, 0xFF}, {0x7F, 0xFF}};
        const MidiPatternEntry note[] = {{0x90, 0xFF}, {0x3C, 0xFF}};
        // The named filter is built from the inside out: the bytes, then the standard filter
        // around them, then the specific one with the name "Volume". The local references are
        // released at the end, so the inner filters live on through the wrappers, and the
        // destructor has just the two entries of the array to release.
        auto* volumeBytes = new MidiSimpleMessageFilter(volume, 3);
        auto* standard = new MidiStandardMessageFilter(volumeBytes, "Volume bytes", -1);
        filters[0] = new MidiSpecificMessageFilter(standard, "Volume", 1025, 127);
        filters[1] = new MidiSimpleMessageFilter(note, 2);
        standard->release();
        volumeBytes->release();
    }
    ~MidiDefinition() override
    {
        for (MidiMessageFilter* filter : filters)
            filter->release();
    }
    int32_t getMidiParameterCount() override { return 2; }
    CmObject* getMidiParameter(int32_t index) override { return index >= 0 && index < 2 ? filters[index] : nullptr; }
    bool isTopNode() const override { return top_; }
    // The target's name decides: a node called "Accepting" takes the definition and any other
    // node, or null, does not. attachTo follows the same rule, so a drop test picks its outcome by
    // naming the node.
    bool canConnectTo(PDeviceNode* target) override { return target && target->getName().compare("Accepting") == 0; }
    bool attachTo(PDeviceNode* target) override { return canConnectTo(target); }
    // Adds the one node a test has marked as affected by a move, or nothing. The drop test counts
    // on it to see a second object waiting for its update.
    void collectTargets(CmContainer& list) override
    {
        if (affected)
            list.add(affected);
    }
    MidiMessageFilter* filters[2];
    CmObject* affected = nullptr;

private:
    bool top_;
};

// Stands in for the real manager and removes nothing: it notes each request and answers true,
// except for the node set in refuse. A refused node is noted as well, so a test can tell a refusal
// from a request that was not made.
class Manager : public PMidiDeviceManager {
public:
    bool removeNode(PMidiDeviceNode* node) override
    {
        removed.push_back(node);
        return refuse != node;
    }
    std::vector<PMidiDeviceNode*> removed;
    PMidiDeviceNode* refuse = nullptr;
};

// Keeps the hints it is sent in order of arrival, so a test can check both the hint and that it
// came exactly once.
class HintLog : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// Lists an object's children through the informer and turns each into a short text, in the
// informer's order, so that one comparison checks kind, identity and order. A child that is
// neither a bank, a device node nor a value appears under its class name, which is how the MIDI
// filters show up. The flags from getChildren are not looked at.
std::vector<std::string> childNames(PDeviceTreeInformer& informer, CmObject* object)
{
    CmLinkedList list;
    int32_t flags = 0;
    informer.getChildren(object, list, flags);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        CmObject* child = list.at(i);
        if (child->isA("PPresetBank"))
            out.push_back("bank " + std::string(static_cast<PPresetBank*>(child)->getName().text()));
        else if (child->isA("PDeviceNode"))
            out.push_back("node " + std::string(static_cast<PDeviceNode*>(child)->getName().text()));
        else if (child->isA("UValue"))
            out.push_back("value " + std::to_string(static_cast<UValue*>(child)->getTag()));
        else
            out.push_back(child->getClassName());
    }
    return out;
}

// Writes each column as title, width and minimum width, so a column of width 180 and minimum 50
// titled "Name" reads "Name 180/50".
std::vector<std::string> columnsOf(const UColumnList& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.countColumns(); ++i) {
        UColumn* column = list.getColumnAt(i);
        out.push_back(std::string(column->getTitle().text()) + " " + std::to_string(column->getWidth()) + "/" +
                      std::to_string(column->getMinWidth()));
    }
    return out;
}

using Names = std::vector<std::string>;

class DeviceBrowserTest : public testing::WindowTest {
protected:
    DeviceBrowserTest()
    {
        // The columns live in an object shared by every browser, so without this reset a test
        // could start with what an earlier one left behind.
        PDeviceTreeColumns::instance().reset();
        dialogs::setAlertBackend(&alerts);
        studio = new PStudio();
    }
    ~DeviceBrowserTest() override
    {
        // Windows showing the studio's devices go before the studio does.
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* window : desktop->getWindows(p)) {
                desktop->removeWindow(window);
                window->release();
            }
        // A test may have installed a manager that lived on its own stack, so the global pointer
        // is cleared before the studio is taken down.
        PMidiDeviceManager::install(nullptr);
        // Updates still waiting in the table are delivered while the studio's objects exist; after
        // clear() they could be aimed at objects that are gone.
        FDependencies::getTable().flushDeferred(nullptr);
        studio->clear();
        delete studio;
        // The backend points at the alerts member, which is destroyed right after this body ends.
        dialogs::setAlertBackend(nullptr);
    }
    PDeviceTree* model() const { return studio->getDeviceTree(); }
    // The browser's unit in its window.
    PDeviceTreeController* browserIn(UWindow* window)
    {
        // The way from a window to its browser leads over the owning edit controller and that
        // controller's active unit. Each step may fail and then gives null, so the function can be
        // tried on any window of the desktop, as the test that counts browsers does.
        auto* owner = window ? dynamic_cast<GEditController*>(window->getOwner()) : nullptr;
        return owner ? dynamic_cast<PDeviceTreeController*>(owner->getActiveUnit()) : nullptr;
    }
    GTreeViewer* viewerOf(PDeviceTreeController* unit) { return unit->getExplorer()->getTreeView()->getViewer(); }

    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
};

// --- The informer -----------------------------------------------------------------------------

TEST_F(DeviceBrowserTest, ANodeListsBanksThenChildrenThenItsValuesUnderNameAndValue)
{
    auto* device = new RichDevice("Rich");
    // No tree is needed for listing children and choosing columns; the tests that read cells make
    // one, because cells are asked for by entry.
    PDeviceTreeInformer informer;
    EXPECT_EQ(childNames(informer, device),
              (Names{"bank Bank A", "bank Bank B", "node Child 1", "node Child 2", "node Child 3", "value 10", "value 11",
                     "value 12", "value 13"}));
    EXPECT_EQ(childNames(informer, device->banks[0]), Names{}); // banks list nothing here
    UColumnList columns;
    // The result tells whether the columns changed, not whether the object has any: true for the
    // first call, false when the same device is asked again, and true once more when the plain
    // node empties the list.
    EXPECT_TRUE(informer.getColumns(device, &columns, false));
    EXPECT_EQ(columnsOf(columns), (Names{"Name 180/50", "Value 90/50"}));
    EXPECT_EQ(informer.getCurrentColumns()->getFlags(), PDeviceTreeInformer::kListFlags);
    EXPECT_FALSE(informer.getColumns(device, &columns, false)); // already current
    // A plain node goes back to no columns.
    auto* plain = new PDeviceNode("Plain", nullptr);
    EXPECT_TRUE(informer.getColumns(plain, &columns, false));
    EXPECT_EQ(columns.countColumns(), 0);
    plain->release();
    device->release();
}

TEST_F(DeviceBrowserTest, AMidiDefinitionShowsItsFiltersBytesInTheMessageColumn)
{
    // This definition has MIDI parameters but no banks or child nodes, so its list consists of the
    // two filters in the order of getMidiParameter.
    auto* definition = new MidiDefinition("Synth");
    PDeviceTreeInformer informer;
    EXPECT_EQ(childNames(informer, definition), (Names{"MidiSpecificMessageFilter", "MidiSimpleMessageFilter"}));
    UColumnList columns;
    EXPECT_TRUE(informer.getColumns(definition, &columns, false));
    EXPECT_EQ(columnsOf(columns), (Names{"Name 180/50", "MIDI Message 280/50"}));

    auto* tree = new GTree(nullptr, definition, GTree::kRetainData);
    PDeviceTreeInformer cells(tree);
    // The tree pointer stays in use after this release, which works because the informer made on
    // the line before holds the tree. With kRetainData the tree counts its root object itself, so
    // the test still has its own reference to the definition to release at the end.
    tree->release();
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* named = tree->getRoot()->getFirstChild();
    GTreeEntry* plain = named->getNextSibling();
    CmStr text;
    ASSERT_TRUE(cells.getCellText(named, 1, text));
    EXPECT_STREQ(text.text(), "B0 07 7F ");
    // Three bytes take three characters each, two digits and a space, so the space after the last
    // byte is part of the text.
    EXPECT_EQ(std::string(text.text()).size(), 9u);
    ASSERT_TRUE(cells.getCellText(named, 0, text));
    EXPECT_STREQ(text.text(), "Volume");
    EXPECT_FALSE(cells.getCellText(plain, 0, text)); // no name of its own
    ASSERT_TRUE(cells.getCellText(plain, 1, text));
    EXPECT_STREQ(text.text(), "90 3C ");
    // The columns end at index 1 for a definition, so index 2 has no text.
    EXPECT_FALSE(cells.getCellText(named, 2, text));
    definition->release();
}

TEST_F(DeviceBrowserTest, ValueCellsShowTheParametersNameTextAndTag)
{
    auto* device = new RichDevice("Rich");
    auto* tree = new GTree(nullptr, device, GTree::kRetainData);
    PDeviceTreeInformer informer(tree);
    tree->release();
    tree->setExpanded(tree->getRoot(), true);
    // Values are listed after banks and children, so the last child is the fourth value, with tag
    // 13.
    GTreeEntry* value = tree->getRoot()->getLastChild();
    ASSERT_EQ(value->getDataObject(), &device->values[3]);
    const char* expected[] = {"Param 13", "30", "13"};
    // Text is answered for a third column, the tag, although getColumns sets up just Name and
    // Value for such a device. Index 3 is the first to be refused.
    for (int32_t column = 0; column < 3; ++column) {
        CmStr text;
        ASSERT_TRUE(informer.getCellText(value, column, text)) << column;
        EXPECT_STREQ(text.text(), expected[column]) << column;
    }
    CmStr text;
    EXPECT_FALSE(informer.getCellText(value, 3, text));
    EXPECT_FALSE(informer.getCellText(tree->getRoot()->getFirstChild(), 0, text)); // a bank: drawn elsewhere
    device->release();
}

TEST_F(DeviceBrowserTest, IconsExpansionRenamingAndRemovalFollowTheKinds)
{
    Bank bank("Bank", 1);
    auto* top = new MidiDefinition("Top", true);
    auto* inner = new MidiDefinition("Inner");
    auto* plain = new PDeviceNode("Plain", nullptr);
    auto* rich = new RichDevice("Rich");
    MidiSimpleMessageFilter filter;
    UIntValue value;
    // A bank's icon follows the open flag. For MIDI definitions isTopNode also decides, giving the
    // root icon to top and the ordinary one to inner. A plain node and a value have no icon name,
    // which callers must expect as null.
    EXPECT_STREQ(PDeviceTreeInformer::iconName(&bank, true), "bmDevtreePresetSlotOpen");
    EXPECT_STREQ(PDeviceTreeInformer::iconName(&bank, false), "bmDevtreePresetSlotClosed");
    EXPECT_STREQ(PDeviceTreeInformer::iconName(top, true), "bmDevtreeMidiDevRootOpen");
    EXPECT_STREQ(PDeviceTreeInformer::iconName(inner, false), "bmDevtreeMidiDevClosed");
    EXPECT_EQ(PDeviceTreeInformer::iconName(plain, true), nullptr);
    EXPECT_EQ(PDeviceTreeInformer::iconName(&value, true), nullptr);

    PDeviceTreeInformer informer;
    EXPECT_TRUE(informer.canExpand(rich, true));     // banks and children
    EXPECT_FALSE(informer.canExpand(plain, false));  // nothing at all
    EXPECT_FALSE(informer.canExpand(inner, true));   // only MIDI parameters: not while expanding
    EXPECT_TRUE(informer.canExpand(inner, false));
    EXPECT_FALSE(informer.canExpand(&bank, false));
    EXPECT_TRUE(informer.canRename(plain));
    EXPECT_FALSE(informer.canRename(&bank));
    EXPECT_TRUE(informer.setTitle(plain, "Renamed"));
    EXPECT_STREQ(plain->getName().text(), "Renamed");
    EXPECT_FALSE(informer.setTitle(&bank, "No"));
    // The second argument makes the difference for a filter, which may be removed when it is true
    // and not when it is false. A definition is allowed even with false, and a plain node is
    // refused even with true.
    EXPECT_TRUE(informer.allowsRemoval(inner, false));
    EXPECT_TRUE(informer.allowsRemoval(&filter, true));
    EXPECT_FALSE(informer.allowsRemoval(&filter, false));
    EXPECT_FALSE(informer.allowsRemoval(plain, true));
    for (CmObject* object : {static_cast<CmObject*>(top), static_cast<CmObject*>(inner), static_cast<CmObject*>(plain),
                             static_cast<CmObject*>(rich)})
        object->release();
}

TEST_F(DeviceBrowserTest, DropsAndDeletionsNeedTheManager)
{
    auto* moved = new MidiDefinition("Moved");
    auto* accepting = new PDeviceNode("Accepting", nullptr);
    auto* refusing = new PDeviceNode("Refusing", nullptr);
    auto* source = new PDeviceNode("Source", nullptr);
    auto* affected = new PDeviceNode("Affected", nullptr);
    // Makes collectTargets report this node, so an accepted drop has two objects to announce: the
    // source and this one.
    moved->affected = affected;
    PDeviceTreeInformer informer;
    CmLinkedList dragged;
    dragged.add(moved);

    // The node would accept this definition, so it is the missing manager that makes both calls
    // fail. The same drop is allowed once one is installed.
    EXPECT_FALSE(informer.canDrop(moved, accepting));
    EXPECT_FALSE(informer.deleteObjects(dragged, source));
    Manager manager;
    PMidiDeviceManager::install(&manager);
    EXPECT_TRUE(informer.canDrop(nullptr, accepting));
    EXPECT_TRUE(informer.canDrop(moved, accepting));
    EXPECT_FALSE(informer.canDrop(moved, refusing));
    EXPECT_FALSE(informer.canDrop(source, accepting)); // not a MIDI definition
    EXPECT_FALSE(informer.canDrop(moved, &dragged)); // not onto a node

    // dropObjects returns 0 for the refused drop and for the accepted one, so the pending count is
    // what tells them apart: it stays 0 here and becomes 2 after the next drop.
    EXPECT_EQ(informer.dropObjects(dragged, refusing, source), 0);
    EXPECT_EQ(informer.countPending(), 0);
    EXPECT_EQ(informer.dropObjects(dragged, accepting, source), 0);
    EXPECT_EQ(informer.countPending(), 2); // the source and what the move affects

    // The pending objects announce themselves on the next update.
    HintLog sourceLog, affectedLog;
    // The logs are attached after the drop, so what they record comes from the update alone: one
    // hint of 1 for each object.
    source->addDependent(&sourceLog);
    affected->addDependent(&affectedLog);
    informer.update(nullptr, 0);
    EXPECT_EQ(informer.countPending(), 0);
    EXPECT_EQ(sourceLog.hints, std::vector<int32_t>{1});
    EXPECT_EQ(affectedLog.hints, std::vector<int32_t>{1});
    source->removeDependent(&sourceLog);
    affected->removeDependent(&affectedLog);

    // A deletion keeps the removed node alive until the next update, and fails when one
    // removal does.
    auto* second = new MidiDefinition("Second");
    // The list now holds moved and second, and the manager refuses the latter. The call as a whole
    // fails, yet both nodes were asked for in order and both are kept until the update, so a
    // failed deletion needs that update as much as a successful one.
    dragged.add(second);
    manager.refuse = second;
    EXPECT_FALSE(informer.deleteObjects(dragged, source));
    EXPECT_EQ(manager.removed, (std::vector<PMidiDeviceNode*>{moved, second}));
    EXPECT_EQ(informer.countRemoved(), 2);
    // Checked straight after the failed call: a refusal must not leave the source with its
    // refreshes suppressed, or later changes to it would go unseen.
    EXPECT_FALSE(source->isRefreshSuppressed());
    informer.update(nullptr, 0);
    EXPECT_EQ(informer.countRemoved(), 0);
    manager.refuse = nullptr;
    CmLinkedList one;
    one.add(second);
    EXPECT_TRUE(informer.deleteObjects(one, source));
    CmLinkedList none;
    // With nothing to delete the answer is false, although no removal was refused.
    EXPECT_FALSE(informer.deleteObjects(none, source));
    // Lets the informer drop the node kept by the successful deletion before the test gives up its
    // own references below.
    informer.update(nullptr, 0);
    for (CmObject* object : {static_cast<CmObject*>(moved), static_cast<CmObject*>(second),
                             static_cast<CmObject*>(accepting), static_cast<CmObject*>(refusing),
                             static_cast<CmObject*>(source), static_cast<CmObject*>(affected)})
        object->release();
}

// --- The window -------------------------------------------------------------------------------

TEST_F(DeviceBrowserTest, OpeningTheBrowserTwiceKeepsOneWindow)
{
    // A first argument of 0 opens nothing, which the null result of findBrowser confirms. The
    // return value alone is not enough to know this, since 0 also comes back further down when the
    // browser is already open.
    EXPECT_EQ(PDeviceTreeController::openBrowser(model(), 0), 0);
    EXPECT_EQ(PDeviceTreeController::findBrowser(model()), nullptr);
    EXPECT_EQ(model()->openBrowser(1), 1); // through the opener the library installed
    UWindow* window = PDeviceTreeController::findBrowser(model());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getFrame().getWidth() > 0, true);
    CmStr title;
    ASSERT_NE(browserIn(window), nullptr);
    browserIn(window)->getTitle(title);
    EXPECT_STREQ(title.text(), "Device Browser");
    EXPECT_EQ(PDeviceTreeController::openBrowser(model(), 1), 0);
    // Looks through every plane of the desktop, since findBrowser returns a single window and
    // could not reveal a second one. Each window that holds a browser unit adds 1.
    int32_t browsers = 0;
    for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
        for (UWindow* w : desktop->getWindows(p))
            browsers += browserIn(w) != nullptr;
    EXPECT_EQ(browsers, 1);
    // Another model is not this browser's.
    PDeviceTree other;
    EXPECT_EQ(PDeviceTreeController::findBrowser(&other), nullptr);
}

TEST_F(DeviceBrowserTest, TheContextMenuOffersOpenPanelForANodeOnly)
{
    auto* device = new RichDevice("Rich");
    studio->addDevice(device, 0);
    ASSERT_EQ(model()->openBrowser(1), 1);
    PDeviceTreeController* unit = browserIn(PDeviceTreeController::findBrowser(model()));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getExplorer()->getSizeMode(), uint32_t(PDeviceTreeController::kExplorerSizeMode));
    GTree* tree = unit->getInformer()->getTree();
    EXPECT_EQ(tree->getRoot()->getDataObject(), model()->getRoot());
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* deviceEntry = tree->getRoot()->findChildFor(device);
    ASSERT_NE(deviceEntry, nullptr);
    tree->setExpanded(deviceEntry, true);
    // Banks come first among a device's children, so the first child is the entry of "Bank A". The
    // check that follows guards the cases below against a change of that order.
    GTreeEntry* bankEntry = deviceEntry->getFirstChild();
    ASSERT_EQ(bankEntry->getDataObject(), device->banks[0]);

    // One run of the menu: the entry to select, whether the menu already holds an item, and the
    // titles expected afterwards.
    struct Case {
        GTreeEntry* selected;
        bool prefilled;
        Names titles;
    };
    // The separator depends on the menu and the item on the selection. A menu that already has
    // "Other" gets a separator even for a bank, where nothing follows it; an empty menu gets none,
    // so the device yields just "Open Panel" and the bank nothing.
    const Case cases[] = {
        {deviceEntry, false, {"Open Panel"}},
        {deviceEntry, true, {"Other", UMenuItem::kSeparator, "Open Panel"}},
        {bankEntry, true, {"Other", UMenuItem::kSeparator}},
        {bankEntry, false, {}},
    };
    // The tree pane lists folders; the bank, which has no children here, is in the list pane.
    GFolderViewer* list = unit->getExplorer()->getFolderView()->getViewer();
    for (const Case& c : cases) {
        // Both panes are cleared because each keeps its own selection, and one left by the
        // previous case would count in this one.
        viewerOf(unit)->selectAll(false);
        list->selectAll(false);
        if (c.selected == deviceEntry) {
            viewerOf(unit)->selectEntry(deviceEntry, false, false);
        } else {
            list->openFolder(deviceEntry);
            // Cleared once more after the folder is opened, so that the bank is the single
            // selected object; the count of 1 checked below depends on it.
            viewerOf(unit)->selectAll(false);
            list->selectEntry(c.selected, false, false);
        }
        UContextMenu menu;
        if (c.prefilled)
            menu.appendItem("Other", 7);
        // The menu travels inside the message and the unit appends to it in place, so the test
        // reads the result from its own menu object.
        FMessage message(UContextMenu::kContextMenuMessage);
        message.setObject("ContextMenu", &menu, 0);
        unit->handleMessage(&message);
        Names titles;
        for (int32_t i = 0; i < menu.getMenu()->countItems(); ++i)
            titles.push_back(menu.getMenu()->getItem(i)->getTitle());
        EXPECT_EQ(titles, c.titles);
        CmLinkedList selected;
        unit->getInformer()->getSelection(selected, false, nullptr);
        EXPECT_EQ(selected.getCount(), 1);
        if (!titles.empty() && titles.back() == "Open Panel") {
            // The item must point back at the unit, because choosing it sends a menu command that
            // the unit's handleMessage answers by opening the panel.
            EXPECT_EQ(menu.getMenu()->getItem(menu.getMenu()->countItems() - 1)->getTarget(), unit);
        }
    }
}

// A node whose panel is a plain view, a window, or a view already in a window.
class PanelDevice : public PDevice {
public:
    enum class Kind { none, view, window, viewInWindow };
    PanelDevice(const char* name, Kind kind) : PDevice(name), kind_(kind) {}
    // Counts the requests and keeps the last view kind, so tests can see that a panel was asked
    // for even when none came back. Each result carries a reference for the caller.
    UView* createView(int32_t viewKind) override
    {
        ++asked;
        lastKind = viewKind;
        switch (kind_) {
        case Kind::none:
            return nullptr;
        case Kind::view:
            return new UView(URect(0, 0, 120, 80), "Panel View");
        case Kind::window:
            return new UWindow(URect(300, 300, 400, 360), 0, "Panel Window");
        case Kind::viewInWindow: {
            if (!host) {
                host = new UWindow(URect(200, 200, 300, 300), 0, "Host");
                inner = new UView(URect(0, 0, 50, 50), "Inner");
                host->addChild(inner);
            }
            // The host and its inner view are made once and reused. The other kinds return a new
            // object with its first reference, so the shared view has to be retained on every call
            // to give the caller one as well.
            inner->retain();
            return inner;
        }
        }
        return nullptr;
    }
    int32_t asked = 0;
    int32_t lastKind = -1;
    UWindow* host = nullptr;
    UView* inner = nullptr;

private:
    Kind kind_;
};

TEST_F(DeviceBrowserTest, DevicePanelsOpenAsWindowsOfTheirOwnOrTheirHosts)
{
    // The device is asked even though it has no panel: lastKind moves from -1 to 0, and the null
    // view becomes a null window.
    PanelDevice none("None", PanelDevice::Kind::none);
    EXPECT_EQ(PDeviceTreeController::openDevicePanel(model(), &none, true), nullptr);
    EXPECT_EQ(none.lastKind, 0);

    PanelDevice view("View", PanelDevice::Kind::view);
    // A plain view is wrapped in a new window at (100, 100) that takes over the view's name. The
    // view sits at the left edge inside and keeps its width of 120.
    UWindow* made = PDeviceTreeController::openDevicePanel(model(), &view, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFrame().left, 100);
    EXPECT_EQ(made->getFrame().top, 100);
    EXPECT_STREQ(made->getName().text(), "Panel View");
    EXPECT_TRUE(desktop->containsWindow(made));
    ASSERT_EQ(made->getChildCount(), 1);
    EXPECT_EQ(made->getFirstChild()->getFrame().left, 0);
    EXPECT_EQ(made->getFirstChild()->getFrame().getWidth(), 120);

    PanelDevice window("Window", PanelDevice::Kind::window);
    // A device that hands out a window gets that very window shown, not a second one around it;
    // the name "Panel Window" proves it.
    UWindow* own = PDeviceTreeController::openDevicePanel(model(), &window, true);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->getName().text(), "Panel Window");
    EXPECT_TRUE(desktop->containsWindow(own));

    PanelDevice hosted("Hosted", PanelDevice::Kind::viewInWindow);
    // For a view that already sits in a window, the result is that host window and no new one is
    // made.
    EXPECT_EQ(PDeviceTreeController::openDevicePanel(model(), &hosted, false), hosted.host);
    hosted.host->release();

    // From a selection, only when its first element is a device node.
    CmLinkedList selection;
    UIntValue value;
    selection.add(&value);
    selection.add(&view);
    // The value comes first, so the view behind it is not considered: its count stays at the 1
    // from the direct call above. With the node first in the next list, the count for none rises
    // from 1 to 2.
    EXPECT_EQ(PDeviceTreeController::openPanelForSelection(model(), &selection), 0);
    EXPECT_EQ(view.asked, 1);
    CmLinkedList nodeFirst;
    nodeFirst.add(&none);
    PDeviceTreeController::openPanelForSelection(model(), &nodeFirst);
    EXPECT_EQ(none.asked, 2);
}

// Records the rows it redraws.
class RecordingBrowser : public PDeviceTreeController {
public:
    // Notes the entry and then lets the base class redraw as usual, so the test watches the real
    // path without changing it.
    void redrawEntry(GTreeEntry* entry) override
    {
        redrawn.push_back(entry);
        PDeviceTreeController::redrawEntry(entry);
    }
    std::vector<GTreeEntry*> redrawn;
};

TEST_F(DeviceBrowserTest, AValueChangedElsewhereRedrawsItsRow)
{
    auto* device = new RichDevice("Rich");
    studio->addDevice(device, 0);
    // The controller is put together by hand because the unit has to be the recording subclass,
    // which openBrowser has no way to be given. The local reference is released after addUnit, and
    // the controller keeps the unit alive while the test goes on using it.
    auto* controller = new GEditController();
    auto* unit = new RecordingBrowser();
    controller->addUnit(unit);
    unit->release();
    UWindow* window = controller->openWindow(URect(100, 100, 600, 500), PDeviceTreeController::kWindowFlags);
    ASSERT_NE(window, nullptr);
    GTree* tree = unit->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* deviceEntry = tree->getRoot()->findChildFor(device);
    ASSERT_NE(deviceEntry, nullptr);
    tree->setExpanded(deviceEntry, true);
    GTreeViewer* viewer = viewerOf(unit);
    viewer->setCurrentEntry(deviceEntry, true);
    viewer->changed(1); // the viewer tells its dependents of the new current entry
    EXPECT_EQ(unit->getObservedNode(), device);

    device->values[2].changeValue(99); // as a panel would
    // The change reaches the browser through the deferred updates, so the test flushes the table
    // itself before it looks at the redrawn rows.
    FDependencies::getTable().flushDeferred(nullptr);
    // These three checks come before the count so that a failure shows which condition broke: the
    // current entry, the observed node or the row of the value.
    ASSERT_EQ(viewer->getCurrentEntry(), deviceEntry);
    ASSERT_EQ(unit->getObservedNode(), device);
    ASSERT_NE(deviceEntry->findChildFor(&device->values[2]), nullptr);
    // Of the four value rows exactly one is redrawn, the one with tag 12.
    ASSERT_EQ(unit->redrawn.size(), 1u);
    EXPECT_EQ(unit->redrawn[0]->getDataObject(), &device->values[2]);

    // A node without parameters is not observed.
    GTreeEntry* child = deviceEntry->findChildFor(device->getChild(0));
    ASSERT_NE(child, nullptr);
    viewer->setCurrentEntry(child, true);
    viewer->changed(1);
    EXPECT_EQ(unit->getObservedNode(), nullptr);
    // The same value changes again, but the current entry is now a child without parameters. The
    // count stays at 1, which shows that the browser has stopped listening to the device and not
    // merely moved on.
    device->values[2].changeValue(5);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(unit->redrawn.size(), 1u);
    controller->release();
}

}} // namespace
} // namespace lumetra


namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(DeviceBrowserTest, TheOpenPanelItemOpensTheSelectedNodesPanel)
{
    auto* device = new PanelDevice("Panelled", PanelDevice::Kind::view);
    studio->addDevice(device, 0);
    ASSERT_EQ(model()->openBrowser(1), 1);
    PDeviceTreeController* unit = browserIn(PDeviceTreeController::findBrowser(model()));
    ASSERT_NE(unit, nullptr);
    GTree* tree = unit->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* entry = tree->getRoot()->findChildFor(device);
    ASSERT_NE(entry, nullptr);

    // Tag 0 is the command of the Open Panel item. handleMessage answers true in all three calls
    // of this test, whether or not a panel opens, so the evidence is the device's count of
    // createView calls.
    FMessage other(UController::kMenuCommandMessage);
    other.setInt("Tag", 0);
    EXPECT_TRUE(unit->handleMessage(&other)); // nothing selected: nothing opens
    EXPECT_EQ(device->asked, 0);

    viewerOf(unit)->selectEntry(entry, false, false);
    FMessage tagged(UController::kMenuCommandMessage);
    tagged.setInt("Tag", 5);
    EXPECT_TRUE(unit->handleMessage(&tagged)); // another item's tag
    EXPECT_EQ(device->asked, 0);
    FMessage open(UController::kMenuCommandMessage);
    open.setInt("Tag", 0);
    EXPECT_TRUE(unit->handleMessage(&open));
    EXPECT_EQ(device->asked, 1);
    // The panel is looked for by name in every plane: its window is made around the device's view
    // and takes the name "Panel View" from it.
    bool panelShown = false;
    for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
        for (UWindow* w : desktop->getWindows(p))
            panelShown = panelShown || w->getName().compare("Panel View") == 0;
    EXPECT_TRUE(panelShown);
}

}} // namespace
} // namespace lumetra
