/*
 * Shows three check boxes for the JACK transport settings in a modal dialog and writes them back
 * when the user accepts. run() creates the panel, whose constructor loads the settings into one
 * value per box; update() then handles the buttons, and store() saves the boxes on OK. Box tags
 * run on from kFollowTag, so slot() gives one index for both values_ and controls_.
 */
#include "zovhost/deck/ZOVJackPanel.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/EngineCalls.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDialogParts.h"
#include "zovhost/deck/ZOVJackTransport.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"JACK"};
UTranslatedString followText{"Follow JACK Transport"};
UTranslatedString driveText{"Drive JACK Transport"};
UTranslatedString timebaseText{"JACK Timebase Master"};

constexpr const char* kSection = ZOVJackTransport::kSection;
constexpr const char* kSourceKey = "TimecodeSource";
// A frame with its title in the top edge.
constexpr int32_t kGroupStyle = 3;
constexpr int32_t kWidth = 240;

// The source is kept as a text object. A missing entry or an object of another class gives null in
// the cast and counts as not following.
bool following()
{
    auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject(kSection, kSourceKey, "CmString", 0));
    return text && std::strcmp(text->text(), ZOVDeck::kDeviceName) == 0;
}

using deckdialogs::schemeOf;
} // namespace

ZOVJackPanel::ZOVJackPanel() : UModalDialog(URect(200, 200, 200 + kWidth, 320), kStyle, titleText.getText())
{
    UScheme standard;
    UScheme* scheme = schemeOf(*this, standard);
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t field = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t check = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t button = scheme->getMetric(SchemeMetric::kButtonHeight);

    const struct {
        int32_t tag;
        UTranslatedString* text;
        bool shown;
    } boxes[] = {{kFollowTag, &followText, following()},
                 {kDriveTag, &driveText, ZOVJackTransport::drives()},
                 {kTimebaseTag, &timebaseText, ZOVJackTransport::timebaseWanted()}};
    // The dialog as wide as its longest label needs in the scheme's font.
    const UFont labelFont = scheme->getFont(SchemeFont::kLabelFont);
    UCheckBox* made[3] = {};
    // The starting width is also the minimum. With a margin of 10, inner starts at 200; a box that
    // needs 230 widens the dialog to 270, while shorter labels leave it at 240.
    int32_t inner = getWidth() - 4 * m;
    for (const auto& box : boxes) {
        auto* value = new UIntValue(0, 1);
        value->setValue(box.shown ? 1 : 0);
        value->setOwner(this, box.tag);
        values_[slot(box.tag)] = value;
        made[slot(box.tag)] = new UCheckBox(URect(), value, box.text->getText());
        inner = std::max(inner, made[slot(box.tag)]->getBoxWidth() + UCheckBoxBase::kLabelGap +
                                    measureTextWidth(labelFont, box.text->getText()));
    }
    // Must come before the group is made, because the group takes its right edge from getWidth().
    setFrame(URect(frame_.left, frame_.top, frame_.left + inner + 4 * m, frame_.bottom), false);
    auto* group = new UFrame(URect(m, m, getWidth() - m, m + 1), kGroupStyle, "");
    // Half a field height keeps the first box clear of the title. With a margin of 10, a field
    // height of 20 and a check height of 16, the boxes start at 20, 46 and 72.
    int32_t top = m + field / 2;
    for (size_t i = 0; i < std::size(made); ++i) {
        made[i]->setFrame(URect(m, top, m + inner, top + check), false);
        controls_[i] = made[i];
        group->addChild(made[i]);
        top += check + m;
    }
    // The group starts one unit high and gets its real size from the boxes, so it is sized before
    // the dialog is fitted around it.
    group->sizeToChildren(m, m);
    addChild(group);
    sizeToChildren(m, button + 2 * m);
    addOkCancelButtons();
}

ZOVJackPanel::~ZOVJackPanel()
{
    deckdialogs::releaseOwned(values_);
}

UIntValue* ZOVJackPanel::getValue(int32_t tag) const
{
    return deckdialogs::byTag(values_, tag, kFollowTag);
}

UView* ZOVJackPanel::getControl(int32_t tag) const
{
    return deckdialogs::byTag(controls_, tag, kFollowTag);
}

void ZOVJackPanel::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Senders that are not values belong to the base class.
    if (!value)
        return UModalDialog::update(sender, hint);
    const bool pressed = value->getValue() != 0;
    switch (value->getTag()) {
    case kOkTag:
        // A value going back to 0 is no press, and done_ lets only the first button through, so
        // the panel cannot store or close twice.
        if (pressed && !done_) {
            done_ = accepted_ = true;
            store();
            close();
        }
        break;
    case kCancelTag:
        if (pressed && !done_) {
            done_ = true;
            close();
        }
        break;
    default:
        break;
    }
}

void ZOVJackPanel::store()
{
    const bool follow = values_[slot(kFollowTag)]->getValue() != 0;
    FDefaultPool::setInt(kSection, ZOVJackTransport::kDriveKey, values_[slot(kDriveTag)]->getValue() != 0 ? 1 : 0);
    FDefaultPool::setInt(kSection, ZOVJackTransport::kTimebaseKey, values_[slot(kTimebaseTag)]->getValue() != 0 ? 1 : 0);
    // Only a change of the source touches it: unticked leaves another source (MIDI timecode,
    // the link) that the sync dialog chose as it is.
    if (follow != following()) {
        // Reached only when the box differs from the stored source. The pool is written before the
        // device hook, if there is one, is told.
        FDefaultPool::setObject(kSection, kSourceKey, new CmString(follow ? ZOVDeck::kDeviceName : "None"), 0);
        if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
            device->syncSetupChanged();
    }
}

int32_t ZOVJackPanel::run()
{
    auto* panel = new ZOVJackPanel();
    panel->runModal();
    // Read before release(), after which the panel may be gone.
    const bool accepted = panel->accepted();
    panel->release();
    return accepted ? 1 : 0;
}

void installJackPanel()
{
    engineSetControlPanel(ZOVJackPanel::kDriverName, &ZOVJackPanel::run);
}

} // namespace lumetra
