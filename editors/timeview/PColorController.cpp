/*
 * Supplies the event colours of the time editors and lets the user apply or edit them. At start-up
 * a default set goes into the settings; an owner that asks for colours gets its own clone of it,
 * so edits stay local. The menu controller turns such a set into menu items with consecutive tags,
 * and both menu messages and changes of the tool bar's value end in one message handler, which
 * performs a "Color" action or runs the set-up dialog. The dialog can write its colours back as
 * the new default. Objects are reference counted, and a value is detached from its owner before
 * the owner goes.
 */
#include "editors/timeview/PColorController.h"
#include "editors/timeview/PColorSetupController.h"


#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "model/MEvent.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

// Ties the literal in the header to the spelled-out id: the attribute is stored under this number,
// so a mistyped digit has to stop the build.
static_assert(PColorController::kEventColorsId == eventAttributeId("EvCo"));

namespace {

// Packed as 0xRRGGBB, so the first entry is red 0xE7, green 0x6B, blue 0x4A. The position decides
// the name: entry 0 becomes "Color 1".
constexpr uint32_t kDefaultColors[PColorController::kDefaultCount] = {
    0xE76B4A, 0xEF9452, 0xF7B55A, 0xFFF76B, 0xADD66B, 0x84C66B, 0x4AAD6B, 0x4AB5AD,
    0x4AB5E7, 0x5A84BD, 0x6363A5, 0x634A8C, 0x8C528C, 0xAD5A94, 0xE76B94, 0xE76B73,
};

constexpr int32_t kMenuChoice = 1002;
constexpr int32_t kSectionVersion = 0;

// Holds the one reference made by instance(); shutdown() gives it up.
PColorController* gInstance = nullptr;

// One hue's six shades: the full components at 0x5A, 0x8C, 0xBE, 0xFF, then at 0xFF with
// the others at 0x64 and at 0xC8.
void addShades(UColorSet& set, bool red, bool green, bool blue)
{
    // For yellow (red and green on), full 0x5A with other 0 packs to 0x5A5A00, and full 0xFF with
    // other 0xC8 to 0xFFFFC8.
    auto pack = [&](uint32_t full, uint32_t other) {
        return (red ? full : other) << 16 | (green ? full : other) << 8 | (blue ? full : other);
    };
    // The dark shades come first, then the pale ones, so each hue fills six consecutive places in
    // the set. Five hues make the 30 standard colours.
    for (uint32_t full : {0x5Au, 0x8Cu, 0xBEu, 0xFFu})
        set.setColor("", UColor(pack(full, 0)), -1);
    for (uint32_t other : {0x64u, 0xC8u})
        set.setColor("", UColor(pack(0xFF, other)), -1);
}

} // namespace

// --- PColorController ------------------------------------------------------------------------

PColorController::~PColorController()
{
    if (standard_)
        standard_->release();
}

PColorController& PColorController::instance()
{
    // Made without a lock, so the first call has to come before several threads can ask for it;
    // the start-up hook makes that call.
    if (!gInstance)
        gInstance = new PColorController();
    return *gInstance;
}

UColorSet* PColorController::createDefaultSet()
{
    static UTranslatedString name{"Event Colors"};
    auto* set = new UColorSet(name.getText());
    char title[32];
    for (int32_t i = 0; i < kDefaultCount; ++i) {
        // The names stay in plain English here. They are translated when shown, by
        // PColorMenuController::getColorTitle, which recognises exactly this "Color n" form.
        std::snprintf(title, sizeof title, "Color %d", int(i + 1));
        set->setColor(title, UColor(kDefaultColors[i]), -1);
    }
    set->saveAsDefaults();
    return set;
}

UColorSet* PColorController::getDefaultEventColors()
{
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (!section)
        return nullptr;
    // A missing entry and one of another class both end in a null cast, and both are replaced by a
    // fresh default set below.
    if (auto* set = dynamic_cast<UColorSet*>(section->getObject(kEntry, "UColorSet")))
        return set;
    // The section takes over the set's reference.
    UColorSet* set = createDefaultSet();
    section->setObject(kEntry, set);
    return set;
}

UColorSet* PColorController::getEventColors(MEvent* owner)
{
    // Null comes back for a missing owner or when the settings section can't be had, so callers
    // have to check. Otherwise the result belongs to the owner's attributes and is not retained
    // for the caller.
    if (!owner)
        return nullptr;
    if (auto* own = dynamic_cast<UColorSet*>(owner->getAttributes().getObject(kEventColorsId, "UColorSet")))
        return own;
    UColorSet* defaults = getDefaultEventColors();
    if (!defaults)
        return nullptr;
    // A copy: the settings' set and other projects stay as they are when this one changes.
    auto* set = static_cast<UColorSet*>(defaults->clone());
    // Storing the clone makes the next call for this owner return the same set, which lets menus
    // and dialogs follow one object.
    owner->getAttributes().setObject(kEventColorsId, set, 1);
    return set;
}

UColorSet* PColorController::getStandardColors()
{
    // Built on first use and kept for the controller's lifetime. The caller gets a borrowed
    // pointer; the destructor releases the set.
    if (!standard_) {
        static UTranslatedString name{"Standard Colors"};
        standard_ = new UColorSet(name.getText());
        standard_->setFixedSize(true);
        addShades(*standard_, true, true, false); // yellow
        addShades(*standard_, false, true, false); // green
        addShades(*standard_, true, false, false); // red
        addShades(*standard_, true, false, true);  // magenta
        addShades(*standard_, false, false, true); // blue
    }
    return standard_;
}

bool PColorController::startup()
{
    // Admits the class to the settings before the section holding a set is opened below.
    FDefaultPool::allowObjectClass("UColorSet");
    instance();
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    // Fills only a section with nothing in it, so a default the user has saved survives the next
    // start. A section with other entries but no set is completed later by getDefaultEventColors.
    if (section && section->isEmpty())
        section->setObject(kEntry, createDefaultSet());
    return true;
}

bool PColorController::shutdown()
{
    if (gInstance)
        gInstance->release();
    // Cleared so that a late instance() call makes a new object and does not return the released
    // one.
    gInstance = nullptr;
    return true;
}

// --- PColorMenuController --------------------------------------------------------------------

PColorMenuController::PColorMenuController(UColorSet* target) : target_(target)
{
    // The reference keeps the set alive while this object is registered as its dependent; the
    // destructor undoes both in reverse order.
    if (target_) {
        target_->retain();
        target_->addDependent(this);
    }
}

PColorMenuController::~PColorMenuController()
{
    if (target_) {
        target_->removeDependent(this);
        target_->release();
    }
    if (menuValue_) {
        menuValue_->setOwner(nullptr, 0); // a control may keep the value
        menuValue_->release();
    }
}

void PColorMenuController::getColorTitle(const char* name, std::string& title)
{
    // The unchanged name is the result of every early return below; a null name gives an empty
    // title.
    title = name ? name : "";
    char word[64] = {};
    int number = 0;
    // "Farbe 7" yields two fields and goes on to become the translated "Color" plus 7. "Color 17"
    // is out of range and "Red" yields one field, so both stay as they are. The width 63 leaves
    // room for the terminator in word.
    if (!name || std::sscanf(name, "%63s %d", word, &number) != 2 || number < 1 || number > 16)
        return;
    if (std::strcmp(word, "Color") != 0 && std::strcmp(word, "Couleur") != 0 && std::strcmp(word, "Farbe") != 0)
        return;
    static UTranslatedString color{"Color"};
    title = std::string(color.getText()) + " " + std::to_string(number);
}

void PColorMenuController::fillMenu(UMenu& menu) const
{
    static UTranslatedString defaultColor{"Default Color"};
    static UTranslatedString selectColors{"Select Colors..."};
    menu.appendItem(defaultColor.getText(), kDefaultColorTag);
    menu.addSeparator();
    // Without a target the loop is skipped and the menu keeps just its two fixed entries. The tag
    // carries the colour's index: colour 3 gets 2093, which handleMessage turns back into 3.
    for (int32_t i = 0; target_ && i < target_->getCount(); ++i) {
        auto* icon = new UBitmap(UPoint(kIconSize, kIconSize));
        icon->fillColor(target_->getColor(i));
        std::string title;
        getColorTitle(target_->getColorName(i).text(), title);
        menu.appendItem(title.c_str(), kFirstColorTag + i, nullptr, icon);
        // Gives up the reference from new; the menu item has to hold its own.
        icon->release();
    }
    menu.addSeparator();
    menu.appendItem(selectColors.getText(), kSelectColorsTag);
}

UValue* PColorMenuController::getValue(const char* name)
{
    if (!name || std::strcmp(name, "colorMenu") != 0)
        return nullptr;
    if (!menuValue_) {
        static UTranslatedString colorize{"Colorize"};
        auto* menu = new UMenu(colorize.getText());
        fillMenu(*menu);
        menuValue_ = new UMenuValue(menu, true);
        menu->release();
        // A choice in the tool bar's menu comes through the owner path.
        menuValue_->setOwner(this, 0);
    }
    return menuValue_;
}

void PColorMenuController::update(CmObject* sender, int32_t hint)
{
    // The null test matters: before the menu exists menuValue_ is null too, and a null sender
    // would match it and be dereferenced.
    if (sender && sender == menuValue_ && hint == UValue::kHintChanged) {
        // The value's number is the chosen item's tag, so it is wrapped as an ordinary menu
        // message and takes the same path as a direct choice.
        FMessage choice(kMenuChoice);
        choice.setInt("Tag", menuValue_->getValue());
        handleMessage(&choice);
        return;
    }
    if (sender && sender == target_ && menuValue_ && menuValue_->getMenu()) {
        UMenu* menu = menuValue_->getMenu();
        // The same menu object is emptied and refilled, so controls that already hold the value
        // keep working. The value is synchronised last, when the new items are in place.
        menu->removeAllItems();
        fillMenu(*menu);
        menuValue_->syncWithMenu();
        return;
    }
    FShared::update(sender, hint);
}

bool PColorMenuController::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kMenuChoice))
        return FShared::handleMessage(message);
    const int32_t tag = message->getInt("Tag");
    const int32_t colours = target_ ? target_->getCount() : 0;
    // With 16 colours the accepted tags are 2090 to 2105, plus 2089 for the default. The count is
    // read now, so a tag beyond a set that has since shrunk is not taken as a colour.
    if (tag == kDefaultColorTag || (tag >= kFirstColorTag && tag < kFirstColorTag + colours)) {
        auto* action = new GAction("Color", "Apply");
        action->addAttribute("ColorSet", target_, true);
        // Index -1 stands for the default colour; tag 2095 gives index 5.
        action->addIntAttribute("ColorIndex", tag == kDefaultColorTag ? -1 : tag - kFirstColorTag);
        action->perform();
        action->release();
        return true;
    }
    if (tag == kSelectColorsTag) {
        if (!target_)
            return true;
        auto* dialog =
            new PColorSetupController(PColorController::instance().getStandardColors(), target_, "ColorSetupDialog");
        CmStr title;
        dialog->getTitle(title);
        dialog->createDialog(0, title.text());
        // Read directly after createDialog, so that call has to last until the user closes the
        // dialog. The controller is released only after this answer.
        if (dialog->isAccepted()) {
            auto* action = new GAction("Color", "Setup Changed");
            action->addAttribute("ColorSet", target_, true);
            action->perform();
            action->release();
        }
        dialog->release();
        return true;
    }
    return FShared::handleMessage(message);
}

// --- Colour set-up ---------------------------------------------------------------------------

CmObject* PColorSetupController::clone() const
{
    // A derived class that does not override clone gets null here, not a copy cut down to this
    // base.
    if (typeid(*this) != typeid(PColorSetupController))
        return nullptr;
    return new PColorSetupController(getBasicSet(), getCustomSet(), getTemplateName().text());
}

PColorSetupController::~PColorSetupController()
{
    if (asDefault_) {
        // The value may outlive the dialog in a control. Its owner is cleared only if it is still
        // this object, so one set by somebody else stays.
        if (asDefault_->getOwner() == this)
            asDefault_->setOwner(nullptr, 0);
        asDefault_->release();
    }
}

UValue* PColorSetupController::getValue(const char* name)
{
    if (!name || std::strcmp(name, "asDefault") != 0)
        return UColorSetupController::getValue(name);
    if (!asDefault_) {
        asDefault_ = new UValue();
        // Ownership is what brings the value's changes to update() below.
        asDefault_->setOwner(this, kAsDefaultTag);
    }
    return asDefault_;
}

void PColorSetupController::update(CmObject* sender, int32_t hint)
{
    if (!sender || sender != asDefault_) {
        UColorSetupController::update(sender, hint);
        return;
    }
    FDefaults* section = FDefaultPool::getSection(PColorController::kSection, kSectionVersion, true);
    // The working set comes first, so colours edited but not yet confirmed are stored as well.
    // This happens at once and does not wait for the dialog to be accepted.
    UColorSet* shown = getWorkingSet() ? getWorkingSet() : getCustomSet();
    if (!section || !shown)
        return;
    // A copy: the default must not follow later edits of the project's own set.
    if (auto* kept = dynamic_cast<UColorSet*>(shown->clone()))
        section->setObject(PColorController::kEntry, kept);
}

// --- Registration ----------------------------------------------------------------------------

void registerColorControllerClasses()
{
    // Registered without a create function: instance() makes the object.
    registerClass<PColorController>(CmObject::classRecord(), nullptr);
    registerClass<PColorMenuController>(FShared::classRecord(), &createDefaultInstance<PColorMenuController>);
}

void registerColorControllerHooks()
{
    // Function-local statics, so repeated calls register each hook once.
    static FInitializer start(&PColorController::startup, "PColorController", nullptr, FHookScope::kProgram);
    static FTerminator stop(&PColorController::shutdown, "PColorController", FHookScope::kProgram);
}

} // namespace lumetra
