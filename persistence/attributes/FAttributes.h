#pragma once
// Attribute trees: reference-counted sets of named values (integers, doubles, texts and
// objects, among them value lists, sub-trees, lists of sub-trees and byte blocks). A tree
// is the in-memory form of an object's saved state: the object fills one in its
// saveAttributes and restores itself from one in loadAttributes.
//
// Getters lend what they answer unless they say otherwise. A tree carries no lock.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class CmArray;
class FAttributeList;
class FStringIDAttribute;

// The storage of a tree: a counted array of named cells in insertion order, made on first
// store (capacity 0, growth step 10, owning its cells), and possibly shared with other
// trees (saveAttributes, loadAttributes). A name occurs once per list.
struct FNamedAttributeList {
    FNamedAttributeList() = default;
    FNamedAttributeList(const FNamedAttributeList&) = delete;
    FNamedAttributeList& operator=(const FNamedAttributeList&) = delete;
    // Gives back this list's reference to the array.
    ~FNamedAttributeList();

    CmArray* array = nullptr;
};

// What the XML object reader lends the trees, so that they can resolve its placeholders
// for objects referred to by ID. Without it no placeholders exist and nothing is resolved.
struct FAttributePlaceholders {
    // Whether an XML object file is being read now.
    bool (*isReading)() = nullptr;
    // For a placeholder: sets `isPlaceholder` and answers the object it stands for, lent
    // (it lives as long as the reader's placeholder), or null when that cannot be had. Any
    // other object is answered as it is.
    CmObject* (*resolve)(CmObject* object, bool& isPlaceholder) = nullptr;
};

class FAttributes : public FShared {
    LUMETRA_DECLARE_CLASS(FAttributes, FShared)
public:
    FAttributes() = default;
    // Copies of the other tree's members that are not transient.
    FAttributes(const FAttributes& other);
    FAttributes& operator=(const FAttributes&) = delete;
    ~FAttributes() override;
    CmObject* clone() const override { return new FAttributes(*this); }

    FNamedAttributeList& getMembers() { return members_; }
    const FNamedAttributeList& getMembers() const { return members_; }

    // --- The member list ----------------------------------------------------------------
    // The array, made on first use.
    static CmArray* namedArray(FNamedAttributeList& list);
    // The cell of the name, or null; an absent array counts as empty and stays absent.
    static FStringIDAttribute* findNamedAttribute(const FNamedAttributeList& list, const char* name);
    // Find or create (transient marks only a created cell), then set.
    static bool setIntCreating(FNamedAttributeList& list, const char* name, int64_t value, bool transient);
    static bool setFloatCreating(FNamedAttributeList& list, const char* name, double value, bool transient);
    // mode 1 owned (the cell takes over the caller's reference), 2 retained, else pointed
    // to. A null object removes the member.
    static bool setObjectCreating(FNamedAttributeList& list, const char* name, CmObject* object,
                                  int32_t mode, bool transient);
    // The object of an object member, only when it isA className if one is given; lent.
    static CmObject* getNamedObject(const FNamedAttributeList& list, const char* name,
                                    const char* className = nullptr);
    // shared: the cell keeps the caller's characters; otherwise its own copy.
    static bool setStringCreating(FNamedAttributeList& list, const char* name, const char* text,
                                  bool shared, bool transient);
    // The characters of a text member ("" for an empty copy); null when there is none.
    static const char* getNamedString(const FNamedAttributeList& list, const char* name);
    static bool containsNamed(const FNamedAttributeList& list, const char* name);
    // Removes and releases the cell; false when absent.
    static bool removeNamed(FNamedAttributeList& list, const char* name);
    // The target gives back its array and uses the source array, with a reference of its
    // own.
    static void shareNamedArray(FNamedAttributeList& target, CmArray* source);
    // The target gets a new array of copies of the source's cells that are not transient;
    // none when the source has no array.
    static void copyNamedList(FNamedAttributeList& target, const FNamedAttributeList& source);

    // The same on this tree's own members.
    FStringIDAttribute* findNamedAttribute(const char* name) const
    {
        return findNamedAttribute(members_, name);
    }
    bool setIntCreating(const char* name, int64_t value, bool transient)
    {
        return setIntCreating(members_, name, value, transient);
    }
    bool setFloatCreating(const char* name, double value, bool transient)
    {
        return setFloatCreating(members_, name, value, transient);
    }

    // --- Numbers -----------------------------------------------------------------------
    bool setInt(const char* name, int64_t value) { return setIntCreating(name, value, false); }
    // An integer as it is, a double truncated toward zero (saturating at the 64-bit
    // limits), or a text that starts with a decimal number. Out is written only on success.
    bool getInt64(const char* name, int64_t& out) const;
    // getInt64, or 0 when it fails.
    int64_t getInt(const char* name) const;
    // getInt64, then its low bits; out unchanged on failure.
    bool getInt8(const char* name, int8_t& out) const;
    bool getUInt8(const char* name, uint8_t& out) const;
    bool getInt16(const char* name, int16_t& out) const;
    bool getUInt16(const char* name, uint16_t& out) const;
    bool getInt32(const char* name, int32_t& out) const;
    bool getUInt32(const char* name, uint32_t& out) const;
    bool getLong(const char* name, int32_t& out) const;
    // True in out exactly when the value is above 0.
    bool getBool(const char* name, bool& out) const;
    bool setFloat(const char* name, double value) { return setFloatCreating(name, value, false); }
    // A double, an integer (converted) or a text that starts with a number.
    bool getDouble(const char* name, double& out) const;
    bool getFloat(const char* name, float& out) const;

    // --- Texts -------------------------------------------------------------------------
    // copy false: the tree keeps the caller's characters, which must stay valid and
    // unchanged while the tree holds them; copy true: its own copy. Null is stored as "".
    bool setString(const char* name, const char* text, bool copy);
    bool setString(const char* name, const CmStr& text, bool copy) { return setString(name, text.block(), copy); }
    // False when the member is missing, holds no text or has no characters.
    bool getString(const char* name, CmStr& out) const;
    // Always a copy.
    bool setCString(const char* name, const char* text) { return setString(name, text, true); }
    // The characters of a text member, or null.
    const char* getCString(const char* name) const { return getNamedString(members_, name); }

    // --- Value lists, walked by their cursor ---------------------------------------------
    // Appends make the list (owned by the tree) on first use, replacing a member of
    // another kind. A walk answers false (null) at the end and starts over afterwards.
    bool appendInt(const char* name, int64_t value);
    bool getNextInt(const char* name, int64_t& out);
    bool appendFloat(const char* name, double value);
    bool getNextFloat(const char* name, double& out);
    // asObjects: a CmString copy goes to the member's owning linked list; otherwise the
    // caller's character pointer itself goes to the member's string list.
    bool appendString(const char* name, const char* text, bool asObjects);
    // From the string list (while no XML object file is being read); otherwise takes the
    // first text of the linked-list form out of the list.
    bool getNextString(const char* name, CmStr& out);

    // --- Objects -----------------------------------------------------------------------
    // Stored unowned (no reference taken); a null object stores nothing.
    bool setObject(const char* name, CmObject* object);
    // A memory stream or a sub-tree is answered with one more reference for the caller;
    // any other object is resolved and lent. Null when missing or not of className.
    CmObject* getObject(const char* name, const char* className = nullptr) const;
    // The object a placeholder of the XML object reader stands for; any other object as
    // it is.
    static CmObject* resolveObject(CmObject* object);
    // The pointer goes to the member's object list; no reference is taken.
    bool appendObject(const char* name, CmObject* object);
    // From the linked-list form (with a reference for the caller, also when the list owns
    // nothing) or the object list (lent).
    CmObject* getNextObject(const char* name, const char* className = nullptr);

    // --- Byte blocks -------------------------------------------------------------------
    // copy: a CmBuffer with a copy of the bytes; otherwise a block that points at the
    // caller's bytes. Either is owned by the tree.
    bool setBinary(const char* name, const void* bytes, int32_t size, bool copy);
    // Copies exactly size bytes; false when the member is missing, has no bytes, or holds
    // fewer than size.
    bool getBinary(const char* name, void* target, int32_t size) const;
    // 0 when missing or not a block.
    int32_t getBinarySize(const char* name) const;

    // --- Sub-trees ---------------------------------------------------------------------
    // A new tree filled by the object's saveAttributes, stored (owned) under the name.
    bool storeMember(const char* name, CmObject* object);
    // The object's loadAttributes with the sub-tree of the name; false when there is none.
    bool restoreMember(const char* name, CmObject* object);
    // As storeMember, appended to the member's list of sub-trees.
    bool appendMember(const char* name, CmObject* object);
    // The object's loadAttributes with the next sub-tree of the member's list.
    bool restoreNextMember(const char* name, CmObject* object);
    // owned: the tree takes over the caller's reference; otherwise it only points to it.
    bool setAttributes(const char* name, FAttributes* tree, bool owned);
    // The member when it is a tree (lent), else null.
    FAttributes* getAttributes(const char* name) const;
    // Appends to the member's list of sub-trees, which takes over the caller's reference.
    bool appendAttributes(const char* name, FAttributes* tree);
    // The next tree of the member's list, with one more reference for the caller; null at
    // the end (and the walk starts over).
    FAttributes* getNextAttributes(const char* name);

    // --- Cursors and the whole tree ----------------------------------------------------
    // Cursor 0 for a value list or list of sub-trees; false for any other object.
    static bool rewindValue(CmObject* object);
    bool rewind(const char* name);
    // Every cursor of the tree, its sub-trees and their lists back to 0.
    void rewindAll();
    // Every member goes; the array stays.
    void removeAll();
    bool contains(const char* name) const { return containsNamed(members_, name); }

    // Both trees then work on one array: what either stores, both see.
    bool saveAttributes(FAttributes& target) override;
    bool loadAttributes(FAttributes& source) override;

    // The binary form inside object archives: int32 member count, then per member its
    // name (stream form of a text), uint16 kind and value; objects by an object form
    // (lists, sub-trees, byte blocks, or any object through the archive). Reading stores
    // into this tree; it fails on an unknown kind or form, an oversized text, a short
    // stream or nesting deeper than kMaxNestingDepth, keeping what came before.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The kept (not transient) entries of an id-keyed list go to the sub-tree "Additional
    // Attributes", each under its id's four characters lowest byte first; texts and
    // objects are shared, not copied. Always true.
    bool storeAttributeList(FAttributeList& list);
    // The entries of that sub-tree go back into the list (the list holds its objects
    // owned) and the sub-tree is removed; false when there is none.
    bool restoreAttributeList(FAttributeList& list);

    // Installed by the XML object reader; replaced whole.
    static void setPlaceholders(const FAttributePlaceholders& placeholders);

private:
    void rewindAll(int32_t depth);

    FNamedAttributeList members_;
};

} // namespace lumetra
