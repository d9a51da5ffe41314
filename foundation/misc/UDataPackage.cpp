#include "foundation/misc/UDataPackage.h"

#include <cstring>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

namespace lumetra {

namespace {
CmObject* pairObject(const CmPair& pair) { return reinterpret_cast<CmObject*>(pair.second); }

bool isPathClass(const char* name)
{
    return name && (std::strcmp(name, "FNPath") == 0 || std::strcmp(name, "FPath") == 0);
}
} // namespace

UDataPackage::UDataPackage() { items_.setOwnershipMode(CmContainer::kModeShared); }

UDataPackage::UDataPackage(const UDataPackage& other) : FShared(other), items_(other.items_)
{
    items_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t k = 0; k < other.conversions_.getCount(); ++k) {
        CmPair pair = const_cast<CmPairArray&>(other.conversions_).at(k);
        pairObject(pair)->retain();
        conversions_.add(pair);
    }
}

UDataPackage::~UDataPackage()
{
    for (int32_t k = 0; k < conversions_.getCount(); ++k)
        pairObject(conversions_.at(k))->release();
    conversions_.removeAll();
    // The item list releases the items as it goes.
}

int32_t UDataPackage::getItemCount() const { return items_.getCount(); }

bool UDataPackage::addItem(CmObject* object) { return object && items_.add(object); }

void UDataPackage::removeAllItems() { items_.removeAll(); }

bool UDataPackage::getFileType(int32_t index, FFileType* fileType)
{
    return hasItem(kFileType, index, fileType, nullptr);
}

CmObject* UDataPackage::getItem(int16_t kind, int32_t index, FFileType*, const char* className)
{
    if (kind == kFileType || index < 0 || index >= items_.getCount())
        return nullptr;
    CmObject* item = items_.at(index);
    if (!item || (className && !item->isA(className)))
        return nullptr;
    return item;
}

bool UDataPackage::hasItemAt(int16_t kind, int32_t index, const char* className)
{
    CmObject* item = items_.at(index);
    if (!item)
        return false;
    switch (kind) {
    case kFilePath:
        return item->isA("FPath");
    case kObjectOfClass:
        return className && item->isA(className);
    default:
        return false;
    }
}

bool UDataPackage::hasItem(int16_t kind, int32_t index, FFileType*, const char* className)
{
    const int32_t count = items_.getCount();
    if (index < 0) {
        for (int32_t k = 0; k < count; ++k)
            if (hasItemAt(kind, k, className))
                return true;
        return false;
    }
    return index < count && hasItemAt(kind, index, className);
}

int32_t UDataPackage::conversionIndex(int32_t index) const
{
    return conversions_.indexOf(CmPair{uintptr_t(uint32_t(index + 1)), 0});
}

CmObject* UDataPackage::getCachedConversion(int32_t index) const
{
    const int32_t at = conversionIndex(index);
    return at >= 0 ? pairObject(const_cast<CmPairArray&>(conversions_).at(at)) : nullptr;
}

void UDataPackage::dropConversion(int32_t index)
{
    const int32_t at = conversionIndex(index);
    if (at < 0)
        return;
    CmObject* old = pairObject(conversions_.at(at));
    conversions_.removeAt(at);
    old->release();
}

void UDataPackage::cacheConversion(int32_t index, CmObject* object)
{
    if (!object)
        return;
    dropConversion(index);
    conversions_.add(CmPair{uintptr_t(uint32_t(index + 1)), reinterpret_cast<uintptr_t>(object)});
}

bool UDataPackage::getFirstConversion(int32_t& key, CmObject*& object) const
{
    if (conversions_.getCount() == 0)
        return false;
    const CmPair pair = const_cast<CmPairArray&>(conversions_).at(0);
    key = int32_t(pair.first);
    object = pairObject(pair);
    return true;
}

CmObject* UDataPackage::getItemAs(int32_t index, const char* className)
{
    if (CmObject* item = getItem(kObjectOfClass, index, nullptr, className))
        return item;

    if (CmObject* kept = getCachedConversion(index)) {
        if (isPathClass(className)) {
            if (kept->isA(className))
                return kept;
        } else if (!kept->isA("FPath") && className && kept->isA(className)) {
            return kept;
        }
    }

    UConverter& converter = UConverter::getConverter();
    const FClassRegistry& registry = FClassRegistry::getRegistry();
    for (int32_t f = 0; f < converter.getFilterCount(); ++f) {
        UObjectFilter* filter = converter.getFilter(f);
        const FClass* target = registry.findClass(filter->getTargetClassName());
        if (!target || !className || !target->inheritsFrom(className))
            continue;
        const char* source = filter->getSourceClassName();
        if (!hasItem(kObjectOfClass, index, nullptr, source))
            continue;
        CmObject* from = getItem(kObjectOfClass, index, nullptr, source);
        if (!from || !filter->canConvert(from))
            continue;
        CmObject* result = filter->convert(from);
        if (from != items_.at(index)) {
            // A subclass made the source for this request: it is not the package's.
            if (getCachedConversion(index) == from) {
                conversions_.removeAt(conversionIndex(index));
            }
            from->release();
        }
        if (result) {
            cacheConversion(index, result);
            return result;
        }
    }
    return nullptr;
}

bool UDataPackage::canProvide(int32_t index, const char* className)
{
    if (hasItem(kObjectOfClass, index, nullptr, className))
        return true;
    if (!className)
        return false;
    UConverter& converter = UConverter::getConverter();
    const FClassRegistry& registry = FClassRegistry::getRegistry();
    for (int32_t f = 0; f < converter.getFilterCount(); ++f) {
        UObjectFilter* filter = converter.getFilter(f);
        const FClass* target = registry.findClass(filter->getTargetClassName());
        if (target && target->inheritsFrom(className) &&
            hasItem(kObjectOfClass, index, nullptr, filter->getSourceClassName()))
            return true;
    }
    return false;
}

void registerDataPackageClasses()
{
    registerClass<UDataPackage>(FShared::classRecord(), &createDefaultInstance<UDataPackage>);
}

} // namespace lumetra
