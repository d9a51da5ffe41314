// Layouts are outside data: the slot read from a stored layout is checked against the manager's
// ranges before anything is looked up, and a slot without an effect opens nothing.

#include "zovhost/editors/ZOVFXEditorFactory.h"

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// The two pane classes share no getEffect in a common base, so each is tried in turn. Null for any
// other view, and for an own-editor pane that has been closed, since closing clears its effect.
ANEffect* effectOfPane(UView* pane)
{
    if (auto* own = dynamic_cast<ZOVFXEditor*>(pane))
        return own->getEffect();
    if (auto* generic = dynamic_cast<ZOVFXParamEditor*>(pane))
        return generic->getEffect();
    return nullptr;
}

// Placed by the layout, shown, on the desktop.
UWindow* placed(UWindow* window)
{
    // The bit is set before show, so that it is already there when the window appears.
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

} // namespace

ZOVFXEditorFactory* ZOVFXEditorFactory::instance()
{
    // Made on the first call and not deleted here: window managers keep the bare pointer in their
    // lists.
    static ZOVFXEditorFactory* factory = new ZOVFXEditorFactory();
    return factory;
}

// Everything read from a layout passes here before the manager is asked for an effect. The channel
// is checked for inserts alone; for the other kinds it is ignored, so a layout may carry any value
// there.
bool ZOVFXEditorFactory::isSlot(int32_t kind, int32_t channel, int32_t slot)
{
    switch (kind) {
    case kSendEffectKind:
        return slot >= 0 && slot < AFxManager::kSendSlots;
    case kMasterEffectKind:
        return slot >= 0 && slot < AFxManager::kMasterSlots;
    case kInsertEffectKind:
        // kInsertSlots counts the slots of all channels together, so the division gives one
        // channel's share. A total of 80 over 10 channels, for example, would allow slots 0 to 7.
        return channel >= 0 && channel < AFxManager::kChannels && slot >= 0 &&
               slot < AFxManager::kInsertSlots / AFxManager::kChannels;
    case kInstrumentKind:
        return slot >= 0 && slot < AFxManager::kInstrumentSlots;
    default:
        return false;
    }
}

ANEffect* ZOVFXEditorFactory::effectOf(UWindow* window)
{
    return window != nullptr ? effectOfPane(window->getFirstChild()) : nullptr;
}

bool ZOVFXEditorFactory::isFactoryOf(UWindow* window) const
{
    UView* first = window != nullptr ? window->getFirstChild() : nullptr;
    // Goes by the pane's class alone, so a window whose pane has lost its effect is still
    // recognised here, while effectOf gives null for it.
    return dynamic_cast<ZOVFXEditor*>(first) != nullptr || dynamic_cast<ZOVFXParamEditor*>(first) != nullptr;
}

// Shared by both restore methods. An editor that is already open is reused, with neither the
// channel's switch touched nor a second pane made.
UWindow* ZOVFXEditorFactory::openEditorOf(int32_t kind, int32_t channel, int32_t slot)
{
    AFxManager* manager = AFxManager::get();
    if (manager == nullptr || !isSlot(kind, channel, slot))
        return nullptr;
    ANEffect* effect = manager->getEffect(kind, channel, slot);
    if (effect == nullptr)
        return nullptr;
    UView* pane = effect->getEditorPane();
    if (pane == nullptr) {
        CmStr title;
        if (kind == kInsertEffectKind) {
            ZOVMixerDevice* mixer = ZOVMixerDevice::get();
            if (ZOVChannel* owner = mixer != nullptr ? mixer->getChannelByEngineIndex(channel) : nullptr) {
                title = owner->getName();
                // Insert editor switches have consecutive tags, so slot 2 is 5034 + 2 = 5036.
                // Setting the switch keeps the channel's display in step with the editor and may
                // already open it.
                if (UValue* editorSwitch = owner->queryParameterKind5(kInsertEditorTag0 + slot))
                    editorSwitch->setValue(1);
            }
        }
        // The pane is asked for again because the switch may have opened it; opening without this
        // check could give the effect two panes. The title is the channel's name for an insert,
        // otherwise empty.
        pane = effect->getEditorPane() != nullptr ? effect->getEditorPane() : effect->openEditor(title.text(), nullptr);
    }
    auto* base = dynamic_cast<UBaseView*>(pane);
    return base != nullptr ? base->getOwnWindow() : nullptr;
}

UWindow* ZOVFXEditorFactory::restoreWindowFromStream(FByteStream& stream, CmObject*)
{
    int32_t unused = 0, channel = 0, slot = 0, kind = 0;
    // All four numbers are read before anything opens, so a stream that ends early leaves no
    // window behind. The order is fixed by the stored format, with the kind last.
    if (!stream.readInt32(unused) || !stream.readInt32(channel) || !stream.readInt32(slot) || !stream.readInt32(kind))
        return nullptr;
    UWindow* window = openEditorOf(kind, channel, slot);
    if (window == nullptr)
        return nullptr;
    window->readState(stream);
    return placed(window);
}

UWindow* ZOVFXEditorFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject*)
{
    // A value outside 32 bits becomes -1, which isSlot refuses as kind or slot. Simply cutting it
    // would turn 4294967296 into 0, which is a real slot.
    auto read = [&](const char* key) {
        const int64_t value = attributes.getInt(key);
        return value < INT32_MIN || value > INT32_MAX ? -1 : int32_t(value);
    };
    UWindow* window = openEditorOf(read("FxType"), read("Channel"), read("Index"));
    if (window == nullptr)
        return nullptr;
    // The editor opens first with its own size and place; the stored attributes are then applied
    // over them.
    window->loadAttributes(attributes);
    return placed(window);
}

bool ZOVFXEditorFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context)
{
    // Tested before anything is written, so a window without an effect leaves the attributes
    // untouched.
    ANEffect* effect = effectOf(window);
    if (effect == nullptr)
        return false;
    // The keys must match those restoreWindowFromAttributes reads. The chain stops at the first
    // failure, and the base class adds the window's own attributes last.
    return attributes.setInt("Channel", effect->getChannel()) && attributes.setInt("Index", effect->getSlot()) &&
           attributes.setInt("FxType", effect->getKind()) &&
           UWindowFactory::saveWindowAttributes(window, attributes, context);
}

void installZOVFXEditorFactory()
{
    // No maker is given, so the class is known by name but instances come from instance() alone.
    registerClass<ZOVFXEditorFactory>(UWindowFactory::classRecord(), nullptr);
    // Each program's start: the window manager it works with lists the factory, also a
    // manager made after the factory was.
    static FInitializer hook(
        [] {
            ZOVFXEditorFactory* factory = ZOVFXEditorFactory::instance();
            UWindowManager* windows = UWindowManager::getInstance();
            // The factory outlives a single program start, so it is looked up by its id first;
            // otherwise a manager that has it would list it twice.
            if (!windows->findFactoryById(factory->getFactoryId()))
                windows->addFactory(factory);
            return true;
        },
        "ZOVFXEditorFactory", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
