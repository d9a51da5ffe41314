/*
 * Offers the choice of how MIDI events are coloured as a popup menu, and computes each event's
 * colour from that choice. The mode lives in colorMode_, a list value that this object retains and
 * listens to. A menu choice arrives in handleMessage, which only sets that value; the value's
 * notice then brings update, which ticks the menu items and redraws the editor's window. Drawing
 * code asks getEventColor, which reads the mode afresh on each call.
 */
#include "editors/midi/PMidiColorMenu.h"

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/timeview/PColorController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr uint32_t kMenuChoice = 1002;
UTranslatedString setupText{"Setup..."};

// Counts each mode number from kVelocity to kChannel as having a colour set to edit, so it has to
// stay in step with the cases of colorSetFor.
bool showsSetup(int32_t mode) { return mode >= PMidiColorMenu::kVelocity && mode <= PMidiColorMenu::kChannel; }

// A colour of the set, or named colour 0 for an index beyond it.
UColor colorAt(const UColorSet& set, int32_t index)
{
    return index >= 0 && index < set.getCount() ? set.getColor(index) : UColor(UColor::kBlack);
}

} // namespace

PMidiColorMenu::PMidiColorMenu(MEditUnitController* editController) : editController_(editController)
{
    // Any missing link in this chain leaves colorMode_ null. getColorMode then answers -1 and
    // unmuted events are drawn blue.
    MRoot* root = editController ? editController->getRoot() : nullptr;
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    follow(settings ? settings->getColorMode() : nullptr);
}

PMidiColorMenu::PMidiColorMenu(UStringListValue* colorMode) { follow(colorMode); }

void PMidiColorMenu::follow(UStringListValue* colorMode)
{
    colorMode_ = colorMode;
    if (colorMode_) {
        colorMode_->retain();
        colorMode_->addDependent(this);
    }
}

PMidiColorMenu::~PMidiColorMenu()
{
    // A posted kOpenColorSelector may still be waiting; it must not be delivered to a destroyed
    // object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (menuValue_)
        menuValue_->release();
    if (colorMode_) {
        // The dependency ends before the reference is given up, since the release may destroy the
        // value.
        colorMode_->removeDependent(this);
        colorMode_->release();
    }
}

int32_t PMidiColorMenu::getColorMode() const { return colorMode_ ? colorMode_->getValue() : -1; }

// The caller owns the returned menu and must release it. The modes come from the value's own
// range, so they are not listed here.
UMenu* PMidiColorMenu::buildMenu()
{
    auto* menu = new UMenu(nullptr, UMenuValue::kValueMenu);
    menu->setFlags(menu->getFlags() | UMenu::kKeepState);
    menu->setEnabled(true);
    const int32_t mode = getColorMode();
    if (colorMode_) {
        // The lookup mutes the value around each set, so no dependent hears of it.
        for (int32_t each = colorMode_->getMin(); each <= colorMode_->getMax(); ++each) {
            CmStr text;
            colorMode_->getStringForValue(each, text);
            if (UMenuItem* item = menu->appendItem(text.text(), kFirstModeTag + each, this)) {
                item->setChecked(each == mode);
                if (each == mode)
                    menu->setTitle(text.text());
            }
        }
    }
    menu->addSeparator();
    if (UMenuItem* setup = menu->appendItem(setupText.getText(), kSetupTag, this))
        setup->setEnabled(showsSetup(mode));
    return menu;
}

UValue* PMidiColorMenu::getValue(const char* name)
{
    if (!name || std::strcmp(name, "midiColor") != 0)
        return nullptr;
    // Built on the first request and then kept. The caller gets no reference of its own: the
    // destructor releases the value.
    if (!menuValue_) {
        UMenu* menu = buildMenu();
        menuValue_ = new UMenuValue(menu, true);
        menu->release();
        // The first value only mirrors the present mode, so it is set without a notice that could
        // pass for a choice.
        menuValue_->setNotifying(false);
        menuValue_->setValue(kFirstModeTag + getColorMode());
        menuValue_->setNotifying(true);
    }
    return menuValue_;
}

void PMidiColorMenu::update(CmObject* sender, int32_t hint)
{
    if (!sender || sender != colorMode_) {
        FShared::update(sender, hint);
        return;
    }
    const int32_t mode = getColorMode();
    if (menuValue_ && menuValue_->getMenu()) {
        UMenu* menu = menuValue_->getMenu();
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            // The separator and "Setup..." are not modes and must keep their own state.
            if (item->getTag() >= kFirstModeTag && item->getTag() <= kLastTag) {
                item->setChecked(item->getTag() == kFirstModeTag + mode);
                if (item->getTag() == kFirstModeTag + mode)
                    menu->setTitle(item->getTitle().c_str());
            }
        }
        if (UMenuItem* setup = menu->findItemByTag(kSetupTag))
            setup->setEnabled(showsSetup(mode));
        // Set silently and then announced by hand, so that dependents hear once even if the number
        // is already the same.
        menuValue_->setNotifying(false);
        menuValue_->setValue(kFirstModeTag + mode);
        menuValue_->setNotifying(true);
        menuValue_->changed(UValue::kHintChanged);
    }
    if (UWindow* window = editController_ ? editController_->getWindow() : nullptr) {
        // The earlier state is put back instead of false, so a caller that was already deferring
        // updates keeps its deferral. Invalidating under it gathers the views into the one redraw
        // below.
        const bool deferred = window->isUpdateDeferred();
        window->setUpdateDeferred(true);
        editController_->invalidateViews();
        window->setUpdateDeferred(deferred);
        window->redraw();
    }
}

int32_t PMidiColorMenu::colorSetFor(int32_t mode, bool isNote)
{
    switch (mode) {
    case kVelocity:
        return kVelocityColors;
    case kPitch:
        // Events other than notes fall back to the velocity colours in pitch mode.
        return isNote ? kPitchColors : kVelocityColors;
    case kChannel:
        return kChannelColors;
    default:
        // 0 means that the mode has no colour set; getEventColor tests for it.
        return 0;
    }
}

int32_t PMidiColorMenu::openColorSelector()
{
    const int32_t mode = getColorMode();
    // "Setup..." edits the set that the mode draws notes with.
    UColorSet* set = showsSetup(mode) ? PMidiSetup::get().getColorSet(colorSetFor(mode, true)) : nullptr;
    if (!set)
        return -1;
    auto* dialog = new UColorSetupController(PColorController::instance().getStandardColors(), set, kDialogName);
    CmStr title;
    dialog->getTitle(title);
    dialog->createDialog(kDialogStyle, title.text());
    if (dialog->isAccepted() && colorMode_)
        colorMode_->changed(UValue::kHintChanged);
    dialog->release();
    // Also returned when the dialog was cancelled; -1 means only that there was no set to edit.
    return 1;
}

bool PMidiColorMenu::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kOpenColorSelector)) {
        openColorSelector();
        return true;
    }
    if (message->isID(kMenuChoice)) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kSetupTag) {
            // After the menu has closed.
            if (FMessenger* messenger = FMessenger::getMessenger())
                messenger->post(this, new FMessage(kOpenColorSelector));
            return true;
        }
        if (tag > kSetupTag && tag <= kLastTag) {
            if (colorMode_)
                colorMode_->setValue(tag - kFirstModeTag);
            return true;
        }
    }
    return FShared::handleMessage(message);
}

UColor PMidiColorMenu::getEventColor(MEvent* event, MEditContext* context, int32_t maxValue) const
{
    // Muting comes before the mode, so a muted event is white in every mode.
    if (event && event->isMuted())
        return UColor(UColor::kWhite);
    const int32_t mode = getColorMode();
    if (mode == -2)
        return UColor(UColor::kWhite);
    if (mode == -1)
        return UColor(UColor::kBlue);
    // The fallback for whatever gets no colour below, such as an event without MIDI data.
    UColor result(7);
    if (mode == kPart) {
        MEventImage::lookupEventColor(result, event, context);
        return result;
    }
    // Only MIDI events carry MIDI data; the note test is asked only where it matters.
    if (!event || !event->hasMidiData())
        return result;
    auto* midi = static_cast<MMidiEvent*>(event);
    const int32_t setNumber = colorSetFor(mode, mode == kPitch && dynamic_cast<MMidiNote*>(event) != nullptr);
    // Status 0xF0 is system exclusive, a message without key, velocity or channel to colour by.
    if (!setNumber || midi->getStatus() == 0xF0)
        return result;
    const UColorSet* set = PMidiSetup::get().getColorSet(setNumber);
    if (!set)
        return result;
    switch (setNumber) {
    case kVelocityColors: {
        // No range gives the first colour; values beyond it stay at the ends.
        const float t = maxValue > 0 ? std::clamp(float(midi->getValue()) / float(maxValue), 0.0f, 1.0f) : 0.0f;
        const UColor low = colorAt(*set, 0);
        return UColor(low, colorAt(*set, 1), t);
    }
    case kPitchColors:
        // All octaves share twelve colours: keys 49 and 61 both take colour 1. If the set is
        // shorter, colorAt answers black.
        return colorAt(*set, midi->getKey() % 12);
    default:
        return colorAt(*set, midi->getChannel());
    }
}

} // namespace lumetra
