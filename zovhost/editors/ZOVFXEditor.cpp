// The own-editor pane: built for one effect, placed where its slot's window was last, and
// closed by the user, by the plug-in manager or when the edit switch that opened it goes.

#include "zovhost/editors/ZOVFXEditor.h"

#include <cstdio>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/Registration.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UValue.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/SvFXMulti.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/editors/ZOVFXEditorFactory.h"
#include "zovhost/editors/SvFXRack.h"
#include "zovhost/editors/AOpEditorPane.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/mixer/ZOVChannelViewMakers.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/plugins/AFxEntry.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

constexpr const char* kLocation = "Location";
constexpr const char* kEditorReplaced =
    "The plug-in's editor failed its test and was replaced by the generic editor.";

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

} // namespace

// The constructor reads the stored place under this name and closeWindow writes it, so both must
// get the same string for the same slot. An insert effect called "Gate" in slot 2 gives
// "ZOVFXEditor Gate 2"; kinds without a case of their own use the kind number instead of a name.
std::string ZOVFXEditor::sectionName(ANEffect* effect)
{
    if (effect == nullptr)
        return {};
    // Large enough for the longest insert name: 12 characters of prefix, 255 of name, a space, up
    // to 11 for the number and the closing zero make 280.
    char section[320] = {};
    switch (effect->getKind()) {
    case kInsertEffectKind:
        std::snprintf(section, sizeof section, "ZOVFXEditor %.255s %d", effect->getInstanceName().c_str(),
                      int(effect->getSlot()));
        break;
    // A panner is told apart by its panner index; its slot plays no part in the name.
    case kSurroundPannerKind:
        std::snprintf(section, sizeof section, "ZOVFXEditor Pan %d", int(effect->pannerIndex));
        break;
    default:
        std::snprintf(section, sizeof section, "ZOVFXEditor %d %d", int(effect->getKind()), int(effect->getSlot()));
        break;
    }
    return section;
}

ZOVFXEditor::ZOVFXEditor(const URect& frame, const char* name, ANEffect* effect, UValue* editSwitch,
                         int32_t options)
    : UBaseView(frame, kWindowStyle, name), effect_(effect)
{
    // closeWindow and the destructor both drop this attachment. The switch may be null, as it is
    // for panes made by the factory below, so its users test get() first.
    editSwitch_.attach(this, editSwitch);
    const std::string section = sectionName(effect_);
    // With nothing stored for the slot, or an object that is not a UPoint, the pane stays where
    // the frame put it.
    if (!section.empty())
        if (auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject(section.c_str(), kLocation, "UPoint", 0)))
            setPosition(*at);
    // Without an effect the title stays empty, and setName then replaces the name handed to the
    // base class with an empty one.
    std::string title;
    if (effect_ != nullptr)
        effect_->getTitle(title, name);
    setName(title.c_str());
    // This choice fixes generic_, which isValid and getEditorView's callers depend on. Without an
    // effect neither branch runs: content_ stays null and the pane counts as not valid.
    if (effect_ != nullptr && effect_->hasEditor) {
        content_ = new ZOVFXEditorView(title.c_str(), effect_, options);
        addChild(content_);
        generic_ = false;
    } else if (effect_ != nullptr) {
        // An effect without an editor of its own shows its control row.
        content_ = new SvFXMulti(effect_);
        addChild(content_);
        generic_ = true;
    }
    // The frame passed in is only a starting size; the pane now fits itself to the content it has
    // just been given.
    sizeToChildren(0, 0);
}

ZOVFXEditor::~ZOVFXEditor()
{
    // A pane released without closing leaves no pointer to itself behind.
    if (effect_ != nullptr && effect_->getEditorPane() == this) {
        // After closeWindow effect_ is null, so this runs just for a pane that was never closed.
        // The test against this keeps a newer pane of the same effect registered.
        effect_->setEditorPane(nullptr);
        effect_->setEditorShown(false);
    }
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    editSwitch_.drop(this);
}

// Null when the content is the control row, and also when there is no content, so callers must
// test it.
ZOVFXEditorView* ZOVFXEditor::getEditorView() const { return dynamic_cast<ZOVFXEditorView*>(content_); }

// The order matters: the place is stored and the switches go off while the effect is known, then
// the plug-in's editor closes, and only then is the effect forgotten and the window closed. A
// second call finds effect_ null and skips the first block.
void ZOVFXEditor::closeWindow()
{
    if (effect_ != nullptr) {
        UPoint where;
        getPosition(where);
        const std::string section = sectionName(effect_);
        // Same section and key as the constructor reads, so the next pane for this slot opens
        // where this one was closed.
        FDefaultPool::setObject(section.c_str(), kLocation, new UPoint(where), 0);
        // Two values can stand for the open editor: the effect's own editor value and the switch
        // that opened this pane. Both go to 0, or one would still show the editor as open.
        if (UValue* open = effect_->getValueForTag(ANEffect::kEditorTag))
            open->setValue(0);
        if (editSwitch_.get() != nullptr)
            editSwitch_.get()->setValue(0);
        // Another pane may have been registered with the effect meanwhile; its pointer must
        // survive the closing of this one.
        if (effect_->getEditorPane() == this)
            effect_->setEditorPane(nullptr);
    }
    editSwitch_.drop(this);
    // The content view closes the plug-in's editor as it leaves the window; it must still
    // know its effect then, so it is detached before the pane forgets the effect.
    if (content_ != nullptr && content_->getParent() == this) {
        // closeEditor compares the effect's editor with the view's parent, so it has to run while
        // the view is still a child of this pane.
        if (auto* view = getEditorView())
            view->closeEditor();
    }
    // From here the destructor leaves the effect alone, which may be gone by the time the pane is
    // released.
    effect_ = nullptr;
    UBaseView::closeWindow();
}

bool ZOVFXEditor::activate(bool active)
{
    return UBaseView::activate(active);
}

bool ZOVFXEditor::onKeyDown(const UKeyCode& key) { return content_ != nullptr && content_->onKeyDown(key); }
bool ZOVFXEditor::onKeyUp(const UKeyCode& key) { return content_ != nullptr && content_->onKeyUp(key); }

bool ZOVFXEditor::handleMessage(FMessage* message)
{
    if (message != nullptr && message->is("Update Program")) {
        editor_support::postOnce(content_, "Update Program");
        return true;
    }
    return UBaseView::handleMessage(message);
}

void ZOVFXEditor::update(CmObject* sender, int32_t hint)
{
    // When the switch goes, the pane closes and returns at once; the base class is not called on a
    // pane whose window has just closed.
    if (editSwitch_.isGoing(this, sender, hint)) {
        closeWindow();
        return;
    }
    UBaseView::update(sender, hint);
}

// --- closing and the factory -------------------------------------------------------------

void closeEffectEditor(ANEffect* effect)
{
    // Works from the effect's side, for callers that hold no pane. A pane of neither class is not
    // closed here; the effect merely lets go of it.
    if (effect == nullptr)
        return;
    UView* pane = effect->getEditorPane();
    if (pane != nullptr) {
        const char* className = pane->getClassName();
        // The class name is tested first because the static_cast is valid only for these two
        // classes, both derived from UBaseView.
        if (std::string(className) == "ZOVFXEditor" || std::string(className) == "ZOVFXParamEditor")
            static_cast<UBaseView*>(pane)->closeWindow();
    }
    // Repeated after closeWindow so that the effect ends without a pane and with its flag cleared,
    // whichever class the pane had. The pane pointer itself is not used again.
    effect->setEditorPane(nullptr);
    effect->setEditorShown(false);
}

namespace {

class ZovEditorFactory : public ANEffectEditorFactory {
public:
    UView* createPane(ANEffect* effect, const char* name, UView* parent, bool generic, bool noToolBar) override
    {
        // A plug-in's own editor runs here only once it has passed its probe in the
        // scanner child; one that failed gets the generic editor.
        if (!generic && effect != nullptr) {
            AFxManager* manager = AFxManager::get();
            // Without a manager or a list entry there is nothing to probe, and the kind of editor
            // the caller asked for stands.
            AFxEntry* entry = manager != nullptr ? manager->getPlugInEntry(effect->listIndex) : nullptr;
            if (entry != nullptr && !manager->probeEditor(entry)) {
                generic = true;
                // The generic pane takes no header option, but this flag also selects the window
                // kind below, so the replacement opens in the stored kind.
                noToolBar = false;
                dialogs::alertBackend().run({dialogs::AlertKind::note, translate(kEditorReplaced), {"OK"}, ""});
            }
        }
        UBaseView* pane = nullptr;
        if (generic)
            pane = new ZOVFXParamEditor(name, effect, nullptr);
        else
            pane = new ZOVFXEditor(URect(0, 0, 200, 150), name, effect, nullptr,
                                   noToolBar ? ZOVFXEditorView::kNoHeader : 0);
        if (parent != nullptr) {
            // A parent that refuses the pane does not own it, so it is released here and the
            // caller gets null.
            if (!parent->addChild(pane)) {
                pane->release();
                return nullptr;
            }
        } else {
            pane->openWindow(noToolBar ? UBaseView::kDocumentWindow : UBaseView::kStoredKind, true);
        }
        return pane;
    }
    bool isValid(UView* pane) override
    {
        // A plug-in that reported no size after opening leaves its view unopened, so such a pane
        // is not valid although it exists. A generic pane is valid by its class alone; null or any
        // other view is not.
        if (auto* own = dynamic_cast<ZOVFXEditor*>(pane))
            return own->isValid() && own->getEditorView() != nullptr && own->getEditorView()->isOpened();
        return dynamic_cast<ZOVFXParamEditor*>(pane) != nullptr;
    }
    void closePane(UView* pane) override
    {
        if (auto* base = dynamic_cast<UBaseView*>(pane)) {
            // Read before closing, because the pane may go together with its window. Only a pane
            // that had no window and has no parent is left for this method to release; releasing
            // one that a window or parent holds would release it twice.
            const bool inWindow = base->getOwnWindow() != nullptr;
            base->closeWindow();
            if (!inWindow && base->getParent() == nullptr)
                base->release();
        }
    }
    void bringToFront(UView* pane) override
    {
        if (auto* base = dynamic_cast<UBaseView*>(pane))
            base->bringToFront();
    }
};

// Its address is handed to ANEffect in installEditorFactory, so it needs static lifetime.
ZovEditorFactory gFactory;

void registerEditorClasses()
{
    registerZOVFXHeaderView();
    registerZOVFXEditorView();
    registerClass<ZOVFXEditor>(UBaseView::classRecord(), &createDefaultInstance<ZOVFXEditor>);
    registerClass<ZOVFXNewWindow>(UDocWindow::classRecord(), &createDefaultInstance<ZOVFXNewWindow>);
    registerZOVFXParamEditor();
    // Pane places are stored as UPoint objects under "Location"; the constructor asks the pool for
    // this class by the same name.
    FDefaultPool::allowObjectClass("UPoint");
}

// Takes the size of the plug-in's area, without the header. False when the effect has no pane of
// its own kind, or when the view refuses the size because it is not open or the size is out of
// range.
bool sizeEditorWindow(ANEffect* effect, int32_t width, int32_t height)
{
    auto* pane = effect != nullptr ? dynamic_cast<ZOVFXEditor*>(effect->getEditorPane()) : nullptr;
    ZOVFXEditorView* view = pane != nullptr ? pane->getEditorView() : nullptr;
    if (view == nullptr || !view->onWindowBoundsChanged(width, height))
        return false;
    // The pane takes the view's size; the view, which follows the pane's edges, is not
    // laid out again meanwhile.
    const int16_t mode = int16_t(view->getFlags() & 0xFF00);
    view->setSizeMode(int16_t(mode & ~int16_t(UView::kSizeModeMask)));
    // With its size mode off, the view keeps the size it has just set while the pane grows or
    // shrinks around it; the saved mode goes back afterwards so that later window changes reach it
    // again.
    pane->sizeToChildren(0, 0);
    view->setSizeMode(mode);
    return true;
}

void installEditorFactory()
{
    ANEffect::setEditorFactory(&gFactory);
    // Starts from the hooks already set and replaces two of them, so hooks installed elsewhere
    // stay in place.
    AFxManagerHooks hooks = fxManagerHooks();
    hooks.closeEffectEditor = &closeEffectEditor;
    hooks.sizeEditorWindow = &sizeEditorWindow;
    setFxManagerHooks(hooks);
    registerZOVFXWindows();
    registerSvInputWindow();
    registerSvFXMulti();
    registerZOVOutputWindows();
    installZOVFXEditorFactory();
    registerSvFXRack();
    registerOperatorEditorPaneClass();
    installOperatorEditors();
}

} // namespace

RegistrationTable& zovEditorsRegistrationTable()
{
    static RegistrationTable table("zovhost_editors", {&zovMixerViewsRegistrationTable()},
                                   {&registerEditorClasses, &installEditorFactory});
    return table;
}

void registerZovEditors() { zovEditorsRegistrationTable().run(); }

} // namespace lumetra
