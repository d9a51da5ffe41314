/*
 * Presents the quantize presets as a choice whose index runs through the list and then, if wanted,
 * through two extra entries for a separator and the setup panel. The base class supplies the list
 * and the live quantize; the code here adds the extra indexes, the texts and the menu. Menu items
 * point back to the value by index, so setValue, textFor and createMenu must agree on one
 * numbering.
 */
#include "midi/setup/MQuantizePresetValue.h"

#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// Null is resolved here, ahead of the base class constructor, so the value binds to the quantize
// that is current at that moment.
MMidiQuantize* boundOrCurrent(MMidiQuantize* quantize)
{
    return quantize ? quantize : PMidiSetup::get().getQuantize();
}

} // namespace

MQuantizePresetValue::MQuantizePresetValue() : MQuantizePresetValue(nullptr, true) {}

MQuantizePresetValue::MQuantizePresetValue(MMidiQuantize* quantize, bool showSetup)
    : UPresetListValue(boundOrCurrent(quantize), MMidiQuantize::getPresetList(), kKindObjects), showSetup_(showSetup)
{
}

MQuantizePresetValue* MQuantizePresetValue::make(MMidiQuantize* quantize, bool showSetup)
{
    return new MQuantizePresetValue(quantize, showSetup);
}

MMidiQuantize* MQuantizePresetValue::getQuantize() const { return dynamic_cast<MMidiQuantize*>(getLiveObject()); }

int32_t MQuantizePresetValue::getPresetCount() const { return getRoot() ? getRoot()->getPresetCount() : 0; }

// With 19 presets the highest index is 18, or 20 with the setup entries (19 the separator, 20 the
// setup item). An empty list without them gives -1.
int32_t MQuantizePresetValue::getMax() const { return getPresetCount() - 1 + (showSetup_ ? 2 : 0); }

void MQuantizePresetValue::setValue(int32_t value)
{
    const uint32_t flags = getFlags();
    if (flags & (kEditing | kMuted)) {
        // The base only stores while muted; the range is this value's own.
        const int32_t index = limit(value);
        // The bit is forced on even when only kEditing was set, and afterwards returns to its
        // state on entry.
        setFlagBits(kMuted, true);
        UPresetListValue::setValue(index);
        setFlagBits(kMuted, (flags & kMuted) != 0);
        return;
    }
    if (showSetup_ && value >= getPresetCount()) {
        PMidiSetup::openQuantizePanel(getQuantize());
        return;
    }
    UPresetListValue::setValue(value);
}

void MQuantizePresetValue::textFor(int32_t index, CmStr& text) const
{
    const int32_t count = getPresetCount();
    if (index >= 0 && index < count) {
        FPresetList* list = getRoot();
        const char* name = list->getPresetName(index);
        if (name && *name) {
            text = name;
            return;
        }
        if (auto* preset = dynamic_cast<MMidiQuantize*>(list->getPresetObject(index))) {
            preset->getName(text);
            return;
        }
        text = "";
        return;
    }
    if (showSetup_ && index == count) {
        text = kSeparatorText;
        return;
    }
    if (showSetup_ && index == count + 1) {
        text = UTranslator::instance().translate(kSetupText);
        return;
    }
    // A negative index and one past the last entry both end up here; only the negative one takes
    // the quantize's name, the other gives an empty text.
    MMidiQuantize* quantize = index < 0 ? getQuantize() : nullptr;
    if (quantize)
        quantize->getName(text);
    else
        text = "";
}

void MQuantizePresetValue::getString(CmStr& text) const { textFor(getValue(), text); }

void MQuantizePresetValue::getStringForValue(int32_t value, CmStr& text) { textFor(value, text); }

void MQuantizePresetValue::update(CmObject* sender, int32_t hint)
{
    // The base may move the index while handling the message, so the announcement below is for the
    // case where it stayed put, such as -1 before and after an edit.
    const int32_t before = getValue();
    UPresetListValue::update(sender, hint);
    if (sender && sender == getLiveObject() && getValue() == before)
        changed(kHintChanged);
}

UMenu* MQuantizePresetValue::createMenu()
{
    auto* menu = new UMenu();
    const int32_t count = getPresetCount();
    for (int32_t index = 0; index < count; ++index) {
        CmStr text;
        textFor(index, text);
        UMenuItem* item = menu->addItem(text.text(), index, UKeyCode(), this);
        if (index == getValue())
            item->setChecked(true);
    }
    if (showSetup_) {
        // The separator uses up index count without a selectable item, so the setup item carries
        // count + 1.
        menu->addSeparator();
        CmStr text;
        textFor(getSetupIndex(), text);
        menu->addItem(text.text(), getSetupIndex(), UKeyCode(), this);
    }
    return menu;
}

void registerQuantizePresetValueClasses()
{
    registerClass<MQuantizePresetValue>(UPresetListValue::classRecord(), &createDefaultInstance<MQuantizePresetValue>);
}

} // namespace lumetra
