/*
 * Implements the page groups a remote shows: what the information row, the name row and the dials
 * mean for a set of pages. A shared core keeps the page list and the value holding the current
 * page, and the groups for fader sets, the selected channel, effects and dynamics build on it.
 * Attached groups watch values found through their bank; a change arrives in update(), which looks
 * the values up again or switches groups and has the bank redraw, while a destroyed value is
 * forgotten. The templates are written once and instantiated near the end for two families with
 * different row widths.
 */
#include "devices/remote/PRemotePageGroup.h"

#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ANEffectInterface.h"
#include "devices/core/PDeviceNode.h"
#include "devices/remote/PPageGroupRemoteBank.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "ui/controls/UValue.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

// Four rows of 8 cells, one cell per dial, given as widths in characters. The widths of a row add
// up to 40 here and in the next two tables; a 0 marks a dial whose place belongs to the wider cell
// before it.
const PCellLayout kUniformCellLayout = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                                        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
const PCellLayout kPairedCellLayout = {10, 0, 10, 0, 10, 0, 10, 0, 5,  5, 5,  5, 5,  5, 5,  5,
                                       10, 0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0};
const PCellLayout kOverviewCellLayout = {5, 5, 15, 0, 0, 15, 0, 0, 5, 5, 15, 0, 0, 15, 0, 0,
                                         5, 5, 15, 0, 0, 15, 0, 0, 5, 5, 15, 0, 0, 15, 0, 0};

// Each format fills the row exactly, for example 15 + 15 + 10 = 40 here and 21 + 24 + 10 = 55 in
// the generic family. The precision cuts long names, so the page number keeps its columns.
const PPageGroupFamily kKestraneFamily = {
    "%-15.15s%-15.15sPage:%2.2d/%2.2d", "%-10.10s%-20.20sPage:%2.2d/%2.2d", "%-10.10s%-20.20sPage:%5d",
    "%-15.15s%-15.15sPage:%2.2d/%2.2d", "%-15.15s%-15.15sPage:%5d",        40,
};
const PPageGroupFamily kGenericFamily = {
    "%-21.21s%-24.24sPage:%2.2d/%2.2d", "%-21.21s%-24.24sPage:%2.2d/%2.2d", "%-21.21s%-24.24sPage:%5d",
    "%-21.21s%-24.24sPage:%2.2d/%2.2d", "%-21.21s%-24.24sPage:%5d",        55,
};

// Indexed by the value of the dynamics type, so the order must not change. The seven entries
// belong to dials 1 to 7, and the name with Dyn in front is the group that gets selected. A tag of
// -1 leaves the dial without a parameter.
const PDynamicsLayout kDS2416DynamicsLayouts[6] = {
    {"Compr", 1, 2,
     {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Rlese", 44}, {"Ratio", 42}, {"Knee", 46}, {"Gain", 45}}},
    {"Gate", 1, 2, {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Hold", 53}, {"Decay", 54}, {"Range", 51}, {"", -1}}},
    {"Duck", 1, 2, {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Hold", 53}, {"Decay", 54}, {"Range", 51}, {"", -1}}},
    {"Expnd", 1, 2,
     {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Rlese", 44}, {"Ratio", 42}, {"Knee", 46}, {"Gain", 45}}},
    {"CompH", 1, 2,
     {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Rlese", 44}, {"Ratio", 42}, {"Width", 52}, {"MGain", 55}}},
    {"CompS", 1, 2,
     {{"On", 40}, {"Thres", 41}, {"Attak", 43}, {"Rlese", 44}, {"Ratio", 42}, {"Width", 52}, {"MGain", 55}}},
};

namespace {

constexpr const char* kMidiChannelClass = "PMidiChannel";
constexpr int32_t kTargetTextLength = 14;
constexpr int32_t kSlotTextLength = 20;
// The short formats have two digits for a page. A last index of 98 prints as 99/99, while 99 would
// need 100, so from there the long format is used.
constexpr int32_t kLongPageNumbers = 99;
constexpr int32_t kDialCount = 8;

// A value's display text, cut to `maxLength` characters when that is above 0.
void valueText(const UValue* value, CmStr& out, int32_t maxLength)
{
    out = "";
    if (!value)
        return;
    value->getString(out);
    if (maxLength > 0 && out.length() > maxLength)
        out = CmStr(out.text(), maxLength);
}

// The hosted plug-in instance of that identifier, as a node of parameters.
PDeviceNode* findPlugin(int32_t identifier)
{
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    ANEffectInterface* effect = manager ? manager->findEffect(identifier) : nullptr;
    return dynamic_cast<PDeviceNode*>(effect);
}

bool isSelection(const UValue* value) { return value && value->getTag() == PPageGroupCore::kSelectedChannelTag; }

} // namespace

// --- The shared machinery -------------------------------------------------------------------

PPageGroupCore::PPageGroupCore(const PPageGroupFamily& family, const char* name, const uint8_t* cellLayout,
                               int32_t line0Row, int32_t line1Row, UIntValue* pageValue)
    : name_(name ? name : ""), pageIndex_(pageValue), line0Row_(line0Row), line1Row_(line1Row),
      cellLayout_(cellLayout), family_(family)
{
    // The list owns its pages. A page value passed in is retained and can be shared with other
    // groups; otherwise the group makes its own, starting with page 0 only.
    pages_.setOwnershipMode(CmContainer::kModeOwned);
    if (pageIndex_)
        pageIndex_->retain();
    else
        pageIndex_ = new UIntValue(0, 0);
}

PPageGroupCore::~PPageGroupCore() { pageIndex_->release(); }

bool PPageGroupCore::addPage(const char* name)
{
    auto* page = new CmString(name ? name : "");
    if (!pages_.add(page)) {
        page->release();
        return false;
    }
    // The range follows the list: 3 pages allow the indexes 0 to 2.
    pageIndex_->setMax(pages_.getCount() - 1);
    return true;
}

bool PPageGroupCore::setPage(int32_t index)
{
    if (index < 0 || index >= getPageCount())
        return false;
    pageIndex_->setValue(index);
    return true;
}

int32_t PPageGroupCore::getPageCount() { return pages_.getCount(); }

int32_t PPageGroupCore::getPage() const { return pageIndex_->getValue(); }

const CmStr* PPageGroupCore::getPageAt(int32_t index) const
{
    auto* page = index >= 0 && index < pages_.getCount() ? static_cast<CmString*>(pages_.at(index)) : nullptr;
    return page ? &page->getStr() : nullptr;
}

CmStr PPageGroupCore::getPageName()
{
    const CmStr* page = getPageAt(getPage());
    return page ? *page : CmStr();
}

void PPageGroupCore::getInfoText(CmStr& out) { formatInfo(out, family_.infoFormat, name_.text(), ""); }

void PPageGroupCore::getRowModes(int32_t& line0, int32_t& line1)
{
    line0 = line0Row_;
    line1 = line1Row_;
}

const uint8_t* PPageGroupCore::getCellLayout() { return cellLayout_; }

// Pages are shown from 1: index 0 with a maximum of 2 prints Page:01/03. The text buffer leaves
// room for the 55 characters of the wider family.
void PPageGroupCore::formatInfo(CmStr& out, const char* format, const char* first, const char* second) const
{
    char text[128];
    // The long formats print the current page alone and leave the last argument unread.
    std::snprintf(text, sizeof text, format, first, second, int(getPage() + 1), int(pageIndex_->getMax() + 1));
    out = text;
}

// A negative end becomes 0, so the value can still stand on page 0.
void PPageGroupCore::setLastPage(int32_t last) { pageIndex_->setMax(last < 0 ? 0 : last); }

void PPageGroupCore::watch(CmObject* object)
{
    if (object)
        object->addDependent(this);
}


// --- Fader set --------------------------------------------------------------------------

template <class Base>
void TFaderSetPageGroup<Base>::getInfoText(CmStr& out)
{
    const CmStr page = this->getPageName();
    const int32_t length = this->name_.length();
    // A page name that starts with the group's name loses that part, as the group's name is
    // printed before it: group Pan with page PanFront gives Pan and Front. An empty group name
    // strips nothing.
    const bool prefixed = length > 0 && page.length() >= length && page.compareN(this->name_.text(), length) == 0;
    this->formatInfo(out, this->getFamily().infoFormat, this->name_.text(), page.text() + (prefixed ? length : 0));
}

// --- Selected channel -----------------------------------------------------------------------

template <class Base>
void TSelChanPageGroup<Base>::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (hint == UValue::kHintDestroyed) {
        // Gone: nothing to stop watching.
        if (sender == channelValue)
            channelValue = nullptr;
        if (sender == selectionValue)
            selectionValue = nullptr;
        return;
    }
    if ((sender == channelValue || sender == selectionValue) && hint == UValue::kHintChanged) {
        // attach() looks a value up only while its pointer is null, so detach() must leave both
        // null before the new channel's can be found.
        this->detach();
        this->attach();
        if (PPageGroupBank* bank = this->getBank())
            bank->showPageGroup(this, true);
    }
}

// Watches two values with the same tag: the one on the channel selected now and the one on the
// selection device. The second does not need a channel, so a selection made later can still be
// noticed when nothing was selected at first.
template <class Base>
bool TSelChanPageGroup<Base>::attach()
{
    PPageGroupBank* bank = this->getBank();
    PDeviceNode* channel = bank ? bank->getSelectedChannel() : nullptr;
    if (channel && !channelValue) {
        channelValue = channel->queryParameterKind5(PPageGroupCore::kSelectedChannelTag);
        this->watch(channelValue);
    }
    if (bank && !selectionValue) {
        selectionValue = bank->findValue(PPageGroupCore::kSelectedChannelTag, PPageGroupBank::kSelectionDevice,
                                         PUniRemoteBankValueEntry::kDeviceItself);
        this->watch(selectionValue);
    }
    attached_ = true;
    return true;
}

template <class Base>
bool TSelChanPageGroup<Base>::detach()
{
    this->unwatch(channelValue);
    this->unwatch(selectionValue);
    attached_ = false;
    return true;
}

template <class Base>
void TSelChanPageGroup<Base>::getChannelText(CmStr& out) const
{
    PPageGroupBank* bank = this->getBank();
    PDeviceNode* channel = bank ? bank->getSelectedChannel() : nullptr;
    if (!channel) {
        out = PPageGroupCore::kNoChannelText;
        return;
    }
    out = channel->getName();
    if (std::strcmp(channel->getClassName(), kMidiChannelClass) == 0)
        out += " (MIDI)";
}

template <class Base>
void TSelChanPageGroup<Base>::getInfoText(CmStr& out)
{
    CmStr channel;
    getChannelText(channel);
    this->formatInfo(out, this->getFamily().infoFormat, this->name_.text(), channel.text());
}

// Answers true only while attached, with a channel selected whose class name is exactly the one
// marked as unavailable; an empty name rules out none. The bank then writes the text over the
// whole name row in place of the dial cells.
template <class Base>
bool TSelChanPageGroup<Base>::getUnavailableText(CmStr& out)
{
    PPageGroupBank* bank = this->getBank();
    PDeviceNode* channel = attached_ && bank ? bank->getSelectedChannel() : nullptr;
    if (!channel || unavailableClass.isEmpty() || std::strcmp(channel->getClassName(), unavailableClass.text()) != 0)
        return false;
    out = kUnavailableText;
    return true;
}

// --- Effect ---------------------------------------------------------------------------------

template <class Base>
TEffectPageGroup<Base>::TEffectPageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row,
                                         int32_t line1Row, UIntValue* pageValue, int32_t device, int32_t channel,
                                         int32_t firstTag, int32_t lastTag, int32_t step, int32_t dialDivisor)
    : Base(name, cellLayout, line0Row, line1Row, pageValue), device(device), channel(channel), firstTag(firstTag),
      lastTag(lastTag), step(step < 1 ? 1 : step), dialDivisor(dialDivisor < 1 ? 1 : dialDivisor)
{
}

template <class Base>
void TEffectPageGroup<Base>::setTarget(int32_t tag, int32_t targetDeviceIndex, int32_t targetChannelIndex)
{
    targetTag = tag;
    targetDevice = targetDeviceIndex;
    targetChannel = targetChannelIndex;
}

template <class Base>
void TEffectPageGroup<Base>::update(CmObject* sender, int32_t hint)
{
    PPageGroupBank* bank = this->getBank();
    auto* value = dynamic_cast<UValue*>(sender);
    if (value && hint == UValue::kHintChanged) {
        // The selection counts only for a group bound to the selected channel. Another value
        // counts by its tag, and only while it is not being edited, so a target being turned does
        // not rebuild the pages at each step.
        const bool selection = channel == PUniRemoteBankValueEntry::kSelectedChannel && isSelection(value);
        if (selection || (value->getTag() == targetTag && !value->isEditing())) {
            this->detach();
            this->attach();
            if (bank)
                bank->showPageGroup(this, true);
        }
        return;
    }
    if (!sender || hint != UValue::kHintDestroyed)
        return;
    // What ends is forgotten without a call into it.
    for (UValue** watched : {&effectValue, &targetValue, &channelSelectValue})
        if (sender == *watched)
            *watched = nullptr;
    if (sender == effect) {
        // The pointer is cleared before the recount, since countParameterPages() asks the effect
        // for as long as it is set.
        effect = nullptr;
        this->unwatch(effectValue);
        this->setLastPage(countParameterPages());
        if (bank)
            bank->showPageGroup(this, true);
    }
}

// For a plug-in, firstTag is the identifier used to find it, and its parameters come from the
// effect node. Otherwise they come through the bank, and a group on the selected channel also
// watches the selection.
template <class Base>
bool TEffectPageGroup<Base>::attach()
{
    PPageGroupBank* bank = this->getBank();
    if (device == kPluginDevice) {
        effect = findPlugin(firstTag);
        if (effect) {
            this->watch(effect);
            effectValue = effect->queryParameterKind5(kEffectOnTag);
            this->watch(effectValue);
        }
    } else if (channel == PUniRemoteBankValueEntry::kSelectedChannel && bank) {
        channelSelectValue =
            bank->findValue(PPageGroupCore::kSelectedChannelTag, device, PUniRemoteBankValueEntry::kDeviceItself);
        this->watch(channelSelectValue);
    }
    targetValue = bank ? bank->findValue(targetTag, targetDevice, targetChannel) : nullptr;
    this->watch(targetValue);
    // Page 0 is the overview and parameters start on page 1, so the number of parameter pages is
    // also the last index: 3 of them allow pages 0 to 3.
    this->setLastPage(countParameterPages());
    return true;
}

template <class Base>
bool TEffectPageGroup<Base>::detach()
{
    this->unwatch(effect);
    this->unwatch(effectValue);
    this->unwatch(targetValue);
    this->unwatch(channelSelectValue);
    return true;
}

// Rounds up to full pages: 17 parameters with a step of 8 give (17 - 1 + 8) / 8 = 3. Through the
// bank, firstTag 100 and a highest used tag of 109 give end 110 and (110 - 100 - 1 + 8) / 8 = 2
// pages; without a single value the result is 0.
template <class Base>
int32_t TEffectPageGroup<Base>::countParameterPages()
{
    if (effect)
        return (effect->getParameterCount() - 1 + step) / step;
    // The highest tag that has a value: the parameters need not use consecutive tags.
    PPageGroupBank* bank = this->getBank();
    int32_t end = firstTag;
    for (int32_t tag = lastTag; bank && tag >= firstTag; --tag) {
        if (bank->findValue(tag, device, channel)) {
            end = tag + 1;
            break;
        }
    }
    return (end - firstTag - 1 + step) / step;
}

template <class Base>
int32_t TEffectPageGroup<Base>::getPageCount()
{
    return this->pageIndex_->getMax() + 1;
}

template <class Base>
CmStr TEffectPageGroup<Base>::getPageName()
{
    // All parameter pages share the second name and with it one layer of the bank; what a dial
    // stands for is worked out from the page number.
    const CmStr* page = this->getPageAt(this->getPage() == 0 ? 0 : 1);
    return page ? *page : CmStr();
}

template <class Base>
void TEffectPageGroup<Base>::getTargetText(CmStr& out, int32_t maxLength) const
{
    if (effect) {
        out = effect->getName();
        return;
    }
    valueText(targetValue, out, maxLength);
    if (!targetValue)
        out = PPageGroupCore::kNoChannelText;
}

template <class Base>
void TEffectPageGroup<Base>::getInfoText(CmStr& out)
{
    const PPageGroupFamily& family = this->getFamily();
    const char* format = this->pageIndex_->getMax() >= kLongPageNumbers ? family.effectFormatLong : family.effectFormat;
    CmStr title;
    if (this->getPage() != 0)
        getTargetText(title, kTargetTextLength);
    this->formatInfo(out, format, this->name_.text(), title.text());
}

template <class Base>
void TEffectPageGroup<Base>::getRowModes(int32_t& line0, int32_t& line1)
{
    if (this->getPage() == 0) {
        Base::getRowModes(line0, line1);
        return;
    }
    line0 = 3;
    line1 = 2;
}

template <class Base>
const uint8_t* TEffectPageGroup<Base>::getCellLayout()
{
    // The overview page's layout where it was given one, else the group's own; every page of
    // parameters has the second page's.
    if (this->getPage() == 0)
        return pageLayouts[0] ? pageLayouts[0] : this->cellLayout_;
    return pageLayouts[1];
}

// With firstTag 100, step 8 and divisor 8, dial 3 on page 2 gives 100 + 8 × 1 + 3 = 111. With step
// 4 and divisor 8, dials 0 and 1 both add 0 and dials 2 and 3 both add 1, so pairs share a
// parameter. The overview page, a dial outside 0 to 7 and a tag past lastTag give -1.
template <class Base>
int32_t TEffectPageGroup<Base>::getDialTag(int32_t dial) const
{
    const int32_t page = this->getPage();
    if (dial < 0 || dial >= kDialCount || page < 1)
        return -1;
    const int64_t tag = int64_t(firstTag) + int64_t(step) * (page - 1) + (dial * step) / dialDivisor;
    return tag < firstTag || tag > lastTag ? -1 : int32_t(tag);
}

template <class Base>
UValue* TEffectPageGroup<Base>::getDialParameter(int32_t dial)
{
    // On the overview page only dial 1 can have a parameter, the effect's on switch, and only when
    // that value was found.
    if (this->getPage() == 0 && dial == 1 && effectValue)
        return effectValue;
    const int32_t tag = getDialTag(dial);
    if (tag < 0)
        return nullptr;
    // An effect numbers its parameters from its own first tag, so only the distance from firstTag
    // is carried over.
    if (effect)
        return effect->queryParameterKind5(tag - firstTag + kFirstEffectParameterTag);
    PPageGroupBank* bank = this->getBank();
    return bank ? bank->findValue(tag, device, channel) : nullptr;
}

// Gives no name on the overview page, even for the on switch of dial 1, as getDialTag() is -1
// there.
template <class Base>
bool TEffectPageGroup<Base>::getDialName(int32_t dial, CmStr& out)
{
    out = "";
    const int32_t tag = getDialTag(dial);
    if (tag < 0)
        return false;
    if (effect)
        return effect->getParameterName(tag - firstTag + kFirstEffectParameterTag, out);
    PPageGroupBank* bank = this->getBank();
    return bank && bank->getValueName(tag, device, channel, out);
}

template <class Base>
bool TEffectPageGroup<Base>::getDialText(int32_t dial, CmStr& out, int32_t maxLength)
{
    out = "";
    const int32_t tag = getDialTag(dial);
    if (tag < 0)
        return false;
    if (effect)
        return effect->getParameterText(tag - firstTag + kFirstEffectParameterTag, out, maxLength);
    PPageGroupBank* bank = this->getBank();
    return bank && bank->getValueText(tag, device, channel, out, maxLength);
}

template <class Base>
bool TEffectPageGroup<Base>::addLayoutPage(const char* name, const uint8_t* layout)
{
    // This also sets the value's range to the page list; attach() replaces it with the range of
    // the parameter pages.
    if (!PPageGroupCore::addPage(name))
        return false;
    // The page list alone counts here: the page value's range is the parameters'.
    const int32_t count = this->pages_.getCount();
    if (count < kMaxLayoutPages)
        pageLayouts[count - 1] = layout;
    return true;
}

// --- Channel effect -----------------------------------------------------------------------

template <class Base>
void TChannelEffectPageGroup<Base>::update(CmObject* sender, int32_t hint)
{
    // No return here: the base class may watch the same object as channelSelectValue and has to
    // forget it too.
    if (sender && sender == channelWatch && hint == UValue::kHintDestroyed)
        channelWatch = nullptr;
    if (sender && sender == channelWatch && hint == UValue::kHintChanged) {
        // The effect handling would re-attach for the same value once more.
        this->detach();
        this->attach();
        if (PPageGroupBank* bank = this->getBank())
            bank->showPageGroup(this, true);
        return;
    }
    Base::update(sender, hint);
}

template <class Base>
bool TChannelEffectPageGroup<Base>::attach()
{
    PPageGroupBank* bank = this->getBank();
    // Looked up apart from the base class, which does not watch the selection when the group shows
    // a plug-in.
    if (this->channel == PUniRemoteBankValueEntry::kSelectedChannel && bank && !channelWatch) {
        channelWatch =
            bank->findValue(PPageGroupCore::kSelectedChannelTag, this->device, PUniRemoteBankValueEntry::kDeviceItself);
        this->watch(channelWatch);
    }
    return Base::attach();
}

template <class Base>
bool TChannelEffectPageGroup<Base>::detach()
{
    Base::detach();
    this->unwatch(channelWatch);
    return true;
}

template <class Base>
void TChannelEffectPageGroup<Base>::getInfoText(CmStr& out)
{
    const PPageGroupFamily& family = this->getFamily();
    const char* format =
        this->pageIndex_->getMax() >= kLongPageNumbers ? family.channelEffectFormatLong : family.channelEffectFormat;
    PPageGroupBank* bank = this->getBank();
    PDeviceNode* selected = bank ? bank->getSelectedChannel() : nullptr;
    const CmStr channelName = selected ? CmStr(selected->getName()) : CmStr(PPageGroupCore::kNoChannelText);
    // The overview page names the group and the channel; a parameter page puts the text of the
    // channel's target parameter in place of the group's name.
    if (this->getPage() == 0) {
        this->formatInfo(out, format, this->name_.text(), channelName.text());
        return;
    }
    CmStr slot;
    UValue* slotValue = selected ? selected->queryParameterKind5(this->targetTag) : nullptr;
    valueText(slotValue, slot, kSlotTextLength);
    if (!slotValue)
        slot = PPageGroupCore::kNoChannelText;
    this->formatInfo(out, format, slot.text(), channelName.text());
}

// --- Dynamics ---------------------------------------------------------------------------------

PKestraneZOVDynamicsPageGroup::PKestraneZOVDynamicsPageGroup(const char* name, const uint8_t* cellLayout,
                                                             int32_t line0Row, int32_t line1Row, UIntValue* pageValue,
                                                             const PDynamicsLayout* dynamicsLayout)
    : PKestraneSelChanPageGroup(name, cellLayout, line0Row, line1Row, pageValue), layout(dynamicsLayout)
{
}

bool PKestraneZOVDynamicsPageGroup::attach()
{
    if (layout)
        setLastPage(layout->pageCount - 1);
    return PKestraneSelChanPageGroup::attach();
}

int32_t PKestraneZOVDynamicsPageGroup::getPageCount() { return pageIndex_->getMax() + 1; }

CmStr PKestraneZOVDynamicsPageGroup::getPageName()
{
    // Every page uses the first page's name, so all of them share one layer.
    const CmStr* page = getPageAt(0);
    return page ? *page : CmStr();
}

void PKestraneZOVDynamicsPageGroup::getInfoText(CmStr& out)
{
    PDeviceNode* channel = getBank() ? getBank()->getSelectedChannel() : nullptr;
    const CmStr name = channel ? CmStr(channel->getName()) : CmStr(kNoChannelText);
    formatInfo(out, getFamily().infoFormat, kGroupTitle, name.text());
}

int32_t PKestraneZOVDynamicsPageGroup::allowsValueRow(int32_t dial) { return dial > 0 ? 1 : (dial < 0 ? -1 : 0); }

UValue* PKestraneZOVDynamicsPageGroup::getDialParameter(int32_t dial)
{
    // Dials 1 to 7 map to entries 0 to 6; dial 0 is left to the derived group, which puts the
    // dynamics type there.
    if (!layout || dial < 1 || dial > 7 || !getBank())
        return nullptr;
    const int32_t tag = layout->dials[dial - 1].tag;
    return tag >= 1 ? getBank()->findValue(tag, layout->device, PUniRemoteBankValueEntry::kSelectedChannel) : nullptr;
}

bool PKestraneZOVDynamicsPageGroup::getDialName(int32_t dial, CmStr& out)
{
    out = "";
    UValue* value = getDialParameter(dial);
    if (!value)
        return false;
    // Dial 1 shows the switch's state in place of its label; a text that starts with neither 1 nor
    // 0 stays as it is.
    if (dial == 1) {
        // The switch's own text, shown as a word.
        value->getString(out);
        if (out.text()[0] == '1')
            out = "On";
        else if (out.text()[0] == '0')
            out = "Off";
        return true;
    }
    out = layout->dials[dial - 1].label;
    return true;
}

bool PKestraneZOVDynamicsPageGroup::getDialText(int32_t dial, CmStr& out, int32_t maxLength)
{
    // The text of a dial is its name cut to the cell, so the row shows labels and not parameter
    // values. The class is named in the call so that a derived getDialName() is not taken.
    const bool found = PKestraneZOVDynamicsPageGroup::getDialName(dial, out);
    if (maxLength > 0 && out.length() > maxLength)
        out = CmStr(out.text(), maxLength);
    return found;
}

// A new type picks another group: type 1 is Gate, so DynGate is passed to handleGroupKey(), which
// detaches the current group and shows that one. A type outside the table is ignored, and a name
// no group has leaves the current group in place.
void PKestraneDS2416DynamicsPageGroup::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == typeValue && hint == UValue::kHintDestroyed) {
        typeValue = nullptr;
        return;
    }
    if (sender && sender == typeValue && hint == UValue::kHintChanged) {
        const int32_t type = typeValue->getValue();
        if (type >= 0 && type < int32_t(std::size(kDS2416DynamicsLayouts)) && getBank()) {
            char name[32];
            std::snprintf(name, sizeof name, "Dyn%s", kDS2416DynamicsLayouts[type].name);
            getBank()->handleGroupKey(name);
        }
        return;
    }
    PKestraneZOVDynamicsPageGroup::update(sender, hint);
}

bool PKestraneDS2416DynamicsPageGroup::attach()
{
    PKestraneZOVDynamicsPageGroup::attach();
    // Needs the layout for the device to ask; while typeValue is null, dial 0 has no value and
    // getDialName() returns false for it.
    if (!typeValue && layout && getBank()) {
        typeValue = getBank()->findValue(kTypeTag, layout->device, PUniRemoteBankValueEntry::kSelectedChannel);
        watch(typeValue);
    }
    return true;
}

bool PKestraneDS2416DynamicsPageGroup::detach()
{
    unwatch(typeValue);
    return PKestraneZOVDynamicsPageGroup::detach();
}

UValue* PKestraneDS2416DynamicsPageGroup::getDialParameter(int32_t dial)
{
    return dial == 0 ? typeValue : PKestraneZOVDynamicsPageGroup::getDialParameter(dial);
}

bool PKestraneDS2416DynamicsPageGroup::getDialName(int32_t dial, CmStr& out)
{
    if (dial != 0)
        return PKestraneZOVDynamicsPageGroup::getDialName(dial, out);
    valueText(typeValue, out, 0);
    return typeValue != nullptr;
}

bool PKestraneDS2416DynamicsPageGroup::getDialText(int32_t dial, CmStr& out, int32_t maxLength)
{
    if (dial != 0)
        return PKestraneZOVDynamicsPageGroup::getDialText(dial, out, maxLength);
    valueText(typeValue, out, maxLength);
    return typeValue != nullptr;
}

// The template bodies are in this file, so a further base class needs its own instantiation here
// to link.
template class TFaderSetPageGroup<PKestranePageGroup>;
template class TFaderSetPageGroup<PRemotePageGroup>;
template class TSelChanPageGroup<PKestranePageGroup>;
template class TSelChanPageGroup<PRemotePageGroup>;
template class TEffectPageGroup<PKestranePageGroup>;
template class TEffectPageGroup<PRemotePageGroup>;
template class TChannelEffectPageGroup<PKestraneEffectPageGroup>;
template class TChannelEffectPageGroup<PRemoteEffectPageGroup>;

void registerPageGroupClasses()
{
    // Parents come first, as a child is registered with the record its parent's call returned.
    const FClass& kestrane = registerClass<PKestranePageGroup>(CmObject::classRecord(), nullptr);
    registerClass<PKestraneFaderSetPageGroup>(&kestrane, nullptr);
    const FClass& kestraneSelChan = registerClass<PKestraneSelChanPageGroup>(&kestrane, nullptr);
    const FClass& zovDynamics = registerClass<PKestraneZOVDynamicsPageGroup>(&kestraneSelChan, nullptr);
    registerClass<PKestraneDS2416DynamicsPageGroup>(&zovDynamics, nullptr);
    const FClass& kestraneEffect = registerClass<PKestraneEffectPageGroup>(&kestrane, nullptr);
    registerClass<PKestraneChannelEffectPageGroup>(&kestraneEffect, nullptr);

    const FClass& generic = registerClass<PRemotePageGroup>(CmObject::classRecord(), nullptr);
    registerClass<PRemoteFaderSetPageGroup>(&generic, nullptr);
    registerClass<PRemoteSelChanPageGroup>(&generic, nullptr);
    const FClass& genericEffect = registerClass<PRemoteEffectPageGroup>(&generic, nullptr);
    registerClass<PRemoteChannelEffectPageGroup>(&genericEffect, nullptr);
}

} // namespace lumetra
