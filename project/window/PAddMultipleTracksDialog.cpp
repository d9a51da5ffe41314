/*
 * Asks for a track type and a count, and keeps the answer for the caller to read once the dialog
 * has closed. The constructor builds the two controls and the buttons; update() receives their
 * changes and sets the accepted flag before it closes the dialog. The getters read the controls
 * themselves, not stored copies.
 */
#include "project/window/PAddMultipleTracksDialog.h"

#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// The order is that of the Type enum: typeName() indexes this table by it, and the menu lists its
// items in it.
constexpr const char* kTypeNames[] = {"MIDI", "Audio", "Group Channel"};

} // namespace

const char* PAddMultipleTracksDialog::typeName(int32_t type)
{
    return type >= kMidi && type <= kGroupChannel ? kTypeNames[type] : nullptr;
}

PAddMultipleTracksDialog::PAddMultipleTracksDialog() : UModalDialog(frame(), kStyle, tr("Add Multiple Tracks"))
{
    const int32_t h = controlScheme(*this).getMetric(SchemeMetric::kDataFieldHeight);
    typeItems_ = new UMenu();
    for (const char* name : kTypeNames)
        typeItems_->appendItem(tr(name), 0);
    typeMenu_ = new UOptionMenu(typeRect(h), 0, typeItems_, tr("Type Track"), kTypeLabelWidth, false);
    // Dropped and nulled together, so that the destructor does not release the menu a second time.
    typeItems_->release();
    typeItems_ = nullptr;
    addChild(typeMenu_);
    countBox_ = new UValueBox(countRect(h), 0, 1, kMinCount, kMaxCount, tr("Count"), kCountLabelWidth);
    addChild(countBox_);
    addOkCancelButtons(kOkTag, kCancelTag);
}

PAddMultipleTracksDialog::~PAddMultipleTracksDialog()
{
    if (typeItems_)
        typeItems_->release();
}

void PAddMultipleTracksDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (value && value->getValue() != 0 && value->getTag() == kOkTag) {
        accepted_ = true;
        close();
        return;
    }
    // Unlike OK, Cancel does not test the value, so a change to 0 closes too.
    if (value && value->getTag() == kCancelTag) {
        accepted_ = false;
        close();
        return;
    }
    UModalDialog::update(sender, hint);
}

int32_t PAddMultipleTracksDialog::getType() const
{
    const UValue* value = typeMenu_ ? typeMenu_->getValue() : nullptr;
    return value ? value->getValue() : kMidi;
}

int32_t PAddMultipleTracksDialog::getCount() const
{
    const UValue* value = countBox_ ? countBox_->getValue() : nullptr;
    return value ? value->getValue() : kMinCount;
}

} // namespace lumetra
