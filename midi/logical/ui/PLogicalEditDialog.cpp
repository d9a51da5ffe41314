/*
 * Runs the window that edits one logical preset, either the program's current one or one that
 * belongs to a transformer effect. The constructor makes the values and controls that last as long
 * as the window; build() makes the function menu, the lists and the comment field for the preset,
 * and runs again after a stored preset is taken. Edits come back through update(), which writes
 * them to the preset and, for an effect, has the preset announce them. The program's editor shares
 * its preset with the current preset pointer, and both hold a reference of their own. Effects
 * reach their windows through the hooks set at registration.
 */
#include "midi/logical/ui/PLogicalEditDialog.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/presets/UPresetView.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "persistence/streams/FMemoryStream.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

UTranslatedString kTitle{"Logical Editor"};
UTranslatedString kDoIt{"Do It"};
UTranslatedString kComment{" Comment"};

// Both texts are untranslated source strings; build() and infoText() pass them through tr() when
// they are shown.
struct FunctionText {
    const char* name;
    const char* info;
};
// The position in this table is the function number that the preset stores and the menu uses as
// its item tag, so reordering rows would change the meaning of existing presets.
constexpr FunctionText kFunctions[] = {
    {"Delete", "All Events matching the filter conditions"},
    {"Transform", "All Events matching Filter Condition using the action list"},
    {"Insert", "Events matching Filter Condition using the action list"},
    {"Insert Exclusive", "transform events and delete all events not matching the filter"},
    {"Copy", "All Events matching Filter Condition and perform Actions"},
    {"Extract", "All Events matching Filter Condition and perform Actions"},
    {"Select", "Select Events matching Filter Condition"},
};
// Live input offers the first four rows, Delete to Insert Exclusive, so these must stay at the
// head of the table. Function 4, "Copy", is therefore valid in an ordinary preset and out of range
// in a live one.
constexpr int32_t kLiveFunctions = 4;
constexpr uint32_t kStyle = 0x420D2;
constexpr int32_t kMenuWidth = 180;
constexpr int32_t kInfoOffset = 120;
constexpr int32_t kInfoWidth = 500;
constexpr int32_t kLabelWidth = 80;
constexpr int32_t kButtonWidth = 90;
constexpr int32_t kListGap = 40;

// Not counted: the constructor of a window that is not for an effect sets it, and the destructor
// clears it if it still points to that window.
PLogicalEditDialog* gProgramEditor = nullptr;

// A null preset counts as an ordinary one and gives all seven functions.
int32_t functionCount(const logicalPreset* preset)
{
    return preset && preset->context.liveInput ? kLiveFunctions : int32_t(std::size(kFunctions));
}

void openProgramEditorCommand() { PLogicalEditDialog::openProgramEditor(); }

} // namespace

PLogicalEditDialog::PLogicalEditDialog(logicalPreset* preset, bool forEffect)
    : UPanel(URect(0, 0, kWidth, kHeight), kStyle, kTitle.getText()), preset_(preset), forEffect_(forEffect)
{
    // The window's own reference, given back in the destructor or when applyPresetData() puts
    // another preset in its place.
    if (preset_)
        preset_->retain();
    info_ = new UStringValue;
    comment_ = new UStringValue;
    comment_->setOwner(this, kCommentTag);
    // Whether there is a "Do It" button is settled here once; build() merely moves it. A window
    // without a preset gets one too.
    if (!preset_ || !preset_->context.liveInput) {
        const int32_t b = controlScheme(*this).getMetric(1);
        doIt_ = leMakeButton(*this, URect(0, 0, kButtonWidth, b), kDoIt.getText(), this, kDoItTag);
        doIt_->setSizeMode(int16_t(0xc00));
    }
    if (FPresetList* stored = leStoredPresets()) {
        // The window is the handler of the preset control: storing asks createPreset() for data,
        // and taking a stored preset hands its data to applyPreset().
        presetList_ = new UPresetListValue(this, stored, static_cast<UPresetHandler*>(this));
        presetList_->setOwner(this, kPresetTag);
        // The MIDI menu's presets follow what is stored here (see update).
        presetList_->addDependent(this);
        UScheme& scheme = controlScheme(*this);
        const UPresetView::Layout layout =
            UPresetView::layout(scheme.getMetric(0), scheme.getMetric(1), scheme.getMetric(3), true);
        presetView_ = new UPresetView(URect(500, 350, 500 + layout.width, 350 + layout.height), presetList_, true);
        presetView_->setSizeMode(int16_t(0xc00));
        addChild(presetView_);
    }
    // Comes after the button and the preset control are made, since build() sets their final
    // frames from the window height it chooses.
    build();
    // Made at the origin, placed within the screen with its title bar, which stands above
    // the frame: placed by the frame alone, the title bar and its close box lay under the
    // menu bar.
    URect placed(0, -getTitleBarHeight(), getWidth(), getHeight());
    UDesktop::constrainRect(placed);
    setPosition(UPoint(placed.left, placed.top + getTitleBarHeight()));
    if (!forEffect_)
        gProgramEditor = this;
}

PLogicalEditDialog::~PLogicalEditDialog()
{
    if (gProgramEditor == this)
        gProgramEditor = nullptr;
    // The views go before the values: the comment field and the info display were built over
    // comment_ and info_, which are released further down.
    removeContents();
    if (presetList_) {
        // The window is taken off as dependent and as owner before the release, because another
        // holder could keep the value alive and it would then report to a destroyed window.
        presetList_->removeDependent(this);
        presetList_->setOwner(nullptr, kPresetTag);
        presetList_->release();
    }
    comment_->setOwner(nullptr, kCommentTag);
    comment_->release();
    info_->release();
    if (preset_) {
        // Editors that are still open on the preset's tokens are closed while this window's
        // reference keeps the preset alive.
        preset_->closeEditors();
        preset_->release();
    }
}

// A function outside the offered range gives an empty text, not an error: infoText(5, false) is
// the text of "Extract", infoText(5, true) is "".
const char* PLogicalEditDialog::infoText(int32_t function, bool liveInput)
{
    const int32_t count = liveInput ? kLiveFunctions : int32_t(std::size(kFunctions));
    return function >= 0 && function < count ? tr(kFunctions[function].info) : "";
}

// Takes down what build() made and nulls the pointers, so it can run twice or before the first
// build. The "Do It" button and the preset control are left in place, as they outlive a rebuild.
void PLogicalEditDialog::removeContents()
{
    // Mirrors build(), which adds the window as a dependent of the lists just for an effect's
    // preset.
    if (forEffect_)
        for (UView* list : {static_cast<UView*>(filter_), static_cast<UView*>(actions_)})
            if (list)
                list->removeDependent(this);
    for (UView** view : {reinterpret_cast<UView**>(&filter_), reinterpret_cast<UView**>(&actions_),
                         reinterpret_cast<UView**>(&functionMenu_), reinterpret_cast<UView**>(&commentEdit_),
                         reinterpret_cast<UView**>(&commentLabel_), reinterpret_cast<UView**>(&infoDisplay_)}) {
        // The reference comes back from the tree.
        if (*view && removeChild(*view))
            (*view)->release();
        *view = nullptr;
    }
}

void PLogicalEditDialog::build()
{
    // The expert switch is read at build time and decides the window height and the room for the
    // lists; the lists read the same switch for their script fields.
    const bool expert = preset_ && preset_->switchValue->getValue() != 0;
    const int32_t height = expert ? kExpertHeight : kNormalHeight;
    setSize(UPoint(kWidth, height));
    removeContents();
    if (!preset_)
        return;
    UScheme& scheme = controlScheme(*this);
    const int32_t s = scheme.getMetric(0);
    const int32_t h = scheme.getMetric(3);
    const int32_t b = scheme.getMetric(1);
    const int32_t lists = expert ? 0 : kListGap;

    auto* menu = new UMenu("No Title");
    for (int32_t i = 0; i < functionCount(preset_); ++i)
        menu->appendItem(tr(kFunctions[i].name), i);
    functionMenu_ = new UOptionMenu(URect(s, s, s + kMenuWidth, s + h), 0x2011, menu, nullptr, 0, false);
    // The option menu keeps the menu from here on; this drops the reference from the creation
    // above.
    menu->release();
    functionMenu_->setSizeMode(int16_t(0xc00));
    functionMenu_->setOwner(this, kFunctionTag);
    functionMenu_->getValue()->setValue(preset_->function->getValue());
    addChild(functionMenu_);
    info_->assign(infoText(preset_->function->getValue(), preset_->context.liveInput != 0));
    info_->changed(1);
    // The text starts 30 to the right of the menu's end: with s = 10 the menu spans 10 to 190 and
    // the text begins at 10 + 120 + 180 - 90 = 220.
    const int32_t infoLeft = s + kInfoOffset + kMenuWidth - kMenuWidth / 2;
    infoDisplay_ = new UTextDisplay(URect(infoLeft, s, infoLeft + kInfoWidth, s + h), 0, info_, nullptr, 0);
    addChild(infoDisplay_);

    int32_t top = s + h + s;
    const int32_t filterHeight = 168 - lists;
    filter_ = new PLogicalEditFilterListView(URect(s, top, kWidth - s, top + filterHeight), preset_);
    addChild(filter_);
    top += filterHeight + s;
    // In normal mode both lists give up 40: the filter list gets 168 - 40 = 128 and the action
    // list 120 - 40 = 80. In expert mode they get 168 and 120 + 46 = 166, which includes their
    // script fields.
    const int32_t actionHeight = 120 - lists + (expert ? 46 : 0);
    actions_ = new PLogicalEditActionListView(URect(s, top, kWidth - s, top + actionHeight), preset_);
    addChild(actions_);
    top += actionHeight + s;
    if (forEffect_) {
        filter_->addDependent(this);
        actions_->addDependent(this);
    }

    commentLabel_ = new ULabel(URect(s, top, s + kLabelWidth, top + h), kComment.getText(), 0, 0);
    addChild(commentLabel_);
    // Notification is off while the field is filled from the preset, so that loading the text does
    // not arrive in update() as a user's edit.
    comment_->setNotifying(false);
    comment_->assign(preset_->text2.text());
    comment_->setNotifying(true);
    commentEdit_ = new UTextEdit(URect(s + kLabelWidth, top, kWidth / 2, top + h), 0, comment_, nullptr, 0);
    addChild(commentEdit_);
    if (doIt_)
        doIt_->setFrame(URect(kWidth - s - kButtonWidth, height - s - b, kWidth - s, height - s), true);
    if (presetView_) {
        const int32_t w = presetView_->getWidth();
        const int32_t ph = presetView_->getHeight();
        // The place of "Do It" is left free at the right even in a window that has no such button,
        // so the preset control stands at the same spot in both.
        const int32_t left = kWidth - s - kButtonWidth - s - w;
        presetView_->setFrame(URect(left, height - s - ph, left + w, height - s), true);
    }
}

// The caller receives the new stream with its reference. Without a preset the stream is empty.
FStream* PLogicalEditDialog::createPresetData() const
{
    auto* stream = new FMemoryStream;
    if (preset_)
        leWritePresetData(*preset_, *stream);
    return stream;
}

FShared* PLogicalEditDialog::createPreset(CmObject*) { return createPresetData(); }

void PLogicalEditDialog::applyPreset(CmObject*, FShared* object) { applyPresetData(object); }

bool PLogicalEditDialog::applyPresetData(FShared* data)
{
    // The cast gives null for null data too, so that case ends in the same refusal as a wrong
    // stream type.
    auto* stream = dynamic_cast<FStream*>(data);
    if (!stream || !stream->isA("FMemoryStream") || !preset_)
        return false;
    stream->rewind();
    if (forEffect_) {
        // The effect keeps its preset object and the data is read into it, so token editors are
        // closed before the tokens they edit are replaced.
        preset_->closeEditors();
        if (!leReadPresetDataInto(*preset_, *stream))
            return false;
    } else {
        // Read into a new preset first: if the data is refused, the current preset and the window
        // are still untouched.
        logicalPreset* taken = leReadPresetData(*stream);
        if (!taken)
            return false;
        taken->context = preset_->context;
        // A reference to the program's pointer itself, so the assignment below changes the current
        // preset for the whole program.
        logicalPreset*& current = leCurrentPreset();
        if (current)
            current->release();
        current = taken;
        // The reference from reading now belongs to the current preset pointer; this one is for
        // the window. The old preset lives until the window's reference is released two lines on,
        // which is why its editors can still be closed in between.
        taken->retain();
        preset_->closeEditors();
        preset_->release();
        preset_ = taken;
    }
    // The context was copied from the old preset, so it is handed on to the new tokens and the
    // kind hint is worked out again before build() makes views that display them.
    preset_->distributeContext();
    preset_->updateKindHint();
    build();
    announceEdit();
    return true;
}

void PLogicalEditDialog::announceEdit()
{
    // The program's editor has no effect listening, so its edits are not announced here.
    if (forEffect_ && preset_)
        preset_->changed(1);
}

bool PLogicalEditDialog::handleMessage(FMessage* message)
{
    // Answers true just for the model set by setModel(). Once model_ is null the window no longer
    // matches, which close() and closeTransformerEditors() rely on.
    if (message && message->is("ModelCompare"))
        return model_ && message->getObject("Model") == model_;
    return UPanel::handleMessage(message);
}

void PLogicalEditDialog::close()
{
    // Closing may release the window: what it tells is taken first.
    CmObject* model = model_;
    const ModelCloser closer = modelCloser_;
    // Cleared before closing, so a search for the model during the close no longer finds this
    // window and the closer runs at most once.
    model_ = nullptr;
    UPanel::close();
    if (model && closer)
        closer(model);
}

PLogicalEditDialog* PLogicalEditDialog::findForModel(const CmObject* model)
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop && model ? dynamic_cast<PLogicalEditDialog*>(
                                  desktop->findWindowForModel("PLogicalEditDialog", const_cast<CmObject*>(model)))
                            : nullptr;
}

void PLogicalEditDialog::update(CmObject* sender, int32_t hint)
{
    // Senders are told apart by identity first, since the preset list and the two lists need no
    // tag; the remaining ones are values sorted by their tag.
    if (sender && sender == presetList_) {
        // A preset stored, removed, renamed or taken: the MIDI menu lists what is stored.
        if (PLogicalPresetMenu* menu = PLogicalPresetMenu::instance())
            menu->fill();
        return;
    }
    if (sender && (sender == filter_ || sender == actions_)) {
        announceEdit();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !preset_)
        return UPanel::update(sender, hint);
    switch (value->getTag()) {
    case kFunctionTag:
        // A rebuild replaces the menu and its value, so the tag alone is not enough: a value other
        // than the present menu's goes on to the base class.
        if (value != functionMenu_->getValue())
            break;
        preset_->function->setValue(value->getValue());
        info_->assign(infoText(preset_->function->getValue(), preset_->context.liveInput != 0));
        info_->changed(1);
        announceEdit();
        return;
    case kDoItTag:
        leRunCommand("MIDI", "Logical Preset");
        return;

    case kCommentTag:
        if (value == comment_)
            preset_->text2 = comment_->getText();
        return;
    case 1:
    case -1:
        // Closing may release the window, so nothing of it is touched after this call.
        close();
        return;
    default: break;
    }
    UPanel::update(sender, hint);
}

PLogicalEditDialog* PLogicalEditDialog::openForPreset(logicalPreset* preset)
{
    return new PLogicalEditDialog(preset, true);
}

PLogicalEditDialog* PLogicalEditDialog::findProgramEditor() { return gProgramEditor; }

PLogicalEditDialog* PLogicalEditDialog::openProgramEditor()
{
    // Held by reference so that leMakeDefaultPreset() can fill the program's pointer when it is
    // null.
    logicalPreset*& current = leCurrentPreset();
    if (!current)
        leMakeDefaultPreset(current);
    // An open editor is brought forward just when it edits the current preset. If the current
    // preset was replaced elsewhere, the old window is closed and a new one made over the new
    // preset.
    if (PLogicalEditDialog* open = gProgramEditor; open && open->getPreset() == current) {
        open->bringToFront();
        return open;
    }
    if (gProgramEditor)
        gProgramEditor->close();
    auto* window = new PLogicalEditDialog(current, false);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(window);
    window->show();
    // The window holds its own reference until it closes.
    return window;
}

namespace {

void openTransformerEditor(PTransformEffect& effect, const char* title)
{
    // One window per effect: an open one is shown again and keeps the title it was given when it
    // was made.
    if (PLogicalEditDialog* open = PLogicalEditDialog::findForModel(&effect)) {
        open->show();
        open->bringToFront();
        return;
    }
    PLogicalEditDialog* window = PLogicalEditDialog::openForPreset(effect.getPreset());
    window->setModel(&effect);
    // Closed by the user: the slots' edit switches of the effect go off.
    window->setModelCloser([](CmObject* model) { static_cast<PTransformEffect*>(model)->PMidiEffectBase::closeEditors(); });
    CmStr text = PTransformEffect::kMenuName;
    text += " ";
    text += title ? title : "";
    window->setName(text.text());
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(window);
    effect.setEditorOpen(true);
    window->show();
    // The window holds its own reference until it closes.
}

void closeTransformerEditors(PTransformEffect& effect)
{
    // Clearing the model first keeps the closer from calling back into the effect and takes the
    // window out of the search, so the loop moves on and ends.
    while (PLogicalEditDialog* window = PLogicalEditDialog::findForModel(&effect)) {
        window->setModel(nullptr);
        window->close();
    }
}

} // namespace

void installLogicalEditorOpener() { PMidiSetup::setLogicalEditorOpener(&openProgramEditorCommand); }

// Besides the class record this sets both ways in: the effect's open and close hooks and the MIDI
// menu's opener.
void registerLogicalEditDialogClasses()
{
    registerClass<PLogicalEditDialog>(UPanel::classRecord(), &createDefaultInstance<PLogicalEditDialog>);
    PTransformEffect::setEditorHooks(&openTransformerEditor, &closeTransformerEditors);
    installLogicalEditorOpener();
}

} // namespace lumetra
