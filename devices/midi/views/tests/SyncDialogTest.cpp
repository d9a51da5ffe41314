/*
 * Checks what the sync dialog reads from the "Transport" settings and what it writes back on OK or
 * Cancel. The dialog is never shown: tests change its values directly and hand its update() a
 * made-up button. Results are read from the settings pool and from a counting transport hook. The
 * fixture resets the pool and the global studio around each test, and each dialog is released
 * before the fixture takes the studio down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/TSyncDialog.h"
#include "devices/ui/PMidiPortSelector.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "model/MModelServices.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Stands in for the transport: the sync signal is counted, the other calls do nothing or give a
// fixed answer.
class SetupDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    void syncSetupChanged() override { ++changes; }
    int32_t changes = 0;
};

// A device with MIDI inputs, as an interface offers them.
class Synths : public PDevice {
public:
    Synths() : PDevice("Synths")
    {
        // The order matters: "In A" becomes row 0 and "In B" row 1 of the dialog's port list.
        for (const char* name : {"In A", "In B"})
            addInput(new PMidiInput(this, name), true);
    }
    CmObject* clone() const override { return nullptr; }
};

class SyncDialogTest : public WindowTest {
protected:
    SyncDialogTest()
    {
        FDefaultPool::resetForTesting();
        PStudio::resetGlobal();
        studio = new PStudio();
        studio->addDevice(new Synths(), 0);
        MModelServices::instance().transportDevice = &device;
    }
    ~SyncDialogTest() override
    {
        // The hook points to a member of this fixture, so it is unset here, before the member is
        // destroyed.
        MModelServices::instance().transportDevice = nullptr;
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
    }
    // Acts as a button click without a real control: the dialog tells buttons apart by the
    // sender's tag. In these tests 1 is OK and -1 is Cancel.
    static void press(TSyncDialog* dialog, int32_t tag)
    {
        UIntValue button(0, 1);
        button.setValue(1);
        button.setTag(tag);
        dialog->update(&button, 0);
    }
    // "(none)" means that no string is stored under the key, which differs from a stored "None".
    static std::string stored(const char* key)
    {
        auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject("Transport", key, "CmString", 0));
        return text ? text->text() : "(none)";
    }
    // Returns device and port names in turn, so two chosen ports give four strings; without a
    // stored list the result is empty. The cast relies on the list holding nothing but CmString
    // objects.
    static std::vector<std::string> clockPairs()
    {
        std::vector<std::string> out;
        if (auto* list = dynamic_cast<CmContainer*>(FDefaultPool::getObject("Transport", "MCLSendPorts", "CmContainer", 0)))
            for (int32_t i = 0; i < list->getCount(); ++i)
                out.push_back(static_cast<CmString*>(list->at(i))->text());
        return out;
    }

    SetupDevice device;
    PStudio* studio = nullptr;
};

TEST_F(SyncDialogTest, ChoosingMidiTimecodeAndOkStoresTheReaderAndSignals)
{
    auto* dialog = new TSyncDialog();
    EXPECT_EQ(dialog->getTimecodeSource(), TSyncDialog::kNone);
    EXPECT_EQ(dialog->getSourceValue(TSyncDialog::kNone)->getValue(), 1);
    // Without a reader device its group is empty; the buttons' row lies below the groups.
    EXPECT_EQ(dialog->getReaderView(), nullptr);
    // Made only for its metrics, so the expected margins are not read from the dialog under test.
    UScheme standard;
    const int32_t m = standard.getMetric(SchemeMetric::kMargin);
    ASSERT_NE(dialog->getDefaultButton(), nullptr);
    const URect ok = dialog->getDefaultButton()->getFrame();
    const URect clock = dialog->getSelector()->getParent()->getFrame();
    EXPECT_EQ(ok.top, clock.bottom + m);
    EXPECT_EQ(ok.right, dialog->getWidth() - m);
    EXPECT_EQ(clock.right, dialog->getWidth() - m);
    // The dialog follows the changed value at once, but the settings are written only by the press
    // below. MachineControl is written too, though nothing here has touched it.
    dialog->getSourceValue(TSyncDialog::kMidiTimecode)->changeValue(1);
    EXPECT_EQ(dialog->getTimecodeSource(), TSyncDialog::kMidiTimecode);
    press(dialog, 1);
    EXPECT_EQ(stored("TimecodeSource"), "MTC Reader");
    EXPECT_EQ(stored("MachineControl"), "None");
    EXPECT_EQ(device.changes, 1);
    dialog->release();
}

TEST_F(SyncDialogTest, CancelStoresNothingAndSendsNothing)
{
    auto* dialog = new TSyncDialog();
    // The choice differs from the default, so an unwanted write on Cancel would show up in the
    // settings.
    dialog->getSourceValue(TSyncDialog::kLink)->changeValue(1);
    press(dialog, -1);
    EXPECT_EQ(stored("TimecodeSource"), "(none)");
    EXPECT_EQ(device.changes, 0);
    dialog->release();
}

TEST_F(SyncDialogTest, StoredChoicesWithoutAButtonAreWrittenBackAndClockPortsKeepTheirOrder)
{
    // This source is read as kAudioPositioning, for which none of the three buttons checked below
    // is on. OK must therefore write the stored text back unchanged instead of falling back to
    // "None".
    FDefaultPool::setObject("Transport", "TimecodeSource", new CmString("DOR Uvevuviviz"), 0);
    FDefaultPool::setObject("Transport", "MachineControl", new CmString("MMC Master"), 0);
    auto* dialog = new TSyncDialog();
    EXPECT_EQ(dialog->getTimecodeSource(), TSyncDialog::kAudioPositioning);
    for (int32_t tag : {TSyncDialog::kNone, TSyncDialog::kMidiTimecode, TSyncDialog::kLink})
        EXPECT_EQ(dialog->getSourceValue(tag)->getValue(), 0) << tag;
    ASSERT_EQ(dialog->getCandidates()->getCount(), 2);
    // Chosen in the order of the clicks: B, then A.
    UMatrixDef* def = dialog->getSelector()->getMatrixDef();
    // The third argument is the row: 1 picks "In B", then 0 picks "In A". The stored pairs keep
    // this click order, not the row order.
    def->editCell(URect(), 0, 1, false);
    def->editCell(URect(), 0, 0, false);
    press(dialog, 1);
    EXPECT_EQ(stored("TimecodeSource"), "DOR Uvevuviviz");
    EXPECT_EQ(stored("MachineControl"), "MMC Master");
    EXPECT_EQ(clockPairs(), (std::vector<std::string>{"Synths", "In B", "Synths", "In A"}));
    dialog->release();

    // Read back, with a pair that names nothing dropped.
    auto* pairs = dynamic_cast<CmContainer*>(FDefaultPool::getObject("Transport", "MCLSendPorts", "CmContainer", 0));
    // The list now holds six strings, or three pairs. "In A" is a real port name, but no device is
    // called "Gone", so the last pair is dropped: two ports count as chosen, and OK stores four
    // strings again.
    pairs->add(new CmString("Gone"));
    pairs->add(new CmString("In A"));
    dialog = new TSyncDialog();
    ASSERT_EQ(dialog->getChosen()->getCount(), 2);
    press(dialog, 1);
    EXPECT_EQ(clockPairs(), (std::vector<std::string>{"Synths", "In B", "Synths", "In A"}));
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
