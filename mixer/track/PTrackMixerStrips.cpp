/*
 * Builds the views of the mixer window: a strip per channel, a strip of window-wide controls and a
 * MIDI strip made from a named layout, plus the menu values behind their "View Options" menus.
 * Controls in the layouts find their values by name through getValue, and a change comes back to
 * the owning strip's update. A channel strip writes its style and hidden flag to the attribute set
 * it was given and rebuilds its child views through a posted message. The control strip keeps a
 * filter bit mask, its switches and its menu working on one value, and tells the window of style
 * changes by message. Within the strips, setValue is used to adjust a value quietly and
 * changeValue where update has to run.
 */
#include "mixer/track/PTrackMixerStrips.h"

#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/presets/UPresetListValue.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/attributes/FAttributeList.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString tViewOptions{"View Options"};
UTranslatedString tHideable{"Hideable"};
UTranslatedString tNarrow{"Narrow"};
UTranslatedString tWide{"Wide"};
UTranslatedString tNormal{"Normal"};
UTranslatedString tExtended{"Extended"};
// The order is fixed: entry i names bit i of the display filter and filter switch i, so a new
// entry must be added at the same place in all three.
UTranslatedString tFilterNames[] = {{"Disk"}, {"Groups"}, {"ZOVi"}, {"ReWire"}, {"MIDI"}, {"Hideable"}};
UTranslatedString tAdd{"Add"};
UTranslatedString tRemove{"Remove"};

constexpr const char* kSeparator = "~-~";
constexpr const char* kUpdateView = "Update View";
constexpr const char* kCheckView = "Check View";
constexpr const char* kRemoveChannel = "Remove Channel";
constexpr const char* kChangeStyle = "Change Channel Style";
// Compared as a message id in the control strip's handleMessage; the chosen item's own number
// travels in the message as "Tag".
constexpr uint32_t kMenuCommand = 1002;

// The caller gets the reference from new and must release it once the menu value holds the menu.
UMenu* newViewOptionsMenu() { return new UMenu(tViewOptions.getText(), UMenuValue::kValueMenu); }

// Takes over the message in every case: it is either handed to the messenger or released here when
// there is no messenger or no receiver. Callers must not touch it afterwards.
void post(CmObject* receiver, FMessage* message)
{
    if (FMessenger* messenger = FMessenger::getMessenger(); messenger && receiver)
        messenger->post(receiver, message);
    else
        message->release();
}

// Stand-by choice for a strip whose channel is missing, is no mixer channel or offers no choice
// value. The caller owns the returned reference.
UValue* ownChoice()
{
    auto* value = new UStringListValue();
    value->appendString(tNarrow.getText());
    value->appendString(tWide.getText());
    return value;
}

} // namespace

// ---- Menus

PStripViewMenuValue::PStripViewMenuValue(UValue* viewType, UValue* hidden)
    : UMenuValue(newViewOptionsMenu(), true), viewType_(viewType), hidden_(hidden)
{
    // Drops the reference from newViewOptionsMenu, leaving the menu to the base value, which is
    // why getMenu can still be used on the next line.
    getMenu()->release();
    buildMenu();
}

PStripViewMenuValue::~PStripViewMenuValue() = default;

// Each style item carries the style's own value as its tag, so the strip's update can apply a
// chosen number directly. The check marks show the values as they are at the time of this call.
void PStripViewMenuValue::buildMenu()
{
    UMenu* menu = getMenu();
    if (!menu)
        return;
    menu->removeAllItems();
    if (viewType_)
        for (int32_t i = viewType_->getMin(); i <= viewType_->getMax(); ++i) {
            // Passed to the value to be filled in; a text that stays null becomes an empty item
            // title.
            CmStr text;
            viewType_->getStringForValue(i, text);
            if (UMenuItem* item = menu->appendItem(text.text() ? text.text() : "", i))
                item->setChecked(i == viewType_->getValue());
        }
    menu->appendItem(kSeparator, 0);
    // This tag must lie outside the range of the view type, or a style and "Hideable" could not be
    // told apart in the strip's update.
    if (UMenuItem* item = menu->appendItem(tHideable.getText(), PTrackMixerChannelStrip::kHiddenTag))
        item->setChecked(hidden_ && hidden_->getValue() != 0);
    syncWithMenu();
}

// The text goes to the view type and not to the menu value itself, so naming a style here selects
// that style. Without a view type nothing happens.
void PStripViewMenuValue::setString(const char* text)
{
    if (viewType_)
        viewType_->setString(text);
}

PMixerViewMenuValue::PMixerViewMenuValue(UValue* displayFilter)
    : UMenuValue(newViewOptionsMenu(), true), filter_(displayFilter)
{
    getMenu()->release();
    buildMenu();
}

PMixerViewMenuValue::~PMixerViewMenuValue() = default;

// The items reuse the tags of the style buttons and filter switches, so the control strip can
// treat a menu choice like a press of the matching control.
void PMixerViewMenuValue::buildMenu()
{
    UMenu* menu = getMenu();
    if (!menu)
        return;
    menu->removeAllItems();
    menu->appendItem(tNarrow.getText(), PTrackMixerControlStrip::kStyleButton0);
    menu->appendItem(tWide.getText(), PTrackMixerControlStrip::kStyleButton0 + 1);
    menu->appendItem(kSeparator, 0);
    const int32_t bits = filter_ ? filter_->getValue() : 0;
    // Item i is checked when bit i is set: a filter of 5 (binary 101) checks "Disk" and "ZOVi".
    // With no filter value the mask is 0 and no item is checked.
    for (int32_t i = 0; i < 6; ++i)
        if (UMenuItem* item = menu->appendItem(tFilterNames[i].getText(), PTrackMixerControlStrip::kFilterSwitch0 + i))
            item->setChecked((bits & (1 << i)) != 0);
    syncWithMenu();
}

// ---- Channel strip

PTrackMixerChannelStrip::PTrackMixerChannelStrip() : PTrackMixerChannelStrip(nullptr, nullptr, nullptr, nullptr, nullptr)
{
}

// The order matters. The view type needs its range and start style before the menu lists it, and
// the values get their owner only after that, so the start style is not reported as a change. The
// channel comes last because setChannel reads the view type and builds the contents. The extended
// value may be null; the attribute set is kept as a plain pointer and is not retained here.
PTrackMixerChannelStrip::PTrackMixerChannelStrip(const char* name, PDeviceNode* channel, PTrackMixerAttributesSet* set,
                                                 UValue* extended, const char* style)
    : PChannelStrip(URect(0, 0, 0, 0), name), set_(set), extended_(extended)
{
    auto* mixerChannel = dynamic_cast<PMixerChannel*>(channel);
    viewType_ = mixerChannel ? mixerChannel->createChoiceValue(1) : nullptr;
    if (!viewType_)
        viewType_ = ownChoice();
    // Only "Narrow" and "Wide" are offered here.
    viewType_->setMax(viewType_->getMin() + 1);
    // A null or empty style starts as "Wide". A style stored for the channel replaces it when
    // setChannel runs below.
    viewType_->setString(style && *style ? style : tWide.getText());
    viewType_->setOwner(this, kViewTag);
    hidden_.setOwner(this, kHiddenTag);
    viewMenu_ = new PStripViewMenuValue(viewType_, &hidden_);
    viewMenu_->setOwner(this, kViewMenuTag);
    if (extended_) {
        // Held and watched together; the destructor undoes both, first the watching and then the
        // reference.
        extended_->retain();
        extended_->addDependent(this);
    }
    if (channel)
        setChannel(channel);
}

PTrackMixerChannelStrip::~PTrackMixerChannelStrip()
{
    // A rebuild may still be waiting in the messenger, and it must not be delivered to a destroyed
    // strip.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (extended_) {
        extended_->removeDependent(this);
        extended_->release();
    }
    // The menu value goes first because it points to the view type and the hidden flag. Owners are
    // cleared before each release, since a value held elsewhere would otherwise keep reporting to
    // this strip.
    if (viewMenu_) {
        viewMenu_->setOwner(nullptr, 0);
        viewMenu_->release();
    }
    if (viewType_) {
        viewType_->setOwner(nullptr, 0);
        viewType_->release();
    }
    hidden_.setOwner(nullptr, 0);
}

// Null when the strip has no set or no channel, so callers must test the result. Reading passes
// false for create, storing passes true.
FAttributeList* PTrackMixerChannelStrip::attributes(bool create)
{
    return set_ && getChannel() ? set_->getAttributes(getChannel(), create) : nullptr;
}

// Without a set or a channel the value is dropped silently and the strip still works, only without
// memory.
void PTrackMixerChannelStrip::store(uint32_t key, int64_t value)
{
    if (FAttributeList* list = attributes(true))
        list->setInt64(key, value);
}

void PTrackMixerChannelStrip::setChannel(PDeviceNode* channel)
{
    // Must be worked out before the base call, after which getChannel already returns the new
    // channel.
    const bool changedChannel = channel != getChannel();
    PChannelStrip::setChannel(channel);
    for (UView* child = getFirstChild(); child; child = getChildAfter(child))
        if (auto* strip = dynamic_cast<PChannelStrip*>(child))
            strip->setChannel(channel);
    // Nested strips have been given the channel by now even if it is the same one. A rebuild
    // follows only for a new channel that is not null; a null channel leaves the present child
    // views in place.
    if (!channel || !changedChannel)
        return;
    // The stored style and hidden flag of the channel, taken without storing them again.
    if (FAttributeList* list = attributes(false)) {
        int64_t stored = 0;
        if (list->getInt64(PTrackMixerAttributesSet::kViewKey, stored))
            viewType_->setValue(int32_t(stored));
        // Any stored number other than 0 counts as hidden and is brought to 1.
        if (list->getInt64(PTrackMixerAttributesSet::kHiddenKey, stored))
            hidden_.setValue(stored != 0 ? 1 : 0);
    }
    buildContents();
}

// Rebuilding releases the child views, and one of them may be the control whose change is being
// handled, so the work is put off to a message. Cancelling first keeps several quick changes from
// queueing several rebuilds. Without a messenger the rebuild happens at once.
void PTrackMixerChannelStrip::scheduleRebuild()
{
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        messenger->cancelPosted(this, nullptr);
        messenger->post(this, new FMessage(kUpdateView));
        return;
    }
    buildContents();
}

// Hint 1 is treated as a value change; other hints go to the base class. The sender is compared by
// address to find which value changed.
void PTrackMixerChannelStrip::update(CmObject* sender, int32_t hint)
{
    if (hint != 1 || !sender) {
        PChannelStrip::update(sender, hint);
        return;
    }
    if (sender == extended_) {
        viewType_->setMax(viewType_->getMin() + 1);
        scheduleRebuild();
        return;
    }
    if (sender == viewType_) {
        store(PTrackMixerAttributesSet::kViewKey, viewType_->getValue());
        scheduleRebuild();
        return;
    }
    if (sender == &hidden_) {
        store(PTrackMixerAttributesSet::kHiddenKey, hidden_.getValue());
        // The flag is stored first, then the window is asked to take the channel out. Clearing the
        // flag only stores it and sends no message.
        if (hidden_.getValue() != 0)
            if (UWindow* window = getWindow()) {
                auto* message = new FMessage(kRemoveChannel);
                message->setObject("Channel", getChannel(), 2);
                post(window, message);
            }
        return;
    }
    // A menu choice is turned into a change of the real value: changeValue brings update back with
    // that value as sender, and storing and rebuilding happen there. Choosing "Hideable" flips the
    // flag, so 0 becomes 1 and the next choice makes it 0 again. Numbers outside the style range
    // are ignored.
    if (sender == viewMenu_) {
        const int32_t chosen = viewMenu_->getValue();
        if (chosen == kHiddenTag)
            hidden_.changeValue(hidden_.getValue() != 0 ? 0 : 1);
        else if (chosen >= viewType_->getMin() && chosen <= viewType_->getMax())
            viewType_->changeValue(chosen);
        return;
    }
    PChannelStrip::update(sender, hint);
}

// "Update View" is the postponed rebuild. "Check View" compares the stored style with the one
// shown and rebuilds only if they differ; it leaves the hidden flag alone.
bool PTrackMixerChannelStrip::handleMessage(FMessage* message)
{
    if (message && message->isID(FMessage::hashName(kUpdateView))) {
        buildContents();
        return true;
    }
    if (message && message->isID(FMessage::hashName(kCheckView))) {
        FAttributeList* list = attributes(false);
        int64_t stored = 0;
        if (list && list->getInt64(PTrackMixerAttributesSet::kViewKey, stored) && stored != viewType_->getValue()) {
            // Set quietly, because the number has just come from the attribute list and need not
            // be stored again.
            viewType_->setValue(int32_t(stored));
            scheduleRebuild();
        }
        return true;
    }
    return PChannelStrip::handleMessage(message);
}

// "ViewType" yields the menu value, not the view type itself, so a control bound to it offers the
// whole menu and its choices pass through update.
UValue* PTrackMixerChannelStrip::getValue(const char* name)
{
    if (name && std::strcmp(name, "ViewType") == 0)
        return viewMenu_;
    if (name && std::strcmp(name, "Hidden") == 0)
        return &hidden_;
    return PChannelStrip::getValue(name);
}

void PTrackMixerChannelStrip::setIndex(int32_t index)
{
    PChannelStrip::setIndex(index);
    for (UView* child = getFirstChild(); child; child = getChildAfter(child))
        if (auto* strip = dynamic_cast<PChannelStrip*>(child))
            strip->setIndex(index);
}

// Replaces all child views: a menu strip on top and the channel's own view below it, in the narrow
// or wide form. It ends by resizing the strip to fit, keeping its top left corner.
void PTrackMixerChannelStrip::buildContents()
{
    ++builds_;
    std::vector<UView*> children;
    // The children are collected first because removing one while walking the chain would lose the
    // way to the next.
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        if (auto* strip = dynamic_cast<PChannelView*>(child))
            strip->setChannel(nullptr);
        child->release();
    }
    forgetIndexLabel();
    PDeviceNode* channel = getChannel();
    // The lowest value of the range means narrow and the one above it wide; the range need not
    // start at 0.
    const bool narrow = viewType_->getValue() <= viewType_->getMin();
    int32_t bottom = 0;
    int32_t width = 0;
    // Without a skin or this layout, bottom and width stay 0 and the channel's view starts at the
    // top edge.
    if (UIWizard::exists())
        if (UView* menu = UIWizard::instance().createView(narrow ? "ZOVChannelMenuStripSmall" : "ZOVChannelMenuStrip", this)) {
            menu->setFrame(URect(0, 0, menu->getFrame().getWidth(), menu->getFrame().getHeight()), false);
            addChild(menu);
            bottom = menu->getFrame().bottom;
            width = menu->getFrame().getWidth();
        }
    if (channel)
        if (UView* content = channel->createView(narrow ? kNarrowView : kWideView)) {
            if (auto* strip = dynamic_cast<PChannelView*>(content))
                strip->setChannel(channel);
            // A rebuilt strip keeps the number the window gave it.
            if (auto* strip = dynamic_cast<PChannelStrip*>(content); strip && getIndex() >= 0)
                strip->setIndex(getIndex());
            // Stacks the view under the menu strip. With a menu strip 60 wide and 20 high and a
            // view 80 wide and 300 high, the view runs from 20 to 320 and the strip becomes 80 by
            // 320.
            const URect frame = content->getFrame();
            content->setFrame(URect(0, bottom, frame.getWidth(), bottom + frame.getHeight()), false);
            addChild(content);
            bottom += frame.getHeight();
            width = std::max(width, frame.getWidth());
        }
    const URect frame = getFrame();
    setFrame(URect(frame.left, frame.top, frame.left + width, frame.top + bottom), true);
    invalidateAll();
}

// ---- Control strip

PTrackMixerControlStrip::PTrackMixerControlStrip() : PTrackMixerControlStrip(nullptr, nullptr, nullptr) {}

// Either argument after the device may be null: without an extended value the strip makes its own,
// and without presets the view set menu does not open. The device is a plain pointer and is not
// retained here.
PTrackMixerControlStrip::PTrackMixerControlStrip(PTrackMixerDevice* device, UValue* extended, UPresetListValue* presets)
    : UBaseView(URect(0, 0, kWidth, kHeight), 0, "TrackMixerControlStrip"), device_(device), presets_(presets)
{
    style_.appendString(tNarrow.getText());
    style_.appendString(tWide.getText());
    style_.setValue(1);
    style_.setOwner(this, kStyleTag);
    if (extended) {
        extended_ = extended;
        // Retaining the given value puts it on a par with one made by new below: in both cases the
        // strip holds one reference, which the destructor releases.
        extended_->retain();
    } else {
        auto* own = new UStringListValue();
        own->appendString(tNormal.getText());
        own->appendString(tExtended.getText());
        own->setTag(kExtendedTag);
        extended_ = own;
    }
    for (int32_t i = 0; i < 8; ++i) {
        styleButtons_[i].setMin(0);
        styleButtons_[i].setMax(1);
        styleButtons_[i].setOwner(this, kStyleButton0 + i);
    }
    displayFilter_.setValue(kAllChannels);
    displayFilter_.setOwner(this, kFilterTag);
    for (int32_t i = 0; i < 6; ++i) {
        filterSwitches_[i].setMin(0);
        filterSwitches_[i].setMax(1);
        filterSwitches_[i].setValue(1);
        filterSwitches_[i].setOwner(this, kFilterSwitch0 + i);
    }
    viewSets_.setOwner(this, kViewSetsTag);
    // Made after the filter has its start value, because the menu takes its check marks from it
    // while it is built.
    viewMenu_ = new PMixerViewMenuValue(&displayFilter_);
    viewMenu_->setOwner(this, PTrackMixerChannelStrip::kViewMenuTag);
    if (presets_)
        presets_->retain();
    // Last, since the layout is made with this strip as its client and may ask for any of the
    // values set up above.
    buildContents();
}

PTrackMixerControlStrip::~PTrackMixerControlStrip()
{
    if (viewMenu_) {
        viewMenu_->setOwner(nullptr, 0);
        viewMenu_->release();
    }
    if (extended_)
        extended_->release();
    if (presets_)
        presets_->release();
    style_.setOwner(nullptr, 0);
    displayFilter_.setOwner(nullptr, 0);
    viewSets_.setOwner(nullptr, 0);
    for (UIntValue& v : styleButtons_)
        v.setOwner(nullptr, 0);
    for (UIntValue& v : filterSwitches_)
        v.setOwner(nullptr, 0);
}

// The strip's own names come first and hide equal names of the device; an unknown name is passed
// on to the device. The returned pointers are borrowed, so callers that keep one must retain it.
UValue* PTrackMixerControlStrip::getValue(const char* name)
{
    if (!name)
        return nullptr;
    struct Entry {
        const char* name;
        UValue* value;
    };
    const Entry table[] = {
        {"viewSets", &viewSets_},
        {"windowViewMenu", viewMenu_},
        {"windowExtViewType", &style_},
        {"windowExtViewNarrowType", &styleButtons_[0]},
        {"windowExtViewWideType", &styleButtons_[1]},
        {"windowExtViewInsertType", &styleButtons_[2]},
        {"windowExtViewEQType", &styleButtons_[3]},
        {"windowExtViewEQ2Type", &styleButtons_[4]},
        {"windowExtViewSendType", &styleButtons_[5]},
        {"windowExtViewSend2Type", &styleButtons_[6]},
        {"displayFilter", &displayFilter_},
        {"displayFilterDisk", &filterSwitches_[0]},
        {"displayFilterGroup", &filterSwitches_[1]},
        {"displayFilterZOVi", &filterSwitches_[2]},
        {"displayFilterReWire", &filterSwitches_[3]},
        {"displayFilterMIDI", &filterSwitches_[4]},
        {"windowExtended", extended_},
    };
    for (const Entry& e : table)
        if (std::strcmp(e.name, name) == 0)
            return e.value;
    return device_ ? device_->getValue(name) : nullptr;
}

bool PTrackMixerControlStrip::testCondition(const char* name)
{
    // Answered from the shared or own extended value; every other condition is left to the device,
    // and is false without one.
    if (name && std::strcmp(name, "extended") == 0)
        return extended_ && extended_->getValue() != 0;
    return device_ ? device_->testCondition(name) : false;
}

UView* PTrackMixerControlStrip::createCustomView(UIElement* element, UIDescription* description)
{
    return device_ ? device_->createCustomView(element, description) : nullptr;
}

void PTrackMixerControlStrip::buildContents()
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    // The old views are gone by this point, so without a skin the strip stays empty at its fixed
    // size.
    if (!UIWizard::exists())
        return;
    if (UView* layout = UIWizard::instance().createView("TrackMixerControlStrip", this)) {
        layout->setFrame(URect(0, 0, layout->getFrame().getWidth(), layout->getFrame().getHeight()), false);
        addChild(layout);
    }
}

// Needs presets_ to be set; update tests that before calling. "Add" and "Remove" name this strip
// as their target and arrive in handleMessage.
void PTrackMixerControlStrip::popUpViewSets()
{
    // The view sets (choosing one recalls it), then "Add" and "Remove" for this strip.
    UMenu* menu = presets_->createMenu();
    if (!menu)
        return;
    menu->appendItem(kSeparator, 0);
    menu->appendItem(tAdd.getText(), kAddViewSet, this);
    menu->appendItem(tRemove.getText(), kRemoveViewSet, this);
    // The lower left corner of the strip in its own coordinates, turned into screen coordinates so
    // that the menu opens just below it.
    UPoint corner(0, getHeight());
    localToGlobal(corner);
    menu->popUp(corner.x, corner.y);
    menu->release();
}

// Flips one bit and lets update bring the switches into line. With a filter of 63, bit 4 (16)
// gives 47, which turns "MIDI" off; the same call again restores 63. Bits outside 0 to 5 are
// ignored.
void PTrackMixerControlStrip::toggleFilterBit(int32_t bit)
{
    if (bit < 0 || bit > 5)
        return;
    displayFilter_.changeValue(displayFilter_.getValue() ^ (1 << bit));
}

void PTrackMixerControlStrip::update(CmObject* sender, int32_t hint)
{
    if (hint != 1 || !sender) {
        UBaseView::update(sender, hint);
        return;
    }
    if (sender == &viewSets_) {
        if (viewSets_.getValue() == 0 || !presets_)
            return;
        // The value works as a push button: it is set back to 0 before the menu opens, so the next
        // press is a change again. The value 0 was sorted out above.
        viewSets_.setValue(0);
        popUpViewSets();
        return;
    }
    // The mask leads and the switches follow. They are set quietly, so this does not start another
    // round through the switch branch.
    if (sender == &displayFilter_) {
        for (int32_t i = 0; i < 6; ++i)
            filterSwitches_[i].setValue((displayFilter_.getValue() >> i) & 1);
        return;
    }
    for (int32_t i = 0; i < 6; ++i)
        if (sender == &filterSwitches_[i]) {
            const bool on = filterSwitches_[i].getValue() != 0;
            // Flips the bit only if switch and mask disagree; otherwise a switch that already
            // matches would turn its bit the wrong way. Switch 2 going off at a filter of 63
            // differs from its set bit, so the filter becomes 59.
            if (on != (((displayFilter_.getValue() >> i) & 1) != 0))
                toggleFilterBit(i);
            return;
        }
    for (int32_t i = 0; i < 8; ++i)
        if (sender == &styleButtons_[i]) {
            if (styleButtons_[i].getValue() == 0)
                return;
            // Button 0 selects narrow; button 1 and all later ones select wide, so button 4 gives
            // style 1. The button is then set back to 0 so that it can be pressed again.
            style_.changeValue(i > 1 ? 1 : i);
            styleButtons_[i].setValue(0);
            return;
        }
    if (sender == viewMenu_) {
        const int32_t tag = viewMenu_->getValue();
        // Follows the rule of the buttons: tag 1100 gives style 0, 1101 gives 1, and anything
        // higher up to 1199 also gives 1.
        if (tag >= 1100 && tag <= 1199)
            style_.changeValue(tag - 1100 > 1 ? 1 : tag - 1100);
        else if (tag >= kFilterSwitch0 && tag <= kFilterSwitch0 + 5)
            toggleFilterBit(tag - kFilterSwitch0);
        return;
    }
    if (sender == &style_) {
            // A strip that is not in a window sends nothing; the style value itself has changed
            // all the same.
            if (UWindow* window = getWindow())
            post(window, new FMessage(kChangeStyle));
        return;
    }
    UBaseView::update(sender, hint);
}

bool PTrackMixerControlStrip::handleMessage(FMessage* message)
{
    // Handles only the two items that popUpViewSets added; other tags, and all commands while
    // there are no presets, go to the base class.
    if (message && message->isID(kMenuCommand) && presets_) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kAddViewSet) {
            presets_->storePreset();
            return true;
        }
        if (tag == kRemoveViewSet) {
            presets_->removePreset();
            return true;
        }
    }
    return UBaseView::handleMessage(message);
}

// ---- MIDI channel strip

PMidiChannelStrip::PMidiChannelStrip(PDeviceNode* channel, const char* layout)
    : PChannelStrip(URect(0, 0, 0, 0), channel ? channel->getName().text() : nullptr), layout_(layout ? layout : "")
{
    // Runs after layout_ has been set in the initializer list, because makeChannelView returns
    // nothing while the layout name is empty.
    if (channel)
        setChannel(channel);
}

void PMidiChannelStrip::setChannel(PDeviceNode* channel)
{
    // The same channel again is ignored, which keeps the existing view and its size.
    if (channel == getChannel())
        return;
    PChannelStrip::setChannel(channel);
    // Fits the strip to its contents only if a channel view exists; otherwise the size is left as
    // it was.
    if (getChannelView())
        sizeToChildren(0, 0);
}

// Null without a channel, layout name or skin. The channel itself is the layout's client here, not
// the strip as in the classes above, so names in the layout are looked up in the channel.
UView* PMidiChannelStrip::makeChannelView(PDeviceNode* channel)
{
    if (!channel || layout_.isEmpty() || !UIWizard::exists())
        return nullptr;
    return UIWizard::instance().createView(layout_.text(), channel);
}

// Each class is registered with its base class's record and a maker that passes no arguments, so
// the strips must stay constructible without any.
void registerTrackMixerStripClasses()
{
    registerClass<PTrackMixerChannelStrip>(PChannelStrip::classRecord(), &createDefaultInstance<PTrackMixerChannelStrip>);
    registerClass<PTrackMixerControlStrip>(UBaseView::classRecord(), &createDefaultInstance<PTrackMixerControlStrip>);
    registerClass<PMidiChannelStrip>(PChannelStrip::classRecord(), &createDefaultInstance<PMidiChannelStrip>);
}

} // namespace lumetra
