/*
 * Swaps between two sets of child views and carries numbers between them and the track. A refresh
 * works out which set the track's present device calls for; a different set is built anew, the
 * same one is just brought up to date. The number boxes come from skin templates that are given
 * this view as their client and so get their values through getValue while they are being built.
 * Edits return through update, which compares them with the track before writing.
 */
#include "project/trackpanels/PMidiPresetChoice.h"

#include <cstring>
#include <vector>

#include "devices/browser/PPresetChoice.h"
#include "devices/core/PDeviceNode.h"
#include "foundation/object/FClass.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "ui/controls/UImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

PMidiPresetChoice::PMidiPresetChoice(const URect& frame, MMidiTrackEvent* track, UBitmap* bitmap)
    : UView(frame, "patch"), track_(track), bitmap_(bitmap)
{
    refresh();
}

PMidiPresetChoice::~PMidiPresetChoice() { dropValues(); }

// The owner link is cut before the release, so a value that something else still counts cannot
// report to a view that has dropped it.
void PMidiPresetChoice::dropValues()
{
    for (UValue* value : {static_cast<UValue*>(bank_), static_cast<UValue*>(program_)})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    bank_ = nullptr;
    program_ = nullptr;
}

MMidiTrack* PMidiPresetChoice::track() const { return track_ ? track_->getMidiTrack() : nullptr; }

void PMidiPresetChoice::refresh()
{
    MMidiTrack* midi = track();
    PDeviceNode* device = midi ? midi->getPresetTarget(0) : nullptr;
    // Having no track or no device also means numbers. The result is never kNotBuilt, so the
    // refresh in the constructor builds the first set of children.
    const int32_t wanted = device && device->getPresetChoiceValue() ? kPatchNames : kNumbers;
    if (wanted != mode_) {
        rebuild(wanted);
        return;
    }
    if (mode_ == kNumbers) {
        if (bank_ && midi)
            bank_->setValue(midi->getBank());
        if (program_ && midi)
            program_->setValue(midi->getPatch());
        return;
    }
    // Relies on rebuild adding the names before the bitmap's image: the list has to be the first
    // child to be found here.
    if (auto* names = dynamic_cast<PPresetChoice*>(getFirstChild()))
        names->attachPresetChoice();
}

void PMidiPresetChoice::rebuild(int32_t mode)
{
    // The children are copied to a list first, because removing them changes what is being walked.
    // Those that come out are released here.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (removeChild(child))
            child->release();
    mode_ = mode;
    const URect b(0, 0, getWidth(), getHeight());
    if (mode == kPatchNames) {
        dropValues();
        const int32_t x0 = bitmap_ ? bitmap_->getWidth() : 0;
        auto* names = new PPresetChoice(URect(x0, b.top, b.right, b.bottom), 0, track_);
        names->setAlignment(1);
        addChild(names);
        if (bitmap_)
            addChild(new UImage(URect(0, 1, x0, b.bottom), bitmap_));
        return;
    }
    if (mode != kNumbers || !UIWizard::exists())
        return;
    UView* bank = UIWizard::instance().createView(kBankTemplate, this);
    UView* program = UIWizard::instance().createView(kProgramTemplate, this);
    if (!bank || !program) {
        // One without the other would show half a choice: neither shows.
        for (UView* made : {bank, program})
            if (made)
                made->release();
        return;
    }
    // With a width of 100 the bank box spans 0 to 48 and the program box 52 to 100, a gap of 4.
    // Both sit one unit lower than the view.
    const int32_t w = b.right - b.left;
    URect left(b.left, b.top + 1, b.left + w / 2 - 2, b.bottom + 1);
    URect right = left;
    right.offset(w / 2 + 2, 0);
    bank->setFrame(left, false);
    program->setFrame(right, false);
    addChild(bank);
    addChild(program);
}

// Values are made on first request from the track's present numbers and kept until the patch names
// take over or the view goes. The tag given with the owner is what update tells them apart by.
UValue* PMidiPresetChoice::getValue(const char* name)
{
    MMidiTrack* midi = track();
    if (name && std::strcmp(name, "bank") == 0) {
        if (!bank_) {
            bank_ = new PBankValue(midi ? midi->getBank() : 0);
            bank_->setOwner(this, kBankTag);
        }
        return bank_;
    }
    if (name && std::strcmp(name, "program") == 0) {
        if (!program_) {
            program_ = new PProgramValue(midi ? midi->getPatch() : 0);
            program_->setOwner(this, kProgramTag);
        }
        return program_;
    }
    return nullptr;
}

void PMidiPresetChoice::update(CmObject* sender, int32_t hint)
{
    MMidiTrack* midi = track();
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value || !midi || (value != bank_ && value != program_)) {
        UView::update(sender, hint);
        return;
    }
    // At once and not undoable, as a program change on the instrument is. A box that hands
    // its unchanged number over again (leaving it does) sends nothing twice.
    if (value->getTag() == kBankTag && value->getValue() != midi->getBank())
        midi->setBank(value->getValue());
    else if (value->getTag() == kProgramTag && value->getValue() != midi->getPatch())
        midi->setPatch(value->getValue());
}

void registerMidiPresetChoiceClasses()
{
    registerClass<PMidiPresetChoice>(UView::classRecord(), &createDefaultInstance<PMidiPresetChoice>);
}

} // namespace lumetra
