/*
 * Gives the ZOV mixer its click-driven controls and teaches the skin wizard to build them. The
 * menus are made anew at each click from the plug-in manager or the host busses, popped up, and
 * released once the chosen tag has been written to the control's value. The plug-in menu files
 * each entry under its folder, with sub menus and items in case-insensitive order. The skin makers
 * at the end read an element's common parts through partsOf and return null when a part they need
 * is missing. Two functions register the classes and the makers' skin names.
 */
#include "zovhost/mixer/ZOVControls.h"

#include <cstring>

#include "devices/midi/views/PPortMenu.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "mixer/model/PMixerDevice.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/AFxEntry.h"
#include "zovhost/plugins/AFxManager.h"

namespace lumetra {

namespace {

UTranslatedString tNoInstrument{"No ZOV Instrument"};
UTranslatedString tNoEffect{"No Effect"};
UTranslatedString tMorePlugIns{"More Plug-ins..."};

constexpr uint32_t kDirectXKind = 0x3000000;
constexpr int32_t kInstrumentCategory = 2;
// The ZOV 2 flag by which a plug-in declares it can run mono.
constexpr int32_t kMonoCapable = 8;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Titles the sorted inserts must step over: the "none" entry and separators keep their place at
// the top whatever their spelling.
bool isFixedTitle(const std::string& title)
{
    return title.empty() || title == tNoEffect.getText() || title == tNoInstrument.getText() ||
           title == UMenuItem::kSeparator;
}

// Case-insensitive for the duration, as the menu sorts.
struct CaseInsensitive {
    // The setting belongs to CmStr as a whole, not to one string, so it is put back by the
    // destructor on each way out of the sorted inserts.
    CaseInsensitive() : was(CmStr::isCaseSensitive()) { CmStr::setCaseSensitive(false); }
    ~CaseInsensitive() { CmStr::setCaseSensitive(was); }
    bool was;
};

// Above zero when a sorts after b. The result follows CmStr's case setting, so callers hold a
// CaseInsensitive while they compare.
int32_t compareTitles(const std::string& a, const char* b) { return CmStr(a.c_str()).compare(b); }

UMenuItem* findItem(UMenu& menu, const char* title)
{
    for (int32_t i = 0; i < menu.countItems(); ++i)
        if (UMenuItem* item = menu.getItem(i); item && item->getTitle() == title)
            return item;
    return nullptr;
}

// Whether the plug-in fits the slot kind by its cached information.
bool fits(const std::string& name, const std::string& folder, int32_t slotKind)
{
    // Works from the stored information alone; a plug-in without any does not fit.
    FDefaults* info = AFxManager::getPlugInSettings(name, folder);
    if (!info)
        return false;
    int32_t unused = 0, inputs = 0, outputs = 0, flags = 0, category = 0, id = 0;
    const bool complete = info->lookupInt("Unused", unused) && info->lookupInt("Num Inputs", inputs) &&
                          info->lookupInt("Num Outputs", outputs) && info->lookupInt("Flags", flags) &&
                          info->lookupInt("Category", category) && info->lookupInt("Unique ID", id);
    // One missing key is enough to leave the plug-in out, since the tests below need real numbers
    // and not the zeros set above.
    if (!complete || unused != 0 || category == 5 || category == 9 || category == 10)
        return false;
    // Slot kind 4 takes instruments and nothing else; the other kinds take none.
    if (slotKind == 4)
        return category == kInstrumentCategory;
    if (category == kInstrumentCategory)
        return false;
    // Kind 1 wants exactly 2 in and 2 out. Kind 0 wants 2 out: a plug-in with 1 in passes, one
    // with 2 in passes only with the kMonoCapable flag. Kind 2 takes up to 2 each way but not 0
    // and 0. Further kinds take what passed the tests above.
    switch (slotKind) {
    case 1: return inputs == 2 && outputs == 2;
    case 0: return category != 7 && outputs == 2 && inputs <= 2 && (inputs == 1 || (flags & kMonoCapable) != 0);
    case 2: return inputs <= 2 && outputs <= 2 && (inputs > 0 || outputs > 0);
    default: return true;
    }
}

// True when at least one entry has the kind kFxKindShell. The entries are walked by index until
// the manager returns null, which marks the end.
bool hasExpandedShell(const AFxManager& manager)
{
    for (int32_t i = 0;; ++i) {
        AFxEntry* entry = manager.getPlugInEntry(i);
        if (!entry)
            return false;
        if (entry->kind == kFxKindShell)
            return true;
    }
}

} // namespace

// ---- ZOVFXTypeMenu -----------------------------------------------------------------------

ZOVFXTypeMenu::ZOVFXTypeMenu(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset,
                             int32_t slotKind, int32_t justification)
    : ZOVMenuControl(frame, value, bitmap, offset, justification), slotKind_(slotKind)
{
}

// Sub menus stand in front of the plain items and are sorted among themselves, so the place is
// found at the first plain item or the first sub menu with a later title. The caller hands over
// its reference to subMenu and must not release it.
UMenuItem* ZOVFXTypeMenu::insertSubMenuSorted(UMenu& menu, const char* title, UMenu* subMenu)
{
    CaseInsensitive sorting;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        const bool plain = !item->getSubMenu() && !isFixedTitle(item->getTitle());
        const bool after = item->getSubMenu() && compareTitles(item->getTitle(), title) > 0;
        if (plain || after) {
            auto* entry = new UMenuItem(title, 0);
            entry->setSubMenu(subMenu);
            // The entry holds the sub menu by now; insertByFolder goes on to reach it through the
            // returned item.
            subMenu->release();
            return menu.insertItem(entry, i + 1);
        }
    }
    return menu.appendSubMenu(title, subMenu);
}

// Sorts among plain items only. With case ignored, "alpha" stops at "Beta"; by character code it
// would go past it. An equal title is not later, so a second item of the same name goes behind the
// first.
UMenuItem* ZOVFXTypeMenu::insertItemSorted(UMenu& menu, const char* name, int32_t tag)
{
    CaseInsensitive sorting;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        if (item->getSubMenu() || isFixedTitle(item->getTitle()))
            continue;
        if (compareTitles(item->getTitle(), name) > 0)
            return menu.insertItem(new UMenuItem(name, tag), i + 1);
    }
    return menu.appendItem(name, tag);
}

// Walks the folder path one part per call. Name "Comp" with path "Dynamics/Vintage" finds or makes
// "Dynamics", then calls itself with "Vintage", which finds or makes that sub menu and puts "Comp"
// in it. An empty path puts the item into the given menu. Returns the new item so that buildMenu
// can check it.
UMenuItem* ZOVFXTypeMenu::insertByFolder(UMenu& menu, const char* name, const std::string& path, int32_t tag)
{
    // A folder starting with '%' is not listed, and the caller gets null. The test is repeated for
    // each part of the path.
    if (!path.empty() && path[0] == '%')
        return nullptr;
    const size_t slash = path.find('/');
    if (slash != std::string::npos) {
        const std::string head = path.substr(0, slash);
        UMenuItem* item = findItem(menu, head.c_str());
        UMenu* sub = item ? item->getSubMenu() : nullptr;
        // An item with the folder's title but no sub menu does not serve as the folder.
        if (!sub) {
            sub = new UMenu(head.c_str());
            item = insertSubMenuSorted(menu, head.c_str(), sub);
            // Read back from the item rather than kept from above, so the code continues with the
            // menu that is really in place.
            sub = item ? item->getSubMenu() : nullptr;
            if (!sub)
                return nullptr;
        }
        // Shell folders can be very long. Once a menu holds more than kShellCap items, new ones go
        // to its "More Plug-ins..." sub menu, and when that is over the cap too, to the one inside
        // it, until a menu with room is found. The test runs before the insert, so a menu reaches
        // kShellCap + 1 items before the first one moves on.
        if (startsWith(path, "WaveShell"))
            while (sub->countItems() > kShellCap) {
                UMenuItem* more = findItem(*sub, tMorePlugIns.getText());
                if (!more || !more->getSubMenu())
                    more = sub->appendSubMenu(tMorePlugIns.getText(), new UMenu(tMorePlugIns.getText()));
                sub = more->getSubMenu();
            }
        return insertByFolder(*sub, name, path.substr(slash + 1), tag);
    }
    if (UMenuItem* item = findItem(menu, path.c_str()); item && item->getSubMenu() && !path.empty())
        return insertItemSorted(*item->getSubMenu(), name, tag);
    if (!path.empty()) {
        auto* sub = new UMenu(path.c_str());
        sub->appendItem(name, tag);
        UMenuItem* holder = insertSubMenuSorted(menu, path.c_str(), sub);
        // The sub menu was made here with a single item, so item 0 is the new one.
        return holder && holder->getSubMenu() ? holder->getSubMenu()->getItem(0) : nullptr;
    }
    return insertItemSorted(menu, name, tag);
}

// Builds the whole menu for a slot kind, with a check mark on the current choice. Null without a
// plug-in manager; otherwise the caller owns the menu and releases it.
UMenu* ZOVFXTypeMenu::buildMenu(int32_t slotKind, int32_t current)
{
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return nullptr;
    auto* menu = new UMenu();
    // Tag 0 means an empty slot, which is why the plug-in tags start at 1.
    UMenuItem* empty = menu->appendItem(slotKind == 4 ? tNoInstrument.getText() : tNoEffect.getText(), 0);
    empty->setChecked(current == 0);
    // Found out once, ahead of the loop, because it walks the manager's entries.
    const bool shellExpanded = hasExpandedShell(*manager);
    bool separated = false;
    uint32_t kind = 0;
    std::string name, folder;
    for (int32_t i = 0; manager->getPlugInInfo(i, &kind, &name, &folder, nullptr); ++i) {
        // A shell is listed under its own name only while no shell is expanded into entries; after
        // that it would stand beside its own contents. This branch comes first, so fits is not
        // asked for it.
        if (startsWith(name, "WaveShell")) {
            if (shellExpanded)
                continue;
        } else if (kind == kDirectXKind) {
            // These are not offered for instrument slots, and must be both known to the manager
            // and available. They share one folder in place of their own.
            const int32_t found = manager->findPlugIn(name, int32_t(kind));
            if (slotKind == 4 || found < 0 || !manager->isAvailable(found))
                continue;
            folder = "Direct X";
        } else if (kind == kFxKindFolder || kind == kFxKindShell) {
            if (!fits(name, folder, slotKind))
                continue;
        }
        // Waits for the first plug-in that passes the tests, so the separator is added once and
        // directly after the "none" entry.
        if (!separated) {
            menu->addSeparator();
            separated = true;
        }
        // The tag is the plug-in's index in the manager plus one: index 4 gets tag 5, and a
        // current value of 5 checks it. Skipped plug-ins still count, so tags do not depend on the
        // slot kind.
        if (UMenuItem* item = insertByFolder(*menu, name.c_str(), folder, i + 1))
            item->setChecked(current == i + 1);
    }
    return menu;
}

// Returns false, leaving the click unused, when there is no value or no menu to show.
bool ZOVFXTypeMenu::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    UMenu* menu = value ? buildMenu(slotKind_, value->getValue()) : nullptr;
    if (!menu)
        return false;
    // Closing the menu without a choice leaves the value alone. The chosen item belongs to the
    // menu, so its tag is read before the release below.
    if (UMenuItem* chosen = popUp(*menu, globalCorner(false)))
        value->changeValue(chosen->getTag());
    menu->release();
    return true;
}

// ---- ZOVMultiChannelBusMenuControl ------------------------------------------------------

bool ZOVMultiChannelBusMenuControl::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    AHostBusses* busses = AHostBusses::get();
    if (!value || !busses)
        return false;
    auto* menu = new UMenu();
    // Only the low 16 bits count, read as signed: 0x10002 gives 2, and 0xFFFF gives -1, which
    // matches no bus and leaves all items unchecked.
    const int32_t current = int16_t(value->getValue());
    for (int32_t i = 0; i < busses->getActiveOutputCount(); ++i) {
        CmStr name;
        busses->getOutputDestinationName(i, name, false);
        // The tag is the bus index itself, starting at 0; this menu has no "none" entry.
        if (UMenuItem* item = menu->appendItem(name.text(), i))
            item->setChecked(i == current);
    }
    if (UMenuItem* chosen = popUp(*menu, globalCorner(false)))
        value->changeValue(chosen->getTag());
    menu->release();
    return true;
}

// ---- ZOVFileMenu -------------------------------------------------------------------------

namespace {
UTranslatedString tFile{"File"};
UTranslatedString tLoadBank{"Load Bank"};
UTranslatedString tSaveBank{"Save Bank"};
UTranslatedString tLoadInstrument{"Load Instrument"};
UTranslatedString tSaveInstrument{"Save Instrument"};
UTranslatedString tLoadEffect{"Load Effect"};
UTranslatedString tSaveEffect{"Save Effect"};
} // namespace

ZOVFileMenu::ZOVFileMenu(const URect& frame, ANEffect* effect, int32_t style)
    : UView(frame, "ZOVFileMenu"), effect_(effect), style_(style)
{
    // Without a scheme the font stays as constructed.
    if (UScheme* scheme = getScheme()) {
        font_ = scheme->getFont(2);
        font_.setColor(scheme->getColor(10));
    }
}

void ZOVFileMenu::draw(const URect&)
{
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    // The ground is filled before the frame is drawn, as the fill covers the full bounds. Without
    // a scheme only the text is drawn.
    if (UScheme* scheme = getScheme()) {
        port.setBrush(UBrush(scheme->getColor(9)));
        port.fillRect(bounds);
        if (style_ & kFramed)
            scheme->drawElement(&port, bounds, 6, nullptr);
    }
    port.setFont(font_);
    port.drawTextInRect(tFile.getText(), bounds, 1, 0);
}

// The commands are the same for instruments and effects; slot kind 4 changes only the wording of
// the last two.
UMenu* ZOVFileMenu::buildMenu(int32_t slotKind)
{
    auto* menu = new UMenu();
    const bool instrument = slotKind == 4;
    menu->appendItem(tLoadBank.getText(), kLoadBank);
    menu->appendItem(tSaveBank.getText(), kSaveBank);
    menu->appendItem(instrument ? tLoadInstrument.getText() : tLoadEffect.getText(), kLoadProgram);
    menu->appendItem(instrument ? tSaveInstrument.getText() : tSaveEffect.getText(), kSaveProgram);
    return menu;
}

bool ZOVFileMenu::onMouseDown(const UPoint&)
{
    AFxManager* manager = AFxManager::get();
    if (!effect_ || !manager)
        return false;
    UMenu* menu = buildMenu(effect_->getKind());
    // The menu opens at the view's lower left corner, turned into global coordinates for the
    // pop-up.
    UPoint corner(0, getHeight());
    localToGlobal(corner);
    if (UMenuItem* chosen = ZOVMenuControl::popUp(*menu, corner)) {
        switch (chosen->getTag()) {
        case kLoadBank: manager->loadBankFile(effect_); break;
        case kSaveBank: manager->saveBankFile(effect_); break;
        case kLoadProgram: manager->loadProgramFile(effect_); break;
        case kSaveProgram: manager->saveProgramFile(effect_); break;
        default: break;
        }
        // The parent is told after any choice, whatever came of the file command, so that it can
        // show a changed effect.
        if (UView* parent = getParent())
            parent->update(this, 1);
    }
    menu->release();
    return true;
}

// ---- ZOVMeterControl ---------------------------------------------------------------------

bool ZOVMeterControl::onMouseDown(const UPoint&)
{
    // The hold setting is the mixer's, so a click on one meter switches it for the whole mixer: 0
    // becomes 1, anything else 0. The click counts as used even when there is no mixer.
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    UValue* hold = mixer ? mixer->queryParameterKind5(PMixerDevice::kMeterHoldTag) : nullptr;
    if (hold)
        hold->changeValue(hold->getValue() == 0 ? 1 : 0);
    return true;
}

// ---- Skin types --------------------------------------------------------------------------

namespace {

// What the makers below have in common. A value or bitmap that was not found stays null, and each
// maker decides which of them it cannot do without.
struct SkinParts {
    UValue* value = nullptr;
    UBitmap* bitmap = nullptr;
    UPoint offset;
    UFont font;
    bool hasFont = false;
    URect frame;
};

// Uses element and client without testing them, so each maker checks both before it calls this.
SkinParts partsOf(UIControlElement* element, UDescriptionClient* client)
{
    SkinParts parts;
    parts.value = client->getValue(element->getName().text());
    parts.frame = getSkinViewRect(element);
    const CmStr bitmap = getSkinAttribute(element, "bitmap");
    // An element without a bitmap name leaves the bitmap null, which the menu makers accept.
    if (!bitmap.isEmpty())
        if (UIDescription* skin = UIWizard::instance().getDescription())
            parts.bitmap = skin->findBitmap(bitmap.text());
    if (element->attributes)
        getSkinPointAttribute(*element->attributes, "offset", parts.offset);
    parts.hasFont = applySkinFont(element, parts.font);
    return parts;
}

// The fallback is in place before the attribute is read, so it stands when the element has no
// attributes at all.
int32_t intAttribute(UIControlElement* element, const char* name, int32_t fallback)
{
    int32_t out = fallback;
    if (element->attributes)
        getSkinIntAttribute(*element->attributes, name, out);
    return out;
}

// Returns the control in its own type, so a maker can go on with calls such as setDoubleClick.
// Without a font in the skin the control keeps the one it has.
template <class Control>
Control* withFont(Control* control, const SkinParts& parts)
{
    if (parts.hasFont)
        control->setFont(parts.font);
    return control;
}

UView* makeInput(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    // A second value beside the one named by the element; the client must know it under this fixed
    // name, or no control is made.
    UValue* inputBus = client->getValue("inputBus");
    if (!parts.bitmap || !inputBus)
        return nullptr;
    return new ZOVInputControl(parts.frame, parts.bitmap, parts.value, inputBus, parts.frame.left);
}

UView* makeSolo(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    // As with the input control, the client must answer to this fixed name as well as to the
    // element's own.
    UValue* defeat = client->getValue("soloDefeat");
    if (!parts.bitmap || !defeat)
        return nullptr;
    return new ZOVSoloControl(parts.frame, parts.value, defeat, parts.bitmap);
}

UView* makeTextEdit(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value || !parts.bitmap)
        return nullptr;
    return withFont(new ZOVTextEdit(parts.frame, parts.value, parts.bitmap, parts.offset), parts);
}

UView* makeChanNameEdit(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value || !parts.bitmap)
        return nullptr;
    // Style 0 applies when the skin gives none.
    const auto style = uint32_t(intAttribute(element, "style", 0));
    return withFont(new ZOVChanNameEdit(parts.frame, parts.value, parts.bitmap, style), parts);
}

UView* makeBusMenu(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value)
        return nullptr;
    auto* menu = withFont(new ZOVChannelBusMenuControl(parts.frame, parts.value, parts.bitmap, parts.offset,
                                                       ZOVMenuControl::kCentred),
                          parts);
    // Only the first 7 characters are compared, so "sendBus1" and "sendBus2" both react to a
    // double click, while "outputBus" does not.
    menu->setDoubleClick(std::strncmp(element->getName().text(), "sendBus", 7) == 0);
    return menu;
}

UView* makeMenu(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value)
        return nullptr;
    return withFont(new ZOVMenuControl(parts.frame, parts.value, parts.bitmap, parts.offset,
                                       intAttribute(element, "just", ZOVMenuControl::kCentred)),
                    parts);
}

// A menu control whose clicks go to a port menu covering it; only inside a template.
UView* makePortMenu(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client || !element->findAncestorOfKind(kSkinTemplate))
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value)
        return nullptr;
    // In the menu's own coordinates: a frame from (40, 100) to (120, 118) gives a cover from (0,
    // 0) to (80, 18).
    const URect cover(0, 0, parts.frame.getWidth(), parts.frame.getHeight());
    // The port menu and the control around it work on the same value, so a port chosen in one is
    // what the other shows.
    auto* ports = new PPortMenu(cover, PPortMenu::kSkinStyle, parts.value, element->title.text(), 0);
    auto* menu = withFont(new ZOVMenuControl(parts.frame, ports, parts.value, parts.bitmap, parts.offset,
                                             intAttribute(element, "just", ZOVMenuControl::kCentred)),
                          parts);
    menu->setToolTip(element->tip.text());
    return menu;
}

UView* makeTypeMenu(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    SkinParts parts = partsOf(element, client);
    if (!parts.value)
        return nullptr;
    // The "type" attribute becomes the slot kind that fits tests, 0 when missing. The
    // justification defaults to 0 here, not to kCentred as in the other menus.
    return withFont(new ZOVFXTypeMenu(parts.frame, parts.value, parts.bitmap, parts.offset,
                                      intAttribute(element, "type", 0), intAttribute(element, "just", 0)),
                    parts);
}

} // namespace

// Each class is registered under the record of its direct base, with a function that makes a
// default instance.
void registerZOVControlClasses()
{
    registerClass<ZOVFXTypeMenu>(ZOVMenuControl::classRecord(), &createDefaultInstance<ZOVFXTypeMenu>);
    registerClass<ZOVMeterControl>(UBitmapScale::classRecord(), &createDefaultInstance<ZOVMeterControl>);
    registerClass<ZOVMultiChannelBusMenuControl>(ZOVMenuControl::classRecord(),
                                                 &createDefaultInstance<ZOVMultiChannelBusMenuControl>);
    registerClass<ZOVFileMenu>(UView::classRecord(), &createDefaultInstance<ZOVFileMenu>);
}

// These are the names skins use for their controls, so changing one leaves the skins that use it
// without that control. "ZOVMidiPortMenu" is not a class here: its maker returns a ZOVMenuControl
// with a port menu over it.
void registerZOVControls()
{
    UIWizard::registerControlClass("ZOVInputControl", &makeInput);
    UIWizard::registerControlClass("ZOVSoloControl", &makeSolo);
    UIWizard::registerControlClass("ZOVTextEdit", &makeTextEdit);
    UIWizard::registerControlClass("ZOVChanNameEdit", &makeChanNameEdit);
    UIWizard::registerControlClass("ZOVChannelBusMenuControl", &makeBusMenu);
    UIWizard::registerControlClass("ZOVMenuControl", &makeMenu);
    UIWizard::registerControlClass("ZOVFXTypeMenu", &makeTypeMenu);
    UIWizard::registerControlClass("ZOVMidiPortMenu", &makePortMenu);
}

} // namespace lumetra
