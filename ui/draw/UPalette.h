#pragma once
// Palettes map colour indices to packed colours (0xRRGGBB in the low 24 bits).
// `UPalette` is an indexed palette of a fixed number of entries with a use count each;
// an entry never set holds kUnsetEntry. `URgbPalette` is direct colour: every 24-bit
// colour is its own index.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class UColor;

class UAbstractPalette : public CmObject {
    LUMETRA_DECLARE_CLASS(UAbstractPalette, CmObject)
public:
    // Called after entries changed; the palettes here have nothing to bring up to date.
    virtual void refresh() {}
    // The platform's palette word; 0 in this program.
    virtual uintptr_t getPlatformPalette() = 0;
    virtual uint32_t getSize() const = 0;
    virtual uint32_t getUsedCount() const = 0;
    virtual uint32_t getEntry(uint32_t index) const = 0;
    // The entry as a plain RGB colour; false (and out unchanged) when there is none.
    virtual bool getColor(uint32_t index, UColor& out) const = 0;
    // The index of the first entry holding the colour, or -1.
    virtual int32_t findEntry(uint32_t color) const = 0;
    // Finds the entry and adds one use.
    virtual int32_t useEntry(uint32_t color) = 0;
    // Finds the entry and removes one use.
    virtual int32_t releaseEntry(uint32_t color) = 0;
    virtual void setEntryAndUse(uint32_t color, uint32_t index) = 0;
    virtual void setEntry(uint32_t color, uint32_t index, uint32_t useCount) = 0;
    virtual uint32_t getUseCount(uint32_t index) const = 0;
    virtual uint32_t addUse(uint32_t index) = 0;
    virtual uint32_t removeUse(uint32_t index) = 0;
};

class UPalette : public UAbstractPalette {
    LUMETRA_DECLARE_CLASS(UPalette, UAbstractPalette)
public:
    static constexpr uint32_t kUnsetEntry = 0xFFFFFFFF;
    static constexpr uint32_t kDefaultSize = 256;

    // All entries unset with no uses. A palette of 0 entries holds nothing and is not
    // valid.
    explicit UPalette(uint32_t size = kDefaultSize);
    // Its own copy of the entries and use counts.
    UPalette(const UPalette& other);
    UPalette& operator=(const UPalette&) = delete;
    ~UPalette() override;
    CmObject* clone() const override { return new UPalette(*this); }

    // Makes the arrays (entries unset, no uses) and marks the palette changed; false for
    // a palette of 0 entries.
    bool initDefaults() override;
    bool isValid() override { return size_ > 0 && entries_; }

    uintptr_t getPlatformPalette() override;
    uint32_t getSize() const override { return size_; }
    // Entries whose use count is not 0.
    uint32_t getUsedCount() const override;
    // 0 for an index outside the palette.
    uint32_t getEntry(uint32_t index) const override { return index < size_ ? entries_[index] : 0; }
    bool getColor(uint32_t index, UColor& out) const override;
    int32_t findEntry(uint32_t color) const override;
    // The index of the entry after adding a use; 0 when no entry holds the colour.
    int32_t useEntry(uint32_t color) override;
    // The use count left; 0 when no entry holds the colour.
    int32_t releaseEntry(uint32_t color) override;
    // Stores the colour when the index is inside the palette and the entry differs.
    void setEntryValue(uint32_t color, uint32_t index);
    void setEntryAndUse(uint32_t color, uint32_t index) override;
    void setEntry(uint32_t color, uint32_t index, uint32_t useCount) override;
    uint32_t getUseCount(uint32_t index) const override { return index < size_ ? useCounts_[index] : 0; }
    // The new count; 0 outside the palette.
    uint32_t addUse(uint32_t index) override;
    // The new count; 0 outside the palette or when the entry has no use. Marks the
    // palette changed when the count reaches 0.
    uint32_t removeUse(uint32_t index) override;

    bool hasChanged() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }

private:
    std::unique_ptr<uint32_t[]> entries_;
    std::unique_ptr<uint32_t[]> useCounts_;
    uint32_t size_;
    bool changed_ = false;
    uintptr_t platformPalette_ = 0;
};

class URgbPalette : public UAbstractPalette {
    LUMETRA_DECLARE_CLASS(URgbPalette, UAbstractPalette)
public:
    static constexpr uint32_t kColorCount = 1u << 24;

    URgbPalette() = default;
    URgbPalette(const URgbPalette&) = default;
    CmObject* clone() const override { return new URgbPalette(*this); }

    uintptr_t getPlatformPalette() override { return platformPalette_; }
    uint32_t getSize() const override { return kColorCount; }
    uint32_t getUsedCount() const override { return kColorCount; }
    uint32_t getEntry(uint32_t index) const override { return index; }
    // The index as a packed colour; false beyond 24 bits.
    bool getColor(uint32_t index, UColor& out) const override;
    int32_t findEntry(uint32_t color) const override { return int32_t(color); }
    int32_t useEntry(uint32_t color) override { return int32_t(color); }
    int32_t releaseEntry(uint32_t) override { return 1; }
    void setEntryAndUse(uint32_t, uint32_t) override {}
    void setEntry(uint32_t, uint32_t, uint32_t) override {}
    uint32_t getUseCount(uint32_t) const override { return 1; }
    uint32_t addUse(uint32_t) override { return 1; }
    uint32_t removeUse(uint32_t) override { return 1; }

private:
    uintptr_t platformPalette_ = 0;
};

} // namespace lumetra
