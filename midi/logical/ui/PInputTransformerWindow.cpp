/*
 * Shows one module at a time of an input transformer in a panel built from a skin view. The skin
 * client ties controls to the engine's values and creates the two lists and the preset view. Edits
 * in the lists come back through update, which publishes the engine; a change of module rebuilds
 * the lists instead. Opening goes through a list of live windows, so a transformer that already
 * has one gets it brought to the front.
 */
#include "midi/logical/ui/PInputTransformerWindow.h"

#include "editors/midieditors/functions/MMidiTrackEdits.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "persistence/streams/FMemoryStream.h"
#include "framework/presets/UPresetView.h"
#include "ui/windows/UDesktop.h"

#include <string>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString kTitle{"Input Transformer: "};
UTranslatedString kNoSkinView{"The skin has no view \"%s\"."};
UTranslatedString kOk{"OK"};

constexpr uint32_t kStyle = 0x420D2;

// Holds plain pointers without references: the constructor enters each window and the destructor
// takes it out.
std::vector<PInputTransformerWindow*> gOpen;
LeStoredPresetList gTransformerPresets{PInputTransformerWindow::kPresetListName};

void showMissingSkinView()
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    std::string message = kNoSkinView.getText();
    // A translation without the placeholder is shown as it stands.
    if (const size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, PInputTransformerWindow::kSkinViewName);
    request.message = message;
    request.buttons.emplace_back(kOk.getText());
    dialogs::alertBackend().run(request);
}

// Answers -1 if the selection leads to no transformer with an engine, else 1. Without execute it
// only reports whether the command is possible.
int32_t openForSelection(CmObject* root, bool execute)
{
    MMidiTrackEvent* track = firstSelectedMidiTrack(dynamic_cast<MRoot*>(root));
    MMidiTrack* midi = track ? track->getMidiTrack() : nullptr;
    PMidiChannel* channel = midi ? midi->getChannel() : nullptr;
    InputTransformer* transformer = channel ? channel->getInputTransformer() : nullptr;
    if (!transformer || !transformer->getEngine())
        return -1;
    if (execute)
        PInputTransformerWindow::open(transformer, track->getName());
    return 1;
}

} // namespace

PInputTransformerWindow::PInputTransformerWindow(InputTransformer* transformer, const char* text)
    : UPanel(URect(0, 0, kWidth, kHeight), kStyle, (std::string(kTitle.getText()) + (text ? text : "")).c_str()),
      transformer_(transformer)
{
    gOpen.push_back(this);
    LeInputTransformer* engine = modules();
    if (!engine)
        return;
    // Made before the skin view, because createCustomView builds the preset view only if this list
    // exists.
    if (FPresetList* stored = storedPresets()) {
        presetList_ = new UPresetListValue(this, stored, static_cast<UPresetHandler*>(this));
        presetList_->setOwner(this, LeInputTransformer::kPresetTag);
    }
    // Also needed before the skin view is created: the lists made during that call show this
    // module.
    shown_ = engine->getCurrent();
    // Without a skin or the named view this stays null, and open then gives the window up.
    content_ = UIWizard::exists() ? UIWizard::instance().createView(kSkinViewName, &client_) : nullptr;
    if (content_) {
        setSize(UPoint(content_->getWidth(), content_->getHeight()));
        addChild(content_);
    }
    // The selection values and the init value report to update, which decides whether the lists
    // must be rebuilt.
    for (int32_t i = 0; i < LeInputTransformer::kModules; ++i)
        engine->getValue(LeInputTransformer::kSelectedTag + i)->addDependent(this);
    engine->getValue(LeInputTransformer::kInitTag)->addDependent(this);
    // The mode value is one for the whole engine, so it is set to the function of the module
    // shown.
    engine->getValue(LeInputTransformer::kModeTag)->setValue(engine->getModule(shown_)->function->getValue());
    // Made at the origin, placed within the screen.
    URect placed(0, 0, getWidth(), getHeight());
    UDesktop::constrainRect(placed);
    setPosition(UPoint(placed.left, placed.top));
}

CmObject* PInputTransformerWindow::SkinClient::getObject() { return &window_; }

UValue* PInputTransformerWindow::SkinClient::getValue(const char* name)
{
    LeInputTransformer* engine = window_.modules();
    return engine ? engine->findValue(name) : nullptr;
}

// Each of the three views is made once; a second element of the same name, or an unknown name,
// gets null.
UView* PInputTransformerWindow::SkinClient::createCustomView(UIElement* element, UIDescription*)
{
    auto* view = element && element->getKind() == kSkinView ? static_cast<UIViewElement*>(element) : nullptr;
    LeInputTransformer* engine = window_.modules();
    if (!view || !engine)
        return nullptr;
    const std::string name = view->getName().text();
    const URect frame = getSkinViewRect(view);
    logicalPreset* module = engine->getModule(window_.shown_);
    if (name == "FilterView" && !window_.filter_) {
        window_.filter_ = new PLogicalEditFilterListView(frame, module);
        // Makes the list's edits arrive in update, where they are published.
        window_.filter_->addDependent(&window_);
        return window_.filter_;
    }
    if (name == "ActionView" && !window_.actions_) {
        window_.actions_ = new PLogicalEditActionListView(frame, module);
        window_.actions_->addDependent(&window_);
        return window_.actions_;
    }
    if (name == "PresetView" && !window_.presetView_ && window_.presetList_) {
        window_.presetView_ = new UPresetView(frame, window_.presetList_, true);
        return window_.presetView_;
    }
    return nullptr;
}

UView* PInputTransformerWindow::SkinClient::verifyView(UView* view, UIElement*)
{
    // The controls of the transformer's values, by their tags.
    auto* control = dynamic_cast<UControl*>(view);
    UValue* value = control ? control->getValue() : nullptr;
    // Tags are only meaningful within one owner, so controls of other values are passed by; the
    // range check keeps the tag inside the array.
    if (value && value->getOwner() == window_.modules() && value->getTag() >= 0 &&
        value->getTag() < int32_t(std::size(window_.controls_)))
        window_.controls_[value->getTag()] = control;
    return view;
}

FPresetList* PInputTransformerWindow::storedPresets() { return gTransformerPresets.get(); }

FStream* PInputTransformerWindow::createPresetData() const
{
    auto* stream = new FMemoryStream;
    LeInputTransformer* engine = modules();
    // Without a current module the stream is still returned, but empty. The new stream's reference
    // goes to the caller.
    if (logicalPreset* shown = engine ? engine->getModule(engine->getCurrent()) : nullptr)
        leWritePresetData(*shown, *stream);
    return stream;
}

bool PInputTransformerWindow::applyPresetData(FShared* data)
{
    auto* stream = dynamic_cast<FStream*>(data);
    LeInputTransformer* engine = modules();
    logicalPreset* shown = engine ? engine->getModule(engine->getCurrent()) : nullptr;
    // Checked before anything is changed, so data of another kind leaves the module and its open
    // editors alone.
    if (!stream || !stream->isA("FMemoryStream") || !shown)
        return false;
    // The stream may stand at its end from being written or from an earlier use.
    stream->rewind();
    // Editors work on the module's own operands, so they close before the preset is read over
    // them.
    shown->closeEditors();
    // The result is kept for the caller, and the steps below run either way, so the lists and the
    // published state follow what the module now holds.
    const bool ok = leReadPresetDataInto(*shown, *stream);
    // A module always serves live input, whatever the stored preset served.
    shown->context.liveInput = 1;
    // Follows the change to the context above, so that the change is passed on too.
    shown->distributeContext();
    shown->normalizeBrackets();
    shown->updateKindHint();
    engine->getValue(LeInputTransformer::kModeTag)->setValue(shown->function->getValue());
    // Published only after the context and brackets are settled; the lists are then rebuilt from
    // the new contents.
    engine->publish();
    buildLists();
    return ok;
}

FShared* PInputTransformerWindow::createPreset(CmObject*) { return createPresetData(); }

void PInputTransformerWindow::applyPreset(CmObject*, FShared* object) { applyPresetData(object); }

PInputTransformerWindow::~PInputTransformerWindow()
{
    std::erase(gOpen, this);
    if (presetList_) {
        // The list refers to this window as its owner, and someone else may still hold a reference
        // to it, so the tie is cut before the release.
        presetList_->setOwner(nullptr, LeInputTransformer::kPresetTag);
        presetList_->release();
    }
    // If the engine can no longer be reached there is nothing to leave and no editor to close.
    if (LeInputTransformer* engine = modules()) {
        for (int32_t i = 0; i < LeInputTransformer::kModules; ++i)
            engine->getValue(LeInputTransformer::kSelectedTag + i)->removeDependent(this);
        engine->getValue(LeInputTransformer::kInitTag)->removeDependent(this);
        if (logicalPreset* shown = engine->getModule(engine->getCurrent()))
            shown->closeEditors();
    }
}

// Asked of the transformer on each call and not stored. Null if there is no transformer or its
// engine is of another class.
LeInputTransformer* PInputTransformerWindow::modules() const
{
    return transformer_ ? dynamic_cast<LeInputTransformer*>(transformer_->getEngine()) : nullptr;
}

UControl* PInputTransformerWindow::controlOf(int32_t tag) const
{
    return tag >= 0 && tag < int32_t(std::size(controls_)) ? controls_[tag] : nullptr;
}

void PInputTransformerWindow::buildLists()
{
    LeInputTransformer* engine = modules();
    if (!engine)
        return;
    // Brought up to date first, so update sees no difference until another module is selected.
    shown_ = engine->getCurrent();
    logicalPreset* module = engine->getModule(shown_);
    // The lists of the module shown take the places of the old ones.
    const auto replace = [&](auto*& list, auto make) {
        // A list the skin never asked for stays absent.
        if (!list)
            return;
        UView* parent = list->getParent();
        // Parent and frame are read before the removal, since the old list may be gone after its
        // release.
        const URect frame = list->getFrame();
        list->removeDependent(this);
        // Released here only if the parent gave it up.
        if (parent && parent->removeChild(list))
            list->release();
        list = make(frame);
        list->addDependent(this);
        if (parent)
            parent->addChild(list);
    };
    replace(filter_, [module](const URect& frame) { return new PLogicalEditFilterListView(frame, module); });
    replace(actions_, [module](const URect& frame) { return new PLogicalEditActionListView(frame, module); });
}

// Three kinds of sender are told apart: a list, whose edit is published; a value of the engine;
// and anything else, which goes to the base class.
void PInputTransformerWindow::update(CmObject* sender, int32_t hint)
{
    LeInputTransformer* engine = modules();
    if (engine && sender && (sender == filter_ || sender == actions_)) {
        engine->publish();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (engine && value && value->getOwner() == engine) {
        const int32_t tag = value->getTag();
        // Going from module 0 to module 1 makes getCurrent 1 while shown_ is 0, so the lists are
        // rebuilt; further notices then find both at 1 and do nothing. An init changes the
        // contents under the same number, so it always rebuilds.
        if (tag == LeInputTransformer::kInitTag || engine->getCurrent() != shown_)
            buildLists();
        return;
    }
    UPanel::update(sender, hint);
}

PInputTransformerWindow* PInputTransformerWindow::findFor(const InputTransformer* transformer)
{
    for (PInputTransformerWindow* window : gOpen)
        if (window->transformer_ == transformer)
            return window;
    return nullptr;
}

PInputTransformerWindow* PInputTransformerWindow::open(InputTransformer* transformer, const char* text)
{
    if (!transformer || !dynamic_cast<LeInputTransformer*>(transformer->getEngine()))
        return nullptr;
    if (PInputTransformerWindow* open = findFor(transformer)) {
        open->bringToFront();
        return open;
    }
    auto* window = new PInputTransformerWindow(transformer, text);
    // The window is released before the alert runs, and the caller gets null.
    if (!window->content_) {
        window->release();
        showMissingSkinView();
        return nullptr;
    }
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(window);
    window->show();
    // The window holds its own reference until it closes.
    return window;
}

void installInputTransformerOpener()
{
    PMidiSetup::setInputTransformerOpener(&openForSelection);
    InputTransformer::setWindowOpener(
        [](InputTransformer* transformer, const char* text) { return PInputTransformerWindow::open(transformer, text) != nullptr; });
    // A transformer that goes takes its window with it.
    LeInputTransformer::setWindowCloser([](CmObject* owner) {
        // Without an open window for that transformer there is nothing to close.
        if (PInputTransformerWindow* window = PInputTransformerWindow::findFor(dynamic_cast<InputTransformer*>(owner)))
            window->close();
    });
}

void registerInputTransformerWindowClasses()
{
    // The class is registered together with the hooks that let the MIDI setup and the transformers
    // open and close these windows.
    registerClass<PInputTransformerWindow>(UPanel::classRecord(), &createDefaultInstance<PInputTransformerWindow>);
    installInputTransformerOpener();
    // The stored presets are the program's, as the logical editor's are.
    static FInitializer start([] { return gTransformerPresets.drop(), true; }, "PInputTransformerWindow", nullptr,
                              FHookScope::kProgram);
    // The hooks are function statics, so repeated registration adds them once. The comma
    // expression makes each report true whatever drop returns.
    static FTerminator end([] { return gTransformerPresets.drop(), true; }, "PInputTransformerWindow", FHookScope::kProgram);
}

} // namespace lumetra
