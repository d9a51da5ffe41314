/*
 * Lets a click on a track's preset box pick a preset, through a pop-up menu or a browser panel.
 * The box reaches its device through the track's first preset target and shows that device's
 * preset choice value. A click asks chooseOffer() which form fits. The menu turns the picked tag
 * back into a bank index and changes the value, while the panel hands the work to an informer that
 * the box keeps a reference to. A change of the value comes back through update(), which sends
 * bank and patch for MIDI tracks.
 */
#include "devices/browser/PPresetChoice.h"

#include "devices/browser/PPresetChoiceInformer.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UView.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UPopupWindow.h"

namespace lumetra {

namespace {

UBitmap* gHeaderBitmap = nullptr; // not counted: the skin keeps it

bool presetChoiceStartupHook()
{
    UIDescription* skin = UIDescription::getCurrent();
    gHeaderBitmap = skin ? skin->findBitmap("SearchPatchBkgnd") : nullptr;
    return true;
}

// Null for a sub-bank of another class; the menu walk and the tag walk both use this test, so they
// skip the same nodes.
PPresetBank* subBankAt(PPresetBank* bank, int32_t index)
{
    FNode* sub = bank->getSubBank(index);
    return sub && sub->isA("PPresetBank") ? static_cast<PPresetBank*>(sub) : nullptr;
}

// Tags run on through the whole recursion because `tag` is shared by reference. With one sub-bank
// of three presets and two presets in the bank itself, the sub-bank's presets get 1 to 3 and the
// bank's own get 4 and 5.
void fillMenu(UMenu* menu, PPresetBank* bank, int32_t current, int32_t& tag, bool top, int32_t& marked)
{
    const int32_t subBanks = bank->getSubBankCount();
    for (int32_t i = 0; i < subBanks; ++i) {
        PPresetBank* sub = subBankAt(bank, i);
        if (!sub)
            continue;
        auto* subMenu = new UMenu(sub->getName().text());
        // A check mark inside a submenu has no index in the top menu, so its position is dropped
        // here.
        int32_t ignored = -1;
        fillMenu(subMenu, sub, current, tag, false, ignored);
        // A submenu without items is released instead of appended.
        if (subMenu->countItems() > 0)
            menu->appendSubMenu(sub->getName().text(), subMenu);
        else
            subMenu->release();
    }
    const int32_t presets = bank->getPresetCount();
    for (int32_t i = 0; i < presets; ++i) {
        const char* name = bank->getPresetName(i);
        UMenuItem* item = menu->appendItem(name ? name : "", tag++);
        // `current` is an overall index while `i` counts within this bank, so `i` is converted
        // first; a negative `current` checks nothing.
        if (item && current >= 0 && bank->toGlobalIndex(i) == current) {
            item->setChecked(true);
            if (top)
                marked = menu->countItems() - 1;
        }
    }
}

// Must visit banks and presets in the same order as fillMenu(), or a tag would resolve to another
// preset. Continuing that example, tag 4 passes the sub-bank's three presets, leaves `tag` at 4
// and matches the bank's own preset 0.
int32_t findTag(PPresetBank* bank, int32_t& tag, int32_t wanted)
{
    const int32_t subBanks = bank->getSubBankCount();
    for (int32_t i = 0; i < subBanks; ++i)
        if (PPresetBank* sub = subBankAt(bank, i))
            if (int32_t found = findTag(sub, tag, wanted); found >= 0)
                return found;
    const int32_t presets = bank->getPresetCount();
    // The increment happens on a miss too, which carries the count on to the next bank.
    for (int32_t i = 0; i < presets; ++i)
        if (tag++ == wanted)
            return bank->toGlobalIndex(i);
    return -1;
}

// The header row's backdrop: the skin's bitmap stretched over the row.
class PresetPanelHeader : public UView {
public:
    PresetPanelHeader(const URect& frame, UBitmap* bitmap) : UView(frame, "FilterHeader"), bitmap_(bitmap) {}
    void draw(const URect& area) override
    {
        // The inner block ends the port before the base class draws, and the backdrop goes down
        // first.
        if (bitmap_) {
            UDrawPort port(this);
            port.focus();
            port.drawBitmap(bitmap_, URect(0, 0, bitmap_->getWidth(), bitmap_->getHeight()),
                            URect(0, 0, getFrame().getWidth(), getFrame().getHeight()), 0);
        }
        UView::draw(area);
    }

private:
    UBitmap* bitmap_; // not counted: the skin keeps it
};

} // namespace

UBitmap* presetPanelHeaderBitmap() { return gHeaderBitmap; }
void setPresetPanelHeaderBitmap(UBitmap* bitmap) { gHeaderBitmap = bitmap; }

PPresetChoice::PPresetChoice() = default;

PPresetChoice::~PPresetChoice()
{
    if (panelInformer_)
        panelInformer_->release();
    panelInformer_ = nullptr;
}

PPresetChoice::PPresetChoice(const URect& frame, uint32_t style, MTrackEvent* track)
    : UValueBox(frame, style | kStyleBits, nullptr, nullptr, 0), track_(track)
{
    // Needs track_, so it runs in the body; the base was given no value to start with.
    attachPresetChoice();
}

MTrack* PPresetChoice::getTrackConnection() const { return track_ ? track_->getTrack() : nullptr; }

PDeviceNode* PPresetChoice::getDevice() const
{
    MTrack* track = getTrackConnection();
    return track ? track->getPresetTarget(0) : nullptr;
}

// Can be called repeatedly: a choice that is already bound is not set again, and an empty text
// from an earlier call is kept rather than replaced.
void PPresetChoice::attachPresetChoice()
{
    PDeviceNode* device = getDevice();
    if (PPresetChoiceValue* choice = device ? device->getPresetChoiceValue() : nullptr) {
        if (getValue() != choice)
            setValue(choice);
        return;
    }
    if (getValue() && getValue()->isA("UStringValue"))
        return;
    auto* empty = new UStringValue();
    setValue(empty);
    // Gives up the creating reference once the box has been handed the value.
    empty->release();
}

PPresetChoice::Offer PPresetChoice::chooseOffer() const
{
    PDeviceNode* device = getDevice();
    PPresetBank* bank = device ? device->getPresetBank(0) : nullptr;
    if (!bank)
        return Offer::none;
    // Not null here: a bank was found, and getDevice() yields a device only through a track.
    MTrack* track = getTrackConnection();
    // A flat bank of 30 presets still fits the menu; 31 presets, or a single sub-bank, call for
    // the panel.
    const bool small = bank->getSubBankCount() == 0 && bank->getPresetCount() <= kMenuPresetLimit;
    return track->getPresetTargetCount() < 2 && small ? Offer::menu : Offer::panel;
}

UMenu* PPresetChoice::buildPresetMenu(PPresetBank* bank, int32_t current, int32_t& marked)
{
    marked = -1;
    auto* menu = new UMenu();
    if (!bank)
        return menu;
    int32_t tag = 1;
    fillMenu(menu, bank, current, tag, true, marked);
    return menu;
}

int32_t PPresetChoice::presetIndexForTag(PPresetBank* bank, int32_t tag)
{
    int32_t next = 1;
    return bank && tag >= 1 ? findTag(bank, next, tag) : -1;
}

// Opens downwards with at most half the desktop's height, or upwards when less than 30 percent is
// left below. On a desktop from 0 to 1000, an anchor at 400 gives 400 to 900 and one at 600 gives
// 600 to 1000. At 800 only 200 remain, so the panel runs from 282 to 782, ending a header's height
// above the anchor.
URect PPresetChoice::panelRect(const UPoint& anchor, const URect& desktop)
{
    const int32_t half = desktop.getHeight() / 2;
    const int32_t room = desktop.bottom - anchor.y;
    const int32_t least = int32_t(desktop.getHeight() * 0.3);
    if (room < least) {
        const int32_t top = anchor.y - half - kHeaderHeight;
        return URect(anchor.x, top, anchor.x + kPanelWidth, top + half);
    }
    const int32_t height = room < half ? room : half;
    return URect(anchor.x, anchor.y, anchor.x + kPanelWidth, anchor.y + height);
}

UPoint PPresetChoice::anchor() const
{
    UPoint corner(0, getFrame().getHeight());
    return localToGlobal(corner);
}

void PPresetChoice::popUpMenu(PDeviceNode* device, PPresetBank* bank)
{
    // Rebinds first, since the track's device may have changed since the last call and the pick
    // below goes to getValue().
    attachPresetChoice();
    PPresetChoiceValue* choice = device->getPresetChoiceValue();
    const int32_t current = choice ? choice->getValue() : bank->getCurrentIndex(device);
    int32_t marked = -1;
    UMenu* menu = buildPresetMenu(bank, current, marked);
    int32_t tag = 0;
    // Tags start at 1, so a tag still at 0 means that no preset was picked.
    if (menu->popUp(anchor(), marked, &tag) >= 0 && tag > 0) {
        const int32_t index = presetIndexForTag(bank, tag);
        if (index >= 0 && getValue())
            getValue()->changeValue(index);
    }
    menu->release();
}

UPopupWindow* PPresetChoice::openPanel()
{
    PDeviceNode* device = getDevice();
    PPresetBank* bank = device ? device->getPresetBank(0) : nullptr;
    MTrack* track = getTrackConnection();
    if (!bank || !track)
        return nullptr;
    // With several devices the tree starts at the track and lists each target. With one it starts
    // at the bank, where no device node lies above the presets, so the informer is given the
    // device as a fallback.
    const bool several = track->getPresetTargetCount() >= 2;
    CmObject* root = several ? static_cast<CmObject*>(track) : static_cast<CmObject*>(bank);
    const URect frame = panelRect(anchor(), UDesktop::getDesktopRect());
    auto* window = new UPopupWindow(frame, 0, "PresetBrowser");
    auto* informer = new PPresetChoiceInformer(root, several ? nullptr : device);
    const int32_t width = frame.getWidth();
    if (UBitmap* background = presetPanelHeaderBitmap()) {
        // Added before the label and the field, which lie within the same row.
        window->addChild(new PresetPanelHeader(URect(0, 0, width, kHeaderHeight), background));
        auto* label = new UTextDisplay(URect(0, 0, kFilterLabelWidth, kHeaderHeight), UTextDisplay::kFixedFrame,
                                       nullptr, "Filter", 0);
        label->setText(UTranslator::instance().translate("Filter"));
        window->addChild(label);
        // Starts with the shared filter text, so a filter typed in an earlier panel still applies.
        auto* filter = new UStringValue(PPresetFilter::instance().getText().text());
        auto* field = new UTextEdit(URect(kFilterLabelWidth, 0, width, kHeaderHeight), UTextDisplay::kFixedFrame,
                                    filter, "FilterText", 0);
        informer->followFilterField(filter);
        window->addChild(field);
        // Released only after the informer and the field have both been given the value.
        filter->release();
    }
    // The tree starts at the same height whether or not there is a header row.
    auto* view = new GTreeView(URect(0, kTreeTop, width, frame.getHeight()), informer, 0, 0, 0);
    window->addChild(view);
    // The box keeps the latest panel's informer until the next panel or its own end.
    if (panelInformer_)
        panelInformer_->release();
    // Takes over the creating reference, so no further one is added.
    panelInformer_ = informer;
    window->show();
    // Comes after the tree view exists, because the selection is made in the informer's views.
    informer->selectCurrent();
    return window;
}

bool PPresetChoice::onMouseDown(const UPoint& where)
{
    URect extent;
    getFrameExtent(extent);
    // A press outside the box itself is left to the base class.
    if (!extent.pointInside(where))
        return UValueBox::onMouseDown(where);
    PDeviceNode* device = getDevice();
    PPresetBank* bank = device ? device->getPresetBank(0) : nullptr;
    switch (chooseOffer()) {
    case Offer::none:
        return false;
    case Offer::menu:
        // Device and bank are set here, as chooseOffer() looked them up by the same route.
        popUpMenu(device, bank);
        return true;
    case Offer::panel:
        openPanel();
        return true;
    }
    return false;
}

void PPresetChoice::update(CmObject* sender, int32_t hint)
{
    // The null test keeps a missing sender from matching a missing value. Only this box's own
    // value counts, and only when its track event is a MIDI one.
    if (sender && sender == static_cast<CmObject*>(getValue()) && hint == UValue::kHintChanged && track_ &&
        track_->isA("MMidiTrackEvent"))
        if (auto* midi = dynamic_cast<MMidiTrack*>(getTrackConnection()))
            midi->sendBankAndPatch();
    UValueBox::update(sender, hint);
}

void registerPresetChoiceControlClasses()
{
    registerClass<PPresetChoice>(UValueBox::classRecord(), &createDefaultInstance<PPresetChoice>);
    // A local static, so repeated registration still creates one initializer.
    static FInitializer startup(&presetChoiceStartupHook, "PPresetChoice");
}

} // namespace lumetra
