// The project setup dialog over a project and a studio whose audio device lists its rates:
// what each pop-up shows for the stored setup, and what OK writes back.
#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "foundation/settings/FDefaults.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "platform/raster/Fonts.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/deck/PAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An audio device whose rates are exactly the list handed in. Order and duplicates are kept, which
// is what lets a test tell the first of two equal rates from the last.
class RatedDevice : public PAudioDevice {
public:
    explicit RatedDevice(std::vector<float> rates) : PAudioDevice("Audio", 2), rates_(std::move(rates)) {}
    CmObject* clone() const override { return nullptr; }
    int32_t countSampleRates() const override { return int32_t(rates_.size()); }
    // A position outside the list, negative ones included, gives 0.0 and does not read past the
    // vector.
    float getSampleRateAt(int32_t n) const override { return n >= 0 && n < countSampleRates() ? rates_[size_t(n)] : 0.0f; }

private:
    std::vector<float> rates_;
};

// The two transport states are plain fields, so a test can put the transport into recording just
// by setting them.
class Recording final : public test::StubTransportDevice {
public:
    bool isRunning() const override { return running; }
    bool isRecordOn() const override { return record; }
    bool running = false, record = false;
};

// Converts to the seconds domain before reading the number. The dialog holds its times as
// timecode, so raw values from two domains could not be compared.
double seconds(const TTime& time) { return TTime(gSecondsDomain, time).getValue(); }

// The settings pool, the studio and the project are global, so they are reset on both sides of a
// test. Otherwise a rate or length stored by one test would show up in the next.
class ArrangeSetupDialogTest : public WindowTest {
protected:
    ArrangeSetupDialogTest()
    {
        // Comes before the document is made: a new project's setup can be seeded from stored
        // settings, so leftovers have to be gone by then.
        FDefaultPool::resetForTesting();
        PStudio::resetGlobal();
        FNPath where("/tmp", kPathFolder);
        document = new PArrangement(&where);
        setup = document->getSetup();
    }
    ~ArrangeSetupDialogTest() override
    {
        // A test may have pointed this at a transport on its own stack, which no longer exists
        // when the fixture is destroyed. It is cleared before the document is released, so nothing
        // can reach the dead object.
        MModelServices::instance().transportDevice = nullptr;
        document->release();
        // The studio exists only in tests that called withDevice; for the others the pointer is
        // still null.
        if (studio)
            studio->release();
        PStudio::resetGlobal();
        MProject::resetForTesting();
        FDefaultPool::resetForTesting();
    }
    // Call it once per test and before building the dialog, whose rate menu and file type row
    // depend on the device. The fixture keeps a single studio pointer and releases just that one.
    void withDevice(std::vector<float> rates, int32_t recordType = PAudioDevice::kAiff)
    {
        studio = new PStudio();
        auto* device = new RatedDevice(std::move(rates));
        device->setRecordFileType(recordType);
        studio->addDevice(device, 0);
    }
    // Plays a button click without a window: a value carrying the tag is handed straight to the
    // dialog's update. Tag 1 is OK and -1 is Cancel. The value has no owner, so nothing else hears
    // of it, and it lives only for the duration of the call.
    static void press(PArrangeSetupDialog* dialog, int32_t tag)
    {
        UIntValue button(0, 1);
        button.setOwner(nullptr, tag);
        dialog->update(&button, 0);
    }
    // Reads a pop-up's entries from whichever place holds them: the strings of its value if that
    // is a string list, else the titles of its menu items. The second loop runs only when the
    // first had no list, so no title is collected twice.
    static std::vector<std::string> items(UOptionMenu* menu)
    {
        std::vector<std::string> titles;
        auto* value = dynamic_cast<UStringListValue*>(menu->getValue());
        for (int32_t i = 0; value && i < value->countStrings(); ++i)
            titles.emplace_back(value->getStringAt(i));
        for (int32_t i = 0; !value && menu->getMenu() && i < menu->getMenu()->countItems(); ++i)
            titles.push_back(menu->getMenu()->getItem(i)->getTitle());
        return titles;
    }

    PArrangement* document = nullptr;
    PArrangeSetup* setup = nullptr;
    PStudio* studio = nullptr;
};

// Checks the static conversions alone, which need neither a project nor a device.
TEST(ArrangeSetupCodes, PopUpPositionsAndRateTexts)
{
    struct Law {
        int32_t code, position, back;
    };
    // Codes 1, 2 and 4 survive the round trip. The unlisted 0 and 3 land on position 2 and so come
    // back as 4, not as themselves.
    for (const Law& law : {Law{1, 0, 1}, Law{2, 1, 2}, Law{4, 2, 4}, Law{0, 2, 4}, Law{3, 2, 4}}) {
        SCOPED_TRACE(law.code);
        EXPECT_EQ(PArrangeSetupDialog::panLawPosition(law.code), law.position);
        EXPECT_EQ(PArrangeSetupDialog::panLawOfPosition(law.position), law.back);
    }
    // Positions on either side of the list give the same fallback code, 4.
    EXPECT_EQ(PArrangeSetupDialog::panLawOfPosition(-1), 4);
    EXPECT_EQ(PArrangeSetupDialog::panLawOfPosition(3), 4);
    struct Size {
        int32_t bits, position;
    };
    // 8 bits is not a listed size and falls to position 0. 32 bits gives position 2, one past the
    // two entries the format menu offers; the menu test below covers what is shown then.
    for (const Size& size : {Size{16, 0}, Size{24, 1}, Size{32, 2}, Size{8, 0}})
        EXPECT_EQ(PArrangeSetupDialog::sampleSizePosition(size.bits), size.position) << size.bits;
    // A locale with a comma for decimals changes nothing: the text is built from integers.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // The locale is the whole process's, not this test's. Where this one is not installed the call
    // changes nothing, and the same texts are expected anyway.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Rate {
        float rate;
        const char* text;
    };
    // Whole thousands come before the point and the remainder is padded to three digits: 1001
    // gives "1.001" and 999 gives "0.999". Fractions of a hertz are cut, not rounded, so 44100.9
    // still reads "44.100 Hz".
    for (const Rate& r : {Rate{44100.0f, "44.100 Hz"}, Rate{96000.0f, "96.000 Hz"}, Rate{8000.0f, "8.000 Hz"},
                          Rate{999.0f, "0.999 Hz"}, Rate{1000.0f, "1.000 Hz"}, Rate{1001.0f, "1.001 Hz"},
                          Rate{192000.0f, "192.000 Hz"}, Rate{44100.9f, "44.100 Hz"}}) {
        char text[32];
        PArrangeSetupDialog::formatRate(r.rate, text, int32_t(sizeof text));
        EXPECT_STREQ(text, r.text);
    }
    // Puts the locale back for the tests that follow. Its name was copied into a string because a
    // later setlocale call may overwrite the text the first one returned.
    std::setlocale(LC_ALL, old.c_str());
}

TEST_F(ArrangeSetupDialogTest, TheRateMenuSelectsTheLastEqualRateElseTheFirst)
{
    // 48000 is listed at positions 1 and 3, so selecting 3 proves that the last match wins.
    withDevice({44100.0f, 48000.0f, 96000.0f, 48000.0f});
    struct Case {
        float stored;
        int32_t position;
        float afterOk;
    };
    // 22050 and 44099 are not in the list: the menu falls to position 0, and OK then stores that
    // entry's 44100 in place of the old rate.
    for (const Case& c : {Case{48000.0f, 3, 48000.0f}, Case{96000.0f, 2, 96000.0f}, Case{22050.0f, 0, 44100.0f},
                          Case{44099.0f, 0, 44100.0f}}) {
        SCOPED_TRACE(c.stored);
        setup->sampleRate = c.stored;
        auto* dialog = new PArrangeSetupDialog(document);
        EXPECT_EQ(items(dialog->getRateMenu()),
                  (std::vector<std::string>{"44.100 Hz", "48.000 Hz", "96.000 Hz", "48.000 Hz"}));
        EXPECT_EQ(dialog->getRateMenu()->getValue()->getValue(), c.position);
        press(dialog, 1);
        EXPECT_EQ(setup->sampleRate, c.afterOk);
        // Each case builds its own dialog, because the menu position under test is the one chosen
        // from the setup at construction.
        dialog->release();
    }
}

// No studio is made here. OK must then leave the stored rate and file type alone, since there is
// no entry to take a new one from.
TEST_F(ArrangeSetupDialogTest, WithoutAnAudioDeviceTheRatesAreEmptyAndTheFileTypeRowIsMissing)
{
    setup->sampleRate = 32000.0f;
    setup->recordFile = 1;
    auto* dialog = new PArrangeSetupDialog(document);
    // The rate menu itself still exists and merely has no items, whereas the file type list is
    // absent and its getter returns null.
    EXPECT_EQ(dialog->getRateMenu()->getMenu()->countItems(), 0);
    EXPECT_EQ(dialog->getFileTypeList(), nullptr);
    press(dialog, 1);
    EXPECT_EQ(setup->sampleRate, 32000.0f);
    EXPECT_EQ(setup->recordFile, 1);
    dialog->release();
}

// Follows each stored code to the entry shown, then through OK back to the setup. Frame type 6,
// for example, shows position 4, "29.97 dfps", and is stored as 6 again.
TEST_F(ArrangeSetupDialogTest, EachPopUpShowsItsStoredCodeUnderItsTag)
{
    // The file type comes from the device, not from the setup: the list starts at the device's
    // type, and after OK the setup holds 1 although the test never set it.
    withDevice({44100.0f}, PAudioDevice::kWave);
    setup->frameType = 6;
    setup->sampleSize = 32;
    setup->panLaw = 1;
    setup->timeFormat = kDomain25fps;
    auto* dialog = new PArrangeSetupDialog(document);
    EXPECT_STREQ(dialog->getName().text(), "Project Setup");
    struct Row {
        UOptionMenu* menu;
        int32_t tag, position;
        std::vector<std::string> items;
    };
    const Row rows[] = {
        {dialog->getFrameRateMenu(), 1001, 4, {"24 fps", "25 fps", "29.97 fps", "30 fps", "29.97 dfps", "30 dfps"}},
        // 32 bits has no entry: the last one shows.
        {dialog->getFormatMenu(), 1003, 1, {"16 Bit", "24 Bit"}},
        {dialog->getPanLawMenu(), 1004, 0, {"-6dB", "-3dB", "0dB"}},
        {dialog->getRateMenu(), 1002, 0, {"44.100 Hz"}},
    };
    // With the dialog as owner, a change in any of these menus is reported to it, and the tag
    // tells it which menu changed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(row.menu->getValue()->getTag(), row.tag);
        EXPECT_EQ(row.menu->getValue()->getOwner(), dialog);
        EXPECT_EQ(row.menu->getValue()->getValue(), row.position);
        EXPECT_EQ(items(row.menu), row.items);
        // The label's column (at least 90 pixels) on the left, the field right of it.
        EXPECT_GE(row.menu->getFrame().getWidth(), PArrangeSetupDialog::kLabelWidth + PArrangeSetupDialog::kFieldWidth);
        EXPECT_EQ(row.menu->getInset(), PArrangeSetupDialog::kFieldWidth);
        EXPECT_EQ(row.menu->getLabelShortfall(), 0);
    }
    EXPECT_EQ(dialog->getDisplayFormatMenu()->getValue()->getTag(), 1000);
    EXPECT_EQ(static_cast<TTimeDomainValue*>(dialog->getDisplayFormatMenu()->getValue())->getDomain().getId(),
              kDomain25fps);
    // The file types in device order, at the device's type, reporting to nobody.
    ASSERT_NE(dialog->getFileTypeList(), nullptr);
    EXPECT_EQ(dialog->getFileTypeList()->getValue(), 1);
    EXPECT_EQ(dialog->getFileTypeList()->getOwner(), nullptr);
    EXPECT_STREQ(dialog->getFileTypeList()->getStringAt(0), "AIFF File");
    EXPECT_STREQ(dialog->getFileTypeList()->getStringAt(1), "Wave File");
    // The times are timecode at the frame rate: 29.97 dfps.
    EXPECT_EQ(dialog->getStartValue()->getTime().getDomain().getId(), kDomain2997dfps);
    EXPECT_EQ(dialog->getOffsetValue()->getTime().getDomain().getId(), kDomain2997dfps);
    press(dialog, 1);
    EXPECT_EQ(setup->sampleSize, 32) << "kept while the format was not picked";
    EXPECT_EQ(setup->panLaw, 1);
    EXPECT_EQ(setup->frameType, 6);
    EXPECT_EQ(setup->recordFile, 1);
    dialog->release();

    // Picking an entry writes it.
    dialog = new PArrangeSetupDialog(document);
    // The menu already stands at position 1 for the stored 32 bits, so it goes to 0 first; that
    // makes the move to 1 a real change, and 24 is written.
    dialog->getFormatMenu()->getValue()->changeValue(0);
    dialog->getFormatMenu()->getValue()->changeValue(1);
    press(dialog, 1);
    EXPECT_EQ(setup->sampleSize, 24);
    dialog->release();
}

// In the test font and in the program's own fonts alike: every label fits beside its field,
// the column no wider than the widest label needs (and never below 90 pixels).
TEST_F(ArrangeSetupDialogTest, TheLabelColumnIsAsWideAsTheWidestLabelNeeds)
{
    withDevice({44100.0f});
    // The font mode is global, so the mode found here is kept and put back at the end.
    const bool testFont = raster::testFontMode();
    for (const bool programFonts : {false, true}) {
        SCOPED_TRACE(programFonts ? "program fonts" : "test font");
        // Set before the dialog is built, so that its labels are measured in the font under test.
        raster::setTestFontMode(!programFonts);
        auto* dialog = new PArrangeSetupDialog(document);
        std::vector<UTextDisplay*> rows;
        std::vector<UView*> groups;
        dialog->getChildren(groups);
        // The rows are not direct children of the dialog: they sit one level down, inside its
        // frames, and are told apart from other views by the cast.
        for (UView* group : groups)
            if (group->isA("UFrame")) {
                std::vector<UView*> children;
                group->getChildren(children);
                for (UView* child : children)
                    if (auto* row = dynamic_cast<UTextDisplay*>(child))
                        rows.push_back(row);
            }
        // Nine rows include the file type row, which is there because a device was added. The
        // assertion also guards the uses of the first row below.
        ASSERT_EQ(rows.size(), 9u);
        int32_t widest = 0, room = 0;
        for (UTextDisplay* row : rows) {
            SCOPED_TRACE(row->getName().text());
            EXPECT_EQ(row->getFrame().getWidth(), rows[0]->getFrame().getWidth());
            EXPECT_EQ(row->getInset(), PArrangeSetupDialog::kFieldWidth);
            EXPECT_EQ(row->getLabelShortfall(), 0);
            // Keeps the widest label text over all rows. The room is simply the last row's, which
            // stands for the column because every row is checked to have the same width and inset.
            widest = std::max(widest, int32_t(measureTextWidth(row->getLabelFont(), row->getName().text())));
            room = row->getLabelArea(row->getLabelBox()).getWidth();
        }
        // "Record File Type" is wider than the 90 pixels leave in both: it sets the column.
        EXPECT_EQ(room, widest);
        // Shows that the column really grew past its minimum; with short labels alone, the minimum
        // width would hide a column that is never widened.
        EXPECT_GT(rows[0]->getFrame().getWidth(), PArrangeSetupDialog::kLabelWidth + PArrangeSetupDialog::kFieldWidth);
        dialog->release();
    }
    raster::setTestFontMode(testFont);
}

// A new frame rate changes only how the times are written, at once and inside the dialog. The
// setup must not see it until OK.
TEST_F(ArrangeSetupDialogTest, AFrameRateChangeShowsTheTimesAnewAndCancelKeepsTheSetup)
{
    setup->frameType = 5;
    setup->start = TTime(gSecondsDomain, 3.5);
    setup->length = TTime(gSecondsDomain, 120.0);
    // A copy by value, so it still holds the old setup whatever the dialog does to the live one.
    const PArrangeSetup before(*setup);
    auto* dialog = new PArrangeSetupDialog(document);
    CmStr thirty, twentyFour;
    dialog->getStartValue()->getText(thirty);
    // Position 0 is 24 fps. The change travels through the value's owner to the dialog, which
    // moves its time fields to the new domain before any button is pressed.
    dialog->getFrameRateMenu()->getValue()->changeValue(0);
    EXPECT_EQ(dialog->getStartValue()->getTime().getDomain().getId(), kDomain24fps);
    EXPECT_EQ(dialog->getLengthValue()->getTime().getDomain().getId(), kDomain24fps);
    dialog->getStartValue()->getText(twentyFour);
    EXPECT_NE(std::string(thirty.text()), std::string(twentyFour.text())) << "half a second is 15 frames, then 12";
    EXPECT_DOUBLE_EQ(seconds(dialog->getStartValue()->getTime()), 3.5) << "the instant stays";
    press(dialog, -1);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(setup->frameType, before.frameType);
    EXPECT_EQ(seconds(setup->start), 3.5);
    // Other tags wait for OK.
    for (int32_t tag : {0, 1000, 1002, 1003, 1004, 7})
        press(dialog, tag);
    // The frame rate's own tag, 1001, is left out of the loop above, since the dialog acts on it
    // at once. The tags tried there must not write anything to the setup.
    EXPECT_EQ(setup->frameType, before.frameType);
    dialog->release();
}

// The floor holds at two points, in the field while a time is entered and in what OK stores, so a
// shorter length already in the setup is raised too.
TEST_F(ArrangeSetupDialogTest, TheLengthHasAFloorOfFifteenSeconds)
{
    struct Case {
        double stored, result;
    };
    for (const Case& c : {Case{14.0, 15.0}, Case{15.0, 15.0}, Case{16.0, 16.0}, Case{0.0, 15.0}}) {
        SCOPED_TRACE(c.stored);
        setup->length = TTime(gSecondsDomain, c.stored);
        auto* dialog = new PArrangeSetupDialog(document);
        // The field itself goes no lower.
        dialog->getLengthValue()->setTime(TTime(gSecondsDomain, 1.0));
        // Lengths of 15 and 16 seconds are entered again after the attempt at 1 second. For 14 and
        // 0 the field stays where the floor stopped it, and OK must give 15.
        if (c.stored >= 15.0)
            dialog->getLengthValue()->setTime(TTime(gSecondsDomain, c.stored));
        press(dialog, 1);
        EXPECT_NEAR(seconds(setup->length), c.result, 1e-9);
        // The floor is also compared without a tolerance, so a 15 that drifted slightly through a
        // conversion to frames would fail.
        if (c.result == 15.0) {
            EXPECT_EQ(seconds(setup->length), 15.0) << "exactly";
        }
        // OK does more than fill the setup: the project's root must have the same length straight
        // away.
        EXPECT_EQ(document->getRoot()->getLength(), seconds(setup->length)) << "applied";
        dialog->release();
    }
}

// The fields show timecode at 24 fps, but the settings hold plain seconds, so a later change of
// frame rate cannot shift them.
TEST_F(ArrangeSetupDialogTest, OkStoresTheTimesInSecondsWhateverFrameRateIsShown)
{
    withDevice({44100.0f, 48000.0f});
    setup->frameType = 2; // 24 fps shown
    setup->start = TTime(gSecondsDomain, -2.0);
    setup->length = TTime(gSecondsDomain, 600.0);
    setup->displayOffset = TTime(gSecondsDomain, 3600.0);
    setup->sampleRate = 48000.0f;
    setup->sampleSize = 24;
    setup->panLaw = 4;
    auto* dialog = new PArrangeSetupDialog(document);
    // Position 0 of the format menu is 16 bits and position 1 of the pan law menu is code 2. Those
    // codes, not the positions, are expected in the settings below.
    dialog->getFormatMenu()->getValue()->changeValue(0);
    dialog->getPanLawMenu()->getValue()->changeValue(1);
    press(dialog, 1);
    FDefaults* section = FDefaultPool::getSection(PArrangeSetup::kSettingsSection, 0, false);
    ASSERT_NE(section, nullptr);
    struct Key {
        const char* name;
        double value;
    };
    for (const Key& key : {Key{"Start Time", -2.0}, Key{"Length", 600.0}, Key{"Display Offset", 3600.0},
                           Key{"Sample Rate", 48000.0}}) {
        double value = 0.0;
        EXPECT_TRUE(section->lookupDouble(key.name, value)) << key.name;
        EXPECT_NEAR(value, key.value, 1e-6) << key.name;
    }
    struct IntKey {
        const char* name;
        int32_t value;
    };
    for (const IntKey& key : {IntKey{"Frame Type", 2}, IntKey{"Sample Size", 16}, IntKey{"Panlaw", 2},
                              IntKey{"Record Filetype", 0}}) {
        // Starts at -1, which no key is expected to hold, so a lookup that leaves it untouched
        // fails the comparison as well.
        int32_t value = -1;
        EXPECT_TRUE(section->lookupInt(key.name, value)) << key.name;
        EXPECT_EQ(value, key.value) << key.name;
    }
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(seconds(gTransport().getDisplayOffset()), 3600.0) << "applied to the transport";
    // A new project starts from what was stored.
    PArrangeSetup seeded(true);
    // Reads the stored values back through a fresh setup, which shows that writing and seeding
    // agree on key names and units.
    EXPECT_EQ(seconds(seeded.length), 600.0);
    EXPECT_EQ(seeded.sampleSize, 16);
    dialog->release();
}

// Both forms of the call have to return false while recording, whatever the flag. If one opened
// the dialog instead, the test would wait in it.
TEST_F(ArrangeSetupDialogTest, TheDialogDoesNotOpenWhileTheTransportRecords)
{
    Recording transport;
    // The services hold a plain pointer to this local object; the fixture's destructor clears it.
    MModelServices::instance().transportDevice = &transport;
    transport.running = true;
    transport.record = true;
    EXPECT_FALSE(runProjectSetupDialog(document, true));
    EXPECT_FALSE(runProjectSetupDialog(document, false));
    EXPECT_FALSE(runProjectSetupDialog(nullptr, false));
}

}} // namespace
} // namespace lumetra::testing
