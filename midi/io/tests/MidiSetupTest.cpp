/*
 * Checks the setup pages on which a user renames, hides or merges MIDI ports. A click reaches a
 * matrix definition, which changes the port or a stored list and gives back the cell text to show;
 * on the interface page this works at once, while the page of merged inputs keeps clicks pending
 * until an Apply message. Hiding an output socket also edits the send lists of the clock and
 * timecode generators, and hiding an input socket excludes it from the merged input. The tests
 * write and read these lists through FDefaultPool, by section and key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "midi/io/PMergedMidiInput.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/io/PMidiInterfaceSetupView.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A device that counts its resets, standing in for a generator.
class ResetCounter : public PDevice {
public:
    explicit ResetCounter(const char* name) : PDevice(name) {}
    bool reset(bool flag) override
    {
        // Counts each call whatever the flag, before the base class does its work.
        ++resets;
        return PDevice::reset(flag);
    }
    int32_t resets = 0;
};

CmArray* texts(std::initializer_list<const char*> items)
{
    auto* list = new CmArray();
    // In the owned mode the strings go with the list, so callers keep no pointers to them.
    list->setOwnershipMode(CmContainer::kModeOwned);
    for (const char* item : items)
        list->add(new CmString(item));
    return list;
}

std::vector<std::string> storedTexts(const char* section, const char* key)
{
    std::vector<std::string> out;
    // A missing entry or one that is not a container gives an empty result, so an emptied list and
    // an absent one look the same to the tests.
    if (auto* list = dynamic_cast<CmContainer*>(FDefaultPool::getObject(section, key, "CmContainer", 0)))
        for (int32_t i = 0; i < list->getCount(); ++i)
            out.push_back(static_cast<CmString*>(list->at(i))->text());
    return out;
}

class MidiSetupTest : public MidiIoTest {
protected:
    // An interface with two output sockets and three input sockets.
    PMidiInterface* addInterface(const char* name, int32_t outputs, int32_t inputs)
    {
        // Names are numbered per side from 0, such as "A out 0" and "A in 0". Output sockets go in
        // as inputs of the interface, so getInput(0) is "A out 0".
        auto* interface = new PMidiInterface(name);
        for (int32_t i = 0; i < outputs; ++i)
            interface->addInput(new RecordingOutSocket(interface, (std::string(name) + " out " + std::to_string(i)).c_str()),
                                true);
        for (int32_t i = 0; i < inputs; ++i)
            interface->addOutput(new PMidiInSocket(interface, (std::string(name) + " in " + std::to_string(i)).c_str()),
                                 true);
        // The studio takes the interface over, so tests use the pointer without releasing it.
        studio->addDevice(interface, 0);
        return interface;
    }
    std::string cell(const PMidiInterfaceMatrixDef& def, int32_t column, int32_t row)
    {
        CmStr text;
        // The marker tells a cell that does not exist from one with an empty text.
        return def.getCellText(column, row, text) ? text.text() : "<none>";
    }
};

TEST_F(MidiSetupTest, TheInterfacePageListsOutputSocketsThenInputSockets)
{
    PMidiInterface* interface = addInterface("A", 2, 3);
    auto* view = static_cast<PMidiInterfaceSetupView*>(interface->createView(101));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getRowCount(), 5);
    EXPECT_EQ(view->getWidth(), 350);
    EXPECT_EQ(view->getHeight(), 380);
    FMessage apply("Apply");
    EXPECT_TRUE(view->handleMessage(&apply));
    FMessage other("Other");
    EXPECT_FALSE(view->handleMessage(&other));
    const PMidiInterfaceMatrixDef& def = *view->getMatrixDef();
    EXPECT_EQ(def.countRows(), 5);
    std::vector<std::string> directions;
    // Goes one row past the 5 ports, where there must be no cell.
    for (int32_t row = 0; row < 6; ++row)
        directions.push_back(cell(def, 0, row));
    EXPECT_EQ(directions, (std::vector<std::string>{"Out", "Out", "In", "In", "In", "<none>"}));
    // Row 2 is the first input socket, since the two output sockets fill rows 0 and 1.
    EXPECT_EQ(cell(def, 1, 2), "A in 0");
    EXPECT_EQ(cell(def, 2, 0), "No");
    PMidiInput track(nullptr, "Track");
    interface->getOutput(0)->connect(&track);
    EXPECT_EQ(cell(def, 2, 2), "Yes");
    // The track is a local and goes before the interface, so the connection is cut here.
    interface->getOutput(0)->disconnectAll();
    EXPECT_EQ(cell(def, 3, 0), "Yes");
    EXPECT_EQ(cell(def, 4, 0), "<none>");
    EXPECT_STREQ(PMidiInterfaceMatrixDef::getColumn(1).title->getText(), "Device");
    EXPECT_EQ(PMidiInterfaceMatrixDef::getColumn(1).width, 170);
    EXPECT_EQ(PMidiInterfaceMatrixDef::getColumn(0).alignment, PMidiInterfaceMatrixDef::kCentred);

    // The page shows the definition in a table: a header over the four columns, a row per
    // port, the cell cursor, grid lines and a list-box frame.
    UMatrixView* table = view->getMatrixView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getMatrixDef(), view->getMatrixDef());
    EXPECT_EQ(table->getStyle(), int32_t(PMidiInterfaceSetupView::kMatrixFlags) | 0x20); // the header follows
    EXPECT_EQ(table->getRowCount(), 5);
    ASSERT_EQ(table->getColumnCount(), 4);
    EXPECT_STREQ(table->getColumnList()->getColumnAt(1)->getTitle().text(), "Device");
    EXPECT_EQ(table->getColumnList()->getColumnAt(1)->getWidth(), 170);
    EXPECT_NE(table->getHeaderView(), nullptr);
    // A click on a name opens the in-place editor on the port's name; Return in it renames.
    URect cell;
    ASSERT_TRUE(table->getCellRect(1, 2, cell));
    EXPECT_TRUE(view->getMatrixDef()->editCell(cell, PMidiInterfaceMatrixDef::kNameColumn, 2, false));
    auto* editor = dynamic_cast<UTextEdit*>(table->getCellEditor());
    ASSERT_NE(editor, nullptr);
    // The editor works on the definition's own value, so changing that value below has the effect
    // of typing a name.
    EXPECT_EQ(editor->getValue(), view->getMatrixDef()->getEditorValue());
    EXPECT_STREQ(view->getMatrixDef()->getRowText(2), "A in 0");
    view->getMatrixDef()->getEditorValue()->changeText("Pads");
    EXPECT_STREQ(view->getMatrixDef()->getPortAt(2)->getPortName().text(), "Pads");
    table->setCellEditor(nullptr);
    view->release();
}

TEST_F(MidiSetupTest, RenamingThroughTheCellEditorAndBackToTheIdentifier)
{
    PMidiInterface* interface = addInterface("A", 1, 1);
    PMidiInterfaceMatrixDef def(interface);
    EXPECT_FALSE(def.clickCell(1, -1));
    // A row beyond the ports counts as handled but selects nothing, while a negative row is
    // refused.
    EXPECT_TRUE(def.clickCell(1, 7)); // no port there
    EXPECT_EQ(def.getCurrentPort(), nullptr);
    EXPECT_EQ(def.getEditorValue(), nullptr);

    ASSERT_TRUE(def.clickCell(1, 1));
    ASSERT_NE(def.getEditorValue(), nullptr);
    EXPECT_EQ(def.getEditorValue()->getTag(), 1000);
    EXPECT_STREQ(def.getEditorValue()->getText().text(), "A in 0");
    def.getEditorValue()->changeText("Keyboard");
    PPort* port = interface->getOutput(0);
    EXPECT_STREQ(port->getPortName().text(), "Keyboard");
    // Only the shown name changes; the identifier must stay, since the stored settings are found
    // by it.
    EXPECT_STREQ(port->getName().text(), "A in 0");
    // The rename ends the edit, so the cell has to be clicked again before the next one.
    EXPECT_EQ(def.getCurrentPort(), nullptr);
    // Saved after the rename under the identifier.
    interface->saveSettings();
    // The key starts with Out because an input socket is an output of the interface.
    EXPECT_STREQ(FDefaultPool::getString("A", "Out A in 0"), "Keyboard");

    ASSERT_TRUE(def.clickCell(1, 1));
    def.getEditorValue()->changeText("");
    EXPECT_STREQ(port->getPortName().text(), "A in 0");
    // Another sender, or no current port, changes nothing.
    UStringValue stray("Stray");
    // The stray value has the tag of the real one, so the tag alone must not be enough for a
    // rename.
    stray.setTag(1000);
    def.update(&stray, 0);
    EXPECT_STREQ(port->getPortName().text(), "A in 0");
}

TEST_F(MidiSetupTest, HidingAnOutputSocketTakesItOffTheClockAndTimecodeLists)
{
    PMidiInterface* interface = addInterface("A", 2, 0);
    auto* clockGenerator = new ResetCounter("MIDI Clock Generator");
    auto* timecode = new ResetCounter("MTC Generator");
    studio->addDevice(clockGenerator, 0);
    studio->addDevice(timecode, 0);
    // The list holds pairs of device and port: "A out 0" is hidden below, "A out 1" stays, "Gone"
    // names no device, and the last "A" has no partner.
    FDefaultPool::setObject("Transport", "MCLSendPorts", texts({"A", "A out 0", "A", "A out 1", "Gone", "x", "A"}), 0);
    FDefaultPool::setObject("Transport", "MTCSendPorts", texts({"A", "A out 0"}), 0);
    PMidiInterfaceMatrixDef def(interface);
    PPort* hidden = interface->getInput(0);
    ASSERT_TRUE(def.clickCell(3, 0));
    EXPECT_TRUE(hidden->getFlags() & PPort::kUnlisted);
    CmStr text;
    def.getCellText(3, 0, text);
    EXPECT_STREQ(text.text(), "No");
    // The gone device and the odd item are dropped too.
    EXPECT_EQ(storedTexts("Transport", "MCLSendPorts"), (std::vector<std::string>{"A", "A out 1"}));
    EXPECT_TRUE(storedTexts("Transport", "MTCSendPorts").empty());
    EXPECT_EQ(clockGenerator->resets, 1);
    EXPECT_EQ(timecode->resets, 1);

    // Showing only clears the flag.
    ASSERT_TRUE(def.clickCell(3, 0));
    EXPECT_FALSE(hidden->getFlags() & PPort::kUnlisted);
    // The dropped pair does not come back when the port is shown, and the generator is not reset
    // again.
    EXPECT_EQ(storedTexts("Transport", "MCLSendPorts"), (std::vector<std::string>{"A", "A out 1"}));
    EXPECT_EQ(clockGenerator->resets, 1);
}

TEST_F(MidiSetupTest, HidingAnInputSocketTakesItOutOfAllMidiInputs)
{
    auto* merged = new PMergedMidiInput();
    PMidiInterface* interface = addInterface("A", 0, 2);
    studio->addDevice(merged, 0);
    studio->activate();
    PMidiInSocket* first = static_cast<PMidiInSocket*>(interface->getOutput(0));
    EXPECT_TRUE(merged->getMergeInput()->isConnectedTo(first));
    EXPECT_TRUE(first->isOpen());

    PMidiInterfaceMatrixDef def(interface);
    // Without output sockets row 0 is the first input socket. Unlike a click on the merged page,
    // this one takes effect at once.
    ASSERT_TRUE(def.clickCell(3, 0));
    EXPECT_TRUE(merged->isExcluded(first));
    EXPECT_FALSE(merged->getMergeInput()->isConnectedTo(first));
    EXPECT_TRUE(merged->getMergeInput()->isConnectedTo(interface->getOutput(1)));
    EXPECT_EQ(storedTexts("All MIDI Inputs", "InputPorts"), (std::vector<std::string>{"A in 0"}));
    // Showing it does not merge it again.
    ASSERT_TRUE(def.clickCell(3, 0));
    EXPECT_TRUE(merged->isExcluded(first));
}

TEST_F(MidiSetupTest, AllMidiInputsMergesEverySourceThatIsNotExcluded)
{
    PMidiInterface* a = addInterface("A", 0, 2);
    PMidiInterface* b = addInterface("B", 0, 2);
    auto* merged = new PMergedMidiInput();
    studio->addDevice(merged, 0);
    studio->activate();
    ASSERT_EQ(PMergedMidiInput::countSources(), 4); // not its own output
    struct Log : PMidiInputHandler {
        void handleMidiEvent(int32_t, PMidiEvent* event) override { data.push_back(event->getData1()); }
        std::vector<int32_t> data;
    } log;
    // The track calls the log, so it is declared after it and destroyed before it.
    PMidiInput track(nullptr, "Track", &log, 0);
    ASSERT_TRUE(merged->getMergedOutput()->connect(&track));
    // Gives every event its own note, 1 to 4, so the log shows that each source came through once
    // and in order.
    uint8_t n = 0;
    for (PMidiInterface* interface : {a, b})
        for (int32_t i = 0; i < 2; ++i) {
            PMidiEvent* event = makeEvent(0x90, ++n, 100, 10.0);
            interface->getOutput(i)->sendEvent(event);
            event->release();
        }
    EXPECT_EQ(log.data, (std::vector<int32_t>{1, 2, 3, 4}));

    // The page's click shows at once and takes effect at Apply.
    auto* view = static_cast<PMergedMidiInputSetupView*>(merged->createView(101));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getRowCount(), 4);
    PMergedMidiInputMatrixDef& def = *view->getMatrixDef();
    CmStr text;
    ASSERT_TRUE(def.getCellText(1, 1, text));
    EXPECT_STREQ(text.text(), "Yes");
    EXPECT_FALSE(def.clickCell(1, -1, view));
    ASSERT_TRUE(def.clickCell(1, 1, view));
    ASSERT_TRUE(def.getCellText(1, 1, text));
    EXPECT_STREQ(text.text(), "No");
    ASSERT_TRUE(def.getCellText(0, 1, text));
    EXPECT_STREQ(text.text(), "A in 1");
    EXPECT_FALSE(def.getCellText(0, 4, text));
    // The click is still pending: the cell says No, but the connection lasts until Apply.
    EXPECT_TRUE(merged->getMergeInput()->isConnectedTo(a->getOutput(1)));
    // The table flips a cell through editCell, with the page as the holder.
    UMatrixView* table = view->getMatrixView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRowCount(), 4);
    EXPECT_EQ(table->getStyle(), int32_t(PMergedMidiInputSetupView::kMatrixFlags) | 0x20);
    EXPECT_TRUE(def.editCell(URect(), 1, 2, false));
    ASSERT_TRUE(def.getCellText(1, 2, text));
    EXPECT_STREQ(text.text(), "No");
    // Either value of the last argument flips the cell. Row 2 is back at Yes, so Apply only
    // changes row 1.
    EXPECT_TRUE(def.editCell(URect(), 1, 2, true));
    ASSERT_TRUE(def.getCellText(1, 2, text));
    EXPECT_STREQ(text.text(), "Yes");
    EXPECT_FALSE(def.editCell(URect(), 1, -1, false));
    FMessage apply("Apply");
    EXPECT_TRUE(view->handleMessage(&apply));
    EXPECT_FALSE(merged->getMergeInput()->isConnectedTo(a->getOutput(1)));
    // Emptied so that a later entry could only come from the excluded socket.
    log.data.clear();
    PMidiEvent* event = makeEvent(0x90, 9, 100, 10.0);
    a->getOutput(1)->sendEvent(event);
    event->release();
    EXPECT_TRUE(log.data.empty());
    view->release();
    // The track is a local, so it is disconnected before it goes.
    merged->getMergedOutput()->disconnectAll();
}

TEST_F(MidiSetupTest, AStoredExclusionListLosesItsDuplicatesAndStrangers)
{
    FDefaultPool::setObject("All MIDI Inputs", "InputPorts", texts({"x", "y", "x", "x"}), 0);
    auto* merged = new PMergedMidiInput();
    // The constructor reads the stored list and keeps the first of equal names: x, y, x, x gives
    // x, y. Names that no port has are kept too.
    ASSERT_EQ(merged->getExcludedCount(), 2);
    EXPECT_STREQ(merged->getExcludedName(0), "x");
    EXPECT_STREQ(merged->getExcludedName(1), "y");
    // This one was not given to the studio, so the test releases it.
    merged->release();
    // Something other than a list merges everything.
    FDefaultPool::setObject("All MIDI Inputs", "InputPorts", new CmString("x"), 0);
    // A string is no container, so it is passed over even though its text could be a name.
    merged = new PMergedMidiInput();
    EXPECT_EQ(merged->getExcludedCount(), 0);
    merged->release();
}

}} // namespace
} // namespace lumetra::test
