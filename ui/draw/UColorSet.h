#pragma once
// A named, observable list of colours with a display name each and a copy of defaults
// that can be restored. Dependents hear of a change through `changed` with hint 1; a batch
// of changes made while notifications are suspended reaches them as one.
//
// The colour and name lists always have the same length, and so do the two default lists.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UColor.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class UColorSet : public FShared {
    LUMETRA_DECLARE_CLASS(UColorSet, FShared)
public:
    // Flags. kFixedSize is stored with the set: its owner offers no inserting or removing.
    enum : int16_t {
        kFixedSize = 0x01,
        kColorsChanged = 0x02,
        kEntriesChanged = 0x04,
        kNameChanged = 0x08,
        kNotificationsSuspended = 0x10,
    };
    // The hint dependents receive.
    static constexpr int32_t kChangedHint = 1;

    explicit UColorSet(const char* name = nullptr);
    // The four lists, the name and the flags; a copy has its own count and no dependents.
    UColorSet(const UColorSet& other);
    UColorSet& operator=(const UColorSet&) = delete;
    CmObject* clone() const override { return new UColorSet(*this); }

    const CmStr& getName() const { return name_; }
    void setName(const char* name);
    int32_t getCount() const { return int32_t(colors_.size()); }
    int16_t getFlags() const { return flags_; }
    bool isFixedSize() const { return flags_ & kFixedSize; }
    // Stored with the set; tells no one.
    void setFixedSize(bool fixed);

    // Inserts before the entry at index when 0 <= index < count, otherwise appends.
    void setColor(const char* name, const UColor& color, int32_t index);
    // Replace one entry's colour or name; an index outside the set changes nothing.
    void setColorAt(int32_t index, const UColor& color);
    void setNameAt(int32_t index, const char* name);
    // Removes one entry; an index outside the set changes nothing.
    void removeAt(int32_t index);
    // Empties the set with one notification.
    void removeAll();
    // The colour at index as a plain RGB colour, in a value that the next call of this
    // set overwrites (copy it). For an index outside the set the value is left as it was:
    // black until the first call that found a colour.
    const UColor& getColor(int32_t index) const;
    // "Index out of range!" for an index outside the set.
    const CmStr& getColorName(int32_t index) const;

    // The defaults become a copy of the colours and names; nobody is told.
    void saveAsDefaults();
    // The colours and names become the defaults, with one notification.
    void restoreDefaults();
    int32_t getDefaultCount() const { return int32_t(defaultColors_.size()); }
    uint32_t getDefaultColor(int32_t index) const { return defaultColors_.at(size_t(index)); }
    const CmStr& getDefaultName(int32_t index) const { return defaultNames_.at(size_t(index)); }

    // The colour set editor's names for the calls above.
    void insertColor(const char* name, const UColor& color, int32_t index) { setColor(name, color, index); }
    void removeColor(int32_t index) { removeAt(index); }
    void setColorName(int32_t index, const char* name) { setNameAt(index, name); }
    void resetToDefaults() { restoreDefaults(); }
    void setBatch(bool open) { setNotificationsSuspended(open); }

    // While suspended, changes only gather in the flags; lifting the suspension tells the
    // dependents once of what gathered.
    void setNotificationsSuspended(bool suspended);
    bool areNotificationsSuspended() const { return flags_ & kNotificationsSuspended; }
    // Tells the dependents (hint 1) when a change gathered and notifications are not
    // suspended, and clears the change flags.
    void notifyIfChanged();
    // While dependents hear of a change: the change flags it gathered (kColorsChanged,
    // kEntriesChanged, kNameChanged); 0 outside a notification.
    int16_t getAnnouncedChanges() const { return announced_; }

    // The name, the count and each name and packed colour, the same for the defaults, then
    // the fixed-size flag as a boolean. Reading answers the archive's state and keeps the
    // set as it was when the archive ends early.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    static constexpr int16_t kChangeFlags = kColorsChanged | kEntriesChanged | kNameChanged;

    bool isIndex(int32_t index) const { return index >= 0 && index < getCount(); }

    std::vector<uint32_t> colors_;
    std::vector<uint32_t> defaultColors_;
    std::vector<CmStr> names_;
    std::vector<CmStr> defaultNames_;
    CmStr name_;
    int16_t flags_ = 0;
    int16_t announced_ = 0;
    mutable UColor result_;
};

} // namespace lumetra
