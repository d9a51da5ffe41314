// The generic remote's control table and page: which view each kind answers, the cells over
// the control map, the status, channel and flags menus by real clicks, and the buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/PUniCtrlEntryListView.h"
#include "devices/remote/views/PUniRemoteContainerView.h"
#include "devices/remote/views/tests/RemoteTableTest.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Def = PUniCtrlEntryListDef;
using View = PUniCtrlEntryListView;

// Puts a control table over the remote's control map in a window. Tests click and type through the
// host, queue answers for file dialogs in "files" and read what the user was told from "alerts".
class CtrlEntryListTest : public RemoteTableTest {
protected:
    CtrlEntryListTest()
    {
        view = new View(remote);
        window->addChild(view);
        run();
    }
    // The view leaves the window before the fixture's own reference is released; the base fixture,
    // destroyed afterwards, still holds the window at this point.
    ~CtrlEntryListTest() override
    {
        if (view) {
            window->removeChild(view);
            view->release();
        }
    }
    // Dereferences without a check, so it may be used only while the remote is alive. The test
    // that releases the remote asks the view instead.
    PUniRemoteControlMap& map() const { return *remote->getControlMap(); }
    // Texts come from the definition, as the table would draw them. An index outside the map is
    // allowed and gives six empty texts.
    std::vector<std::string> row(int32_t r) const
    {
        std::vector<std::string> texts;
        for (int32_t column = 0; column < Def::kColumnCount; ++column)
            texts.emplace_back(view->getDefinition()->getCellText(column, r).text());
        return texts;
    }
    // The maker always asks for row 0's menu, even when chooseInCell clicks another row. That
    // rests on a column's menu having the same entries in both rows.
    MenuMaker menuOf(int32_t column)
    {
        return [this, column] { return view->getDefinition()->makeMenu(column, 0); };
    }
    // This overload hides the base one, so the base must be named for the call to reach it.
    int32_t menuItemHeight(int32_t column) { return RemoteTableTest::menuItemHeight(menuOf(column)); }
    void chooseInCell(int32_t column, int32_t r, int32_t entry)
    {
        chooseInTableCell(view->getTable(), menuOf(column), column, r, entry);
    }

    TempFolder dir;
    View* view = nullptr;
};

TEST_F(CtrlEntryListTest, EachKindAnswersItsView)
{
    // A view from createView belongs to the caller, so each one made in this test is released
    // here.
    UView* page = remote->createView(PRemote::kSetupPageKind);
    ASSERT_NE(dynamic_cast<PUniRemoteContainerView*>(page), nullptr);
    std::vector<UView*> children;
    page->getChildren(children);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(dynamic_cast<PMidiSetupView*>(children[0]), nullptr) << "the ports come first";
    EXPECT_NE(dynamic_cast<View*>(children[1]), nullptr);
    EXPECT_NE(dynamic_cast<PUniBankEntryListView*>(children[2]), nullptr);
    // The page must be exactly as tall as its three parts, with no gap between them.
    EXPECT_EQ(page->getFrame().getHeight(), children[0]->getFrame().getHeight() + children[1]->getFrame().getHeight() +
                                                children[2]->getFrame().getHeight());
    page->release();
    UView* list = remote->createView(PUniRemote::kControlListKind);
    EXPECT_NE(dynamic_cast<View*>(list), nullptr);
    if (list)
        list->release();
    UView* banks = remote->createView(PUniRemote::kBankListKind);
    EXPECT_NE(dynamic_cast<PUniBankEntryListView*>(banks), nullptr);
    if (banks)
        banks->release();
    // These are the neighbours of 101, 2000 and 2001, along with 1 and a negative number. Kind 0
    // is left out because it answers the status window.
    for (int32_t kind : {1, 100, 102, 1999, 2002, -1})
        EXPECT_EQ(remote->createView(kind), nullptr) << kind;
}

TEST_F(CtrlEntryListTest, TheTableHasSixColumnsOfEightyAndARowPerControl)
{
    // Six columns of 80 take 480 of the view's 500.
    EXPECT_EQ(view->getFrame().getWidth(), 500);
    EXPECT_EQ(view->getFrame().getHeight(), 240);
    UColumnList* columns = view->getTable()->getColumnList();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->countColumns(), 6);
    const char* titles[] = {"Control Name", "MIDI Status", "MIDI Channel", "Address", "Max. Value", "Flags"};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(columns->getColumnAt(i)->getTitle().text(), titles[i]);
        EXPECT_EQ(columns->getColumnAt(i)->getWidth(), 80);
    }
    EXPECT_EQ(view->getTable()->getRowCount(), map().getControlCount());
    const PUniRemoteControlEntry* first = map().getControl(0);
    ASSERT_NE(first, nullptr);
    CmStr status, flags;
    first->getStatusText(status);
    first->getFlagsText(flags);
    // The expected texts are built from the map's own entry. The channel is stored from 0 and
    // shown from 1, so a stored 3 reads "4".
    EXPECT_EQ(row(0), (std::vector<std::string>{first->name.text(), status.text(), std::to_string(first->channel + 1),
                                                std::to_string(first->address), std::to_string(first->max),
                                                flags.text()}));
    EXPECT_EQ(row(map().getControlCount()), std::vector<std::string>(6, "")) << "past the last row";
    EXPECT_EQ(row(-1), std::vector<std::string>(6, ""));
}

TEST_F(CtrlEntryListTest, AddWithoutASelectionAppendsUntitledThatReceivesNothing)
{
    // The count before the click is also the index of the row that Add appends.
    const int32_t before = map().getControlCount();
    // A bank's description has a row for each control, so it must grow with the map even though
    // only the control table was used.
    const int32_t bankRows = remote->getBank(0)->getDescription()->getRowCount();
    click(view->getButton(View::kAddTag));
    ASSERT_EQ(map().getControlCount(), before + 1);
    EXPECT_EQ(view->getTable()->getRowCount(), before + 1);
    // No flag set: the flags column shows three blank letters.
    EXPECT_EQ(row(before), (std::vector<std::string>{"Untitled", "Controller", "1", "0", "127", " , , "}));
    EXPECT_EQ(map().getControl(before)->flags, 0u);
    EXPECT_EQ(remote->getBank(0)->getDescription()->getRowCount(), bankRows + 1) << "every bank follows the map";
}

TEST_F(CtrlEntryListTest, AddWithARowSelectedCopiesItAndNameLookupsFindTheFirst)
{
    const int32_t before = map().getControlCount();
    // With row 2 selected, Add copies that control to the end of the map, and two controls then
    // share a name. The lookup must still answer 2 and not the copy's index.
    view->getTable()->selectRow(2);
    const std::vector<std::string> selected = row(2);
    click(view->getButton(View::kAddTag));
    ASSERT_EQ(map().getControlCount(), before + 1);
    EXPECT_EQ(row(before), selected);
    EXPECT_EQ(map().findControlByName(selected[0].c_str()), 2);
}

TEST_F(CtrlEntryListTest, DeleteRemovesTheSelectedControlAndWithoutOneNothing)
{
    const int32_t before = map().getControlCount();
    // No row is selected yet, so this first click must leave the count alone.
    click(view->getButton(View::kDeleteTag));
    EXPECT_EQ(map().getControlCount(), before);
    // Taken before the deletion, because the control from row 1 moves up into row 0.
    const std::vector<std::string> next = row(1);
    view->getTable()->selectRow(0);
    click(view->getButton(View::kDeleteTag));
    EXPECT_EQ(map().getControlCount(), before - 1);
    EXPECT_EQ(view->getTable()->getRowCount(), before - 1);
    EXPECT_EQ(row(0), next);
    // The selection is dropped and does not pass to the row that moved up, so a second click on
    // Delete would not remove that one as well.
    EXPECT_EQ(view->getSelectedRow(), -1);
}

TEST_F(CtrlEntryListTest, LearnBeforeAnyMessageChangesNothing)
{
    // A row is selected, so the lack of a received message is the only reason for Learn to do
    // nothing.
    view->getTable()->selectRow(0);
    const std::vector<std::string> before = row(0);
    click(view->getButton(View::kLearnTag));
    EXPECT_EQ(row(0), before);
}

TEST_F(CtrlEntryListTest, LearnGivesTheSelectedControlTheLastMessageAndWithoutASelectionNothing)
{
    // Controller 21 on channel 4, as a surface sends it.
    auto* event = new PMidiEvent(0xB3, 21, 64);
    // The event is released right after the remote has processed it, so Learn must work from what
    // the remote kept of it.
    remote->processMidiEvent(event);
    event->release();
    const std::vector<std::string> first = row(0);
    click(view->getButton(View::kLearnTag));
    EXPECT_EQ(row(0), first) << "no row selected";
    // The control is made a "Note On" first, so that the status of 176 found later can only come
    // from the learnt message.
    view->getDefinition()->choose(Def::kStatus, 1, 4); // "Note On"
    view->getTable()->selectRow(1);
    // Read after the status was changed and before learning, so the comparison covers what Learn
    // does and nothing else.
    const uint32_t flags = map().getControl(1)->flags;
    click(view->getButton(View::kLearnTag));
    const PUniRemoteControlEntry* learnt = map().getControl(1);
    // The status byte 0xB3 splits into 0xB0, which is 176, and channel 3 counted from 0; the table
    // would show that channel as 4.
    EXPECT_EQ(learnt->status, 176);
    EXPECT_EQ(learnt->channel, 3);
    EXPECT_EQ(learnt->address, 21);
    // Masking the new flags with the old ones and getting the old ones back proves that no bit was
    // lost, while new bits may have been added.
    EXPECT_EQ(learnt->flags & flags, flags) << "flags are only gained";
}

TEST_F(CtrlEntryListTest, TheStatusMenuOffersTheElevenKindsInOrderAndMarksTheControls)
{
    UMenu* menu = view->getDefinition()->makeMenu(Def::kStatus, 0);
    ASSERT_NE(menu, nullptr);
    const char* kinds[] = {"Controller", "Prog. Change", "Aftertouch", "Poly Pressure", "Note On", "Note Off",
                           "Ctrl-NRPN", "Ctrl-RPN", "Ctrl-JLCooper", "MMC", "Ctrl-Kestrane"};
    ASSERT_EQ(menu->countItems(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(menu->getItem(i)->getTitle(), kinds[i]);
        // Control 0 of the map is a plain controller, so only the first item carries the mark.
        EXPECT_EQ(menu->getItem(i)->isChecked(), i == 0) << kinds[i];
    }
    menu->release();
    // Names and numbers are typed into a field, so these columns have no menu.
    for (int32_t column : {Def::kName, Def::kAddress, Def::kMax})
        EXPECT_EQ(view->getDefinition()->makeMenu(column, 0), nullptr) << column;
    // The control count is the first index past the last row.
    EXPECT_EQ(view->getDefinition()->makeMenu(Def::kStatus, map().getControlCount()), nullptr);
}

TEST_F(CtrlEntryListTest, ClicksInTheCellsChooseStatusChannelAndFlags)
{
    struct Case {
        int32_t column, entry;
        std::string shown;
    };
    // A dismissed menu (entry -1) changes nothing.
    const Case cases[] = {
        {Def::kStatus, 6, "Ctrl-NRPN"}, {Def::kStatus, -1, "Ctrl-NRPN"}, {Def::kStatus, 10, "Ctrl-Kestrane"},
        {Def::kStatus, 0, "Controller"}, {Def::kChannel, 0, "1"},         {Def::kChannel, 15, "16"},
        {Def::kChannel, -1, "16"},
    };
    // The cases run in order on the same row and build on each other: after entry 6 shows
    // "Ctrl-NRPN", the dismissed menu must still show it. A channel entry of 15 reads "16".
    for (const Case& c : cases) {
        chooseInCell(c.column, 1, c.entry);
        EXPECT_EQ(row(1)[size_t(c.column)], c.shown) << "column " << c.column << " entry " << c.entry;
    }
    // The starting flags are read and not assumed, so the checks hold whatever the default map
    // sets. Entry 1 flips kTransmit, twice over brings it back, and entry 2 flips kRelative.
    const uint32_t flags = map().getControl(1)->flags;
    chooseInCell(Def::kFlags, 1, 1);
    EXPECT_EQ(map().getControl(1)->flags, flags ^ PUniRemoteControlEntry::kTransmit);
    chooseInCell(Def::kFlags, 1, 1);
    EXPECT_EQ(map().getControl(1)->flags, flags);
    chooseInCell(Def::kFlags, 1, 2);
    EXPECT_EQ(map().getControl(1)->flags, flags ^ PUniRemoteControlEntry::kRelative);
}

TEST_F(CtrlEntryListTest, TheAddressAndMaximumFieldsTakeFourteenBitsForParameterNumbersElseSeven)
{
    // The number typed and the number stored differ where the input is beyond the column's limit.
    struct Case {
        int32_t status; // the status menu's entry
        int32_t column;
        const char* typed;
        uint32_t stored;
    };
    const Case cases[] = {
        {0, Def::kAddress, "126", 126},  {0, Def::kAddress, "127", 127},   {0, Def::kAddress, "128", 127},
        {0, Def::kMax, "0", 0},          {0, Def::kMax, "128", 127},       {6, Def::kAddress, "133", 133},
        {6, Def::kAddress, "32766", 32766}, {6, Def::kAddress, "32767", 32767}, {6, Def::kAddress, "32768", 32767},
        {7, Def::kMax, "32768", 32767},  {7, Def::kMax, "1000", 1000},     {8, Def::kAddress, "1000", 127},
    };
    // Status entries 6 and 7, "Ctrl-NRPN" and "Ctrl-RPN", keep numbers up to 32767; entries 0 and
    // 8 stop at 127. Larger input is cut to the limit and not refused: 32768 is stored as 32767,
    // and 1000 under entry 8 as 127.
    for (const Case& c : cases) {
        // The status is set before the cell is edited, because the limit of the field depends on
        // it.
        view->getDefinition()->choose(Def::kStatus, 1, c.status);
        UMatrixClient* client = view->getTable()->getMatrixClient();
        URect cell;
        ASSERT_TRUE(client->getCellRect(c.column, 1, cell));
        UPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        // The cell's rectangle is in the table's own coordinates, while the host clicks in global
        // ones.
        client->localToGlobal(centre);
        host.click(raster::pt(centre.x, centre.y));
        run();
        // One click is enough to open these number fields, unlike the name field.
        ASSERT_NE(view->getTable()->getCellEditor(), nullptr) << c.typed;
        // The Return key ends the edit; only then is the number read from the map.
        host.type(c.typed).key(ui::kKeyReturn);
        run();
        const PUniRemoteControlEntry* control = map().getControl(1);
        EXPECT_EQ(c.column == Def::kAddress ? control->address : control->max, c.stored)
            << "status entry " << c.status << " typed " << c.typed;
    }
}

TEST_F(CtrlEntryListTest, OnlyADoubleClickOpensTheNameFieldWhichKeepsSixtyThreeCharacters)
{
    UMatrixClient* client = view->getTable()->getMatrixClient();
    URect cell;
    ASSERT_TRUE(client->getCellRect(Def::kName, 1, cell));
    UPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    client->localToGlobal(centre);
    host.click(raster::pt(centre.x, centre.y));
    run();
    // The single click comes first and must not open a field, otherwise the double click after it
    // would prove nothing.
    EXPECT_EQ(view->getTable()->getCellEditor(), nullptr) << "a single click only selects";
    host.doubleClick(raster::pt(centre.x, centre.y));
    run();
    ASSERT_NE(view->getTable()->getCellEditor(), nullptr);
    // One character more than the field keeps, so the last one must be dropped.
    const std::string typed(64, 'k');
    host.type(typed).key(ui::kKeyReturn);
    run();
    EXPECT_EQ(std::string(map().getControl(1)->name.text()), std::string(63, 'k'));
}

TEST_F(CtrlEntryListTest, ExportWritesTheDescriptionThatImportReadsBack)
{
    // Changes the map before the export, so that it is no longer the default one. Delete also
    // clears the selection, which makes Add append an "Untitled" control instead of a copy; the
    // last check looks for it.
    view->getTable()->selectRow(0);
    click(view->getButton(View::kDeleteTag));
    click(view->getButton(View::kAddTag));
    // The controls' part of the description (a bank's empty entries are not read back).
    const auto controls = [this] {
        std::string xml;
        map().writeXml(xml);
        return xml;
    };
    const std::string described = controls();
    const std::string path = (std::filesystem::path(dir.path()) / "surface.xml").string();
    // The answer is queued before the click, as the button opens the dialog and takes the answer
    // at once.
    files.choose({path});
    click(view->getButton(View::kExportTag));
    ASSERT_EQ(files.requests().size(), 1u);
    const dialogs::DialogRequest& save = files.requests()[0];
    EXPECT_EQ(save.mode, dialogs::DialogMode::saveFile);
    EXPECT_EQ(save.title, "Export Generic Remote");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].description, "Generic Remote");
    EXPECT_EQ(save.filters[0].extensions, std::vector<std::string>{"xml"});
    ASSERT_TRUE(std::filesystem::exists(path));

    // Another map, then the file read back: the same controls, and the table follows.
    ASSERT_TRUE(remote->readDescriptionText("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
                                            "<ctrltable name=\"One\">\r<ctrl><name>Knob</name><stat>176</stat>"
                                            "<chan>0</chan><addr>1</addr><max>127</max><flags>1</flags></ctrl>\r"
                                            "</ctrltable>\r<bank name=\"B\">\r</bank>\r</remotedescription>\r"));
    ASSERT_EQ(view->getTable()->getRowCount(), 1);
    // Without this difference the comparison after the import would hold even if nothing had been
    // read.
    ASSERT_TRUE(controls() != described);
    files.choose({path});
    click(view->getButton(View::kImportTag));
    // The list of requests keeps growing, so the import dialog is the second one, at index 1.
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].mode, dialogs::DialogMode::openFile);
    EXPECT_EQ(files.requests()[1].title, "Import Generic Remote");
    EXPECT_TRUE(controls() == described) << "the exported controls read back";
    EXPECT_EQ(view->getTable()->getRowCount(), map().getControlCount());
    EXPECT_EQ(row(map().getControlCount() - 1)[0], "Untitled");
}

TEST_F(CtrlEntryListTest, WithShiftExportAndImportTakeTheArchiveForm)
{
    // Adds an "Untitled" control, by which the map can be told from the default one after the
    // import.
    click(view->getButton(View::kAddTag));
    const std::string form = remote->archiveForm();
    const std::string path = (std::filesystem::path(dir.path()) / "surface.grmt").string();
    // The key stays down during the click and is let go afterwards, so that later plain clicks
    // take the XML form again.
    auto shiftClick = [this](UControl* button) {
        host.keyDown(ui::kKeyShift);
        click(button);
        host.keyUp(ui::kKeyShift);
        run();
    };
    files.choose({path});
    shiftClick(view->getButton(View::kExportTag));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, "Export Generic Remote");
    ASSERT_EQ(files.requests()[0].filters.size(), 1u);
    EXPECT_EQ(files.requests()[0].filters[0].description, "Generic Remote");
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"grmt"});
    // Opened as binary, so that the bytes are compared as they were written, without any change of
    // line ends.
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), form) << "the file is the archive form";

    // Replaces the remote's content, so that the archive form can only return through the import.
    ASSERT_TRUE(remote->readDescriptionText("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
                                            "<ctrltable name=\"One\">\r<ctrl><name>Knob</name><stat>176</stat>"
                                            "<chan>0</chan><addr>1</addr><max>127</max><flags>1</flags></ctrl>\r"
                                            "</ctrltable>\r<bank name=\"B\">\r</bank>\r</remotedescription>\r"));
    ASSERT_EQ(view->getTable()->getRowCount(), 1);
    files.choose({path});
    shiftClick(view->getButton(View::kImportTag));
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].mode, dialogs::DialogMode::openFile);
    EXPECT_EQ(files.requests()[1].filters[0].extensions, std::vector<std::string>{"grmt"});
    EXPECT_EQ(remote->archiveForm(), form) << "the archive read back";
    EXPECT_EQ(view->getTable()->getRowCount(), map().getControlCount());
    EXPECT_EQ(row(map().getControlCount() - 1)[0], "Untitled");

    // An XML file offered to the archive reader is refused, and says so.
    const std::string xml = (std::filesystem::path(dir.path()) / "surface.xml").string();
    files.choose({xml});
    // A plain click writes the XML file. The same file is then offered with Shift held, which
    // picks the archive reader.
    click(view->getButton(View::kExportTag));
    files.choose({xml});
    shiftClick(view->getButton(View::kImportTag));
    EXPECT_EQ(remote->archiveForm(), form) << "left as it was";
    // One alert in the whole test, so neither the exports nor the good import raised any.
    EXPECT_EQ(alerts.records().size(), 1u) << "the refusal is said";
}

TEST_F(CtrlEntryListTest, AnImportThatFailsOrIsCancelledLeavesTheRemoteAsItWas)
{
    const std::string before = remote->describe();
    const int32_t rows = view->getTable()->getRowCount();
    const std::string bad = (std::filesystem::path(dir.path()) / "bad.xml").string();
    // The text stops inside an open name element, so it cannot be parsed. The unnamed stream
    // closes at the end of the statement, and the file is complete before it is imported.
    std::ofstream(bad) << "<remotedescription version=\"1.0\"><ctrltable name=\"x\"><ctrl><name>";
    for (const std::string& path : {bad, (std::filesystem::path(dir.path()) / "missing.xml").string()}) {
        // Cleared for each path, so that the single alert expected belongs to that import alone.
        alerts.clear();
        files.choose({path});
        click(view->getButton(View::kImportTag));
        EXPECT_TRUE(remote->describe() == before) << path;
        // The user is told, with the file and the reason.
        ASSERT_EQ(alerts.records().size(), 1u) << path;
        const std::string& said = alerts.records()[0].request.message;
        EXPECT_NE(said.find("could not be imported"), std::string::npos) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
    }
    files.cancel();
    click(view->getButton(View::kImportTag));
    EXPECT_TRUE(remote->describe() == before);
    EXPECT_EQ(view->getTable()->getRowCount(), rows);
    // Two failed imports and the cancelled one each opened a dialog.
    EXPECT_EQ(files.requests().size(), 3u);
}

TEST_F(CtrlEntryListTest, AnExportThatCannotBeWrittenSaysSo)
{
    // A "folder" that is a file: nothing can be made in it.
    const std::filesystem::path plain = std::filesystem::path(dir.path()) / "plain";
    // The folder part of the path is an ordinary file, so the export fails whatever rights the
    // user running the test has.
    std::ofstream(plain) << "x";
    const std::string path = (plain / "surface.xml").string();
    files.choose({path});
    click(view->getButton(View::kExportTag));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(alerts.records().size(), 1u);
    const std::string& said = alerts.records()[0].request.message;
    EXPECT_NE(said.find("could not be exported"), std::string::npos) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    // A written export says nothing.
    alerts.clear();
    files.choose({(std::filesystem::path(dir.path()) / "surface.xml").string()});
    click(view->getButton(View::kExportTag));
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(CtrlEntryListTest, ARemoteGoneLeavesAnEmptyTableWhoseButtonsDoNothing)
{
    // The view outlives its remote here, and the fixture still removes it from the window at the
    // end.
    remote->release();
    remote = nullptr;
    EXPECT_EQ(view->getTable()->getRowCount(), 0);
    // These four clicks only have to return without harm; for Import and Export the check at the
    // end also shows that no dialog was opened.
    click(view->getButton(View::kAddTag));
    click(view->getButton(View::kDeleteTag));
    click(view->getButton(View::kImportTag));
    click(view->getButton(View::kExportTag));
    EXPECT_EQ(view->getDefinition()->getControl(0), nullptr);
    EXPECT_TRUE(files.requests().empty()) << "no dialog without a remote";
}

} } // namespace
} // namespace lumetra::testing
