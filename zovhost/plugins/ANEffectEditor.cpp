// The effect instance's window title and editor.

#include <cstdio>

#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/Events.h"
#include "ui/windows/UController.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// This pointer and gRack are shared by all effect instances and are not deleted here.
// createEditorWindow returns null until a factory is set, and setInstrumentName does nothing until
// a rack is set.
ANEffectEditorFactory* gEditors = nullptr;
ANEffectInstrumentRack* gRack = nullptr;
constexpr int32_t kMostGenericParameters = 1024;

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

} // namespace

uint32_t ANEffect::heldModifiers()
{
    UController* controller = UController::getController();
    return controller != nullptr ? controller->getModifiers() : 0;
}

void ANEffect::setEditorFactory(ANEffectEditorFactory* factory) { gEditors = factory; }
ANEffectEditorFactory* ANEffect::getEditorFactory() { return gEditors; }
void ANEffect::setInstrumentRack(ANEffectInstrumentRack* rack) { gRack = rack; }
ANEffectInstrumentRack* ANEffect::getInstrumentRack() { return gRack; }

// Without a name or a rack, instrumentName_ keeps its old text. The new name is stored before the
// rack is told, so the rack can already read it from this instance.
void ANEffect::setInstrumentName(const char* name)
{
    if (name == nullptr || gRack == nullptr)
        return;
    instrumentName_ = name;
    gRack->instrumentRenamed(this);
}

void ANEffect::getTitle(std::string& text, const char* channelName)
{
    char title[256] = {};
    const int32_t number = getSlot() + 1;
    switch (getKind()) {
    case kSendEffectKind:
        std::snprintf(title, sizeof title, "%s %d", translate("Send Effect"), int(number));
        break;
    case kMasterEffectKind:
        std::snprintf(title, sizeof title, "%s %d", translate("Master Effect"), int(number));
        break;
    case kInsertEffectKind: {
        char channel[32] = {};
        // Cuts the channel name to 31 characters, so a long one cannot push the insert number out
        // of the title.
        std::snprintf(channel, sizeof channel, "%s", channelName != nullptr ? channelName : "");
        std::snprintf(title, sizeof title, translate("Channel \"%s\" Insert %d"), channel, int(number));
        break;
    }
    case kInstrumentKind:
        std::snprintf(title, sizeof title, "%s %d", translate("ZOV Instrument"), int(number));
        break;
    case kInputEffectKind:
        std::snprintf(title, sizeof title, "%s", translate("Input Effect"));
        break;
    default:
        break;
    }
    // With slot 1, an untranslated send effect gets "Send Effect 2 - " before name_. A kind
    // without a prefix leaves text as passed in, and name_ is appended to it.
    if (title[0] != 0)
        text = std::string(title) + " - ";
    text += name_;
}

UView* ANEffect::openEditor(const char* channelName, UView* parent)
{
    // Called for its side effect: where no shared value exists it creates editorValue_, and update
    // ignores kEditorTag while that is null.
    getValueForTag(kEditorTag);
    AFxManager* manager = AFxManager::get();
    if (manager == nullptr)
        return nullptr;
    // Shift and command together ask for the generic editor of a plug-in module.
    bool generic = false;
    // The comparison is exact, so holding a third modifier as well opens the normal editor.
    if (heldModifiers() == (ui::kShift | ui::kCommand)) {
        const AFxEntry* entry = manager->getPlugInEntry(listIndex);
        generic = entry != nullptr && (entry->kind == 0x01000000u || entry->kind == 0x02000000u);
    }
    UView* pane = createEditorWindow(channelName != nullptr ? channelName : "", parent, generic);
    if (pane == nullptr)
        return nullptr;
    // gEditors cannot be null here, because createEditorWindow returns no pane without it.
    if (!gEditors->isValid(pane)) {
        gEditors->closePane(pane);
        editorPane_ = nullptr;
        return nullptr;
    }
    return pane;
}

UView* ANEffect::createEditorWindow(const char* name, UView* parent, bool generic)
{
    setUpChannels();
    if (gEditors == nullptr)
        return nullptr;
    // An open pane is reused only for a plain request; a given parent or the generic editor means
    // closing it and building a new one.
    if (editorPane_ != nullptr && parent == nullptr && !generic) {
        gEditors->bringToFront(editorPane_);
        return editorPane_;
    }
    closeEditorWindow();
    const bool noToolBar = dispatch(effCanDo, 0, 0, const_cast<char*>("LiveWithoutToolbar"), 0.0f) == 1;
    // With 1025 parameters the generic request is dropped, but a plug-in without its own editor
    // still passes true for the generic argument below.
    if (getNumParams() > kMostGenericParameters)
        generic = false;
    UView* pane = nullptr;
    try {
        pane = gEditors->createPane(this, name != nullptr ? name : "", parent, !(hasEditor && !generic), noToolBar);
    } catch (...) {
        // No exception from the factory leaves this method; callers see null, as for a pane that
        // was not made.
        dialogs::alertBackend().run(
            {dialogs::AlertKind::note, translate("An unknown problem occurred while opening the editor."), {"OK"}, ""});
        return nullptr;
    }
    if (pane == nullptr)
        return nullptr;
    editorPane_ = pane;
    if (UValue* value = getValueForTag(kEditorTag))
        value->setValue(1);
    return pane;
}

void ANEffect::closeEditorWindow()
{
    if (editorPane_ == nullptr || gEditors == nullptr)
        return;
    UView* pane = editorPane_;
    // Cleared before closePane, so a nested call during closing finds no pane and returns.
    editorPane_ = nullptr;
    gEditors->closePane(pane);
}

} // namespace lumetra
