#pragma once
// FSimpleArchive: a compact object format without record sizes, for framework documents
// and network messages. Class definitions and remembered objects share one index
// sequence from 1 in the order written; an object names only its own class.
//
// Because records carry no size, an object of a class unknown here ends meaningful
// reading (error -98). Data from peers must be read with a class filter (setClassFilter).

#include "foundation/object/FArchive.h"

#include <unordered_map>
#include <vector>

namespace lumetra {

class FStream;

class FSimpleArchive : public FArchive {
public:
    static constexpr int32_t kClassDefinitionTag = -1;
    static constexpr uint32_t kClassReferenceBit = 0x80000000u;
    static constexpr int32_t kMaxClassNameLength = 1024;

    FSimpleArchive(FStream* stream, bool writing);
    ~FSimpleArchive() override;

    CmObject* readSharedObject(const char* expectedClassName) override
    {
        return readObject(expectedClassName, true);
    }
    bool writeSharedObject(CmObject* object) override { return writeObject(object, true); }
    // False when the stream refused the record's framing.
    bool writeObject(CmObject* object, bool remember) override;
    CmObject* readObject(const char* expectedClassName, bool remember) override;
    bool writeContents(CmObject* object) override;
    bool readContents(CmObject* object) override;
    bool writeString(const CmStr& text) override;
    bool readString(CmStr& text) override;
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
        CmObject* object = nullptr;
    };

    FStream* fstream_;
    std::vector<Entry> read_;                            // reading: index -> entry
    std::unordered_map<const void*, int32_t> written_; // writing: address -> index
    int32_t nextIndex_ = 1;
};

} // namespace lumetra
