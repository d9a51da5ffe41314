// The quantize preset choice: its range with and without the setup entries, its texts,
// applying presets to the bound quantize, following that quantize, and the edit bracket.
#include "midi/setup/MQuantizePresetValue.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::vector<MMidiQuantize*> gOpened;
void recordPanel(MMidiQuantize* quantize) { gOpened.push_back(quantize); }

// Counts the value's announced changes.
class Watcher : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { changes += hint == 1; }
    int32_t changes = 0;
};

class QuantizePresetValue : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPresetPool::resetForTesting();
        PMidiSetup::resetForTesting();
        PMidiSetup::setQuantizePanelOpener(&recordPanel);
        gOpened.clear();
    }
    void TearDown() override
    {
        for (MQuantizePresetValue* value : values) {
            value->removeDependent(&watcher);
            value->release();
        }
        FDependencies::getTable().flushDeferred(nullptr);
        PMidiSetup::setQuantizePanelOpener(nullptr);
        PMidiSetup::resetForTesting();
        FPresetPool::resetForTesting();
    }
    MQuantizePresetValue* make(MMidiQuantize* quantize, bool showSetup)
    {
        MQuantizePresetValue* value = MQuantizePresetValue::make(quantize, showSetup);
        value->setImmediateNotify(true);
        value->addDependent(&watcher);
        values.push_back(value);
        return value;
    }
    static std::string text(const UValue& value)
    {
        CmStr out;
        value.getString(out);
        return out.text();
    }
    static std::string textFor(const MQuantizePresetValue& value, int32_t index)
    {
        CmStr out;
        value.textFor(index, out);
        return out.text();
    }
    static MGridQuantize* current() { return dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize()); }

    std::vector<MQuantizePresetValue*> values;
    Watcher watcher;
};

TEST_F(QuantizePresetValue, RangeAndTexts)
{
    MQuantizePresetValue* value = make(nullptr, true);
    ASSERT_EQ(value->getPresetCount(), 19);
    EXPECT_EQ(value->getMin(), -1);
    EXPECT_EQ(value->getMax(), 20);
    EXPECT_EQ(value->getSeparatorIndex(), 19);
    EXPECT_EQ(value->getSetupIndex(), 20);
    // The setup's 1/16 is the fifth default preset.
    EXPECT_EQ(value->getValue(), 4);
    EXPECT_EQ(text(*value), "1/16 Note");
    EXPECT_EQ(textFor(*value, 0), "1/1 Note");
    EXPECT_EQ(textFor(*value, 7), "1/2 Note T");
    EXPECT_EQ(textFor(*value, 18), "1/64 Note D");
    EXPECT_EQ(textFor(*value, 19), "~-~");
    EXPECT_EQ(textFor(*value, 20), "Setup...");
    EXPECT_EQ(textFor(*value, 21), "");
    // No matching preset: the bound quantize's own name.
    current()->setSwing(0.5);
    EXPECT_EQ(textFor(*value, -1), "1/16 Sw-50%");

    MQuantizePresetValue* plain = make(nullptr, false);
    EXPECT_EQ(plain->getMax(), 18);
    EXPECT_EQ(plain->getSeparatorIndex(), -1);
    EXPECT_EQ(textFor(*plain, 19), "");

    // A preset without a name shows the generated name of its quantize.
    FPresetList* list = MMidiQuantize::getPresetList();
    list->addPreset(new MGridQuantize(2, MGridQuantize::kDotted), "", true);
    EXPECT_EQ(value->getMax(), 21);
    EXPECT_EQ(textFor(*value, 19), "1/4 Note D");
    EXPECT_EQ(textFor(*value, 20), "~-~");

    // getStringForValue answers without moving the value.
    CmStr other;
    value->getStringForValue(0, other);
    EXPECT_STREQ(other.text(), "1/1 Note");
    EXPECT_EQ(value->getValue(), 4);
}

TEST_F(QuantizePresetValue, ChoosingAPresetReplacesTheCurrentQuantize)
{
    MQuantizePresetValue* value = make(nullptr, true);
    MMidiQuantize* before = PMidiSetup::get().getQuantize();
    value->setValue(2);
    MGridQuantize* now = current();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(static_cast<MMidiQuantize*>(now), before);
    EXPECT_EQ(now->getGrid(), 2);
    EXPECT_EQ(value->getQuantize(), now);
    EXPECT_EQ(text(*value), "1/4 Note");
    // The setup holds a copy: editing it leaves the preset alone.
    now->setGrid(5);
    EXPECT_EQ(static_cast<MGridQuantize*>(MMidiQuantize::getPresetList()->getPresetObject(2))->getGrid(), 2);

    // The last preset is chosen; the entries after it open the panel and change nothing.
    value->setValue(18);
    EXPECT_EQ(current()->getType(), MGridQuantize::kDotted);
    EXPECT_EQ(current()->getGrid(), 6);
    for (int32_t index : {19, 20, 21}) {
        gOpened.clear();
        value->setValue(index);
        EXPECT_EQ(value->getValue(), 18) << index;
        ASSERT_EQ(gOpened.size(), 1u) << index;
        EXPECT_EQ(gOpened[0], PMidiSetup::get().getQuantize()) << index;
    }

    // Without the setup entries the range ends at the last preset.
    MQuantizePresetValue* plain = make(nullptr, false);
    gOpened.clear();
    plain->setValue(0);
    plain->setValue(19);
    EXPECT_TRUE(gOpened.empty());
    EXPECT_EQ(plain->getValue(), 18);
    EXPECT_EQ(current()->getGrid(), 6);
}

TEST_F(QuantizePresetValue, BoundToAnotherQuantize)
{
    auto* own = new MGridQuantize(3, MGridQuantize::kTriplet);
    MQuantizePresetValue* value = make(own, true);
    own->release();
    EXPECT_EQ(value->getValue(), 9); // 1/8 triplet
    value->setValue(0);
    ASSERT_NE(value->getQuantize(), nullptr);
    EXPECT_EQ(static_cast<MGridQuantize*>(value->getQuantize())->getGrid(), 0);
    // The setup's quantize is another object and stays 1/16.
    EXPECT_EQ(current()->getGrid(), 4);
    gOpened.clear();
    value->setValue(20);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], value->getQuantize());
}

TEST_F(QuantizePresetValue, FollowsTheBoundQuantize)
{
    MQuantizePresetValue* value = make(nullptr, true);
    const int32_t start = watcher.changes;
    // A change the quantize announces is announced by the value, also when no preset
    // matches before or after it.
    current()->setSwing(0.5);
    current()->changed(1);
    EXPECT_EQ(value->getValue(), -1);
    EXPECT_EQ(text(*value), "1/16 Sw-50%");
    EXPECT_EQ(watcher.changes, start + 1);
    current()->setSwing(0.6);
    current()->changed(1);
    EXPECT_EQ(value->getValue(), -1);
    EXPECT_EQ(text(*value), "1/16 Sw-60%");
    EXPECT_EQ(watcher.changes, start + 2);

    // The quantize commands reach the value through the quantize.
    current()->setSwing(0.0);
    current()->setGrid(3);
    current()->changed(1);
    EXPECT_EQ(value->getValue(), 3);
    EXPECT_EQ(text(*value), "1/8 Note");

    // Another current quantize made by the setup is followed too.
    MQuantizePattern pattern;
    pattern.addPosition(0);
    PMidiSetup::get().makeCurrentQuantize(pattern);
    EXPECT_EQ(value->getValue(), -1);
    EXPECT_EQ(text(*value), "Pattern");
    EXPECT_EQ(value->getQuantize(), PMidiSetup::get().getQuantize());
}

TEST_F(QuantizePresetValue, WhileEditingAnIndexIsOnlyStored)
{
    MQuantizePresetValue* value = make(nullptr, true);
    value->beginEdit();
    value->setValue(0);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(current()->getGrid(), 4);
    value->setValue(20);
    EXPECT_EQ(value->getValue(), 20);
    value->setValue(25); // still kept in range
    EXPECT_EQ(value->getValue(), 20);
    EXPECT_TRUE(gOpened.empty());
    value->endEdit();
    EXPECT_EQ(value->getFlags() & UValue::kMuted, 0u);
    value->setValue(1);
    EXPECT_EQ(current()->getGrid(), 1);
}

TEST_F(QuantizePresetValue, MenuListsThePresetsThenSetup)
{
    MMidiQuantize::getPresetList()->addPreset(new MGridQuantize(2, MGridQuantize::kDotted), "", true);
    MQuantizePresetValue* value = make(nullptr, true);
    UPresetListValue* asPresets = value;
    UMenu* menu = asPresets->createMenu(); // the option menu's way
    // Twenty presets, the separator and "Setup...".
    ASSERT_EQ(menu->countItems(), 22);
    EXPECT_EQ(menu->getItemByNumber(1)->getTitle(), "1/1 Note");
    EXPECT_TRUE(menu->getItemByNumber(5)->isChecked());
    EXPECT_FALSE(menu->getItemByNumber(4)->isChecked());
    EXPECT_EQ(menu->getItemByNumber(20)->getTitle(), "1/4 Note D");
    EXPECT_EQ(menu->getItemByNumber(22)->getTitle(), "Setup...");
    EXPECT_EQ(menu->getItemByNumber(22)->getTag(), value->getSetupIndex());
    // The item's message reaches the value: "Setup..." opens the panel.
    FMessage choose{1002};
    choose.setInt("Tag", menu->getItemByNumber(22)->getTag());
    value->handleMessage(&choose);
    EXPECT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(value->getValue(), 4);
    menu->release();

    MQuantizePresetValue* plain = make(nullptr, false);
    UMenu* short_ = plain->createMenu();
    EXPECT_EQ(short_->countItems(), 20);
    short_->release();
}

TEST_F(QuantizePresetValue, FactoryMakesTheSetupsChoice)
{
    const FClass* record = FClassRegistry::getRegistry().findClass("MQuantizePresetValue");
    ASSERT_NE(record, nullptr);
    CmObject* object = record->createInstance();
    auto* value = dynamic_cast<MQuantizePresetValue*>(object);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->showsSetup());
    EXPECT_EQ(value->getQuantize(), PMidiSetup::get().getQuantize());
    EXPECT_TRUE(value->isA("UPresetListValue"));
    value->release();
}

}} // namespace
} // namespace lumetra
