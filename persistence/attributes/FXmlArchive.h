#pragma once
// XML object files: the text form of an attribute tree together with the objects it
// refers to. FXmlArchive writes a tree (or named roots) over a stream and reads one back;
// an object member becomes an element naming the object's class and holding the tree its
// saveAttributes makes, and an object met a second time becomes a reference by ID.
//
// Reading builds the trees again with placeholders where objects stood: FXmlObject (a
// class name, an ID and the object's tree) and FXmlReference (an ID). The objects are made
// by class name only when a tree is first asked for them (FAttributes::getObject and the
// next-object walk resolve placeholders), so a reference may point to an object written
// later in the file. The reading archive must exist while its trees are used: it owns
// every FXmlObject and, through them, every object made.
//
// Files from elsewhere (presets, device setups) are read with a class filter; a class the
// filter refuses, or that the registry does not know, resolves to none.

#include "foundation/object/CmObject.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/attributes/FAttributeList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace lumetra {

class CmHashTable;
class FAttributes;
class FClassFilter;
class FStream;

// A placeholder for an object referred to by ID and not yet resolved.
class FXmlReference : public CmObject {
    LUMETRA_DECLARE_CLASS(FXmlReference, CmObject)
public:
    explicit FXmlReference(int32_t id = 0) : id_(id) {}
    FXmlReference(const FXmlReference& other) = default;
    CmObject* clone() const override { return new FXmlReference(*this); }

    int32_t getID() const { return id_; }

private:
    int32_t id_;
};

// An object element read from a file: the class name, the ID and the object's tree,
// until the object is first asked for.
class FXmlObject : public FShared {
    LUMETRA_DECLARE_CLASS(FXmlObject, FShared)
public:
    // Takes over the caller's reference to the tree; the filter (may be null) must
    // outlive the object.
    FXmlObject(int32_t id, FAttributes* tree, const char* className, const FClassFilter* filter);
    FXmlObject(const FXmlObject&) = delete;
    FXmlObject& operator=(const FXmlObject&) = delete;
    // Releases the created object and the tree.
    ~FXmlObject() override;

    // Equal by ID, ordered by the difference of the IDs, hashed by the ID.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t tableSize) const override;

    // The object, made on the first call: an instance of the class name, restored by its
    // loadAttributes from the tree, which then goes. Lent: the object lives as long as this
    // placeholder (the archive that read it); whoever keeps it retains it. Null for a class
    // the registry does not know or the filter refuses, a class whose objects keep no
    // reference count, a refused loadAttributes, or objects that resolve one another
    // deeper than kMaxNestingDepth.
    virtual CmObject* getObject();

    // The archive that read it goes: what was made stays, nothing more is made.
    void detachFromArchive();

    int32_t getID() const { return id_; }
    const char* getStoredClassName() const { return className_.text(); }

private:
    CmObject* object_ = nullptr;
    int32_t id_;
    FAttributes* tree_;
    CmStr className_;
    const FClassFilter* filter_;
    bool tried_ = false;
};

class FXmlArchive {
public:
    // A reading archive (writing false) makes its ID table and becomes the current
    // reading archive of this thread until it goes (the one before it is current again).
    FXmlArchive(FStream* stream, bool writing);
    ~FXmlArchive();
    FXmlArchive(const FXmlArchive&) = delete;
    FXmlArchive& operator=(const FXmlArchive&) = delete;

    // Writing: the object (not owned) is written as the root of the name, replacing a
    // root of that name; addRootReference writes it by reference, its element follows
    // the roots.
    void addRoot(const char* name, CmObject* object);
    void addRootReference(const char* name, CmObject* object);
    // A document element named tag with the tree's members. Elements that cannot be
    // written inside it (an object whose saveAttributes refuses) are left out and the
    // write goes on; it fails when the stream refuses bytes, trees nest deeper than
    // kMaxNestingDepth, or a name or text of FXmlReader::kValueLimit bytes or more (once
    // escaped) would make a file that cannot be read back.
    bool writeElement(const char* tag, FAttributes& tree);
    // A document element named tag with the roots.
    bool writeRoots(const char* tag);

    // Reads a document element named tag whose roots go into the root lists; false at
    // once on a writing archive.
    bool readElement(const char* tag);
    // Reads a document element named tag whose members go into the tree.
    bool parseElement(const char* tag, FAttributes& tree);
    // The root tree of the name goes to the object's loadAttributes and leaves the list;
    // false when there is none or loadAttributes refuses.
    bool restoreRoot(const char* name, CmObject* object);
    // The root read by reference under the name, resolved (lent); null when none.
    CmObject* getRootReference(const char* name);

    // The classes that reading may make (not owned); none allows every registered class.
    void setClassFilter(const FClassFilter* filter) { classFilter_ = filter; }
    // The reader's status (FXmlReader::Status) after a failed read; 0 otherwise.
    int32_t getReadStatus() const { return readStatus_; }

    // The object of the placeholder with the reference's ID (the first read of that ID),
    // lent; null when there is none.
    CmObject* resolveId(const FXmlReference& reference) const;
    // The current reading archive of this thread, or null.
    static FXmlArchive* getCurrentReadingArchive();

    // The object is released once when the next archive of this thread goes; no
    // reference is taken now.
    static void holdObject(CmObject* object);

    // Saves the object's tree as the file "<name>.xml" in the settings folder, through a
    // temporary file that replaces the old one only when all went well; the result is
    // that of the object's saveAttributes and the write. When given, reason says in a
    // sentence what failed, with the system's reason.
    static bool saveFile(const char* name, const char* tag, CmObject* object, std::string* reason = nullptr);
    // The file name saveFile writes for `name` ("<name>.xml").
    static std::string fileNameOf(const char* name);
    // The object's loadAttributes with the tree of that file; false when it cannot be
    // read.
    static bool loadFile(const char* name, const char* tag, CmObject* object);

private:
    struct WriteState;

    int32_t idOf(CmObject* object);
    bool writeMembers(FAttributes& tree, WriteState& state, int32_t depth);
    bool writeMember(FStringIDAttribute& cell, WriteState& state, int32_t depth);
    bool writeObject(CmObject* object, WriteState& state, int32_t depth, const char* name);
    void writePending(WriteState& state);
    // Hands what is left to the stream; true when the document was completed, the stream
    // took every byte and the file can be read back.
    bool endWrite(bool completed);
    bool read(const char* tag, FAttributes* tree);

    FStringIDAttributeList rootReferences_;
    FStringIDAttributeList rootTrees_;
    CmHashTable* idTable_ = nullptr;
    FStream* stream_;
    bool writing_;
    const FClassFilter* classFilter_ = nullptr;
    FXmlArchive* previousReading_ = nullptr;
    int32_t readStatus_ = 0;
    // Writing: the ID each object got, forgotten when the object ends before the archive
    // (its address may be the next object's, which must get an ID of its own).
    std::unordered_map<const CmObject*, int32_t> ids_;
    int32_t nextId_ = 1;
    class IdWatch final : public CmObjectEndWatch {
    public:
        explicit IdWatch(std::unordered_map<const CmObject*, int32_t>& ids) : ids_(ids) {}
        void objectEnded(const CmObject* object) override { ids_.erase(object); }

    private:
        std::unordered_map<const CmObject*, int32_t>& ids_;
    };
    std::optional<IdWatch> idWatch_;
    // The bytes not yet handed to the stream, and whether the stream refused some.
    std::string out_;
    bool outFailed_ = false;
    // Writing met trees nested deeper than kMaxNestingDepth (a tree that holds itself).
    bool tooDeep_ = false;
    // A name or text too long for the reader (FXmlReader::kValueLimit) was written.
    bool unreadable_ = false;
};

void registerXmlArchiveClasses();

} // namespace lumetra
