#include "midi/logical/ui/PLogicalPresetMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/GCommand.h"
#include "framework/presets/UPresetMenu.h"
#include "midi/logical/LogicalPreset.h"
#include "persistence/streams/FStream.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr const char* kListName = "Logical Edit";

void runThroughCommand(const char* category, const char* name)
{
    GCommand command(category, name, static_cast<const char*>(nullptr));
    command.execute(0);
}

LeCommandRunner gRunner = &runThroughCommand;
PLogicalPresetMenu* gInstance = nullptr;
LeStoredPresetList gLogicalPresets{kListName};

} // namespace

void leSetCommandRunner(LeCommandRunner runner) { gRunner = runner ? runner : &runThroughCommand; }

void leRunCommand(const char* category, const char* name) { gRunner(category, name); }

FPresetList* LeStoredPresetList::get()
{
    if (!list_)
        list_ = FPresetPool::getFileList(name_, true);
    return list_;
}

void LeStoredPresetList::drop()
{
    FPresetList* list = list_;
    list_ = nullptr;
    // The last holder takes the list out of the pool's cache: the next use reads the folder anew.
    if (list)
        list->relinquish();
}

FPresetList* leStoredPresets() { return gLogicalPresets.get(); }

bool leRunPresetData(FStream* stream)
{
    if (!stream || !stream->isA("FMemoryStream"))
        return false;
    stream->rewind();
    logicalPreset* running = leReadPresetData(*stream);
    if (!running)
        return false;
    logicalPreset*& current = leCurrentPreset();
    logicalPreset* previous = current;
    current = running;
    leRunCommand("MIDI", "Logical Preset");
    // The command may have given up an unbalanced preset (the slot is empty then).
    if (current)
        current->release();
    current = previous;
    return true;
}

PLogicalPresetMenu::PLogicalPresetMenu(UMenu* submenu) : menu_(submenu)
{
    if (menu_)
        menu_->retain();
    list_ = leStoredPresets();
    if (list_)
        list_->acquire()->addDependent(this);
    fill();
}

PLogicalPresetMenu::~PLogicalPresetMenu()
{
    // The file-backed list, which the pool's own lists do not hold: a menu left among its
    // dependents would be told of the next stored preset after it went.
    if (list_) {
        list_->removeDependent(this);
        list_->relinquish();
    }
    // The items name this object as their receiver, which a menu does not hold.
    if (menu_) {
        menu_->removeAllItems();
        menu_->release();
    }
}

PLogicalPresetMenu* PLogicalPresetMenu::instance() { return gInstance; }

PLogicalPresetMenu* PLogicalPresetMenu::install(UMenu* submenu)
{
    resetForTesting();
    gInstance = new PLogicalPresetMenu(submenu);
    return gInstance;
}

void PLogicalPresetMenu::resetForTesting()
{
    if (gInstance)
        gInstance->release();
    gInstance = nullptr;
}

void PLogicalPresetMenu::fill()
{
    if (!menu_)
        return;
    menu_->removeAllItems();
    if (FPresetList* list = leStoredPresets())
        UPresetMenu::createMenu(list, -1, menu_, false, this);
}

void PLogicalPresetMenu::update(CmObject*, int32_t) { fill(); }

bool PLogicalPresetMenu::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kMenuEnable)) {
        setMessageAnswer(message, 1);
        return true;
    }
    if (!message->isID(kMenuChosen))
        return false;
    FPresetList* root = leStoredPresets();
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (root && UPresetMenu::resolveNumber(root, message->getInt("Tag"), list, index) &&
        index < list->getPresetCount()) {
        FShared* data = list->getPresetObject(index);
        leRunPresetData(dynamic_cast<FStream*>(data));
        // A file-backed list hands out a new object.
        if (data && list->isFileBased())
            data->release();
    }
    return true;
}

void registerLogicalPresetMenuClasses()
{
    registerClass<PLogicalPresetMenu>(CmObject::classRecord(), &createDefaultInstance<PLogicalPresetMenu>);
    // The stored presets are the program's: read from its own user folder, gone at its end
    // with the menu over them.
    static FInitializer start([] { return gLogicalPresets.drop(), true; }, "PLogicalPresetMenu", nullptr,
                              FHookScope::kProgram);
    static FTerminator end(
        [] {
            PLogicalPresetMenu::resetForTesting();
            gLogicalPresets.drop();
            return true;
        },
        "PLogicalPresetMenu", FHookScope::kProgram);
}

} // namespace lumetra
