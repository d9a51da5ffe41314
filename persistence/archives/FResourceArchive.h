#pragma once
// FResourceArchive: one file holding a tree of folders and files, read as a file system
// (the skin archive "skin.brf" is one). Little-endian throughout:
//
//   header     "Brevant Resource File" CR LF, no terminator
//   files      the stored bytes of every file, one after the other
//   directory  one record per entry in pre-order: int32 flags (1 folder, 2 file, | 4
//              compressed), int32 offset, int32 stored size, int32 expanded size (only
//              with flag 4), the name and a 0 byte (at most 255 bytes before it); a
//              folder's contents follow its record and end with a record {1, 0, 0, ".."}
//   trailer    int32 directory length, int32 record count (closers included), int32
//              trailer length, int32 magic: 16 bytes with "FFRB" when nothing is
//              compressed, else 48 bytes with "2FRB", led by the compression engine's
//              class identifier as 32 upper-case hexadecimal digits
//
// Each file is stored as it is, or compressed on its own when the archive has a
// compression engine and a trial compression of its first 8192 bytes shrinks them.

#include "foundation/text/CmString.h"
#include "persistence/files/FFileArchive.h"

namespace lumetra {

class FCompressionEngine;
class FCompressor;
class FMemoryStream;
class UniqueID;

class FResourceEntry : public FFileArchiveNode {
    LUMETRA_DECLARE_CLASS(FResourceEntry, FFileArchiveNode)
public:
    enum Flags : int32_t {
        kFolder = 1,
        kFile = 2,
        kCompressed = 4,
    };

    // A file entry (the factory's).
    FResourceEntry() : FResourceEntry(false) {}
    explicit FResourceEntry(bool folder) : flags_(folder ? kFolder : kFile) {}
    FResourceEntry(const FResourceEntry& other);
    CmObject* clone() const override { return new FResourceEntry(*this); }

    bool isFolder() const override { return (flags_ & kFolder) != 0; }
    void getEntryName(CmStr& out) const override { out = name_.getStr(); }
    void getName(CmStr& out) const override { out = name_.getStr(); }
    void setName(const char* text) override { name_.getStr() = text; }
    int64_t getOffset() const override { return offset_; }
    int64_t getSize() const override { return storedSize_; }

    const char* nameText() const { return name_.text(); }
    int32_t getFlags() const { return flags_; }
    bool isCompressed() const { return (flags_ & kCompressed) != 0; }
    int64_t getExpandedSize() const { return expandedSize_; }
    // The stored record: flags, offset and sizes.
    void setRecord(int32_t flags, int64_t offset, int64_t storedSize, int64_t expandedSize);

private:
    int32_t flags_;
    int64_t offset_ = 0;
    int64_t storedSize_ = 0;
    int64_t expandedSize_ = 0;
    CmString name_;
};

// The last bytes of an archive file.
struct FResourceTrailer {
    char uid[32] = {};
    int32_t directoryLength = 0;
    int32_t recordCount = 0;
    int32_t trailerLength = 0;
    uint32_t magic = 0;
};

class FResourceArchive : public FFileArchive {
    LUMETRA_DECLARE_CLASS(FResourceArchive, FFileArchive)
public:
    static constexpr uint32_t kMagicPlain = 0x46465242;      // "FFRB"
    static constexpr uint32_t kMagicCompressed = 0x32465242; // "2FRB"
    // Flags of createFromFolder, createEmpty and save.
    static constexpr int32_t kIncludeSubfolders = 1;
    static constexpr int32_t kCompress = 2;
    // Folders deeper than this are refused when reading, so a hostile directory cannot
    // exhaust memory or stack in the code that walks the tree.
    static constexpr int32_t kMaxDepth = 256;

    FResourceArchive() = default;
    explicit FResourceArchive(const FPath& path) : FFileArchive(path) {}
    ~FResourceArchive() override;

    // Reads the archive file's header, trailer and directory. False (and closed) for a
    // wrong header, an unknown magic, an engine that is not installed, or a directory
    // that does not describe a tree inside the file.
    bool open() override;
    // Reads an archive from any stream, which the archive takes over (one reference) and
    // releases when it closes.
    bool openStream(FStream* stream);
    // Writes a new archive from the folder's files (flags: kIncludeSubfolders, kCompress)
    // and opens it. Empty files are left out, empty folders kept. The archive file is
    // replaced only when the whole archive was written.
    bool createFromFolder(FPath* folder, int32_t flags, ProgressForwarder* progress) override;
    // A new archive file holding the header only, with an empty root; save writes its
    // contents into a new file.
    virtual bool createEmpty(int32_t flags);
    // Rewrites the current contents (changes and removals included) into a new archive:
    // into targetPath when it is a native path, else over this archive's own file, which
    // is replaced only when the new one is complete. Then reopens this archive.
    bool save(int32_t flags, FPath* targetPath, ProgressForwarder* progress) override;
    // Releases the engine, then closes the file and drops the entries.
    bool close() override;
    FFileArchiveNode* createEntry(bool isFolder) override;

    // The engine with that class identifier, or without one the first compression
    // engine; true when an engine is now held.
    bool setCompressionEngine(const UniqueID* uid);
    FCompressionEngine* getCompressionEngine() const { return engine_; }

    // A compressed entry opened for reading is a decompressing stream over its stored
    // bytes.
    FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                      CmStr* errorText = nullptr) override;
    bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr) override;
    // The expanded size for a decompressing stream of this archive.
    int32_t getStreamSize(FStream* stream) override;

    // Stores the source (read from its start) at the end of the archive file and fills
    // the entry's record. False when the archive file refused bytes or the file does not
    // fit the format's 32-bit fields.
    bool addFile(FStream* source, FResourceEntry& entry);
    // The directory and trailer, written at the archive stream's position; false when the
    // stream refused them or a folder lies deeper than kMaxDepth.
    bool writeDirectory();

private:
    // The directory's records as a tree. dataEnd is where the stored files end; every
    // file's bytes must lie between the header and dataEnd. Answers the root, or null.
    static FResourceEntry* parseDirectory(const uint8_t* bytes, int64_t length, int32_t recordCount,
                                          int64_t dataEnd);

    bool addFolder(FResourceEntry& into, FPath* folder, bool subfolders, ProgressForwarder* progress,
                   const uint8_t* cancelled);
    bool copyEntries(const FFileArchiveNode& from, FResourceEntry& into, FResourceArchive& target,
                     ProgressForwarder* progress);
    // The records of folder's contents, which lie depth levels below the root; false for a
    // folder nested deeper than reading accepts.
    bool writeEntries(const FFileArchiveNode& folder, FMemoryStream& out, int32_t& count, int32_t depth);
    // Closes the file written since createEmpty; true when every write and the close
    // succeeded.
    bool finishWriting();
    bool failOpen();
    bool readArchive();

    // The engine's compressor, made once and begun afresh for every file, and the copy
    // buffer: many small files in a row then cost no allocations.
    FCompressor* compressor();
    uint8_t* copyBuffer();
    void dropEngine();

    FCompressionEngine* engine_ = nullptr;
    FCompressor* compressor_ = nullptr;
    uint8_t* buffer_ = nullptr;
    bool writeFailed_ = false;
};

} // namespace lumetra
