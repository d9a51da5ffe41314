#pragma once
// FLegacyArchive reads the object archives of the older sequencer generation (reading
// only): sections led by a class table ("aRcH", or the older "Arch" whose records are not
// kept), then objects tagged with 16-bit class indexes that carry their data size.
// FReadStream is the size-limited window through which an object reads its data: past
// its end it hands out zeros, so an object never reaches the next record.

#include "foundation/object/FArchive.h"
#include "persistence/streams/FStream.h"

#include <string>
#include <vector>

namespace lumetra {

class FClassEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(FClassEntry, CmObject)
public:
    FClassEntry() = default;
    FClassEntry(const char* name, int32_t fixedSize, int16_t version, int16_t index)
        : name(name ? name : ""), fixedSize(fixedSize), version(version), index(index)
    {
    }
    CmObject* clone() const override { return new FClassEntry(*this); }

    std::string name;
    int32_t fixedSize = -1; // the data size of objects whose tag has no size word
    int16_t version = 0;
    int16_t index = -1; // -1 for an entry read from a file
};

// The object record of a writer for the legacy format (the system writes none).
class FObjectEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(FObjectEntry, CmObject)
public:
    CmObject* clone() const override { return new FObjectEntry(*this); }

    CmObject* object = nullptr;
    FClassEntry* classEntry = nullptr;
    int32_t size = 0;
    int32_t state = 0;
};

class FReadStream : public FStream {
    LUMETRA_DECLARE_CLASS(FReadStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    FReadStream() = default;
    // A window of length bytes at source's position (not retained); takes its byte order.
    FReadStream(FStream* source, int32_t length);
    FReadStream(const FReadStream& other) = delete;
    // Reads and drops what the window's user left unread.
    ~FReadStream() override;
    CmObject* clone() const override { return nullptr; }

    // Zeros handed out past the window's end, at most: an object that reads a few fields
    // too many gets zeros, but a damaged length inside the window cannot make its reader
    // fill memory with them.
    static constexpr int64_t kMaxZeroFill = int64_t(1) << 20;

    // Beyond the window: the bytes left, then zeros; answers count (past kMaxZeroFill
    // zeros, only the bytes left).
    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;
    void rewind() override;

    int32_t getLength() const { return length_; }
    int32_t getConsumed() const { return consumed_; }
    void addConsumed(int32_t count);

private:
    FStream* source_ = nullptr;
    int32_t length_ = 0;
    int32_t consumed_ = 0;
    int64_t zeroFilled_ = 0;
};

class FLegacyArchive : public FArchive {
public:
    static constexpr uint16_t kNullTag = 0xFFFE;
    static constexpr uint16_t kReferenceTag = 0xFFFF;
    static constexpr uint16_t kFixedSizeBit = 0x8000;
    // The error of an invalid tag.
    static constexpr int32_t kInvalidTag = 1;
    // Class indexes are 15 bits, so no table can use more entries.
    static constexpr int32_t kMaxClasses = 0x8000;

    // Legacy archives are made for reading; a writing one refuses every write.
    FLegacyArchive(FStream* stream, bool writing);
    ~FLegacyArchive() override;

    // A whole section: its header, then one object record.
    CmObject* readSharedObject(const char* expectedClassName) override;
    bool writeSharedObject(CmObject*) override { return false; }
    bool writeObject(CmObject*, bool) override { return false; }
    // One object record (members of an object); remember is not used. An object of
    // another class than expectedClassName (when given) is refused with -100.
    CmObject* readObject(const char* expectedClassName, bool remember) override;
    bool writeContents(CmObject*) override { return false; }
    // A section header, then the object's own read.
    bool readContents(CmObject* object) override;
    bool writeString(const CmStr&) override { return false; }
    // A section header, then a text.
    bool readString(CmStr& text) override;
    int32_t getStoredClassVersion(const char*) override { return 0; }
    bool holdObject(CmObject*) override { return false; }
    bool writeClass(const FClass*) override { return false; }
    const FClass* readClass() override { return nullptr; }

    int32_t getClassCount() const { return int32_t(classes_.size()); }
    const FClassEntry* getClassEntry(int32_t index) const;

private:
    // Reads a section header; the section's start and size for endSection.
    bool beginSection(int64_t& start, int64_t& size);
    void endSection(int64_t start, int64_t size);
    bool readName(std::string& name);

    FStream* own_;
    std::vector<FClassEntry> classes_;
    // In reading order, one reference each (null for an uncounted or failed object).
    std::vector<CmObject*> objects_;
};

} // namespace lumetra
