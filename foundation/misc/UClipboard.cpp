#include "foundation/misc/UClipboard.h"

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

UClipboard::ScrapHooks& scrapHooks()
{
    static UClipboard::ScrapHooks hooks;
    return hooks;
}

} // namespace

UClipboard& UClipboard::getClipboard()
{
    static UClipboard* clipboard = new UClipboard; // kept until exit, like the converter
    return *clipboard;
}

void UClipboard::setScrapHooks(const ScrapHooks& hooks) { scrapHooks() = hooks; }

bool UClipboard::addItem(CmObject* object)
{
    if (object && scrapHooks().added)
        scrapHooks().added(object);
    return UDataPackage::addItem(object);
}

void UClipboard::removeAllItems()
{
    if (scrapHooks().cleared)
        scrapHooks().cleared();
    UDataPackage::removeAllItems();
}

bool UClipboard::replaceWith(CmObject* object)
{
    if (!object)
        return false;
    removeAllItems();
    const bool held = addItem(object);
    object->release();
    return held;
}

bool UClipboard::removeAllIfHolding(const char* className)
{
    if (!className || !hasItem(kObjectOfClass, -1, nullptr, className))
        return false;
    removeAllItems();
    return true;
}

void registerClipboardClasses()
{
    registerClass<UClipboard>(UDataPackage::classRecord(), &createDefaultInstance<UClipboard>);
}

} // namespace lumetra
