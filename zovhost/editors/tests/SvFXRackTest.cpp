// The skin's effect slot rack: its answers by element name with and without an effect, the slot
// number label at its bound, no content for an insert slot, and the plug-in choice: loading, the
// send level and editor it sets, and the question before changes are lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/ui/ZOVEffectTypeValue.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/SvFXRack.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using D = ZOVMixerDevice;

// The members are built in declaration order, the plug-ins before the busses, and destroyed in
// reverse after the destructor body has run. Both fixtures therefore still exist while the slots
// are emptied and the mixer device shuts down.
class SvFXRackTest : public testing::WindowTest {
protected:
    SvFXRackTest()
    {
        busses.make();
        started = ZOVMixerDevice::startup();
        // The plug-in fixture has already listed both effects by the time this body runs, so they
        // can be looked up by name. The results are list indices, and the tests treat a negative
        // one as not found.
        plain = AFxManager::get()->findPlugIn("Plain", 0);
        synth = AFxManager::get()->findPlugIn("Synth", 0);
    }
    ~SvFXRackTest() override
    {
        // The manager is reached through a static getter, so an effect left in a slot could carry
        // over into the next test. Index -1 empties a slot, and this happens before the mixer
        // device goes down.
        for (int32_t slot = 0; slot < AFxManager::kSendSlots; ++slot)
            AFxManager::get()->setSendEffect(slot, -1);
        AFxManager::get()->setInstrument(0, -1);
        // Shutdown is paired with a startup that succeeded; after a failed one there is nothing
        // for this fixture to undo.
        if (started)
            ZOVMixerDevice::shutdown();
    }
    D& mixer() { return *ZOVMixerDevice::get(); }

    // Builds the element by hand from a name and a size, in place of a parsed skin file. The
    // caller deletes it.
    static UIViewElement* element(const char* name)
    {
        auto* e = new UIViewElement();
        FXmlAttributeList list;
        list.set("name", name);
        list.set("size", "2,2,40,16");
        e->readAttributes(list);
        e->resolve();
        return e;
    }
    // The rack's custom view for an element name (the caller's reference), or null.
    static UView* custom(SvFXRack* rack, const char* name)
    {
        UIViewElement* e = element(name);
        UView* view = rack->createCustomView(e, nullptr);
        // The element is needed just for the call. The view is returned after the element is gone,
        // so the tests work on a view that has outlived it.
        delete e;
        return view;
    }

    testing::BuiltInPlugIns plugins;
    testing::BussesFixture busses;
    bool started = false;
    int32_t plain = -1;
    int32_t synth = -1;
};

TEST_F(SvFXRackTest, AnswersByElementNameFollowTheSlotsEffect)
{
    ASSERT_TRUE(started);
    ASSERT_GE(plain, 0);
    auto* rack = new SvFXRack(URect(0, 0, 290, 25), kSendEffectKind, nullptr, 2);
    // The first six names match tags[] below by position, so the order matters; the last two are
    // answered with values of the mixer device.
    const char* effectNames[] = {"power",  "programName", "programChoice", "edit",
                                 "progUp", "progDown",    "output",        "sendLevel"};
    // Empty: no value at all, no "hasPlugin", no file menu.
    for (const char* name : effectNames)
        EXPECT_EQ(rack->getValue(name), nullptr) << name;
    EXPECT_FALSE(rack->testCondition("hasPlugin"));
    EXPECT_EQ(custom(rack, "ZOVPluginFileMenu"), nullptr);

    // The effect goes in through the manager, not through the rack, and the test does not rebuild
    // the rack before asking it again.
    ASSERT_EQ(AFxManager::get()->setSendEffect(2, plain), 1);
    ANEffect* effect = rack->getEffect();
    ASSERT_NE(effect, nullptr);
    const int32_t tags[] = {4098, 4099, 4100, 4101, 4096, 4097};
    // These are pointer comparisons: the rack must hand out the effect's own value objects, not
    // copies. For example, "programChoice" at index 2 must give the object for tag 4100.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rack->getValue(effectNames[i]), effect->getValueForTag(tags[i])) << effectNames[i];
    EXPECT_EQ(rack->getValue("power")->getValue(), effect->isActive() ? 1 : 0);
    // The mixer keeps one output and one level per send slot at consecutive tags, so slot 2 is the
    // base tag plus 2.
    EXPECT_EQ(rack->getValue("output"), mixer().queryParameterKind5(D::kTagSendOutput0 + 2));
    EXPECT_EQ(rack->getValue("sendLevel"), mixer().queryParameterKind5(D::kTagSendLevel0 + 2));
    // Names must match exactly: "Power" with a capital finds nothing although "power" does, and
    // neither does the empty name.
    for (const char* other : {"Power", "insert", "", "plugin"})
        EXPECT_EQ(rack->getValue(other), nullptr) << other;
    EXPECT_TRUE(rack->testCondition("hasPlugin"));
    EXPECT_FALSE(rack->testCondition("hasplugin"));
    UView* menu = custom(rack, "ZOVPluginFileMenu");
    EXPECT_NE(menu, nullptr);
    if (menu != nullptr)
        menu->release();
    // The send level slider's double-click value is unity; other views are left alone.
    UIViewElement* level = element("sendLevel");
    auto* slider = new USlider(URect(0, 0, 70, 14), 0, rack->getValue("sendLevel"));
    // The view comes back as the same object, changed in place, so the reference held here is
    // still the one to release.
    EXPECT_EQ(rack->verifyView(slider, level), slider);
    EXPECT_EQ(slider->getDefaultValue(), D::kUnity);
    slider->release();
    delete level;
    rack->release();

    // A master slot has no send output or level, even with an effect.
    ASSERT_EQ(AFxManager::get()->setMasterEffect(0, plain), 1);
    auto* master = new SvFXRack(URect(0, 0, 290, 25), kMasterEffectKind, nullptr, 0);
    EXPECT_NE(master->getValue("power"), nullptr);
    EXPECT_EQ(master->getValue("output"), nullptr);
    EXPECT_EQ(master->getValue("sendLevel"), nullptr);
    master->release();
    // The fixture's destructor empties the send slots and instrument slot 0, so the master slot is
    // emptied here.
    ASSERT_EQ(AFxManager::get()->setMasterEffect(0, -1), 1);
}

TEST_F(SvFXRackTest, TheIndexLabelNumbersSlotsUpToTheBound)
{
    ASSERT_TRUE(started);
    struct Case {
        int32_t slot;
        const char* text; // null: no label
    };
    // The label shows the slot plus one, so slot 0 reads "1". Slot 100 is the last with a label;
    // 101 and -1 lie just outside the range.
    for (const Case& c : {Case{0, "1"}, Case{99, "100"}, Case{100, "101"}, Case{101, nullptr}, Case{-1, nullptr}}) {
        SCOPED_TRACE(c.slot);
        auto* rack = new SvFXRack(URect(0, 0, 290, 25), kSendEffectKind, nullptr, c.slot);
        UView* view = custom(rack, "index");
        // A cast of null gives null, so the next check covers both a missing view and one that is
        // not a label.
        auto* label = dynamic_cast<ULabel*>(view);
        EXPECT_EQ(label != nullptr, c.text != nullptr);
        if (label != nullptr) {
            EXPECT_STREQ(label->getName().text(), c.text);
        }
        if (view != nullptr)
            view->release();
        rack->release();
    }
    // An insert slot's rack builds no content.
    auto* insert = new SvFXRack(URect(0, 0, 290, 25), kInsertEffectKind, nullptr, 0);
    insert->rebuild();
    std::vector<UView*> children;
    insert->getChildren(children);
    EXPECT_TRUE(children.empty());
    insert->release();
}

TEST_F(SvFXRackTest, ChoosingAPlugInLoadsItAndAsksBeforeChangesAreLost)
{
    ASSERT_TRUE(started);
    ASSERT_GE(plain, 0);
    auto* rack = new SvFXRack(URect(0, 0, 290, 25), kSendEffectKind, nullptr, 2);
    UView* menu = custom(rack, "plugin");
    ASSERT_NE(menu, nullptr);
    ZOVEffectTypeValue* choice = rack->getChoice();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getValue(), 0);
    // Entry 0 stands for no plug-in and list index n is entry n + 1, so the highest entry equals
    // the number of listed plug-ins.
    EXPECT_EQ(choice->getMax(), AFxManager::get()->getListedCount());
    // Starting from 0 shows that the unity level found later was set by loading the plug-in.
    mixer().queryParameterKind5(D::kTagSendLevel0 + 2)->setValue(0);

    // Loading into send slot 2: on, the send at unity, the editor value set.
    choice->changeValue(plain + 1);
    ANEffect* effect = rack->getEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->listIndex, plain);
    EXPECT_TRUE(effect->isActive());
    EXPECT_EQ(mixer().queryParameterKind5(D::kTagSendLevel0 + 2)->getValue(), D::kUnity);
    EXPECT_EQ(effect->getValueForTag(4101)->getValue(), 1);
    run();
    // A pane may not exist here, so it is closed if there is one, before the part about unsaved
    // changes begins.
    if (effect->getEditorPane() != nullptr)
        effect->closeEditorWindow();
    run();

    // Unsaved changes: "Keep" leaves the effect and the menu on it.
    dialogs::ScriptedAlerts alerts;
    dialogs::AlertBackend* before = &dialogs::alertBackend();
    dialogs::setAlertBackend(&alerts);
    // The flag is set by hand to stand for an edit; choosing entry 0 would then drop a changed
    // effect, which brings up the question.
    effect->modified = true;
    alerts.press("Keep");
    choice->changeValue(0);
    EXPECT_EQ(rack->getEffect(), effect);
    // The refused choice must also be taken back in the menu value, or the menu would show no
    // plug-in while the effect is still loaded.
    EXPECT_EQ(choice->getValue(), plain + 1);
    // "Discard" removes it.
    alerts.press("Discard");
    choice->changeValue(0);
    EXPECT_EQ(rack->getEffect(), nullptr);
    // Two records and none unscripted mean that each attempt asked exactly once.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_TRUE(alerts.unscripted().empty());
    EXPECT_EQ(alerts.records()[0].request.message, "Discard all changes to Plain?");
    // The scripted backend is a local object of this test, so the earlier one is put back.
    dialogs::setAlertBackend(before);
    menu->release();
    rack->release();

    // An instrument slot loads without opening an editor.
    if (synth >= 0) {
        auto* instrument = new SvFXRack(URect(0, 0, 290, 25), kInstrumentKind, nullptr, 0);
        UView* instrumentMenu = custom(instrument, "plugin");
        instrument->getChoice()->changeValue(synth + 1);
        ANEffect* loaded = instrument->getEffect();
        if (loaded != nullptr) {
            UValue* editor = loaded->getValueForTag(4101);
            // Tag 4101 is the editor value that loading into the send slot set to 1. For an
            // instrument it may be missing or must still be 0.
            EXPECT_TRUE(editor == nullptr || editor->getValue() == 0);
            EXPECT_EQ(loaded->getEditorPane(), nullptr);
        }
        instrumentMenu->release();
        instrument->release();
    }
}

}} // namespace
} // namespace lumetra
