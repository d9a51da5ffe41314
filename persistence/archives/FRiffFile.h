#pragma once
// The RIFF container of project and pool files: 'RIFF', the length of everything after
// the 12-byte header, a form type, then per root a 'ROOT' chunk (its name and the class
// name of its object) directly followed by an 'ARCH' chunk holding the object in the
// binary archive format. Chunks have no pad byte. Lengths are patched in place after
// each chunk is written, so the stream must seek both ways.

#include "persistence/archives/FBinaryArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class CmObject;
class FClassFilter;
class FStream;

struct FRiffRoot {
    std::string name;
    std::string className;
    CmObject* object = nullptr; // not retained
    // After a read: where the root's 'ARCH' chunk begins.
    int64_t position = 0;
    // Written instead of the object: the 'ARCH' data exactly as another file held it.
    const std::vector<uint8_t>* bytes = nullptr; // not owned
    // The classes a reader of this root allows: the writer refuses others (not owned).
    const FClassFilter* filter = nullptr;
};

// What a write put where, for checking the written bytes without reading the objects
// again (FRiffFile::checkWritten).
struct FRiffWriteLog {
    struct Root {
        std::string name;
        std::string className;
        int64_t archAt = 0;     // the 'ARCH' chunk's header
        int64_t archLength = 0; // its data
        const FClassFilter* filter = nullptr;
        std::vector<FBinaryArchive::WrittenRecord> records; // counted from the 'ARCH' data
    };
    int64_t length = 0; // the container's, after its 12-byte header
    std::vector<Root> roots;
};

class FRiffChunkIO {
public:
    explicit FRiffChunkIO(FStream* stream) : stream_(stream) {}

    bool writeHeader(int32_t formType, int32_t length);
    // Patches the container length (the end minus 12); leaves the stream at 8.
    bool finish();
    bool beginChunk(int32_t tag, int32_t length);
    // Patches the open chunk's length and returns to its end.
    bool endChunk();
    // False unless the stream starts with 'RIFF'; outputs 0 when nothing was read.
    bool readHeader(int32_t& length, int32_t& formType);
    bool readChunkHeader(int32_t& tag, int32_t& length);
    int64_t seek(int64_t offset, int32_t mode);

private:
    FStream* stream_;
    int64_t chunkStart_ = 0;
};

class FRiffFile {
public:
    // Over an opened stream (not owned).
    explicit FRiffFile(FStream* stream);
    ~FRiffFile();
    FRiffFile(const FRiffFile&) = delete;
    FRiffFile& operator=(const FRiffFile&) = delete;

    // Appends a root (the object is not retained; it must outlive the write).
    // With a filter, a record of a class it refuses fails the write.
    void addRoot(const char* name, CmObject* object, const FClassFilter* filter = nullptr);
    // Appends a root whose 'ARCH' data is written as given (a root kept from a file
    // without being understood); the bytes must outlive the write.
    void addRawRoot(const char* name, const char* className, const std::vector<uint8_t>* bytes);
    // True when every root was written; the container length is patched either way.
    // With a log, what went where is recorded in it.
    bool write(int32_t formType, FRiffWriteLog* log = nullptr);
    // Whether stream holds what a write logged: the header, the form type, a length that
    // ends the container at the stream's end, every root's chunks with the names and
    // lengths written, and at every logged object record a class header of a class its
    // root's filter allows, with the body size written. The records' data is not read.
    // why says what is wrong, for the user.
    static bool checkWritten(FStream& stream, int32_t formType, const FRiffWriteLog& log, std::string& why);
    // Reads the header and the list of roots; false for another form type, a damaged
    // chunk list, or chunk lengths that do not fit in what the container holds.
    bool read(int32_t formType);

    int32_t getRootCount() const { return int32_t(roots_.size()); }
    int32_t findRoot(const char* name) const;
    const FRiffRoot* getRoot(int32_t index) const;
    // After a successful read: a new object the caller owns, or none.
    CmObject* restoreRoot(const char* name);
    // After a successful read: the 'ARCH' data of the root; false when there is none or
    // it cannot be read.
    bool readRootBytes(const char* name, std::vector<uint8_t>& bytes);
    // The classes restoreRoot may create (not owned); none allows every class.
    void setClassFilter(const FClassFilter* filter) { filter_ = filter; }
    // Why the last read, write or restoreRoot failed, for the user; "" after a success.
    const std::string& getFailure() const { return failure_; }

private:
    FStream* stream_;
    std::unique_ptr<FRiffChunkIO> chunkIO_;
    std::vector<FRiffRoot> roots_;
    const FClassFilter* filter_ = nullptr;
    int64_t containerEnd_ = 0;
    std::string failure_;
};

} // namespace lumetra
