#pragma once
// The column layout of a list or table, shared by its header view, its rows and its stored
// settings: which columns exist, in which order, how wide, which are shown and which one
// the rows are sorted by. Changes are announced to dependents with hint 1; the transient
// flags kOrderChanged, kDirectionChanged and kShownChanged say what kind of change it was.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class CmBitSet;
class CmLinkedList;

// Counted, so that attribute trees and XML object files can share a column while reading.
class UColumn : public FShared {
    LUMETRA_DECLARE_CLASS(UColumn, FShared)
public:
    static constexpr int32_t kMovable = 0x1;
    static constexpr int32_t kShown = 0x2;
    static constexpr int32_t kSortable = 0x4;
    static constexpr int32_t kHideable = 0x8;
    static constexpr int32_t kClassVersion = 1;

    UColumn() = default;
    // A minimum width of -1 takes the width itself.
    UColumn(int32_t width, const char* name, int32_t minWidth, bool translateTitle);
    UColumn(const UColumn& other);
    CmObject* clone() const override { return new UColumn(*this); }

    int32_t getWidth() const { return width_; }
    void setWidth(int32_t width) { width_ = width; }
    int32_t getMinWidth() const { return minWidth_; }
    void setMinWidth(int32_t width) { minWidth_ = width; }
    const CmStr& getName() const { return name_; }
    const CmStr& getTitle() const { return title_; }
    // The shown title: the translation of the name when asked for, else the name.
    void setName(const char* name, bool translateTitle);
    int32_t getNumber() const { return number_; }
    void setNumber(int32_t number) { number_ = number; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    bool hasFlag(int32_t flag) const { return flags_ & flag; }
    void setFlag(int32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool isShown() const { return flags_ & kShown; }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    int32_t width_ = 100;
    int32_t minWidth_ = 50;
    CmStr name_;
    CmStr title_;
    int32_t number_ = 0;
    int32_t flags_ = kMovable | kShown;
};

class UColumnList : public FShared {
    LUMETRA_DECLARE_CLASS(UColumnList, FShared)
public:
    static constexpr uint16_t kMovable = 0x1;
    static constexpr uint16_t kTracksMouse = 0x2;
    static constexpr uint16_t kTranslateTitles = 0x4;
    static constexpr uint16_t kSortable = 0x8;
    static constexpr uint16_t kHideable = 0x10;
    static constexpr uint16_t kDescending = 0x20;
    static constexpr uint16_t kOrderChanged = 0x40;
    static constexpr uint16_t kDirectionChanged = 0x80;
    static constexpr uint16_t kShownChanged = 0x100;
    static constexpr int32_t kClassVersion = 1;
    static constexpr int32_t kChangedHint = 1;

    explicit UColumnList(uint16_t flags = kMovable | kTracksMouse);
    UColumnList(const UColumnList& other);
    UColumnList& operator=(const UColumnList&) = delete;
    ~UColumnList() override;
    CmObject* clone() const override { return new UColumnList(*this); }

    // False for a width below 1. The number is the count of columns before it.
    bool addColumn(int32_t width, const char* name, int32_t minWidth, int32_t flags);
    // Number 0; every other column's number grows by one.
    bool insertFirstColumn(int32_t width, const char* name, int32_t minWidth, int32_t flags);
    // The index-th shown column; higher numbers move down by one.
    bool removeShownColumnAt(int32_t index);
    bool removeColumn(UColumn* column);
    void removeAllColumns();

    int32_t countColumns() const;
    int32_t countShownColumns() const;
    UColumn* getColumnAt(int32_t index) const;
    int32_t indexOf(const UColumn* column) const;
    UColumn* findColumn(int32_t number) const;
    UColumn* getShownColumn(int32_t index) const;
    int32_t getShownColumnNumber(int32_t index) const;
    int32_t getShownIndex(int32_t number) const;
    // Left is the sum of the shown widths before the column, also for a hidden one.
    bool getColumnExtent(int32_t number, int32_t& left, int32_t& right) const;
    bool getColumnExtentAt(int32_t index, int32_t& left, int32_t& right) const;
    // The shown column with left <= x < right (left of the first: the first); -1 beyond.
    int32_t getColumnAtPosition(int32_t x) const;
    int32_t getTotalWidth() const;

    bool setColumnWidth(int32_t number, int32_t width);
    bool setMinWidth(int32_t number, int32_t minWidth);
    bool setColumnShown(int32_t number, bool shown);
    bool getShownColumns(CmBitSet& set) const;
    bool setShownColumns(const CmBitSet& set);
    void setSortingColumn(int32_t number) { sortColumn_ = int16_t(number); }
    int32_t getSortingColumn() const { return sortColumn_; }
    // Takes the column out and puts it at the index (counted without it), unreleased.
    bool moveColumn(UColumn* column, int32_t index);

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    bool hasFlag(uint16_t flag) const { return flags_ & flag; }
    // Announces a change with the transient flags set for the dependents, then clears them.
    void announce(uint16_t transient);

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    int32_t flagsFor(int32_t argument) const;
    // Every title again from its name, translated when the list translates titles.
    void retitle();
    // Calls visit(column, index) in display order until it answers true; answers whether
    // it did. One walk of the chain: index lookups on it would cost a walk each.
    template <class Visit>
    bool each(Visit&& visit) const;

    CmLinkedList* columns_;
    uint16_t flags_;
    int16_t sortColumn_ = 0;
};

void registerColumnListClasses();

} // namespace lumetra
