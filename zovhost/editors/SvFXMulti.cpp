// The effect row follows its effect and the effect's on/off value while they live; the
// editor button opens the effect's editor window at 100, 100.

#include "zovhost/editors/SvFXMulti.h"

#include <cstdio>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// The row's background and the edit button's icon, from the start-up hook to the shut-down hook.
UBitmap* gRowPictures[2] = {};

// Each picture is made only while its place is empty, so a repeated run makes no duplicates. A row
// built before this has run finds null and gets neither background nor icon.
bool loadRowPictures()
{
    if (gRowPictures[0] == nullptr)
        gRowPictures[0] = new UBitmapResource(SvFXMulti::kBackgroundPicture);
    if (gRowPictures[1] == nullptr)
        gRowPictures[1] = new UBitmapResource(SvFXMulti::kEditPicture);
    return true;
}

bool releaseRowPictures()
{
    editor_support::releaseBitmaps(gRowPictures, 2);
    return true;
}

} // namespace

// Without an effect the row stays an empty view of full size. Its pointers remain null, which is
// why the other methods test them before use.
SvFXMulti::SvFXMulti(ANEffect* effect)
    : UView(URect(0, 0, kWidth, kHeight), effect != nullptr ? effect->getInstanceName().c_str() : ""), effect_(effect)
{
    if (effect_ == nullptr)
        return;
    effect_->addDependent(this);
    if (UBitmap* background = editor_support::drawable(gRowPictures[0]))
        addChild(new UImage(URect(0, 0, kWidth, kHeight), background));
    // An effect of the offline kind gets no switch, so getOnOff can answer null even for a row
    // that has an effect.
    if (effect_->getKind() != kOfflineEffectKind) {
        onOffValue_ = effect_->getValueForTag(ANEffect::kOnOffTag);
        if (onOffValue_ != nullptr) {
            // The value takes over the effect's state before the row depends on it, so this first
            // setting cannot come back through update.
            onOffValue_->setValue(effect_->isActive() ? 1 : 0);
            onOffValue_->addDependent(this);
        }
        onOff_ = new USwitch(URect(3, 5, 18, 18), onOffValue_, nullptr, 0x201);
        addChild(onOff_);
    }
    auto* name = new ULabel(URect(21, 5, 109, 18), effect_->getInstanceName().c_str(), 0, 0);
    name->setFont(editor_support::schemeFont(1, 3));
    addChild(name);
    editValue_ = new UIntValue(0, 1);
    // The row owns this value and hears of its changes in update, where it is recognised by its
    // pointer. The destructor gives back the reference.
    editValue_->setOwner(this, kEditTag);
    edit_ = new USwitch(URect(115, 21, 143, 36), editValue_, editor_support::drawable(gRowPictures[1]), 513);
    addChild(edit_);
    nameValue_ = effect_->getValueForTag(ANEffect::kProgramNameTag);
    if (nameValue_ != nullptr)
        nameValue_->addDependent(this);
    auto* programName = new UTextEdit(URect(114, 6, 231, 17), 1, nameValue_, "", 0);
    programName->setFont(editor_support::schemeFont(2, 3));
    addChild(programName);
    program_ = new ULabel(URect(155, 22, 195, 33), "", 0, 0);
    program_->setFont(editor_support::schemeFont(2, 3));
    addChild(program_);
    addChild(new ZOVFileMenu(URect(235, 5, 280, 18), effect_, ZOVFileMenu::kFramed));
    updateProgramLabel();
}

SvFXMulti::~SvFXMulti()
{
    // The dependencies go first, so that neither the effect nor its values call into a row being
    // destroyed. The edit value then loses its owner before the release, in case something else
    // still holds it.
    forget();
    if (editValue_ != nullptr) {
        editValue_->setOwner(nullptr, kEditTag);
        editValue_->release();
    }
}

// Clears each pointer it lets go of, so it can run from update and again from the destructor.
// Afterwards the row still shows its controls, but the edit button opens nothing and the program
// label keeps its last text.
void SvFXMulti::forget()
{
    if (onOffValue_ != nullptr)
        onOffValue_->removeDependent(this);
    if (nameValue_ != nullptr)
        nameValue_->removeDependent(this);
    if (effect_ != nullptr)
        effect_->removeDependent(this);
    onOffValue_ = nameValue_ = nullptr;
    effect_ = nullptr;
}

void SvFXMulti::updateProgramLabel()
{
    if (program_ == nullptr || effect_ == nullptr)
        return;
    char text[64];
    // The effect counts programs from 0 and the label from 1, so program 0 reads "Prog 1" when the
    // text is not translated.
    std::snprintf(text, sizeof text, UTranslator::instance().translate("Prog %d"), int(effect_->getProgram() + 1));
    program_->setName(text);
}

void SvFXMulti::update(CmObject* sender, int32_t hint)
{
    if (hint == 2 && sender != nullptr && (sender == effect_ || sender == onOffValue_ || sender == nameValue_)) {
        // One of them goes: the row lets go of all, so that none is left pointing here.
        forget();
        return;
    }
    if (sender != nullptr && sender == editValue_) {
        // Only a change to a non-zero value opens the editor; going back to 0 ends here without
        // effect.
        if (effect_ != nullptr && editValue_->getValue() != 0)
            if (UView* pane = effect_->openEditor("Editor", nullptr)) {
                // Only the corner of this frame is used, 100, 100 after the offset. A pane that is
                // not a UBaseView stays where openEditor put it.
                URect frame(0, 0, 305, 30);
                frame.offset(100, 100);
                if (auto* base = dynamic_cast<UBaseView*>(pane))
                    base->setPosition(UPoint(frame.left, frame.top));
            }
        return;
    }
    UView::update(sender, hint);
}

void registerSvFXMulti()
{
    registerClass<SvFXMulti>(UView::classRecord(), &createDefaultInstance<SvFXMulti>);
    // As function statics the hooks are set up once, however often this function is called.
    static FInitializer start(&loadRowPictures, "SvFXMulti", nullptr, FHookScope::kProgram);
    static FTerminator stop(&releaseRowPictures, "SvFXMulti", FHookScope::kProgram);
}

} // namespace lumetra
