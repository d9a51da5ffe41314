#pragma once
// FSimpleArchive: a compact object format without record sizes, for framework documents
// and network messages. Class definitions and remembered objects share one index
// sequence from 1 in the order written; an object names only its own class.
//
// Because records carry no size, an object of a class unknown here ends meaningful
// reading (error -98). Data from peers must be read with a class filter (setClassFilter).

#include "persistence/archives/FStreamArchive.h"
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class CmBTreeDictionary;
class FStream;

// The index the simple writer gave an object or a class.
class FIndex : public CmObject {
    LUMETRA_DECLARE_CLASS(FIndex, CmObject)
public:
    FIndex() = default;
    explicit FIndex(int32_t value) : value(value) {}
    CmObject* clone() const override { return new FIndex(*this); }
    int32_t value = 0;
};

// The address of an object or a class record, ordered as an unsigned number: the key of
// the simple writer's dictionary.
class FPointer : public CmObject {
    LUMETRA_DECLARE_CLASS(FPointer, CmObject)
public:
    FPointer() = default;
    explicit FPointer(const void* address) : address(uintptr_t(address)) {}
    CmObject* clone() const override { return new FPointer(*this); }
    bool isEqual(const CmObject* other) const override { return compare(other) == 0; }
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t tableSize) const override;
    uintptr_t address = 0;
};

class FSimpleArchive : public FStreamArchive {
public:
    static constexpr int32_t kClassDefinitionTag = -1;
    static constexpr uint32_t kClassReferenceBit = 0x80000000u;

    FSimpleArchive(FStream* stream, bool writing);
    ~FSimpleArchive() override;

    // False when the stream refused the record's framing.
    bool writeObject(CmObject* object, bool remember) override;
    CmObject* readObject(const char* expectedClassName, bool remember) override;
    int32_t getStoredClassVersion(const char*) override { return 0; }
    bool holdObject(CmObject*) override { return false; }
    bool writeClass(const FClass* classRecord) override { return writeClassTag(classRecord); }
    const FClass* readClass() override;

    bool writeClassTag(const FClass* classRecord);
    // The class of the tag read (null for none), its stored version and the raw tag.
    const FClass* readClassTag(int32_t& tag, int16_t& version);

private:
    struct Entry {
        int32_t version = 0;
        const FClass* record = nullptr;
        CmObject* object = nullptr; // a remembered object, one reference held
    };

    // The index written for an address, or 0; remembers a new one at the next index.
    int32_t writtenIndex(const void* address) const;
    void rememberIndex(const void* address);

    std::vector<Entry> read_;                     // reading: index -> entry
    std::unique_ptr<CmBTreeDictionary> written_; // writing: FPointer -> FIndex, owned
    int32_t nextIndex_ = 1;
};

} // namespace lumetra
