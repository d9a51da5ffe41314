/*
 * Recognises score editor windows and adds the status set and the panel states to what is stored
 * and restored for them; the base class handles the rest of the window. Every question about a
 * window first passes isFactoryOf. The project and its contexts then come from functions that the
 * score editor hands over through setWindowAccess. registerScoreWindowFactory makes the shared
 * factory, and until it has run instance returns null.
 */
#include "score/ui/MScoreWindowFactory.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "persistence/attributes/FAttributes.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScorePanels.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

MScoreWindowFactory*& theFactory()
{
    static MScoreWindowFactory* factory = nullptr;
    return factory;
}

// Until setWindowAccess is called all its pointers are null, and the root and contexts queries
// answer null. The struct is copied but the constructor it points to is not, so that object must
// outlive its use here.
MScoreWindowFactory::WindowAccess& windowAccess()
{
    static MScoreWindowFactory::WindowAccess access;
    return access;
}

} // namespace

MScoreWindowFactory* MScoreWindowFactory::instance() { return theFactory(); }

void MScoreWindowFactory::setWindowAccess(const WindowAccess& access) { windowAccess() = access; }

bool MScoreWindowFactory::isFactoryOf(UWindow* window) const
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    CmObject* object = owner ? owner->getOwnerObject() : nullptr;
    // This check is what makes the static_cast below valid.
    if (!object || !object->isA("GEditController"))
        return false;
    // Compares with the constant, not with factoryName_, so a factory made under another name
    // still recognises the same windows.
    CmObject* unit = static_cast<GEditController*>(object)->getUnit(0);
    return unit && unit->isA(kFactoryName);
}

MRoot* MScoreWindowFactory::getWindowRoot(UWindow* window) const
{
    return isFactoryOf(window) && windowAccess().root ? windowAccess().root(window) : nullptr;
}

const std::vector<MEditContext*>* MScoreWindowFactory::getWindowContexts(UWindow* window) const
{
    return isFactoryOf(window) && windowAccess().contexts ? windowAccess().contexts(window) : nullptr;
}

// For a window of another kind nothing is written. The two extra parts go in ahead of the base
// class's data, and restoring takes them in the same order.
bool MScoreWindowFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model)
{
    if (!isFactoryOf(window))
        return false;
    attributes.storeMember(kStatusBarMember, &ScStatusSet::global());
    saveScorePanelStates(attributes);
    return MWindowFactory::saveWindowAttributes(window, attributes, model);
}

UWindow* MScoreWindowFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* model)
{
    // The last score window restored decides the status set of every score window.
    attributes.restoreMember(kStatusBarMember, &ScStatusSet::global());
    attributes.rewind(kStatusBarMember);
    loadScorePanelStates(attributes);
    // Fetched at the first restore, so the score editor may hand over its access after the factory
    // was made. A constructor already set is kept, even if the access changes later.
    if (!getConstructor())
        setConstructor(windowAccess().constructor);
    return MWindowFactory::restoreWindowFromAttributes(attributes, model);
}

// Keeps the pointer to the name, not a copy, so the text must live as long as the factory and its
// clones.
MScoreWindowFactory::MScoreWindowFactory(const char* name, int32_t flags)
    : MWindowFactory(name), factoryName_(name), factoryFlags_(flags)
{
}

void registerScoreWindowFactory()
{
    MScoreWindowFactory*& factory = theFactory();
    if (!factory) {
        factory = new MScoreWindowFactory(); // constructing one registers it
        return;
    }
    // On a later call the factory exists already, but a new window manager may not list it; the
    // lookup by id avoids listing it twice.
    UWindowManager* windows = UWindowManager::getInstance();
    if (!windows->findFactoryById(factory->getFactoryId()))
        windows->addFactory(factory);
}

void registerScoreWindowFactoryClasses()
{
    registerClass<MScoreWindowFactory>(MWindowFactory::classRecord(), nullptr);
    // The status set is the program's (a restored score window brings the stored one): the
    // next program's score windows start from the defaults, not in the page mode, tool or
    // scale the last program left.
    static FTerminator reset(
        [] {
            ScStatusSet& status = ScStatusSet::global();
            status.initDefaults();
            // Set after initDefaults, so that this scale holds whatever the defaults put there.
            status.scaleNum = 1;
            status.scaleDenom = 16;
            return true;
        },
        "ScStatusSet", FHookScope::kProgram);
}

} // namespace lumetra
