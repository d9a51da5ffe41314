#pragma once
// FBinaryArchive: the program's main binary object format. Every object record carries
// its class (named once per archive, bases nearest first, later by position) and the
// size of its body, so a reader skips what it does not know; objects written with
// remember come back as the same object through back-references.
//
// Stored positions are counted from the stream position at construction and are 32-bit:
// a record that would lie beyond 2 GiB makes the write fail.

#include "foundation/object/CmObject.h"
#include "persistence/archives/FStreamArchive.h"

#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

namespace lumetra {

class FKeptRecord;
class FStream;

class FBinaryArchive : public FStreamArchive {
public:
    // Tags of the format.
    static constexpr int32_t kBaseDefinitionTag = -2;
    static constexpr int32_t kClassDefinitionTag = -1;
    static constexpr uint32_t kClassReferenceBit = 0x80000000u;

    // The archive never owns the stream.
    FBinaryArchive(FStream* stream, bool writing);
    // A reading archive keeps one reference to each remembered object until it goes, so
    // that no back-reference reaches an object its holders let go meanwhile; it releases
    // that reference and one more for every holdObject.
    ~FBinaryArchive() override;

    // False when the stream refused the record's framing (the object's own write result
    // is its own); the error field is never set by writing.
    bool writeObject(CmObject* object, bool remember) override;
    // An object the caller owns one reference to, or null (see getError).
    CmObject* readObject(const char* expectedClassName, bool remember) override;
    int32_t getStoredClassVersion(const char* className) override;
    bool holdObject(CmObject* object) override;
    // A class header and an empty body.
    bool writeClass(const FClass* classRecord) override;
    const FClass* readClass() override;

    // Saves or loads one object as the file "<name>.bin" in the settings folder (the
    // object's own data through its write or read). Saving goes through a temporary file
    // renamed over the old one only when the object's write succeeded.
    static bool saveFile(const char* name, CmObject* object);
    static bool loadFile(const char* name, CmObject* object);

    // The whole record that takeSkippedClass names, kept so that its holder can write it
    // again as it was (null for none, or when its bytes could not be had). The caller owns
    // the reference it takes; taking it clears it.
    FKeptRecord* takeSkippedRecord()
    {
        FKeptRecord* record = skippedRecord_;
        skippedRecord_ = nullptr;
        return record;
    }

    // Whether the last readObject met a record of a class this archive's filter does not
    // allow, itself and not inside it: it read as none, with kArchiveWrongClass, and its
    // whole record is kept as takeSkippedRecord gives it.
    bool refusedLastRecord() const { return refusedLast_; }

    // Where a writing archive put an object record: its first byte (counted like stored
    // positions), the size its header gives its body, and whether it is a class alone
    // (writeClass), which readers take without asking their filter.
    struct WrittenRecord {
        int32_t at;
        uint32_t size;
        bool classOnly;
    };
    // A writing archive appends every object record it writes to log (not owned), in the
    // order of their first bytes, so that the written bytes can be checked against it.
    void setWrittenLog(std::vector<WrittenRecord>* log) { log_ = log; }

private:
    struct ObjectEntry {
        int32_t position;
        CmObject* object; // one reference held; null for an object that keeps no count
        int16_t holds;
    };
    struct ClassEntry {
        int32_t position;
        const FClass* record;
        int16_t version;
        // The stored name of a class the program does not know.
        std::string unknownName;
    };
    struct Header {
        const FClass* record = nullptr;
        int32_t tag = 0;
        int16_t version = 0;
        uint32_t size = 0;
    };

    int64_t here() const;
    bool archivePosition(int32_t& position) const;
    bool seekTo(int64_t archivePosition);
    bool writeName(const char* name);
    bool readName(std::vector<char>& name);
    bool writeClassHeader(const FClass& record);
    bool readClassHeader(Header& header);
    bool readDefinitionAt(int32_t position, ClassEntry& entry);
    void addClassEntry(const ClassEntry& entry);
    const ClassEntry* findClassEntry(int32_t position) const;
    void addObjectEntry(const ObjectEntry& entry);
    void dropObjectEntry(int32_t position, CmObject* object);
    CmObject* findObject(int32_t position) const;
    // The class header, the size and the body of one object.
    bool writeRecord(CmObject* object, const FClass& record, bool remember);
    void skipBody(int64_t bodyStart, uint32_t size);
    // Passes over the body of a record of a class the program does not know, keeping the
    // whole record from recordAt (FKeptRecord, takeSkippedRecord).
    void skipUnknown(int32_t recordAt, int64_t bodyStart, uint32_t size, const std::string& className);
    // The object of a kept record whose class the program knows now, read from its bytes
    // as in the file it came from; null when the class is still unknown or the bytes do
    // not read (then the record stays kept).
    CmObject* readKept(const FKeptRecord& kept, const char* expectedClassName);
    // A kept record met in the stream: its object when its class is known now, else none
    // and the record is the skipped one, as if its class's own record had been met.
    CmObject* readKeptRecord(const Header& header, int64_t bodyStart, const char* expectedClassName, bool remember);

    int64_t start_ = 0;
    std::vector<ObjectEntry> objects_; // by position
    std::vector<ClassEntry> classes_;  // by position
    // The entry getStoredClassVersion last found, while no class entry has come since:
    // the readers of many small records ask for the same class's version again and again.
    size_t versionFound_ = 0;
    size_t versionClasses_ = 0;
    std::unordered_map<const void*, int32_t> written_;
    // Forgets written objects that end before the archive does: their address may be the
    // next object's, which must not be written as a reference to them.
    class WrittenWatch final : public CmObjectEndWatch {
    public:
        explicit WrittenWatch(std::unordered_map<const void*, int32_t>& written) : written_(written) {}
        void objectEnded(const CmObject* object) override { written_.erase(object); }

    private:
        std::unordered_map<const void*, int32_t>& written_;
    };
    std::optional<WrittenWatch> watch_;
    FKeptRecord* skippedRecord_ = nullptr; // one reference held
    std::vector<WrittenRecord>* log_ = nullptr;
    bool refusedLast_ = false;
    void keepSkippedRecord(FKeptRecord* record);
};

} // namespace lumetra
