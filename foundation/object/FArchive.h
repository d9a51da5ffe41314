#pragma once
// The object archive interface that every persistent class's read and write operations
// receive. The archive formats themselves (binary, simple, legacy) live in the persistence
// layer; classes below it see only this interface and the archive's byte stream.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class CmObject;
class CmStr;
class FByteStream;
class FClass;

// Codes kept in an archive's error field.
enum FArchiveError : int32_t {
    kArchiveNoError = 0,
    kArchiveObjectReadFailed = -97, // an object's read returned false
    kArchiveMissing = -98,          // no tag, unresolved back-reference, no instance, bad header
    kArchiveWrongClass = -100,      // not of the expected class, or an unreadable base name
};

// Readers of nested stored structures (object records, attribute trees, XML object
// files, resource archives, translation files) refuse to go deeper than this, so that
// damaged or hostile data cannot exhaust the stack.
inline constexpr int32_t kMaxNestingDepth = 1024;

// Decides which classes a reading archive may instantiate. Archives over data from
// elsewhere (documents received from others, network messages) set one; a refused class
// is read as a wrong class (-100).
class FClassFilter {
public:
    virtual ~FClassFilter();
    virtual bool allows(const FClass& record) const = 0;
};

// Allows exactly the named classes (byte-wise names); the names must outlive the list.
class FClassAllowList : public FClassFilter {
public:
    FClassAllowList(std::initializer_list<const char*> names);
    void add(const char* name);
    bool allows(const FClass& record) const override;

private:
    // In byte order: an archive asks for every object it reads, and a project's lists are long.
    std::vector<const char*> names_;
};

class FArchive {
public:
    // The archive never owns its stream; it is made for one direction only.
    FArchive(FByteStream* stream, bool writing);
    virtual ~FArchive();

    // Object records. readObject answers an object the caller owns one reference to, or
    // null; expectedClassName may be null (no check). The shared forms remember.
    virtual CmObject* readSharedObject(const char* expectedClassName) = 0;
    virtual bool writeSharedObject(CmObject* object) = 0;
    virtual bool writeObject(CmObject* object, bool remember) = 0;
    virtual CmObject* readObject(const char* expectedClassName, bool remember) = 0;

    // Only the object's own data (its read / write), without a record around it.
    virtual bool writeContents(CmObject* object) = 0;
    virtual bool readContents(CmObject* object) = 0;

    // A text in its binary form (CmStr::write / CmStr::read).
    virtual bool writeString(const CmStr& text) = 0;
    virtual bool readString(CmStr& text) = 0;

    // The stored version of the class whose object is being read; 0 outside such a read.
    virtual int32_t getClassVersion() { return classVersion_; }
    // The version this archive stores for a class; 0 when unknown.
    virtual int32_t getStoredClassVersion(const char* className);
    // Makes the archive release the object once more when it goes away.
    virtual bool holdObject(CmObject* object);
    // Takes a reference that its holder does not count (a container in mode 0 that read
    // the object). When the archive goes away the reference is released if another holder
    // still has the object; otherwise it is kept until releaseKeptObjects, so that the
    // object never dies under the holder that does not count it.
    void lendObject(CmObject* object);
    // Releases what archives kept that way; only once the holders are gone (tests, fuzz
    // targets).
    static void releaseKeptObjects();
    // True while the object's own data is being read, so that it encloses what is read
    // now: a holder that gives back what it holds must not hold it, or each would keep
    // the other alive for ever.
    bool isBeingRead(const CmObject* object) const;
    // Links that lists read through this archive chain. A link is in one list at a time, so
    // a later stored list that names one of them again (a reference back to it) refuses it,
    // or two lists would share it: one would free it under the other. An object whose own
    // data is read afresh is none of them, whatever an earlier one at its address was.
    void noteChained(const CmObject* link);
    bool isChainedByARead(const CmObject* link) const;
    virtual bool writeClass(const FClass* classRecord) = 0;
    virtual const FClass* readClass() = 0;

    // Functions run before a project is written or an event copied through an archive,
    // so that writers of once-per-archive definitions start afresh; in registration order.
    static bool addResetHook(void (*function)());
    static void runResetHooks();

    FByteStream* getStream() const { return stream_; }
    bool isWriting() const { return writing_; }
    // Unique among the archives of this run of the program, so that a writer of
    // once-per-archive records tells a new archive from an old one at the same address.
    uint64_t getSerial() const { return serial_; }
    // The last failure (FArchiveError); the archive never clears it, readers may.
    int32_t getError() const { return error_; }
    void setError(int32_t error) { error_ = error; }
    // Why a read failed, for the user: the innermost record that gave up and the reason
    // its reader noted (noteFailure) or the archive's own; "" while nothing failed. A
    // record that was read after all forgets what failed inside it.
    const std::string& getFailure() const { return failure_; }
    // A reader says why it refuses its record ("the offset -1 is negative"); the first
    // reason of a failing record is kept.
    void noteFailure(const std::string& reason);
    // The failure described last refuses the whole stored root, even where its holder
    // reads on: it is no longer forgotten.
    void keepFailure() { failureKept_ = !failure_.empty(); }
    // A failure of a record at the present depth: "the record "CLASS" WHAT", unless one
    // that its holders did not pass over is kept already.
    void describeFailure(const char* className, const std::string& what);
    // A record inside the one being read that could not even be made (its header, its
    // class): "the record "ENCLOSING" holds WHAT", a failure one level deeper.
    void describeInnerFailure(const std::string& what);

    // The class of the last object record passed over because the program does not know
    // its class, "" for none; taking it clears it.
    std::string takeSkippedClass()
    {
        std::string name;
        name.swap(skippedClass_);
        return name;
    }

    // The filter asked before a reading archive creates an object (not owned); none
    // allows every registered class.
    void setClassFilter(const FClassFilter* filter) { classFilter_ = filter; }
    const FClassFilter* getClassFilter() const { return classFilter_; }
    bool allowsClass(const FClass& record) const;

protected:
    FByteStream* stream_;
    bool writing_;
    int32_t error_ = kArchiveNoError;
    int32_t classVersion_ = 0;
    const FClassFilter* classFilter_ = nullptr;
    // How many object records are being read inside one another.
    int32_t depth_ = 0;
    std::string skippedClass_;

    // The object's own read, one level deeper (readers call it for every object's data);
    // a failure is described with the object's class unless a deeper record's is.
    bool readBody(CmObject* object);
    // The class of the record whose data is being read; null at the top.
    const char* readingClassName() const;

private:
    std::string failure_;
    int32_t failureDepth_ = 0;
    bool failureKept_ = false;
    std::string reason_;
    int32_t reasonDepth_ = 0;
    std::vector<CmObject*> lent_;
    std::vector<const CmObject*> reading_;
    struct ChainedLinks;
    std::unique_ptr<ChainedLinks> chained_;
    uint64_t serial_ = nextSerial();

    static uint64_t nextSerial();
};

} // namespace lumetra
