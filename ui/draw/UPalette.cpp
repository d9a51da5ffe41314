/*
 * Keeps an indexed palette as two parallel arrays, one of packed colours and one of use counts,
 * and gives the direct-colour palette its bounds check. Lookups by colour scan from index 0, and
 * the use and release calls pass the index found on to the bounds-checked count methods. A changed
 * flag goes up when an entry takes a different colour or loses its last use, and stays up until a
 * caller resets it.
 */
#include "ui/draw/UPalette.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UColor.h"

#include <algorithm>

namespace lumetra {

// --- UPalette -------------------------------------------------------------------------------

UPalette::UPalette(uint32_t size) : size_(size) { initDefaults(); }

UPalette::UPalette(const UPalette& other)
    : UAbstractPalette(other), size_(other.size_), changed_(other.changed_), platformPalette_(other.platformPalette_)
{
    // A palette of 0 entries never made its arrays, so its copy goes without them too.
    if (!other.entries_)
        return;
    entries_.reset(new uint32_t[size_]);
    useCounts_.reset(new uint32_t[size_]);
    std::copy(other.entries_.get(), other.entries_.get() + size_, entries_.get());
    std::copy(other.useCounts_.get(), other.useCounts_.get() + size_, useCounts_.get());
}

UPalette::~UPalette() = default;

// Running it again replaces both arrays, so earlier colours and counts are lost. The constructor
// ignores the result: with size 0 the arrays stay null and isValid() reports it.
bool UPalette::initDefaults()
{
    if (size_ == 0)
        return false;
    entries_.reset(new uint32_t[size_]);
    useCounts_.reset(new uint32_t[size_]);
    std::fill(entries_.get(), entries_.get() + size_, kUnsetEntry);
    std::fill(useCounts_.get(), useCounts_.get() + size_, 0u);
    changed_ = true;
    platformPalette_ = 0;
    refresh();
    return true;
}

uintptr_t UPalette::getPlatformPalette()
{
    refresh();
    return platformPalette_;
}

uint32_t UPalette::getUsedCount() const
{
    return uint32_t(std::count_if(useCounts_.get(), useCounts_.get() + size_, [](uint32_t n) { return n != 0; }));
}

bool UPalette::getColor(uint32_t index, UColor& out) const
{
    // The range test has to come first, since it guards the array read after it.
    if (index >= size_ || entries_[index] == kUnsetEntry)
        return false;
    out.setRGB(entries_[index]);
    return true;
}

int32_t UPalette::findEntry(uint32_t color) const
{
    for (uint32_t i = 0; i < size_; ++i)
        if (entries_[i] == color)
            return int32_t(i);
    return -1;
}

int32_t UPalette::useEntry(uint32_t color)
{
    const int32_t index = findEntry(color);
    if (index < 0)
        return 0;
    addUse(uint32_t(index));
    return index;
}

int32_t UPalette::releaseEntry(uint32_t color)
{
    // An absent colour gives index -1, which no palette holds, so nothing changes.
    return int32_t(removeUse(uint32_t(findEntry(color))));
}

void UPalette::setEntryValue(uint32_t color, uint32_t index)
{
    // Storing the colour an entry already holds leaves changed_ as it was.
    if (index < size_ && entries_[index] != color) {
        entries_[index] = color;
        changed_ = true;
    }
}

void UPalette::setEntryAndUse(uint32_t color, uint32_t index)
{
    setEntryValue(color, index);
    addUse(index);
}

// The count replaces the old one instead of adding to it: setEntry(0xFF0000, 3, 2) leaves entry 3
// with two uses whatever it had before.
void UPalette::setEntry(uint32_t color, uint32_t index, uint32_t useCount)
{
    setEntryValue(color, index);
    if (index < size_)
        useCounts_[index] = useCount;
}

uint32_t UPalette::addUse(uint32_t index)
{
    if (index >= size_)
        return 0;
    return ++useCounts_[index];
}

uint32_t UPalette::removeUse(uint32_t index)
{
    // Counts are unsigned, so taking a use from 0 would wrap to 0xFFFFFFFF.
    if (index >= size_ || useCounts_[index] < 1)
        return 0;
    if (--useCounts_[index] == 0)
        changed_ = true;
    return useCounts_[index];
}

// --- URgbPalette ----------------------------------------------------------------------------

bool URgbPalette::getColor(uint32_t index, UColor& out) const
{
    // The last index accepted is 0xFFFFFF.
    if (index >= kColorCount)
        return false;
    out.setRGB(index);
    return true;
}

void registerPaletteClasses()
{
    // The abstract base cannot be instantiated, so it is registered without a factory.
    registerClass<UAbstractPalette>(CmObject::classRecord(), nullptr);
    registerClass<UPalette>(UAbstractPalette::classRecord(), &createDefaultInstance<UPalette>);
    registerClass<URgbPalette>(UAbstractPalette::classRecord(), &createDefaultInstance<URgbPalette>);
}

} // namespace lumetra
