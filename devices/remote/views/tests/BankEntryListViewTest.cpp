// The generic remote's bank table: the cells over the shown bank, the device, channel,
// value and flags menus by real clicks, the replacement of a row's entry, and the bank
// menu's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/tests/RemoteTableTest.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UColumnList.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Def = PUniBankEntryListDef;
using View = PUniBankEntryListView;
using ValueEntry = PUniRemoteBankValueEntry;
using CommandEntry = PUniRemoteBankCommandEntry;

// A mixer's strip: its volume and pan, and its own number beside its place.
class Strip : public PChannel {
public:
    // The number is the strip's own and may differ from its place in the device: the numbered desk
    // below has numbers 5 and 9 at places 0 and 1.
    Strip(const char* name, PDevice* device, int32_t number) : PChannel(name, device) { setSetNumber(number); }
    // The count is answered directly and everything else goes to the table through handleRequest.
    // The 2 stands in both places and must match the table's rows.
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override
    {
        static const PParameterEntry table[] = {
            {1025, &parameterValue<Strip, &Strip::volume>, "Volume", nullptr, nullptr, 0, 0},
            {1026, &parameterValue<Strip, &Strip::pan>, "Pan", nullptr, nullptr, 0, 0},
        };
        return kind == kQueryCount ? 2 : handleRequest(this, kind, tag, name, table, 2);
    }
    UIntValue volume{0, 127};
    UIntValue pan{0, 127};
};

// A device with a master level, channels, and (when asked) a selected-channel number.
class Desk : public PDevice {
public:
    // Makes one strip for each number given, titled by place: {5, 9} gives "Strip 1" with number 5
    // and "Strip 2" with number 9.
    Desk(const char* name, bool selection, std::vector<int32_t> numbers, bool master = true)
        : PDevice(name), selection_(selection), master_(master)
    {
        for (size_t i = 0; i < numbers.size(); ++i)
            addChannel(new Strip(("Strip " + std::to_string(i + 1)).c_str(), this, numbers[i]));
    }
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override
    {
        static const PParameterEntry table[] = {
            {1025, &parameterValue<Desk, &Desk::master>, "Master", nullptr, nullptr, 0, 0},
            {4000, &parameterValue<Desk, &Desk::selected>, "Selected Channel", nullptr, nullptr, 0, 0},
        };
        // The count cuts the table short from the end, so "Master" must stay the first row:
        // without a selection only it remains. Without a master nothing is left, whatever the
        // selection says.
        const int32_t count = master_ ? (selection_ ? 2 : 1) : 0;
        return kind == kQueryCount ? count : handleRequest(this, kind, tag, name, table, count);
    }
    UIntValue master{0, 127};
    UIntValue selected{0, 7};

private:
    bool selection_;
    bool master_;
};

// Puts a bank table over five desks that differ in what they offer, with an empty bank shown.
// Tests choose through real clicks where they can and read the results back from the table's
// definition and the bank's entries.
class BankEntryListTest : public RemoteTableTest {
protected:
    BankEntryListTest()
    {
        // The order matters, since tests choose devices by menu position. After the two fixed
        // items come "Desk" at 2, "Plain" at 3 and the numbered desk at 4; the hidden and the
        // silent one take no place.
        for (PDevice* device : {static_cast<PDevice*>(new Desk("Desk", true, {0, 1})),
                                static_cast<PDevice*>(new Desk("Plain", false, {0})),
                                static_cast<PDevice*>(new Desk(PUniBankEntryListDef::kHiddenDevice, true, {0})),
                                static_cast<PDevice*>(new Desk("Silent", false, {}, false)),
                                static_cast<PDevice*>(new Desk(PUniRemoteBank::kNumberedChannelsDevice, false, {5, 9}))})
            studio->addDevice(device, 0);
        // A bank of its own: every row starts without an entry.
        remote->addBank(nullptr);
        // The new bank is the last one. With four banks in the default map it has index 4, the
        // maximum that the command test counts on.
        remote->selectBank(remote->getBankCount() - 1);
        view = new View(remote);
        window->addChild(view);
        run();
    }
    // The view is taken out of the window before the fixture gives up its own reference. This runs
    // before the base fixture's destructor, so the window is still there.
    ~BankEntryListTest() override
    {
        if (view) {
            window->removeChild(view);
            view->release();
        }
    }
    Def* def() const { return view->getDefinition(); }
    // Asked of the definition each time, so after a bank is added or deleted this is the bank now
    // shown.
    PUniRemoteBank* bank() const { return def()->getBank(); }
    // Reads the five cell texts from the definition, not from the screen, so rows out of sight or
    // out of range can be asked for too.
    std::vector<std::string> row(int32_t r) const
    {
        std::vector<std::string> texts;
        for (int32_t column = 0; column < Def::kColumnCount; ++column)
            texts.emplace_back(def()->getCellText(column, r).text());
        return texts;
    }
    // An empty list also stands for a cell without a menu. The menu made here belongs to the
    // caller and is released once its titles are copied.
    std::vector<std::string> items(int32_t column, int32_t r) const
    {
        std::vector<std::string> titles;
        if (UMenu* menu = def()->makeMenu(column, r)) {
            for (int32_t i = 0; i < menu->countItems(); ++i)
                titles.push_back(menu->getItem(i)->getTitle());
            menu->release();
        }
        return titles;
    }
    // The entry counts from 0 within the menu, and -1 dismisses the menu without a choice. The
    // helper gets a maker for the same menu that the click opens.
    void chooseInCell(int32_t column, int32_t r, int32_t entry)
    {
        chooseInTableCell(view->getTable(), [this, column, r] { return def()->makeMenu(column, r); }, column, r, entry);
    }
    // The number of changes the table announced to its parent.
    int32_t parentChanges() const { return parentWatch.changes; }

    // Adds one for each notice with hint 1 and ignores other hints. A test that attaches it must
    // detach it again before the fixture's members go.
    struct Watch : public CmObject {
        void update(CmObject*, int32_t hint) override { changes += hint == 1; }
        int32_t changes = 0;
    } parentWatch;
    View* view = nullptr;
};

// The column widths add up to 480 of the view's 500. The row count comes from the control map and
// not from the bank, which has no entries yet.
TEST_F(BankEntryListTest, TheTableHasItsFiveColumnsARowPerControlAndItsButtons)
{
    UColumnList* columns = view->getTable()->getColumnList();
    ASSERT_EQ(columns->countColumns(), Def::kColumnCount);
    const char* titles[] = {"Control Name", "Device", "Channel/Category", "Value/Action", "Flags"};
    const int32_t widths[] = {80, 120, 100, 100, 80};
    for (int32_t i = 0; i < Def::kColumnCount; ++i) {
        EXPECT_STREQ(columns->getColumnAt(i)->getTitle().text(), titles[i]);
        EXPECT_EQ(columns->getColumnAt(i)->getWidth(), widths[i]);
    }
    EXPECT_EQ(view->getFrame(), URect(0, 0, 500, 240));
    EXPECT_EQ(view->getTable()->getRowCount(), remote->getControlMap()->getControlCount());
    EXPECT_STREQ(view->getButton(View::kRenameTag)->getName().text(), "Rename");
    EXPECT_STREQ(view->getButton(View::kAddTag)->getName().text(), "Add");
    EXPECT_STREQ(view->getButton(View::kDeleteTag)->getName().text(), "Delete");
    ASSERT_NE(view->getBankMenu(), nullptr);
    // The view has to answer this message as handled even though nothing was edited before it.
    FMessage apply("Apply");
    EXPECT_TRUE(view->handleMessage(&apply));
}

TEST_F(BankEntryListTest, ARowWithoutAnEntryShowsNotAssignedAndItsOtherCellsDoNothing)
{
    CmStr control;
    ASSERT_TRUE(bank()->getControlName(0, control));
    EXPECT_EQ(row(0), (std::vector<std::string>{control.text(), "Not Assigned", "", "", ""}));
    // Watching both the window and the view means that a notice from either would be counted, so
    // the 0 below covers both.
    window->addDependent(&parentWatch);
    view->addDependent(&parentWatch);
    // Each cell is tried in both ways: it makes no menu, and a click handed to editCell is not
    // taken.
    for (int32_t column : {Def::kChannel, Def::kValue, Def::kFlags}) {
        EXPECT_EQ(def()->makeMenu(column, 0), nullptr) << column;
        URect cell;
        view->getTable()->getMatrixClient()->getCellRect(column, 0, cell);
        EXPECT_FALSE(def()->editCell(cell, column, 0, false)) << column;
    }
    EXPECT_EQ(parentChanges(), 0);
    // Rows count from 0, so the row count itself is the first index past the end.
    const int32_t beyond = view->getTable()->getRowCount();
    EXPECT_EQ(row(beyond)[0], "---");
    EXPECT_EQ(def()->makeMenu(Def::kDevice, beyond), nullptr) << "a row beyond the map";
    view->removeDependent(&parentWatch);
    window->removeDependent(&parentWatch);
}

TEST_F(BankEntryListTest, TheDeviceMenuOffersTheDevicesWithChannelsOrParametersButTheHiddenOne)
{
    // "Silent" is missing because it has neither channels nor parameters. The hidden device has
    // both and is left out by its name alone.
    EXPECT_EQ(items(Def::kDevice, 0),
              (std::vector<std::string>{"Not Assigned", "Command", "Desk", "Plain", "Yamaha DS2416"}));
}

TEST_F(BankEntryListTest, ChoosingADeviceByClicksMakesAValueEntryAndNamesTheDeviceOnce)
{
    view->addDependent(&parentWatch);
    // Entry 2 is "Desk", after "Not Assigned" and "Command".
    chooseInCell(Def::kDevice, 0, 2);
    ASSERT_NE(dynamic_cast<ValueEntry*>(def()->getEntry(0)), nullptr);
    EXPECT_EQ(row(0)[1], "Desk");
    EXPECT_EQ(row(0)[2], "Strip 1") << "channel 0 until one is chosen";
    EXPECT_EQ(parentChanges(), 1);
    chooseInCell(Def::kDevice, 1, 2);
    chooseInCell(Def::kDevice, 2, 3);
    // An entry stores an index into the bank's own device list, not into the studio. The second
    // choice of "Desk" finds index 0 again, and "Plain" is added as index 1.
    EXPECT_EQ(bank()->getDeviceCount(), 2) << "Desk once, then Plain";
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(1))->device, 0);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(2))->device, 1);
    // A menu dismissed changes nothing and still tells the parent.
    chooseInCell(Def::kDevice, 0, -1);
    EXPECT_EQ(row(0)[1], "Desk");
    // Three choices and one dismissed menu make four notices.
    EXPECT_EQ(parentChanges(), 4);
    view->removeDependent(&parentWatch);
}

TEST_F(BankEntryListTest, ChannelsValuesAndFlagsOfAValueEntryByClicks)
{
    chooseInCell(Def::kDevice, 0, 2); // Desk
    EXPECT_EQ(items(Def::kChannel, 0), (std::vector<std::string>{"Device", "Selected", "Strip 1", "Strip 2"}));
    // Two fixed items come before the strips, so entry 3 is the strip at place 1.
    chooseInCell(Def::kChannel, 0, 3);
    EXPECT_EQ(row(0)[2], "Strip 2");
    EXPECT_EQ(items(Def::kValue, 0), (std::vector<std::string>{"Volume", "Pan"}));
    chooseInCell(Def::kValue, 0, 1);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(0))->tag, 1026);
    EXPECT_EQ(row(0)[3], "Pan");
    // Entry 0 points the row at the device itself, and the value menu then lists the desk's own
    // parameters instead of a strip's.
    chooseInCell(Def::kChannel, 0, 0);
    EXPECT_EQ(row(0)[2], "Device");
    EXPECT_EQ(items(Def::kValue, 0), (std::vector<std::string>{"Selected Channel", "Master", "Selected Channel"}))
        << "the selection first, then every parameter";
    // The first item is the selected-channel parameter, tag 4000, put ahead of the full list.
    // "Master" comes first in the desk's own table but is item 1 here.
    chooseInCell(Def::kValue, 0, 0);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(0))->tag, 4000);
    chooseInCell(Def::kChannel, 0, 1);
    EXPECT_EQ(row(0)[2], "Selected");
    // Each choice flips one bit and leaves the other alone: entry 1 is kToggle and entry 2
    // kNotAutomated. Choosing entry 1 a second time therefore leaves kNotAutomated by itself.
    chooseInCell(Def::kFlags, 0, 1);
    chooseInCell(Def::kFlags, 0, 2);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(0))->flags, ValueEntry::kToggle | ValueEntry::kNotAutomated);
    chooseInCell(Def::kFlags, 0, 1);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(0))->flags, ValueEntry::kNotAutomated);
}

TEST_F(BankEntryListTest, SelectedIsDisabledWithoutASelectionAndNumberedChannelsKeepTheirOwnNumbers)
{
    chooseInCell(Def::kDevice, 0, 3); // Plain
    // The menu is made directly because the titles from items() do not tell whether an item is
    // enabled. Item 1 is "Selected", which "Plain" cannot offer without a selected-channel
    // parameter.
    UMenu* menu = def()->makeMenu(Def::kChannel, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->getItem(1)->isEnabled());
    menu->release();
    // Calling choose() goes round the disabled menu item, so this shows that the definition itself
    // refuses the choice and the channel stays 0.
    def()->choose(Def::kChannel, 0, 1);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(0))->channel, 0) << "a disabled choice changes nothing";

    chooseInCell(Def::kDevice, 1, 4); // Yamaha DS2416, channels numbered 5 and 9
    // Entry 3 is again the strip at place 1, but the entry must store its own number, 9. The cell
    // then has to find the strip by that number to show "Strip 2".
    chooseInCell(Def::kChannel, 1, 3);
    EXPECT_EQ(dynamic_cast<ValueEntry*>(def()->getEntry(1))->channel, 9);
    EXPECT_EQ(row(1)[2], "Strip 2");
    EXPECT_EQ(items(Def::kValue, 1), (std::vector<std::string>{"Volume", "Pan"}));
}

TEST_F(BankEntryListTest, CommandEntriesChooseCategoriesAndTheRemoteActions)
{
    chooseInCell(Def::kDevice, 0, 1);
    // The pointer is kept for the whole test, since later steps check that the same entry is still
    // in place.
    auto* command = dynamic_cast<CommandEntry*>(def()->getEntry(0));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(row(0)[1], "Command");
    EXPECT_EQ(command->flags, CommandEntry::kPushButton);
    const std::vector<std::string> categories = items(Def::kChannel, 0);
    ASSERT_GE(categories.size(), 2u);
    EXPECT_EQ(categories.front(), "Not Assigned");
    EXPECT_EQ(categories.back(), "Remote");
    // How many categories come between is left open, so "Remote" is chosen as the last item and
    // not by a fixed number.
    def()->choose(Def::kChannel, 0, int32_t(categories.size()) - 1);
    EXPECT_STREQ(command->category.text(), "Remote");
    // Banks 0 up to and including the bank number's maximum: the four of the default map
    // and the fixture's own.
    ASSERT_EQ(remote->getBankValue()->getMax(), 4);
    const std::vector<std::string> actions = items(Def::kValue, 0);
    // Two stepping actions and the five banks 0 to 4 make seven, so item 2 is bank 0.
    ASSERT_EQ(actions.size(), 7u);
    EXPECT_EQ(actions[0], "Bank Increment");
    EXPECT_EQ(actions[1], "Bank Decrement");
    EXPECT_EQ(actions[2], remote->getBankName(0).text());
    chooseInCell(Def::kValue, 0, 1);
    EXPECT_STREQ(command->action.text(), "Bank Decrement");
    chooseInCell(Def::kValue, 0, 2);
    EXPECT_STREQ(command->action.text(), remote->getBankName(0).text());
    EXPECT_EQ(row(0)[3], remote->getBankName(0).text());
    // "Command" again keeps the entry with its category and action.
    chooseInCell(Def::kDevice, 0, 1);
    EXPECT_EQ(def()->getEntry(0), command);
    EXPECT_STREQ(command->category.text(), "Remote");
    EXPECT_EQ(def()->makeMenu(Def::kFlags, 0), nullptr) << "only value entries have flags to choose";
    // "Not Assigned" takes the command's place with a plain entry.
    chooseInCell(Def::kDevice, 0, 0);
    ASSERT_NE(def()->getEntry(0), nullptr);
    // The row keeps an entry, now of the empty kind. The cell reads "Not Assigned" for this as
    // well as for a row that has no entry at all.
    EXPECT_EQ(def()->getEntry(0)->getKind(), PUniDescription::kKindEmpty);
    EXPECT_EQ(row(0)[1], "Not Assigned");
}

// Works on the bank's description directly, without clicks, because the table offers no way to
// reach a row with an empty list or with several entries.
TEST_F(BankEntryListTest, AReplacementOnAnEmptyRowListIsAddedAndEveryReplacementBecomesTheCurrentEntry)
{
    PUniBankDescription* description = bank()->getDescription();
    // A row whose list has lost its only entry.
    ASSERT_TRUE(description->addEntry(0, new PUniDescription(-1)));
    description->getRow(0)->removeAt(0);
    ASSERT_EQ(description->getRow(0)->getCount(), 0);
    auto* first = new ValueEntry(-1, 1025, 0, 0, 0);
    ASSERT_TRUE(description->replaceEntry(0, first));
    EXPECT_EQ(description->getRow(0)->getCount(), 1);
    EXPECT_EQ(description->getEntry(0, -1), first);
    // The shown entry of a row with a current one is replaced in its place.
    ASSERT_TRUE(description->addEntry(0, new CommandEntry(-1, "", "", 1)));
    description->getRow(0)->current = description->getRow(0)->entryAt(1);
    auto* second = new ValueEntry(-1, 1026, 0, 0, 0);
    // The current entry is the one at index 1, so the replacement goes there. The entry at index 0
    // and the count of 2 must not change.
    ASSERT_TRUE(description->replaceEntry(0, second));
    EXPECT_EQ(description->getRow(0)->getCount(), 2);
    EXPECT_EQ(description->getRow(0)->entryAt(0), first);
    EXPECT_EQ(description->getRow(0)->entryAt(1), second);
    // The row's current pointer has to move along with the replacement, or it would still point at
    // the entry taken out.
    EXPECT_EQ(description->getRow(0)->current, second) << "not the released command";
    // A negative row is refused. The entry passed is null, so the refusal leaves nothing behind to
    // release.
    EXPECT_FALSE(description->replaceEntry(-1, nullptr));
}

TEST_F(BankEntryListTest, AddShowsANewBankRenameNamesItAndDeleteKeepsTheLast)
{
    // The count before the click is also the index of the new bank: with banks 0 to 4 the added
    // one is 5.
    const int32_t banks = remote->getBankCount();
    click(view->getButton(View::kAddTag));
    ASSERT_EQ(remote->getBankCount(), banks + 1);
    EXPECT_EQ(bank(), remote->getBank(banks));
    EXPECT_EQ(remote->getBankValue()->getValue(), banks);
    click(view->getButton(View::kRenameTag));
    ASSERT_NE(view->getNameField(), nullptr);
    // The text is set on the field's value instead of being typed, which still takes the path from
    // the name field to the bank.
    auto* name = dynamic_cast<UStringValue*>(view->getNameField()->getValue());
    ASSERT_NE(name, nullptr);
    name->changeText("Faders");
    EXPECT_STREQ(remote->getBankName(banks).text(), "Faders");
    CmStr shown;
    // The bank value must give the new name as its text too, since the bank menus are built on
    // that value.
    remote->getBankValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "Faders");
    click(view->getButton(View::kDeleteTag));
    EXPECT_EQ(remote->getBankCount(), banks);
    // Deleting the last bank leaves the old number out of range, so the number and the table must
    // both move to a bank that still exists.
    EXPECT_EQ(bank(), remote->getBank(remote->getBankValue()->getValue())) << "the table follows the bank number";
    while (remote->getBankCount() > 1)
        click(view->getButton(View::kDeleteTag));
    // One more click than there are banks to remove; this one has to be refused.
    click(view->getButton(View::kDeleteTag));
    EXPECT_EQ(remote->getBankCount(), 1) << "the last bank stays";
}

TEST_F(BankEntryListTest, ARemoteGoneLeavesAnEmptyTable)
{
    // The view is left alive on purpose while its remote goes. The pointer is cleared so that
    // nothing here uses the released remote again.
    remote->release();
    remote = nullptr;
    EXPECT_EQ(view->getTable()->getRowCount(), 0);
    EXPECT_EQ(def()->getBank(), nullptr);
    EXPECT_EQ(def()->makeMenu(Def::kDevice, 0), nullptr);
    // Nothing is checked after this click; the test passes if the button copes without a bank or a
    // remote.
    click(view->getButton(View::kAddTag));
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
