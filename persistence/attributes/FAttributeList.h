#pragma once
// Small extensible property lists: cells kept in key order in an owning ordered array
// that is made on first use. FAttributeList keys its cells by four-character id (the
// property list of events, tracks, project roots, window layouts); FStringIDAttributeList
// keys them by name (the media pool, audio objects, XML object files).

#include "persistence/attributes/FAttributeValue.h"

#include <cstdint>

namespace lumetra {

class CmOrderedArray;

// What both lists share. Key is uint32_t for id cells and const char* for named ones.
// `transient` marks a cell that the call creates; a found cell keeps its own mark.
template <class Cell, class Key>
class FKeyedAttributeList {
public:
    FKeyedAttributeList() = default;
    // Clones of the other list's cells that are not transient.
    FKeyedAttributeList(const FKeyedAttributeList& other);
    // Removes this list's cells, then as the copy; an other list without an array leaves
    // this one without an array too.
    FKeyedAttributeList& operator=(const FKeyedAttributeList& other);
    ~FKeyedAttributeList();

    // The array, null while nothing was ever stored.
    CmOrderedArray* getArray() const { return array_; }
    // The array, made (capacity 0, growth step 10, owning) when missing.
    CmOrderedArray* ensureList();
    int32_t getCount() const;
    bool isEmpty() const { return getCount() == 0; }
    // The cell at an index in key order; null outside the list.
    Cell* at(int32_t index) const;

    // Binary search in key order: the first cell of the key, or null / -1.
    Cell* find(Key key) const;
    int32_t indexOf(Key key) const;

    // True only for an integer cell; the value goes to out.
    bool getInt64(Key key, int64_t& out) const;
    // The integer of an integer cell, else 0.
    int64_t getInt64Value(Key key) const;
    // True only for a double cell; the value goes to out.
    bool getDouble(Key key, double& out) const;
    bool setInt64(Key key, int64_t value, bool transient = false);
    bool setDouble(Key key, double value, bool transient = false);
    // shared: the cell keeps the caller's characters; otherwise its own copy.
    bool setString(Key key, const char* text, bool shared, bool transient = false);
    // The characters of a text cell; null when missing or not a text.
    const char* getString(Key key) const;
    // mode 1: the cell takes over the caller's reference; mode 2: the cell takes one of
    // its own; any other mode: the object is only pointed to. A null object removes the
    // cell.
    bool setObject(Key key, CmObject* object, int32_t mode, bool transient = false);
    // The object of an object cell (no reference added), only when it isA className if
    // one is given; else null.
    CmObject* getObject(Key key, const char* className = nullptr) const;
    // False when there is no such cell.
    bool remove(Key key);
    void removeAll();

    // int32 count of the cells that are not transient, then each of them in key order.
    // False at the first cell that cannot be stored.
    bool writeToStream(FArchive& archive) const;
    // A stored count below 1 leaves the list as it is. Otherwise the list is emptied and
    // filled with the stored cells; a cell whose object failed to read (-97) or was
    // missing (-98) is dropped, the archive's error cleared and reading goes on. Any
    // other failure ends the read with false.
    bool readFromStream(FArchive& archive);

protected:
    Cell* findOrCreate(Key key, bool transient);
    void addClonesOf(const FKeyedAttributeList& other);

    CmOrderedArray* array_ = nullptr;
};

extern template class FKeyedAttributeList<FIntIDAttribute, uint32_t>;
extern template class FKeyedAttributeList<FStringIDAttribute, const char*>;

// Cells keyed by a four-character id, in unsigned id order.
class FAttributeList : public FKeyedAttributeList<FIntIDAttribute, uint32_t> {
};

// Cells keyed by name, in CmStr order.
class FStringIDAttributeList : public FKeyedAttributeList<FStringIDAttribute, const char*> {
public:
    FStringIDAttribute* findAttributeByName(const char* name) const { return find(name); }
    // 0 for a missing cell or one that holds no integer.
    int64_t getIntAttributeByName(const char* name) const { return getInt64Value(name); }
    // Modes as for containers: 1 owned, 2 retained, else pointed to.
    bool setObjectAttributeByName(const char* name, CmObject* object, int32_t mode)
    {
        return setObject(name, object, mode);
    }
    CmObject* getObjectAttributeByName(const char* name, const char* className = nullptr) const
    {
        return getObject(name, className);
    }
    bool removeAttributeByName(const char* name) { return remove(name); }
};

} // namespace lumetra
