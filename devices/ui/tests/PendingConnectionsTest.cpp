// The pending-connections dialog on the headless window server: one row per missing MIDI
// target, a choice that reconnects every record of it through the OK button, Cancel
// changing nothing, the port filter of parameter-device outputs, the remembered column
// widths, and no dialog when nothing is pending.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/ui/PPendingConnections.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A track's MIDI output: it notes the renames it is told of, as a track keeps them in its
// stored connection.
class TrackOutput : public PMidiOutput {
public:
    explicit TrackOutput(const char* name) : PMidiOutput(nullptr, name) {}
    // Notes "device=" or "port=" with the new name, or "?" when the message carries no string
    // under the expected key. Other messages are answered with false and leave no trace.
    bool handleMessage(FMessage* message) override
    {
        const bool device = message->is("DeviceWasRenamed");
        if (device || message->is("PortWasRenamed")) {
            auto* text = dynamic_cast<CmString*>(message->getObject(device ? "DeviceName" : "PortName"));
            heard.push_back(std::string(device ? "device=" : "port=") + (text ? text->text() : "?"));
            return true;
        }
        return false;
    }
    std::vector<std::string> heard;
};

class ParamOutput : public PParamDeviceOutput {
public:
    ParamOutput() : PParamDeviceOutput(nullptr, "Param Out", 0) {}
    // Claims every message as handled and notes nothing, as its test looks only at the choices
    // offered.
    bool handleMessage(FMessage*) override { return true; }
};

// A device that answers for a class of devices, as the real kinds do.
class KindDevice : public test::TestDevice {
public:
    // Keeps the pointer and not a copy, so kind must outlive the device; the fixture passes
    // literals.
    KindDevice(const char* kind, const char* name) : TestDevice(name), kind_(kind) {}
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, kind_) == 0) || TestDevice::isA(name);
    }

private:
    const char* kind_;
};

PortReference target(const char* device, const char* port)
{
    PortReference reference;
    reference.initDevicePort(device, port);
    return reference;
}

// getMax() is itself a valid value, hence the "<=". The position of a text in the result is the
// value that selects it, which choose() relies on.
std::vector<std::string> choices(PPortValue& value)
{
    std::vector<std::string> texts;
    for (int32_t row = 0; row <= value.getMax(); ++row) {
        CmStr text;
        value.getStringForValue(row, text);
        texts.push_back(text.text());
    }
    return texts;
}


// Gives each test a studio with two reachable devices: a rack answering as a MIDI interface with
// two inputs, and a parameter device with one. Tests add their own records through pending(), with
// targets that mostly name devices the studio lacks. The settings section, port identifiers and
// cached maximum are shared by the whole process, so they are cleared before the studio is built.
class PendingConnectionsTest : public WindowTest {
protected:
    PendingConnectionsTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        // Gives up the reference from new; the scheme stays in use through setSchemes() until
        // resetSchemes() in the destructor.
        scheme->release();
        FDefaultPool::removeSection(PPendingConnectionsDef::kSection, 0);
        PPort::resetIdentifiers();
        PPortValue::clearMaxCache();
        dialogs::setAlertBackend(&alerts);
        studio = new PStudio();
        rack = new KindDevice("PMidiInterface", "Rack");
        portA = new PMidiInput(rack, "Port A");
        portB = new PMidiInput(rack, "Port B");
        rack->addInput(portA, true);
        rack->addInput(portB, true);
        studio->addDevice(rack, 0);
        params = new KindDevice("PMidiParameterDevice", "Params");
        paramIn = new PMidiInput(params, "Param In", nullptr, 0);
        params->addInput(paramIn, true);
        studio->addDevice(params, 0);
    }
    // Connections are undone while the studio and its devices still exist, and the ports are
    // released only after the studio is gone. The alert backend is unset because it points at a
    // member of this fixture, and the section is removed so that stored column widths do not reach
    // the next test.
    ~PendingConnectionsTest() override
    {
        for (PPort* port : owned) {
            // Takes records off the front until one of another port appears. With records of one,
            // one and two, the first port removes two of them and leaves the front to the next.
            // This needs owned to be in the order of the records, which pending() ensures.
            while (studio->getConnectionCount() > 0 && studio->getConnection(0)->ownPort == port)
                studio->removeConnection(port, studio->getConnection(0)->target);
            port->disconnectAll();
        }
        studio->deactivate();
        studio->clear();
        delete studio;
        for (PPort* port : owned)
            port->release();
        dialogs::setAlertBackend(nullptr);
        FDefaultPool::removeSection(PPendingConnectionsDef::kSection, 0);
        UScheme::resetSchemes();
    }
    // Makes a port from args, keeps it for the destructor and records its connection. If the
    // target exists in the studio, as "Rack" with "Port A" does, the record is connected at once
    // and is no longer pending.
    template <class Port, class... Args>
    Port* pending(const PortReference& to, Args... args)
    {
        auto* port = new Port(args...);
        owned.push_back(port);
        studio->addConnection(port, to);
        return port;
    }
    PPendingConnectionsDialog* makeDialog()
    {
        return new PPendingConnectionsDialog(studio);
    }
    // Shows the dialog and presses one key in its modal run.
    void runWithKey(PPendingConnectionsDialog* dialog, uint8_t key)
    {
        // The key is queued before the dialog runs, because runModal() does not return until the
        // dialog has closed.
        host.hold(100).key(key);
        EXPECT_TRUE(dialog->runModal());
    }
    // Chooses the port by its menu text, as a pick in the cell's menu does, and lets the
    // idle time deliver the change.
    void choose(PPortValue& value, const char* text)
    {
        // The text must match a choice in full. An unknown text fails the test and leaves the
        // value as it was.
        const std::vector<std::string> texts = choices(value);
        for (size_t row = 0; row < texts.size(); ++row)
            if (texts[row] == text) {
                value.changeValue(int32_t(row));
                FDependencies::getTable().flushDeferred(nullptr);
                return;
            }
        ADD_FAILURE() << "no choice " << text;
    }
    static std::vector<std::string> keys(PPendingConnectionsDef& def)
    {
        std::vector<std::string> out;
        for (int32_t r = 0; r < def.getRowCount(); ++r)
            out.push_back(def.getRow(r)->getKey().text());
        return out;
    }

    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    KindDevice* rack = nullptr;
    KindDevice* params = nullptr;
    PMidiInput* portA = nullptr;
    PMidiInput* portB = nullptr;
    PMidiInput* paramIn = nullptr;
    std::vector<PPort*> owned;
};

TEST_F(PendingConnectionsTest, OneRowPerMissingTargetAndOkReconnectsEveryRecordOfIt)
{
    // Two records share the target "Synth X / In 1", so three pending outputs make two rows, and
    // one choice must reach both ports.
    TrackOutput* one = pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    TrackOutput* two = pending<TrackOutput>(target("Synth X", "In 1"), "Track 2");
    TrackOutput* three = pending<TrackOutput>(target("Synth X", "In 2"), "Track 3");
    // Never listed: an input, a record without a port name, one that already reached its port.
    pending<PMidiInput>(target("Synth X", "Out"), nullptr, "Track In", nullptr, 0);
    pending<TrackOutput>(target("Synth X", ""), "No Port Name");
    pending<TrackOutput>(target("Rack", "Port B"), "Connected");

    PPendingConnectionsDialog* dialog = makeDialog();
    PPendingConnectionsDef& def = *dialog->getDefinition();
    EXPECT_EQ(keys(def), (std::vector<std::string>{"Synth X / In 1", "Synth X / In 2"}));
    EXPECT_EQ(dialog->getTable()->getRowCount(), 2);
    CmStr shown;
    def.getRow(0)->getPortValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "Not Connected");

    choose(*def.getRow(0)->getPortValue(), "Port A");
    EXPECT_TRUE(def.getRow(0)->getFakeOutput()->isConnectedTo(portA));
    def.getRow(0)->getPortValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "Port A");
    runWithKey(dialog, ui::kKeyReturn);
    dialog->release();

    EXPECT_TRUE(one->isConnectedTo(portA));
    EXPECT_TRUE(two->isConnectedTo(portA));
    EXPECT_FALSE(three->isConnectedTo(portA));
    // Each reconnected track hears exactly two messages, first the device's name and then the
    // port's.
    const std::vector<std::string> renamed{"device=Rack", "port=Port A"};
    EXPECT_EQ(one->heard, renamed);
    EXPECT_EQ(two->heard, renamed);
    EXPECT_TRUE(three->heard.empty());
    // The stored records must change along with the live connections, or the old target would
    // still be listed. Of the six records only Track 3's may count: two were reconnected, and the
    // other three were never listed.
    int32_t stillPending = 0;
    for (int32_t i = 0; i < studio->getConnectionCount(); ++i) {
        const PConnection* record = studio->getConnection(i);
        if (record->ownPort == one || record->ownPort == two) {
            EXPECT_STREQ(record->target.deviceName.text(), "Rack");
            EXPECT_STREQ(record->target.portName.text(), "Port A");
            EXPECT_EQ(record->peerPort, portA);
        }
        stillPending += PPendingConnectionsDef::isListed(*record) ? 1 : 0;
    }
    EXPECT_EQ(stillPending, 1); // Track 3's target was left unassigned
}

TEST_F(PendingConnectionsTest, CancelAndAnUnassignedRowChangeNothing)
{
    TrackOutput* one = pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    pending<TrackOutput>(target("Synth Y", "In 1"), "Track 2");
    PPendingConnectionsDialog* dialog = makeDialog();
    PPortValue* value = dialog->getDefinition()->getRow(0)->getPortValue();
    choose(*value, "Port A");
    // Going back to "Not Connected" has to undo the earlier pick on the row's output, not just
    // change the shown text.
    choose(*value, "Not Connected");
    EXPECT_FALSE(dialog->getDefinition()->getRow(0)->getFakeOutput()->isConnectedTo(portA));
    // A choice is standing when Escape ends the run, so the checks below show that it is dropped
    // and not applied.
    choose(*value, "Port B");
    runWithKey(dialog, ui::kKeyEscape);
    dialog->release();
    EXPECT_FALSE(one->isConnectedTo(portB));
    EXPECT_TRUE(one->heard.empty());
    // Record 0 is Track 1's, as it was added first; it must still name its missing device.
    EXPECT_STREQ(studio->getConnection(0)->target.deviceName.text(), "Synth X");
    // The rows went with the dialog, and their fake outputs with them.
    EXPECT_FALSE(portB->isConnected());
}

TEST_F(PendingConnectionsTest, ParameterDeviceOutputsAreNeverOfferedParameterDeviceInputs)
{
    pending<ParamOutput>(target("Old Params", "In"));
    pending<TrackOutput>(target("Old Synth", "In"), "Track 1");
    PPendingConnectionsDialog* dialog = makeDialog();
    PPendingConnectionsDef& def = *dialog->getDefinition();
    ASSERT_EQ(def.getRowCount(), 2);
    // The two filters differ by one bit, 12 being 8 + 4, and the choices read below differ in
    // whether "Param In" is among them.
    EXPECT_EQ(def.getRow(0)->getPortValue()->getFilter(), 12);
    EXPECT_EQ(def.getRow(1)->getPortValue()->getFilter(), 8);
    const std::vector<std::string> fromParams = choices(*def.getRow(0)->getPortValue());
    const std::vector<std::string> fromTrack = choices(*def.getRow(1)->getPortValue());
    auto offers = [](const std::vector<std::string>& texts, const char* text) {
        for (const std::string& t : texts)
            if (t.find(text) == 0)
                return true;
        return false;
    };
    EXPECT_FALSE(offers(fromParams, "Param In"));
    EXPECT_TRUE(offers(fromParams, "Port A"));
    EXPECT_TRUE(offers(fromTrack, "Param In"));
    dialog->release();
}

TEST_F(PendingConnectionsTest, TheDialogAndTableRectsAndTheColumnsWidthsAreKept)
{
    pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    PPendingConnectionsDialog* dialog = makeDialog();
    EXPECT_EQ(dialog->getWidth(), 410);
    EXPECT_EQ(dialog->getHeight(), 410);
    const URect table = dialog->getTable()->getFrame();
    EXPECT_EQ(table.left, 5);
    EXPECT_EQ(table.top, 10);
    EXPECT_EQ(table.right, 405);
    EXPECT_EQ(table.bottom, 351); // 410 * 6/7 = 351.43, truncated
    UColumnList* columns = dialog->getTable()->getColumnList();
    ASSERT_EQ(columns->countColumns(), 2);
    // The two default widths fill the table exactly: 220 + 180 = 400, the distance from 5 to 405.
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 220);
    EXPECT_EQ(columns->getColumnAt(1)->getWidth(), 180);
    EXPECT_EQ(columns->getFlags() & UColumnList::kTracksMouse, UColumnList::kTracksMouse);
    // Alters one width and clears the flags, to tell apart what is restored from what is set anew.
    // The width of 260 must come back in the next dialog, while the mouse tracking flag must be on
    // again although it was cleared here.
    columns->getColumnAt(0)->setWidth(260);
    columns->setFlags(0);
    dialog->release();

    // Read after the dialog was released, so the column list has to be held by the settings and
    // not by the table.
    auto* stored = dynamic_cast<UColumnList*>(
        FDefaultPool::getObject(PPendingConnectionsDef::kSection, PPendingConnectionsDef::kColumnsKey, "UColumnList", 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getColumnAt(0)->getWidth(), 260);
    dialog = makeDialog();
    columns = dialog->getTable()->getColumnList();
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 260);
    EXPECT_EQ(columns->getColumnAt(1)->getWidth(), 180);
    EXPECT_EQ(columns->getFlags() & UColumnList::kTracksMouse, UColumnList::kTracksMouse);
    dialog->release();
}

TEST_F(PendingConnectionsTest, AStoredObjectOfAnotherClassIsNotTakenForTheColumns)
{
    pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    // The fixture removed this section, so it is asked for again before an object is put into it.
    FDefaultPool::getSection(PPendingConnectionsDef::kSection, 0, true);
    FDefaultPool::setObject(PPendingConnectionsDef::kSection, PPendingConnectionsDef::kColumnsKey,
                            new CmString("not columns"), 0);
    PPendingConnectionsDialog* dialog = makeDialog();
    // The default width shows that the string was passed over and a new column list made.
    EXPECT_EQ(dialog->getTable()->getColumnList()->getColumnAt(0)->getWidth(), 220);
    dialog->release();
}

TEST_F(PendingConnectionsTest, NothingPendingShowsNoDialogAndAPendingTargetDoes)
{
    // With no records at all there is nothing to list, and the call must come back with false
    // without a modal run.
    host.hold(100).key(ui::kKeyEscape);
    EXPECT_FALSE(studio->showPendingConnections());
    // Records the dialog never lists are no reason to show it either.
    pending<PMidiInput>(target("Synth X", "Out"), nullptr, "Track In", nullptr, 0);
    // Each of these four records is left out for a different reason: an input, an empty device
    // name, a target already reached and an output of another kind than MIDI.
    pending<TrackOutput>(target("", "In 1"), "No Device Name");
    pending<TrackOutput>(target("Rack", "Port A"), "Connected");
    pending<PMultiOutput>(target("Synth X", "In 1"), nullptr, "Audio Out");
    // Should a dialog come up after all, Escape ends its run.
    host.hold(100).key(ui::kKeyEscape);
    EXPECT_FALSE(studio->showPendingConnections());
    // No dialog took the Escapes queued above, so the host runs until idle before the last part
    // queues its own.
    ASSERT_TRUE(host.runUntilIdle());

    // One listed record among the four others is enough for the dialog to appear.
    pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    host.hold(100).key(ui::kKeyEscape);
    EXPECT_TRUE(studio->showPendingConnections());
}

TEST_F(PendingConnectionsTest, OnlyTheAssignedPortCellOfARowOpensTheMenu)
{
    pending<TrackOutput>(target("Synth X", "In 1"), "Track 1");
    PPendingConnectionsDialog* dialog = makeDialog();
    PPendingConnectionsDef& def = *dialog->getDefinition();
    // The second column's span in the first row: it starts at 220 and is 180 wide, so it ends at
    // 400.
    const URect cell(220, 0, 400, 16);
    // With a single row, -1 and 1 lie just outside the rows, and column 2 just past the last
    // column. The opening case comes last because it leaves a cell editor behind, which would
    // spoil the check for none in a case after it.
    struct Case {
        int32_t column, row;
        bool opens;
    } cases[] = {{0, 0, false}, {1, -1, false}, {1, 1, false}, {2, 0, false}, {1, 0, true}};
    for (const Case& c : cases) {
        // The unscripted pop-up chooses nothing.
        EXPECT_EQ(def.editCell(cell, c.column, c.row, false), c.opens) << c.column << "," << c.row;
        EXPECT_EQ(dialog->getTable()->getCellEditor() != nullptr, c.opens) << c.column << "," << c.row;
    }
    CmStr shown;
    def.getRow(0)->getPortValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "Not Connected");
    dialog->release();
}

TEST_F(PendingConnectionsTest, AKeyLongerThanTheBoundIsCutButTheRecordStillMatches)
{
    // The device name is one character over the bound and the port name exactly at it, so the key
    // must lose one "d" and keep every "p".
    const std::string longName(PPendingConnData::kMaxKeyPart + 1, 'd');
    const std::string atLimit(PPendingConnData::kMaxKeyPart, 'p');
    TrackOutput* one = pending<TrackOutput>(target(longName.c_str(), atLimit.c_str()), "Track 1");
    PPendingConnectionsDialog* dialog = makeDialog();
    PPendingConnectionsDef& def = *dialog->getDefinition();
    ASSERT_EQ(def.getRowCount(), 1);
    EXPECT_EQ(std::string(def.getRow(0)->getKey().text()),
              std::string(PPendingConnData::kMaxKeyPart, 'd') + " / " + atLimit);
    choose(*def.getRow(0)->getPortValue(), "Port A");
    // Applies without a modal run. The record still holds the uncut device name, so a plain
    // comparison with the shortened key would miss it and leave the port unconnected.
    def.apply();
    EXPECT_TRUE(one->isConnectedTo(portA));
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
