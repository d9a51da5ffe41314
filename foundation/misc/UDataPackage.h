#pragma once
// What is copied to the clipboard or dragged between views: a package of items (paths,
// texts, events, any object). A receiver asks for an item in the class it can use; when
// no item is of that class the package converts one through the global data filters
// and keeps the result for further requests.

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/ValueArray.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class FFileType;

class UDataPackage : public FShared {
    LUMETRA_DECLARE_CLASS(UDataPackage, FShared)
public:
    // Query kinds of getItem and hasItem.
    enum Kind : int16_t { kFilePath = 0, kFileType = 1, kObjectOfClass = 2 };

    UDataPackage();
    // The copy retains the same items and takes references of its own to the same
    // converted objects.
    UDataPackage(const UDataPackage& other);
    ~UDataPackage() override;
    CmObject* clone() const override { return new UDataPackage(*this); }

    virtual int32_t getItemCount() const;
    // Appends; false for null. The package retains the item.
    virtual bool addItem(CmObject* object);
    // The item in that class, converted when needed, or null. The package keeps what
    // it answers.
    virtual CmObject* getItemAs(int32_t index, const char* className);
    // Whether getItemAs can be expected to succeed (one conversion step at most).
    virtual bool canProvide(int32_t index, const char* className);
    // Fills a file-type record for the item; the base knows no file types.
    virtual bool getFileType(int32_t index, FFileType* fileType);
    // Empties the items; the conversions stay with the package.
    virtual void removeAllItems();
    virtual CmObject* getItem(int16_t kind, int32_t index, FFileType* fileType, const char* className);
    // A negative index asks about any item.
    virtual bool hasItem(int16_t kind, int32_t index, FFileType* fileType, const char* className);

    CmObject* getCachedConversion(int32_t index) const;
    // Takes over the caller's reference; replaces (and releases) an earlier conversion
    // of the same item. Null does nothing.
    void cacheConversion(int32_t index, CmObject* object);
    // The first kept conversion: key = item index + 1.
    bool getFirstConversion(int32_t& key, CmObject*& object) const;
    // The older names of the three above.
    CmObject* findCached(int32_t index) const { return getCachedConversion(index); }
    void cacheItem(int32_t index, CmObject* object) { cacheConversion(index, object); }
    bool getFirstCached(int32_t& key, CmObject*& object) const { return getFirstConversion(key, object); }

private:
    bool hasItemAt(int16_t kind, int32_t index, const char* className);
    int32_t conversionIndex(int32_t index) const;
    void dropConversion(int32_t index);

    CmLinkedList items_;
    CmPairArray conversions_{0, 10};
};

} // namespace lumetra
