// The deck's audio system page and its dialogs over the engine on the virtual device: what
// the page shows of the stored settings, what "Apply", a driver switch and the dialogs
// store and hand to the engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/VirtualAudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "model/MModelServices.h"
#include "ui/controls/UControl.h"
#include "zovhost/deck/ZOVJackPanel.h"
#include "zovhost/deck/ZOVJackTransport.h"
#include "zovhost/deck/ZOVRecordDialog.h"
#include "zovhost/deck/ZOVSetupView.h"
#include "zovhost/deck/tests/DeckTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kSection = ZOVDeck::kDeviceName;

// A null view counts as not enabled, so EXPECT_FALSE(enabled(...)) also passes for a control that
// does not exist.
bool enabled(const UView* view) { return view && (view->getFlags() & UView::kDisabled) == 0; }

// Records the hints a page sends to its dependents. The tests keep it on the stack, so it must be
// taken off with removeDependent before it goes out of scope.
class HintLog : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// Opens the deck on the virtual cards with a studio to hold the settings, and gives the tests
// short ways to store, read back and build pages. The derived fixtures extend it through addCards
// and their own SetUp.
class SetupPage : public DeckEngineTest {
protected:
    void SetUp() override
    {
        // The order matters: the cards are added before the ports are activated, so the engine can
        // find them, and the studio exists before anything looks up a setting.
        DeckEngineTest::SetUp();
        addCards();
        // The settings live in the studio's defaults.
        studio_ = new PStudio();
        ASSERT_TRUE(deck->activatePorts());
        installSetupView();
    }
    void TearDown() override
    {
        // Takes back the hook for making setup views, which is shared state and would otherwise
        // stay set for later tests. The studio is deleted after the base teardown has dealt with
        // the deck, the reverse of the way they were made.
        ZOVDeck::neighbours().createSetupView = nullptr;
        DeckEngineTest::TearDown();
        delete studio_;
    }
    // A second card: the driver menu has another entry to switch to.
    virtual void addCards() { audio::VirtualAudio::instance().addDevice(audio::VirtualDeviceSpec::stereo("Second Card")); }
    PStudio* studio_ = nullptr;

    static PStudio& studio() { return *PStudio::getStudio(); }
    static void set(const char* key, int32_t value) { studio().setDefaultValue(kSection, key, value); }
    static bool stored(const char* key, int32_t& value) { return studio().getDefaultValue(kSection, key, value); }
    // Calling this with -1 tells an unset key from a stored 0, since the settings tested here do
    // not use -1.
    static int32_t storedOr(const char* key, int32_t fallback)
    {
        int32_t value = fallback;
        return stored(key, value) ? value : fallback;
    }
    static std::string storedText(const char* key)
    {
        auto* text = dynamic_cast<CmString*>(studio().getDefaultObject(kSection, key));
        return text ? text->text() : "<none>";
    }
    // The caller owns the page and must release it. The result is null if the deck makes no view
    // or one of another type.
    ZOVSetupView* makePage()
    {
        UView* view = deck->createSetupView(101);
        return dynamic_cast<ZOVSetupView*>(view);
    }
    // Gives an empty string when the engine reports no current driver.
    static std::string loadedDriver()
    {
        char name[33] = {};
        return engineGetCurrentDriverName(name) ? name : "";
    }
    // Reads the text of the menu entry and not its index, so the tests do not depend on where an
    // entry stands in the list.
    static std::string chosenText(ZOVSetupView& page, int32_t tag)
    {
        CmStr text;
        page.getValue(tag)->getString(text);
        return text.text();
    }
};

TEST_F(SetupPage, TheDeckMakesThePageForKind101Only)
{
    ZOVSetupView* page = makePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getDevice(), deck);
    page->release();
    EXPECT_EQ(deck->createSetupView(100), nullptr);
    EXPECT_EQ(deck->createSetupView(102), nullptr);
    // The studio's setup dialog asks every device's page through the device's own view maker.
    PDevice* asDevice = deck;
    // Goes through the base class pointer, as a caller that knows nothing of this device type
    // would. The two calls for kind 100 show that other kinds give null by either route.
    UView* asked = asDevice->createView(101);
    ASSERT_NE(dynamic_cast<ZOVSetupView*>(asked), nullptr);
    asked->release();
    EXPECT_EQ(asDevice->createView(100), nullptr);

    // Made by class name: no device, no controls, "Apply" not handled.
    const FClass* record = FClassRegistry::getRegistry().findClass("ZOVSetupView");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->inheritsFrom("UView"));
    // An instance made from the registry has had no device handed to it, so it must cope with a
    // null device and with having no controls.
    auto* bare = dynamic_cast<ZOVSetupView*>(record->createInstance());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getDevice(), nullptr);
    EXPECT_EQ(bare->getValue(ZOVSetupView::kBufferCountTag), nullptr);
    auto* apply = new FMessage("Apply");
    EXPECT_FALSE(bare->handleMessage(apply));
    // The message still belongs to the test after handleMessage, whether or not it was handled.
    apply->release();
    bare->release();
    for (const char* name : {"ZOVExpertOptions", "ZOVRecordDialog", "ZOVJackPanel"}) {
        const FClass* dialog = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_TRUE(dialog->inheritsFrom("UModalDialog")) << name;
    }
}

TEST_F(SetupPage, DiskBufferSizeSelectsTheFirstSizeAtLeastTheStoredKilobytes)
{
    // The stored bytes are first cut down to whole kilobytes, then the first entry at least that
    // large is chosen. 33791 / 1024 gives 32 and shows "32 KB", while 33792 gives 33 and moves up
    // to "48 KB". In the same way 98305 still counts as 96, and 99328 is 97 and shows "128 KB".
    const struct {
        int32_t stored;
        const char* shown;
    } cases[] = {
        {100000, "128 KB"}, {131072, "128 KB"}, {32768, "32 KB"}, {32767, "32 KB"}, {33791, "32 KB"},
        {33792, "48 KB"},   {98304, "96 KB"},   {98305, "96 KB"}, {99328, "128 KB"}, {262144, "256 KB"},
        {263167, "256 KB"}, {1024, "32 KB"},
        // Above the list: the selection stays where a new page has it.
        {263168, "32 KB"},  {1 << 30, "32 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        set("DiskBufferSize", c.stored);
        // The page reads the setting when it is built, so a new one is needed for each case.
        ZOVSetupView* page = makePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(chosenText(*page, ZOVSetupView::kBufferSizeTag), c.shown);
        page->release();
    }
    // Unset: 131072.
    FDefaultPool::resetForTesting();
    ZOVSetupView* page = makePage();
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kBufferSizeTag), "128 KB");
    page->release();
}

TEST_F(SetupPage, AudioBufferSizeSelectsTheFirstSizeAtLeastTheStoredSamples)
{
    // Samples are compared without rounding: 256 fits its own entry and 257 moves up to 384.
    // Values of 0 or less take the first entry because it is already large enough. 1025 is beyond
    // the last entry, so the menu stays on the first one.
    const struct {
        int32_t stored;
        const char* shown;
    } cases[] = {
        {300, "384 Samples"}, {63, "64 Samples"},    {64, "64 Samples"},     {65, "128 Samples"},
        {256, "256 Samples"}, {257, "384 Samples"},  {1023, "1024 Samples"}, {1024, "1024 Samples"},
        {1025, "64 Samples"}, {2048, "64 Samples"},  {0, "64 Samples"},      {-5, "64 Samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        set("BSIOBufferSize", c.stored);
        ZOVSetupView* page = makePage();
        EXPECT_EQ(chosenText(*page, ZOVSetupView::kAudioBufferTag), c.shown);
        page->release();
    }
    FDefaultPool::resetForTesting();
    ZOVSetupView* page = makePage();
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kAudioBufferTag), "256 Samples") << "unset reads 256";
    page->release();
}

TEST_F(SetupPage, ThePageShowsTheStoredSettingsAndTheLoadedDriver)
{
    ZOVSetupView* page = makePage();
    EXPECT_EQ(page->getValue(ZOVSetupView::kBufferCountTag)->getValue(), 4) << "unset";
    EXPECT_EQ(page->getValue(ZOVSetupView::kReleaseTag)->getValue(), 0);
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kDriverTag), loadedDriver());
    auto* drivers = dynamic_cast<UStringListValue*>(page->getValue(ZOVSetupView::kDriverTag));
    ASSERT_NE(drivers, nullptr);
    char names[32][33] = {};
    // The menu must list the engine's drivers in the engine's order, because the entries are
    // compared by index.
    const int32_t count = engineGetDriverNames(names, 32);
    ASSERT_GE(count, 1);
    ASSERT_EQ(drivers->countStrings(), count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_STREQ(drivers->getStringAt(i), names[i]);
    // No driver of ours offers clock sources or a panel of its own.
    auto* sources = dynamic_cast<UStringListValue*>(page->getValue(ZOVSetupView::kClockSourceTag));
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->countStrings(), 0);
    // With no clock sources the menu is still there, but empty and disabled.
    EXPECT_FALSE(enabled(page->getControl(ZOVSetupView::kClockSourceTag)));
    EXPECT_FALSE(enabled(page->getControl(ZOVSetupView::kControlPanelTag)));
    // Direct monitoring follows what the driver can do.
    const bool monitors = engineCanDirectMonitor() != 0;
    EXPECT_EQ(enabled(page->getControl(ZOVSetupView::kDirectMonitorTag)), monitors);
    EXPECT_EQ(page->getValue(ZOVSetupView::kDirectMonitorTag)->getValue(), monitors ? 1 : 0);
    page->release();

    // The buffer count is held within 3 to 12: a stored 2 shows as 3 and a stored 13 as 12, while
    // 3, 7 and 12 pass unchanged.
    const struct {
        int32_t stored;
        int32_t shown;
    } counts[] = {{3, 3}, {2, 3}, {12, 12}, {13, 12}, {7, 7}};
    for (const auto& c : counts) {
        set("ChannelMemory", c.stored);
        set("ReleaseHardware", 1);
        page = makePage();
        EXPECT_EQ(page->getValue(ZOVSetupView::kBufferCountTag)->getValue(), c.shown) << c.stored;
        EXPECT_EQ(page->getValue(ZOVSetupView::kReleaseTag)->getValue(), 1);
        page->release();
    }
}

TEST_F(SetupPage, EachControlsTagReachesItsSettingOnApply)
{
    ZOVSetupView* page = makePage();
    HintLog log;
    page->addDependent(&log);
    // The values are menu indexes or switch states, not the stored numbers. Index 3 of the disk
    // sizes is 96 KB and is stored as 96 * 1024 = 98304; index 5 of the audio sizes is stored as
    // 512.
    const struct {
        int32_t tag;
        int32_t value;
    } choices[] = {{ZOVSetupView::kBufferCountTag, 9},   {ZOVSetupView::kBufferSizeTag, 3},
                   {ZOVSetupView::kReleaseTag, 1},       {ZOVSetupView::kDirectMonitorTag, 0},
                   {ZOVSetupView::kAudioBufferTag, 5}};
    for (const auto& c : choices) {
        const size_t before = log.hints.size();
        page->getValue(c.tag)->changeValue(c.value);
        // One change must send exactly one hint. The log is not cleared between the controls, so
        // its length is compared with the length before the change.
        ASSERT_EQ(log.hints.size(), before + 1) << c.tag;
        EXPECT_EQ(log.hints.back(), 1) << c.tag;
    }
    EXPECT_TRUE(alerts.records().empty());
    const std::string driverBefore = loadedDriver();

    auto* other = new FMessage("Close");
    EXPECT_FALSE(page->handleMessage(other)) << "only Apply";
    other->release();
    // Changing a control announces the change but stores nothing; the values reach the settings
    // when the page handles "Apply".
    int32_t untouched = 0;
    EXPECT_FALSE(stored("ChannelMemory", untouched)) << "nothing stored before Apply";

    auto* apply = new FMessage("Apply");
    EXPECT_TRUE(page->handleMessage(apply));
    apply->release();
    EXPECT_EQ(storedOr("ChannelMemory", -1), 9);
    EXPECT_EQ(storedOr("DiskBufferSize", -1), 98304) << "96 KB";
    EXPECT_EQ(storedOr("ReleaseHardware", -1), 1);
    EXPECT_EQ(storedOr("DirectMonitor", -1), 0);
    EXPECT_EQ(storedOr("BSIOBufferSize", -1), 512);
    EXPECT_EQ(storedText("ClockSource"), "") << "no clock source to name";
    EXPECT_EQ(storedText("BsioDriver"), "<none>") << "written only by a confirmed switch";
    EXPECT_EQ(loadedDriver(), driverBefore) << "the stored driver reloaded";
    // Applying reloads the driver, so the engine has to be open again when handleMessage returns.
    EXPECT_TRUE(ZOVDeck::isEngineOpen());
    EXPECT_TRUE(alerts.records().empty());
    page->removeDependent(&log);
    page->release();

    // A new page shows what was applied.
    page = makePage();
    EXPECT_EQ(page->getValue(ZOVSetupView::kBufferCountTag)->getValue(), 9);
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kBufferSizeTag), "96 KB");
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kAudioBufferTag), "512 Samples");
    page->release();
}

TEST_F(SetupPage, KeepPutsTheMenuBackAndSwitchStoresAndLoadsTheDriver)
{
    ZOVSetupView* page = makePage();
    auto* drivers = dynamic_cast<UStringListValue*>(page->getValue(ZOVSetupView::kDriverTag));
    const std::string loaded = loadedDriver();
    const int32_t at = drivers->getValue();
    // The other entry of the list (or the same one when there is only one).
    ASSERT_EQ(drivers->countStrings(), 2);
    const int32_t otherIndex = at == 0 ? 1 : 0;
    const std::string other = drivers->getStringAt(otherIndex);
    ASSERT_NE(other, loaded);

    // The answer is scripted before the change, because the question is asked and answered inside
    // changeValue.
    alerts.press("Keep");
    drivers->changeValue(otherIndex);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Do you want to switch the BSIO driver?");
    // The menu had already moved to the other entry when the question came up, so "Keep" has to
    // set it back to the loaded driver as well as leave the engine alone.
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kDriverTag), loaded) << "back on the loaded driver";
    EXPECT_EQ(storedText("BsioDriver"), "<none>");
    EXPECT_EQ(loadedDriver(), loaded);

    // "Switch" stores the chosen driver and loads it at once; the page shows it.
    alerts.press("Switch");
    drivers->changeValue(otherIndex);
    // The second question shows that choosing the same entry again counts as a change, which it
    // would not if "Keep" had left the menu there.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(storedText("BsioDriver"), other);
    EXPECT_EQ(loadedDriver(), other);
    EXPECT_EQ(chosenText(*page, ZOVSetupView::kDriverTag), other);
    EXPECT_TRUE(ZOVDeck::isEngineOpen());
    EXPECT_EQ(storedOr("ChannelMemory", -1), -1) << "a switch stores nothing else";
    // Confirms that each question was met by an answer the test had prepared.
    EXPECT_TRUE(alerts.unscripted().empty());
    page->release();
}

TEST_F(SetupPage, ThePushButtonsRunTheirDialogsAndTheControlPanelAnnouncesAChange)
{
    ZOVSetupView* page = makePage();
    HintLog log;
    page->addDependent(&log);
    // Without a controller a modal run returns at once: the dialogs are made, run and let go.
    page->getValue(ZOVSetupView::kExpertTag)->changeValue(1);
    page->getValue(ZOVSetupView::kRecordFilesTag)->changeValue(1);
    EXPECT_TRUE(log.hints.empty()) << "nothing stored, nothing changed";
    int32_t none = 0;
    EXPECT_FALSE(stored("AudioPriority", none));
    // A release of a push button does nothing.
    page->getValue(ZOVSetupView::kControlPanelTag)->changeValue(0);
    EXPECT_TRUE(log.hints.empty());
    // The page announces a change after a press even though the engine opens no panel for this
    // card, as the 0 returned below shows.
    page->getValue(ZOVSetupView::kControlPanelTag)->changeValue(1);
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});
    EXPECT_EQ(engineOpenControlPanel(0), 0) << "the virtual card has no panel";
    EXPECT_EQ(engineGetClockSources(nullptr, 16), 0);
    EXPECT_TRUE(alerts.records().empty());
    page->removeDependent(&log);
    page->release();
}

// --- the JACK driver's control panel

// The transport device as the panel reaches it: how often it was told the sync setup changed.
class SyncSetupLog final : public test::StubTransportDevice {
public:
    bool stop() override
    {
        ++stops;
        return true;
    }
    void syncSetupChanged() override { ++changes; }
    int stops = 0;
    int changes = 0;
};

// The engine on a virtual card named as the JACK driver is: the panel belongs to the
// driver's name, so the page offers it as it does on a JACK server.
class JackPanel : public SetupPage {
protected:
    void SetUp() override
    {
        SetupPage::SetUp();
        // The JACK card is one of several, so its driver is loaded by name. This must follow the
        // base SetUp, which adds the card and opens the engine.
        ASSERT_EQ(engineLoadDriver(ZOVJackPanel::kDriverName, 0), 1);
        // The shared services now point at a member of this fixture, so TearDown has to clear the
        // pointer before the fixture is destroyed.
        MModelServices::instance().transportDevice = &transport;
    }
    void TearDown() override
    {
        MModelServices::instance().transportDevice = nullptr;
        SetupPage::TearDown();
    }
    static std::string source()
    {
        auto* text = dynamic_cast<CmString*>(
            FDefaultPool::getObject(ZOVJackTransport::kSection, "TimecodeSource", "CmString", 0));
        return text ? text->text() : "<none>";
    }
    static int32_t transportSetting(const char* key)
    {
        // The value starts at -1, so a key that is not stored reads as -1 and cannot be mistaken
        // for a stored 0.
        int32_t value = -1;
        FDefaultPool::lookupInt(ZOVJackTransport::kSection, key, value);
        return value;
    }
    // Presses a button without mouse events. OK goes through the value of the dialog's real
    // default button; Cancel is sent from a temporary value that names the panel as its owner and
    // carries the Cancel tag.
    static void press(ZOVJackPanel& panel, int32_t tag)
    {
        UModalDialog& dialog = panel;
        UControl* button = tag == UModalDialog::kOkTag ? dialog.getDefaultButton() : nullptr;
        if (button) {
            button->getValue()->changeValue(1);
            return;
        }
        // Cancel: the dialog hears the value of the button under its tag.
        UIntValue cancel(0, 1);
        cancel.setOwner(&panel, UModalDialog::kCancelTag);
        cancel.changeValue(1);
        // The owner is cleared before the value on the stack goes away.
        cancel.setOwner(nullptr, 0);
    }
    // Called from the base SetUp, so the JACK card exists before the ports are activated.
    void addCards() override
    {
        SetupPage::addCards();
        audio::VirtualAudio::instance().addDevice(audio::VirtualDeviceSpec::stereo(ZOVJackPanel::kDriverName));
    }
    SyncSetupLog transport;
};

TEST_F(JackPanel, OnlyTheJackDriverHasAPanelAndThePageOffersIt)
{
    // The engine answers 1 when a panel is registered for the loaded driver and 0 when there is
    // none.
    EXPECT_EQ(engineOpenControlPanel(0), 1);
    ZOVSetupView* page = makePage();
    EXPECT_TRUE(enabled(page->getControl(ZOVSetupView::kControlPanelTag)));
    HintLog log;
    page->addDependent(&log);
    // Without a controller the panel's modal run returns at once, not accepted: the page
    // still stops the transport and announces a change, and nothing is stored.
    page->getValue(ZOVSetupView::kControlPanelTag)->changeValue(1);
    EXPECT_EQ(transport.stops, 1);
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});
    EXPECT_EQ(source(), "<none>");
    EXPECT_EQ(transport.changes, 0);
    page->removeDependent(&log);
    page->release();

    // Another driver loaded: no panel, the button disabled.
    ASSERT_EQ(engineLoadDriver("Second Card", 0), 1);
    EXPECT_EQ(engineOpenControlPanel(0), 0);
    EXPECT_EQ(engineOpenControlPanel(1), 0);
    page = makePage();
    EXPECT_FALSE(enabled(page->getControl(ZOVSetupView::kControlPanelTag)));
    page->release();
    // A panel taken back is no longer offered.
    ASSERT_EQ(engineLoadDriver(ZOVJackPanel::kDriverName, 0), 1);
    engineSetControlPanel(ZOVJackPanel::kDriverName, nullptr);
    EXPECT_EQ(engineOpenControlPanel(0), 0);
    // The registration outlives this test, so it is put back after being removed.
    installJackPanel();
    EXPECT_EQ(engineOpenControlPanel(0), 1);
}

TEST_F(JackPanel, TheBoxesShowTheStoredSettingsAndOkStoresThem)
{
    // Unset: not following, driving on, not timebase master.
    auto* panel = new ZOVJackPanel();
    // Two boxes start off and one on, and the test then flips the three of them, so a box that
    // failed to store would be noticed.
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kFollowTag)->getValue(), 0);
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kDriveTag)->getValue(), 1);
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kTimebaseTag)->getValue(), 0);
    panel->getValue(ZOVJackPanel::kFollowTag)->changeValue(1);
    panel->getValue(ZOVJackPanel::kDriveTag)->changeValue(0);
    panel->getValue(ZOVJackPanel::kTimebaseTag)->changeValue(1);
    EXPECT_EQ(source(), "<none>") << "nothing stored before OK";
    press(*panel, UModalDialog::kOkTag);
    EXPECT_TRUE(panel->accepted());
    panel->release();
    // Following is stored as a source name, not as a switch: the deck's own device name means that
    // the transport follows JACK.
    EXPECT_EQ(source(), ZOVDeck::kDeviceName);
    // One OK tells the transport device once, although three settings changed.
    EXPECT_EQ(transport.changes, 1);
    EXPECT_EQ(transportSetting(ZOVJackTransport::kDriveKey), 0);
    EXPECT_EQ(transportSetting(ZOVJackTransport::kTimebaseKey), 1);
    // The transport's own queries must agree with the stored keys, since they are what other code
    // asks.
    EXPECT_FALSE(ZOVJackTransport::drives());
    EXPECT_TRUE(ZOVJackTransport::timebaseWanted());

    // Shown again as stored; unticking following stores "None".
    panel = new ZOVJackPanel();
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kFollowTag)->getValue(), 1);
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kDriveTag)->getValue(), 0);
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kTimebaseTag)->getValue(), 1);
    // The drive and timebase boxes are left alone here. The second notice comes from the change of
    // source from the deck's name to "None".
    panel->getValue(ZOVJackPanel::kFollowTag)->changeValue(0);
    press(*panel, UModalDialog::kOkTag);
    panel->release();
    EXPECT_EQ(source(), "None");
    EXPECT_EQ(transport.changes, 2);
}

TEST_F(JackPanel, CancelStoresNothingAndOkLeavesAnotherSourceAsItIs)
{
    auto* panel = new ZOVJackPanel();
    panel->getValue(ZOVJackPanel::kFollowTag)->changeValue(1);
    panel->getValue(ZOVJackPanel::kTimebaseTag)->changeValue(1);
    // Two boxes were changed first, so the checks below prove that the edits were thrown away, not
    // that there were none.
    press(*panel, UModalDialog::kCancelTag);
    EXPECT_FALSE(panel->accepted());
    panel->release();
    EXPECT_EQ(source(), "<none>");
    EXPECT_EQ(transportSetting(ZOVJackTransport::kTimebaseKey), -1);
    EXPECT_EQ(transport.changes, 0);

    // MIDI timecode chosen in the sync dialog: the box shows off, and OK with it off keeps
    // that source and tells the transport nothing.
    FDefaultPool::setObject(ZOVJackTransport::kSection, "TimecodeSource", new CmString("MTC Reader"), 0);
    panel = new ZOVJackPanel();
    // The box is on only when the stored source is the deck's own name; another source shows as
    // not following.
    EXPECT_EQ(panel->getValue(ZOVJackPanel::kFollowTag)->getValue(), 0);
    press(*panel, UModalDialog::kOkTag);
    panel->release();
    EXPECT_EQ(source(), "MTC Reader");
    EXPECT_EQ(transport.changes, 0);
    // OK still stores the other two boxes, with their default values of 1 and 0, even though the
    // source is kept and the transport hears nothing.
    EXPECT_EQ(transportSetting(ZOVJackTransport::kDriveKey), 1);
    EXPECT_EQ(transportSetting(ZOVJackTransport::kTimebaseKey), 0);
}

// --- the expert dialog

class ExpertDialog : public SetupPage {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so the engine opens with this count.
        engineThreads().setProcessorCountOverride(4);
        SetupPage::SetUp();
        page = makePage();
    }
    void TearDown() override
    {
        // The page goes before the deck and the studio it was made over. An override of 0 gives
        // the count back to the real machine.
        page->release();
        SetupPage::TearDown();
        engineThreads().setProcessorCountOverride(0);
    }
    // Sends the dialog a button press from a temporary value that carries the button's tag. The
    // owner is cleared again before the value is destroyed.
    static void press(ZOVExpertOptions& dialog, int32_t tag)
    {
        UIntValue value(0, 1);
        value.setOwner(&dialog, tag);
        value.changeValue(1);
        value.setOwner(nullptr, 0);
    }
    ZOVSetupView* page = nullptr;
};

TEST_F(ExpertDialog, ShowsItsDefaultsWhenUnsetAndTheStoredOptionsOtherwise)
{
    auto* dialog = new ZOVExpertOptions(deck, page);
    EXPECT_STREQ(dialog->getName().text(), "ZOV Engine Expert Settings");
    const struct {
        int32_t tag;
        const char* key;
        int32_t unset;
        int32_t stored;
    } rows[] = {{ZOVExpertOptions::kPriorityTag, "AudioPriority", 2, 3},
                {ZOVExpertOptions::kPreloadTag, "PreloadAmount", 0, 4},
                {ZOVExpertOptions::kReadTag, "NoneBufferedRead", 1, 0},
                {ZOVExpertOptions::kWriteTag, "NoneBufferedWrite", 1, 0},
                {ZOVExpertOptions::kLowerLatencyTag, "LowerLatency", 1, 0},
                {ZOVExpertOptions::kMultiProcessingTag, "MultiProcessing", 1, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(dialog->getValue(r.tag)->getValue(), r.unset) << r.key;
    dialog->release();
    for (const auto& r : rows)
        set(r.key, r.stored);
    // The first dialog read its options when it was built, so a second one is made after the
    // settings change.
    dialog = new ZOVExpertOptions(deck, page);
    for (const auto& r : rows)
        EXPECT_EQ(dialog->getValue(r.tag)->getValue(), r.stored) << r.key;
    dialog->release();
}

TEST_F(ExpertDialog, OkStoresTheSixOptionsAndTellsThePage)
{
    HintLog log;
    page->addDependent(&log);
    auto* dialog = new ZOVExpertOptions(deck, page);
    dialog->getValue(ZOVExpertOptions::kPriorityTag)->changeValue(3);
    dialog->getValue(ZOVExpertOptions::kPreloadTag)->changeValue(4);
    dialog->getValue(ZOVExpertOptions::kReadTag)->changeValue(0);
    dialog->getValue(ZOVExpertOptions::kWriteTag)->changeValue(0);
    dialog->getValue(ZOVExpertOptions::kLowerLatencyTag)->changeValue(0);
    dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->changeValue(0);
    int32_t none = 0;
    EXPECT_FALSE(stored("AudioPriority", none)) << "nothing before OK";
    EXPECT_TRUE(log.hints.empty());
    // The page's own Apply is not involved: OK writes the six options straight to the settings.
    press(*dialog, ZOVExpertOptions::kOkTag);
    EXPECT_EQ(storedOr("AudioPriority", -1), 3);
    EXPECT_EQ(storedOr("PreloadAmount", -1), 4);
    EXPECT_EQ(storedOr("NoneBufferedRead", -1), 0);
    EXPECT_EQ(storedOr("NoneBufferedWrite", -1), 0);
    EXPECT_EQ(storedOr("LowerLatency", -1), 0);
    EXPECT_EQ(storedOr("MultiProcessing", -1), 0);
    // Six changed options lead to one hint, sent on OK and not on the single edits.
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});
    dialog->release();
    page->removeDependent(&log);
}

TEST_F(ExpertDialog, DefaultLeavesMultiProcessingAndCancelGivesTheEngineItsStateBack)
{
    set("AudioPriority", 0);
    set("PreloadAmount", 3);
    set("NoneBufferedRead", 0);
    set("NoneBufferedWrite", 0);
    set("LowerLatency", 0);
    set("MultiProcessing", 0);
    // Passing -1 asks for the current state without changing it. The test works from this value
    // because the engine's state and the stored option are separate things.
    const int32_t engineBefore = engineSetChannelMultiProcessing(-1);
    ASSERT_GE(engineBefore, 0) << "four processors";
    auto* dialog = new ZOVExpertOptions(deck, page);
    EXPECT_TRUE(enabled(dialog->getControl(ZOVExpertOptions::kMultiProcessingTag)));
    // The settings above were chosen to differ from the defaults, so the values checked next must
    // come from this press.
    press(*dialog, ZOVExpertOptions::kDefaultTag);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kPriorityTag)->getValue(), 2);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kPreloadTag)->getValue(), 0);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kReadTag)->getValue(), 1);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kWriteTag)->getValue(), 1);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kLowerLatencyTag)->getValue(), 1);
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->getValue(), 0) << "left as it was";

    // The box reaches the engine at once; Cancel gives back the state it had.
    dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->changeValue(engineBefore ? 0 : 1);
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), engineBefore ? 0 : 1) << "before OK";
    press(*dialog, ZOVExpertOptions::kCancelTag);
    // Two things are undone separately: the engine gets its earlier state back, and the stored
    // options are as they were before the dialog opened.
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), engineBefore);
    EXPECT_EQ(storedOr("MultiProcessing", -1), 0) << "nothing stored";
    EXPECT_EQ(storedOr("AudioPriority", -1), 0);
    dialog->release();
}

TEST_F(ExpertDialog, ADialogClosedWithoutAButtonGivesTheEngineItsStateBack)
{
    const int32_t engineBefore = engineSetChannelMultiProcessing(-1);
    ASSERT_GE(engineBefore, 0);
    auto* dialog = new ZOVExpertOptions(deck, page);
    dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->changeValue(engineBefore ? 0 : 1);
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), engineBefore ? 0 : 1);
    // Releasing the dialog without OK or Cancel must restore the engine just as Cancel does, since
    // the box has already changed it.
    dialog->release();
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), engineBefore);

    // After OK the toggled state stays: it is the stored one now.
    dialog = new ZOVExpertOptions(deck, page);
    dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->changeValue(engineBefore ? 0 : 1);
    press(*dialog, ZOVExpertOptions::kOkTag);
    // The same release as before, but after OK it must not restore the old state. The engine and
    // the stored option then agree.
    dialog->release();
    EXPECT_EQ(engineSetChannelMultiProcessing(-1), engineBefore ? 0 : 1);
    EXPECT_EQ(storedOr("MultiProcessing", -1), engineBefore ? 0 : 1);
}

TEST_F(ExpertDialog, OneProcessorSwitchesMultiProcessingOffAndDisablesIt)
{
    // Replaces the four set up by the fixture. The dialog takes in the count when it is built, so
    // this has to come first; TearDown clears the override.
    engineThreads().setProcessorCountOverride(1);
    auto* dialog = new ZOVExpertOptions(deck, page);
    // Nothing is stored here, and an unset option would show 1 with four processors, so the 0
    // comes from the processor count.
    EXPECT_EQ(dialog->getValue(ZOVExpertOptions::kMultiProcessingTag)->getValue(), 0);
    EXPECT_FALSE(enabled(dialog->getControl(ZOVExpertOptions::kMultiProcessingTag)));
    press(*dialog, ZOVExpertOptions::kCancelTag);
    dialog->release();
}

// --- the record file dialog

TEST_F(SetupPage, ANameFromTheRecordDialogNamesThatChannelsNextRecordFile)
{
    // The channels need to play from disk and have names before the dialog is built, since it
    // takes its rows from the deck.
    mixer.add("One", ZOVChannel::kDisk, false);
    mixer.add("Two", ZOVChannel::kDisk, false);
    deck->setChannelName(0, "Bass");
    deck->setChannelName(1, "Vox");
    auto* dialog = new ZOVRecordDialog(deck);
    EXPECT_STREQ(dialog->getName().text(), "Setup Record Files");
    EXPECT_EQ(dialog->getRowCount(), deck->getChannelCount());
    EXPECT_STREQ(dialog->getRecordName(0), "Bass");
    EXPECT_STREQ(dialog->getRecordName(1), "Vox");
    // The deck has 96 channels, so 95 is the last valid row. Row 96 and row -1 give null.
    EXPECT_STREQ(dialog->getRecordName(95), deck->getChannelName(95));
    EXPECT_EQ(dialog->getRecordName(96), nullptr);
    EXPECT_EQ(dialog->getRecordName(-1), nullptr);

    ASSERT_TRUE(dialog->editRow(1));
    EXPECT_EQ(dialog->getEditedRow(), 1);
    ASSERT_NE(dialog->getEditorValue(), nullptr);
    // "Gesang é" in the application's encoding; the file's name is UTF-8.
    dialog->getEditorValue()->setString("Gesang \x8E");
    // The dialog already reports the new text while the editor is open, but the deck keeps the old
    // name until OK.
    EXPECT_STREQ(dialog->getRecordName(1), "Gesang \x8E");
    EXPECT_STREQ(deck->getChannelName(1), "Vox") << "nothing before OK";
    // Moving the editor to another row must not lose the text typed in row 1. Row 0 is still being
    // edited when OK arrives, so OK has to take in an open editor too.
    ASSERT_TRUE(dialog->editRow(0));
    dialog->getEditorValue()->setString("../../etc/x");
    UIntValue ok(0, 1);
    ok.setOwner(dialog, UModalDialog::kOkTag);
    ok.changeValue(1);
    ok.setOwner(nullptr, 0);
    EXPECT_STREQ(deck->getChannelName(1), "Gesang \x8E");
    dialog->release();

    // The name goes into a file when it is created, so the existing file is deleted and a new one
    // made.
    ASSERT_TRUE(deck->deleteRecordFile(1));
    ASSERT_TRUE(deck->createRecordFile(1));
    const std::filesystem::path path = deck->getRecordFilePath(1);
    // The single byte 8E becomes the two bytes C3 A9 in the file name, and the name is followed by
    // a number and the extension.
    EXPECT_EQ(path.filename().string(), "Gesang \xC3\xA9_00.aif");
    // A name with separators stays a file in the record folder.
    ASSERT_TRUE(deck->deleteRecordFile(0));
    ASSERT_TRUE(deck->createRecordFile(0));
    const std::filesystem::path escaped = deck->getRecordFilePath(0);
    // The parent folder is compared, because the ".." parts of the typed name would show there if
    // they were used as a path.
    EXPECT_EQ(escaped.parent_path().string(), (*folder / "records"));
    EXPECT_EQ(std::string(deck->getChannelName(0)).find('/'), std::string::npos);
}

TEST_F(SetupPage, CancelInTheRecordDialogChangesNoName)
{
    mixer.add("One", ZOVChannel::kDisk, false);
    deck->setChannelName(0, "Bass");
    auto* dialog = new ZOVRecordDialog(deck);
    ASSERT_TRUE(dialog->editRow(0));
    dialog->getEditorValue()->setString("Other");
    UIntValue cancel(0, 1);
    cancel.setOwner(dialog, UModalDialog::kCancelTag);
    // The editor is still open with "Other" in it, so Cancel must also drop text that has not left
    // the editor.
    cancel.changeValue(1);
    cancel.setOwner(nullptr, 0);
    EXPECT_STREQ(deck->getChannelName(0), "Bass");
    // Valid rows run from 0 to the row count minus 1. A row outside that range is refused with
    // false, and the last valid one still opens after the refusals.
    EXPECT_FALSE(dialog->editRow(-1));
    EXPECT_FALSE(dialog->editRow(dialog->getRowCount())) << "no row past the device's channels";
    EXPECT_TRUE(dialog->editRow(dialog->getRowCount() - 1));
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
