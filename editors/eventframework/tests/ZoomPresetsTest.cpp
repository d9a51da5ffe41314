// The zoom presets button of a project's editor: its menu with the project's markers, the
// "Zoom Preset N" actions, presets kept in seconds per pixel and applied in the scale's
// domain of the moment, and the organise dialog that works on a copy.

#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/tests/TimeLaneUnit.h"
#include "model/MContext.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "editors/timeview/PZoomMemory.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "framework/GAction.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/ui/KeyCodes.h"
#include "transport/TGTransport.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// One lane: a time view in a scroll frame, over 0 .. 60 s.
class ZoomUnit : public TimeLaneUnit<PEditUnitController> {
    LUMETRA_DECLARE_CLASS(ZoomUnit, PEditUnitController)
public:
    ZoomUnit() { setOptions(kStandardLayout); }
    CmObject* clone() const override { return new ZoomUnit(); }
    void getEnd(TTime& time) override { time = TTime(gSecondsDomain, kEnd); }
};

// Opens an editor window on a project with two added markers and drives its zoom button through
// messages. The root, editor, context, unit and window below are references that TearDown gives
// back; memory is borrowed from the window's bottom bar and must not be used once the window is
// released.
class ZoomPresetsTest : public WindowTest {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the class registration stands for the whole process, so
        // the static initialiser registers ZoomUnit once and later runs skip it.
        static const bool registered = [] {
            registerClass<ZoomUnit>(PEditUnitController::classRecord(), nullptr);
            return true;
        }();
        (void)registered;
        TGTransport::resetForTesting();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        root = new MRoot(nullptr, "Song");
        MDataNode* markers = root->getMarkerDevice()->getTrack()->getNode();
        const TTimeDomain& domain = markers->getDomain();
        auto add = [&](const char* name, int32_t id, double from, double to) {
            auto* marker = new MRangeMarkerEvent();
            marker->setName(name);
            marker->setID(id);
            marker->setStart(TTime(gSecondsDomain, from).convertInto(domain));
            // The length is the difference of two converted positions and not a converted
            // duration: where the markers' domain follows the tempo, a span depends on where it
            // lies. Verse gets convert(12 s) minus convert(4 s), not convert(8 s). The start must
            // be set first, since it is read here.
            marker->setLength(TTime(gSecondsDomain, to).convertInto(domain) - marker->getStart());
            markers->addEvent(marker);
        };
        add("Verse", 1, 4.0, 12.0);
        add("", 3, 20.0, 30.0);
        editor = new MTimeEditController();
        // The project window's context: the editor's root is its first context's.
        rootContext = new MEditContext(root);
        editor->addContext(rootContext);
        editor->setStateBits(PTimeEditController::kZoomPresets, true);
        unit = new ZoomUnit();
        editor->addUnit(unit);
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(URect(20, 30, 626, 359), UWindow::kStyleCloseBox);
        run();
        // The button is found by class name among the bar's children. Without a match memory stays
        // null, which the menu test asserts before it goes on.
        std::vector<UView*> inBar;
        editor->getBottomBar()->getChildren(inBar);
        for (UView* view : inBar)
            if (view->isA("PZoomMemory"))
                memory = static_cast<PZoomMemory*>(view);
    }
    void TearDown() override
    {
        if (UController* application = UController::getController())
            application->removeWindow(window);
        window->release();
        editor->setScrollView(nullptr);
        unit->release();
        editor->release();
        rootContext->release();
        root->release();
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
    // Offers the button an action of category Zoom, as a query or to be performed, and returns the
    // answer: 1 for a preset action, even one that changes nothing, and 0 for another name.
    int32_t action(const char* name, bool query = false)
    {
        FMessage message(query ? kActionQuery : kActionPerform);
        message.setObject("Action", new GAction("Zoom", name), 1);
        return offerMessage(memory, &message);
    }
    // Stands for picking a menu item. The tag is the item's own, so the marker at index 3 is
    // chosen with 1002 + 3 = 1005; the message number 1002 stays the same whatever the tag.
    int32_t menuItem(int32_t tag)
    {
        FMessage message(1002);
        message.setInt("Tag", tag);
        return offerMessage(memory, &message);
    }
    void addPreset(const char* name, double secondsPerPixel)
    {
        auto* data = new FAttributes;
        data->setFloat("Zoom Factor", secondsPerPixel);
        memory->getPresetList()->addPreset(data, name, true);
    }
    double secondsPerPixel()
    {
        // The resolution is time per pixel in the scale's domain. It is converted as a position
        // counted from zero, so in a musical domain the result holds for the tempo at the
        // project's start.
        PTimeScale* scale = editor->getTimeScale();
        return TTime(scale->getScaleDomain(), scale->getResolution()).convertInto(gSecondsDomain);
    }
    void clearPresets()
    {
        // The tests address presets by number, so presets already in the list would shift the
        // numbers.
        FPresetList* list = memory->getPresetList();
        while (list->getPresetCount() > 0)
            list->removePreset(0);
    }

    MRoot* root = nullptr;
    MTimeEditController* editor = nullptr;
    MEditContext* rootContext = nullptr;
    ZoomUnit* unit = nullptr;
    UWindow* window = nullptr;
    PZoomMemory* memory = nullptr;
};

TEST_F(ZoomPresetsTest, TheMenuListsTheMarkersThenAddAndOrganize)
{
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getFrame().getWidth(), 25);
    EXPECT_STREQ(memory->getPresetList()->getName().text(), "ZoomUnitZoom");
    clearPresets();
    UMenu* menu = memory->createMenu();
    std::vector<std::pair<std::string, int32_t>> items;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        items.emplace_back(menu->getItem(i)->getTitle(), menu->getItem(i)->getTag());
    menu->release();
    // The track's markers in their order (the locator markers first), each tagged 1002 +
    // its index; a nameless one is titled by its number.
    MDataNode* node = root->getMarkerDevice()->getTrack()->getNode();
    const int32_t count = node->getEventCount();
    ASSERT_EQ(count, 4);
    // Two locator markers stand before the two that SetUp added. With four in all, Verse is at
    // index 2 and has tag 1004, and the nameless one is at index 3 with tag 1005.
    const int32_t verse = 1002 + count - 2, nameless = 1002 + count - 1;
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Verse", verse}, {"Marker 3", nameless}, {"~-~", 0}, {"Add", 1000}, {"Organize...", 1001}};
    // The last five entries are compared whole. Before them must stand the two locator markers and
    // a separator, so at least 5 + 2 + 1 = 8 items are needed.
    ASSERT_GE(items.size(), expected.size() + size_t(count - 2) + 1);
    EXPECT_EQ(std::vector(items.end() - std::ptrdiff_t(expected.size()), items.end()), expected);
    EXPECT_EQ(items[items.size() - expected.size() - size_t(count - 2) - 1].first, "~-~");

    // A marker's item shows its range; an index without a marker is refused.
    EXPECT_EQ(menuItem(nameless), 1);
    TTime start, end;
    editor->getVisibleRange(start, end);
    EXPECT_LE(start.convertInto(gSecondsDomain), 20.0);
    EXPECT_GE(end.convertInto(gSecondsDomain), 30.0);
    EXPECT_EQ(menuItem(nameless + 1), -1);
}

TEST_F(ZoomPresetsTest, ZoomPresetActionsRecallByNumberAndIgnoreNoneOrZero)
{
    clearPresets();
    // Below the widest zoom (the whole 60 s over the lane).
    addPreset("close", 0.05);
    EXPECT_EQ(action("Zoom Preset 1", true), 1) << "a query answers 1";
    const double before = secondsPerPixel();
    // Number zero, no number, a number past the single preset and a letter in place of the number:
    // each is still taken as a preset action and answers 1, but the zoom has to stay exactly as it
    // was.
    for (const char* name : {"Zoom Preset 0", "Zoom Preset", "Zoom Preset 2", "Zoom Presetx"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(action(name), 1);
        EXPECT_DOUBLE_EQ(secondsPerPixel(), before);
    }
    EXPECT_EQ(action("Zoom Full", true), 0) << "not a preset action";
    EXPECT_EQ(action("Zoom Preset 1"), 1);
    EXPECT_NEAR(secondsPerPixel(), 0.05, 1e-6);
    FMessage bare(kActionPerform);
    EXPECT_EQ(offerMessage(memory, &bare), -1) << "an action message without its action";
}

TEST_F(ZoomPresetsTest, APresetKeptInSecondsAppliesInABarsLinearEditor)
{
    PTimeScale* scale = editor->getTimeScale();
    scale->setResolution(0.1);
    editor->updateRange(false);
    FShared* captured = memory->createPreset(editor);
    ASSERT_NE(captured, nullptr);
    double stored = 0.0;
    ASSERT_TRUE(static_cast<FAttributes*>(captured)->getDouble("Zoom Factor", stored));
    EXPECT_DOUBLE_EQ(stored, 0.1);
    scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
    ASSERT_TRUE(scale->isBarsBeatsLinear());
    // A different resolution in the new domain, so that the values checked below have to come from
    // apply.
    scale->setResolution(1.0);
    EXPECT_TRUE(memory->apply(captured));
    const double expected = TTime(gSecondsDomain, 0.1).convertInto(scale->getScaleDomain());
    EXPECT_NEAR(scale->getResolution(), float(expected), 1e-3) << "ticks per pixel of the moment";
    EXPECT_NEAR(secondsPerPixel(), 0.1, 1e-4);
    captured->release();
    auto* other = new FPresetList("not zoom");
    EXPECT_FALSE(memory->apply(other)) << "data of another kind";
    other->release();
}

TEST_F(ZoomPresetsTest, TheOrganizerWorksOnACopyThatOnlyOkHandsBack)
{
    clearPresets();
    addPreset("one", 0.01);
    addPreset("two", 0.02);
    addPreset("three", 0.03);
    FPresetList* list = memory->getPresetList();
    {
        PZoomPresetOrganizer work(list);
        EXPECT_TRUE(work.rename(0, "first"));
        // Valid indexes are 0 to 2, so 3 is refused, and an empty name is refused as well.
        EXPECT_FALSE(work.rename(3, "none"));
        EXPECT_FALSE(work.rename(1, ""));
        work.remove({2, 1});
        ASSERT_EQ(work.names().size(), 1u);
        EXPECT_STREQ(work.names()[0].text(), "first");
        // Cancelled: the editor's presets stay as they were.
    }
    ASSERT_EQ(list->getPresetCount(), 3);
    EXPECT_STREQ(list->getPresetName(0), "one");
    {
        PZoomPresetOrganizer work(list);
        // The rename uses the index before the removal; once entry 0 is gone, second moves to 0
        // and three to 1.
        work.rename(1, "second");
        work.remove({0});
        work.commit();
    }
    ASSERT_EQ(list->getPresetCount(), 2);
    EXPECT_STREQ(list->getPresetName(0), "second");
    EXPECT_STREQ(list->getPresetName(1), "three");
    // Action numbers start at 1, so Zoom Preset 2 is index 1, the preset named three with 0.03.
    EXPECT_EQ(action("Zoom Preset 2"), 1);
    EXPECT_NEAR(secondsPerPixel(), 0.03, 1e-6) << "the presets' data travel with them";

    // The dialog: Esc cancels, Return is OK.
    host.hold(500).key(ui::kKeyEscape);
    // organize returns after its dialog has closed, so the key that closes it has to be queued
    // before the call.
    EXPECT_FALSE(memory->organize());
    EXPECT_EQ(list->getPresetCount(), 2);
    host.hold(500).key(ui::kKeyReturn);
    EXPECT_TRUE(memory->organize());
    EXPECT_EQ(list->getPresetCount(), 2);
}

}} // namespace
} // namespace lumetra::testing
