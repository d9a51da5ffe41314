// Stored trees: the binary form of versions 1 and 2 (version 0 refused), the attribute
// form through an XML object file, and what a damaged or hostile stream may not do.
#include "framework/trees/tests/TreeTestSupport.h"

#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CountingInformer;

// Structure, names, data names and flags of a subtree, one line per entry.
std::string describe(GTreeEntry* entry, int depth = 0)
{
    std::string out(size_t(depth) * 2, ' ');
    if (CmObject* data = entry->getDataObject())
        out += std::string("[") + static_cast<GModel*>(data)->getName().text() + "]";
    else
        out += entry->getOwnName();
    char flags[16];
    std::snprintf(flags, sizeof flags, " %#x\n", unsigned(uint16_t(entry->getFlags())));
    out += flags;
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling()) {
        EXPECT_EQ(c->getParent(), entry);
        out += describe(c, depth + 1);
    }
    return out;
}

// A tree with named folders, data entries (the tree holds their models) and an expanded,
// sorted folder.
GTree* makeTree()
{
    auto* tree = new GTree("root", nullptr, GTree::kReleaseData);
    GTreeEntry* root = tree->getRoot();
    GTreeEntry* folder = tree->addEntry(root, "folder");
    tree->insertEntry(folder, new GModel("one"), nullptr);
    GTreeEntry* sorted = tree->addEntry(folder, "sorted");
    sorted->setFlags(GTreeEntry::kSorted | GTreeEntry::kExpanded);
    tree->insertEntry(sorted, new GModel("two"), "kept name");
    tree->insertEntry(root, new GModel("three"), nullptr);
    tree->addEntry(root, "empty");
    return tree;
}

FMemoryStream* storeBinary(CmObject* tree)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeSharedObject(tree));
    }
    stream->rewind();
    return stream;
}

const FClassAllowList& treeClasses()
{
    static const FClassAllowList list{"GTree", "GContainerTree", "GTreeEntry", "GModel", "CmIDLinkedList"};
    return list;
}

GTree* loadBinary(FMemoryStream* stream, int32_t* error = nullptr)
{
    stream->rewind();
    FBinaryArchive archive(stream, false);
    archive.setClassFilter(&treeClasses());
    auto* tree = static_cast<GTree*>(archive.readSharedObject("GTree"));
    if (error)
        *error = archive.getError();
    return tree;
}

TEST(GTreeArchiveTest, Version2RoundTrip)
{
    GTree* tree = makeTree();
    tree->setModified();
    FMemoryStream* stream = storeBinary(tree);
    EXPECT_FALSE(tree->isModified()); // writing clears it
    GTree* read = loadBinary(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getFlags(), GTree::kReleaseData);
    EXPECT_FALSE(read->isModified());
    EXPECT_EQ(describe(read->getRoot()), describe(tree->getRoot()));
    EXPECT_EQ(describe(read->getRoot()), "root 0x260\n"
                                         "  folder 0x260\n"
                                         "    [one] 0x261\n"
                                         "    sorted 0x272\n"
                                         "      [two] 0x261\n"
                                         "  [three] 0x261\n"
                                         "  empty 0x260\n");
    // The own name of a data entry is kept too (it orders siblings).
    GTreeEntry* two = read->getRoot()->getFirstChild()->getLastChild()->getFirstChild();
    GTreeEntry* original = tree->getRoot()->getFirstChild()->getLastChild()->getFirstChild();
    EXPECT_EQ(two->compare(read, two, two), 0);
    EXPECT_NE(two->getDataObject(), original->getDataObject());
    read->release();
    stream->release();
    tree->release();
}

TEST(GTreeArchiveTest, FetchedChildrenAreNotStored)
{
    test::Models models;
    GModel* top = models.make("top");
    GModel* child = models.make("child");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    informer->children[top] = {child};
    GTreeEntry* entry = tree->insertEntry(tree->getRoot(), top, nullptr);
    tree->setExpanded(entry, true);
    ASSERT_TRUE(entry->hasChildren());
    FMemoryStream* stream = storeBinary(tree);
    GTree* read = loadBinary(stream);
    ASSERT_NE(read, nullptr);
    GTreeEntry* stored = read->getRoot()->getFirstChild();
    ASSERT_NE(stored, nullptr);
    // Collapsed, unfetched and childless.
    EXPECT_FALSE(stored->hasChildren());
    EXPECT_FALSE(stored->hasFlag(GTreeEntry::kExpanded));
    EXPECT_FALSE(stored->hasFlag(GTreeEntry::kFetched));
    read->release();
    stream->release();

    // A root whose children were fetched is written as the null object.
    tree->getRoot()->setFlags(GTreeEntry::kFetched);
    stream = storeBinary(tree);
    read = loadBinary(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getRoot(), nullptr);
    EXPECT_NE(read->setRoot(nullptr), nullptr);
    read->release();
    stream->release();
    informer->release();
    tree->release();
}

// Writes entries in the form of stored class version 1, whose children are one list object.
class Version1Entry : public CmIDLink {
public:
    static const FClass& record()
    {
        static const FClass* r = new FClass("GTreeEntry", CmIDLink::classRecord(), nullptr,
                                            uint16_t(sizeof(GTreeEntry)), int16_t(1));
        return *r;
    }
    Version1Entry(const char* name, int16_t flags, CmObject* data = nullptr) : name(name), flags(flags), data(data)
    {
    }
    const FClass* getClassInfo() const override { return &record(); }
    bool write(FArchive& archive) override
    {
        if (!archive.writeObject(data, true) || !archive.getStream()->writeInt16(flags))
            return false;
        if (children.isEmpty()) {
            if (!archive.writeObject(nullptr, true))
                return false;
        } else {
            children.setOwnershipMode(storedMode);
            const bool ok = archive.writeObject(&children, false);
            children.setOwnershipMode(CmContainer::kModeNone);
            if (!ok)
                return false;
        }
        return name.write(archive);
    }
    CmStr name;
    int16_t flags;
    CmObject* data;
    CmIDLinkedList children; // mode 0 in memory: the entries live on the test's stack
    CmContainer::Mode storedMode = CmContainer::kModeOwned;
};

class Version1Tree : public FShared {
public:
    explicit Version1Tree(Version1Entry* root) : root(root) {}
    const FClass* getClassInfo() const override { return GTree::classRecord(); }
    bool write(FArchive& archive) override
    {
        return archive.writeObject(root, true) && archive.getStream()->writeInt32(GTree::kReleaseData);
    }
    Version1Entry* root;
};

TEST(GTreeArchiveTest, Version1StoredChildrenAsOneList)
{
    for (CmContainer::Mode mode : {CmContainer::kModeNone, CmContainer::kModeOwned, CmContainer::kModeShared}) {
        GModel* model = new GModel("data");
        Version1Entry root("root", 0x260);
        Version1Entry folder("folder", 0x270);
        Version1Entry leaf("leaf", 0x261, model);
        Version1Entry fetched("fetched", 0x370);
        Version1Entry dropped("dropped", 0x260);
        root.storedMode = mode;
        folder.storedMode = mode;
        root.children.add(&folder);
        root.children.add(&fetched);
        folder.children.add(&leaf);
        fetched.children.add(&dropped);
        Version1Tree stored(&root);
        FMemoryStream* stream = storeBinary(&stored);
        GTree* read = loadBinary(stream);
        ASSERT_NE(read, nullptr) << mode;
        EXPECT_EQ(describe(read->getRoot()), "root 0x260\n"
                                             "  folder 0x270\n"
                                             "    [data] 0x261\n"
                                             "  fetched 0x260\n")
            << mode;
        read->release();
        stream->release();
        root.children.removeAll();
        folder.children.removeAll();
        fetched.children.removeAll();
        model->release();
        FArchive::releaseKeptObjects();
    }
}

// The offset of the stored class version of GTreeEntry in a written stream.
int64_t entryVersionOffset(FMemoryStream* stream)
{
    const auto* bytes = static_cast<const uint8_t*>(stream->getBuffer());
    const int64_t size = stream->getSize();
    const char name[] = "GTreeEntry";
    for (int64_t i = 0; i + int64_t(sizeof name) + 2 <= size; ++i)
        if (std::memcmp(bytes + i, name, sizeof name) == 0)
            return i + int64_t(sizeof name);
    return -1;
}

TEST(GTreeArchiveTest, Version0IsRefusedAndVersion3IsUnknown)
{
    GTree* tree = makeTree();
    for (uint8_t version : {uint8_t(0), uint8_t(3)}) {
        FMemoryStream* stream = storeBinary(tree);
        const int64_t at = entryVersionOffset(stream);
        ASSERT_GT(at, 0);
        auto* bytes = stream->getBuffer();
        ASSERT_EQ(bytes[at + 1], 2);
        bytes[at + 1] = version;
        int32_t error = 0;
        GTree* read = loadBinary(stream, &error);
        EXPECT_EQ(read, nullptr) << int(version);
        EXPECT_NE(error, kArchiveNoError);
        if (read)
            read->release();
        stream->release();
    }
    tree->release();
}

// A child class whose record cannot be read back: -97 when its data fails, -98 when the
// class is unknown to the reader.
class BrokenChild : public GTreeEntry {
    LUMETRA_DECLARE_CLASS(BrokenChild, GTreeEntry)
public:
    bool read(FArchive&) override { return false; }
};

TEST(GTreeArchiveTest, UnreadableChildrenAreSkipped)
{
    static bool registered = false;
    if (!registered) {
        registerClass<BrokenChild>(GTreeEntry::classRecord(), &createDefaultInstance<BrokenChild>, 2);
        registered = true;
    }
    auto* tree = new GTree("root");
    GTreeEntry* root = tree->getRoot();
    tree->addEntry(root, "before");
    auto* broken = new BrokenChild;
    root->insertChild(tree, broken);
    tree->addEntry(root, "after");
    FMemoryStream* stream = storeBinary(tree);
    {
        // -97: the class is allowed but its data fails.
        stream->rewind();
        FBinaryArchive archive(stream, false);
        FClassAllowList allowed{"GTree", "GTreeEntry", "BrokenChild"};
        archive.setClassFilter(&allowed);
        auto* read = static_cast<GTree*>(archive.readSharedObject("GTree"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(test::childNames(read, read->getRoot()), "before after");
        read->release();
    }
    {
        // A refused class (-100) is no skippable failure: the root and the tree fail.
        int32_t error = 0;
        GTree* read = loadBinary(stream, &error);
        EXPECT_EQ(read, nullptr);
        EXPECT_NE(error, kArchiveNoError);
    }
    stream->release();
    tree->release();
}

TEST(GTreeArchiveTest, ChildCountsAreBoundedByTheRemainingBytes)
{
    // A leaf root whose count field is patched: exactly what the bytes can hold is
    // accepted as far as the records go; one record more than fits is refused at once.
    auto* tree = new GTree("root");
    tree->addEntry(tree->getRoot(), "a");
    FMemoryStream* stream = storeBinary(tree);
    const int64_t at = entryVersionOffset(stream);
    ASSERT_GT(at, 0);
    // The root entry's record: version (2), size (4), data object (4), flags (2), count (4).
    const int64_t countAt = at + 2 + 4 + 4 + 2;
    auto* bytes = stream->getBuffer();
    ASSERT_EQ(bytes[countAt + 3], 1);
    const int64_t remaining = stream->getSize() - (countAt + 4);
    for (int64_t count : {remaining / 4 + 1, int64_t(0x7FFFFFFF)}) {
        bytes[countAt] = uint8_t(count >> 24);
        bytes[countAt + 1] = uint8_t(count >> 16);
        bytes[countAt + 2] = uint8_t(count >> 8);
        bytes[countAt + 3] = uint8_t(count);
        int32_t error = 0;
        GTree* read = loadBinary(stream, &error);
        EXPECT_EQ(read, nullptr) << count;
        if (read)
            read->release();
    }
    stream->release();
    tree->release();
}

TEST(GTreeArchiveTest, XmlRoundTrip)
{
    GTree* tree = makeTree();
    tree->setModified();
    FMemoryStream xml;
    {
        FXmlArchive archive(&xml, true);
        archive.addRoot("Tree", tree);
        ASSERT_TRUE(archive.writeRoots("Trees"));
    }
    EXPECT_FALSE(tree->isModified());
    const std::string text(reinterpret_cast<const char*>(xml.getBuffer()), size_t(xml.getSize()));
    for (const char* name : {"\"Root\"", "\"Flags\"", "\"DataObject\"", "\"Name\"", "\"SubEntries\""})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    xml.rewind();
    auto* loaded = new GTree;
    {
        FXmlArchive archive(&xml, false);
        archive.setClassFilter(&treeClasses());
        ASSERT_TRUE(archive.readElement("Trees"));
        ASSERT_TRUE(archive.restoreRoot("Tree", loaded));
    }
    ASSERT_NE(loaded->getRoot(), nullptr);
    EXPECT_EQ(loaded->getFlags(), GTree::kReleaseData);
    EXPECT_EQ(describe(loaded->getRoot()), describe(tree->getRoot()));
    loaded->release();
    tree->release();
}

// A root entry record by hand: no data, and two children that are one entry.
class RepeatingRoot : public CmIDLink {
public:
    explicit RepeatingRoot(GTreeEntry* child) : child(child) {}
    const FClass* getClassInfo() const override { return GTreeEntry::classRecord(); }
    bool write(FArchive& archive) override
    {
        FByteStream* out = archive.getStream();
        return archive.writeObject(nullptr, true) && out->writeInt16(0x260) && out->writeInt32(2) &&
               archive.writeObject(child, true) && archive.writeObject(child, true) && CmStr("root").write(archive);
    }
    GTreeEntry* child;
};

class RepeatingTree : public FShared {
public:
    explicit RepeatingTree(GTreeEntry* child) : root(child) {}
    const FClass* getClassInfo() const override { return GTree::classRecord(); }
    bool write(FArchive& archive) override
    {
        return archive.writeObject(&root, true) && archive.getStream()->writeInt32(0);
    }
    RepeatingRoot root;
};

TEST(GTreeArchiveTest, StoredEntriesMayNotRepeat)
{
    // A back-reference to a child already placed would link one entry into two places.
    auto* tree = new GTree("root");
    GTreeEntry* child = tree->addEntry(tree->getRoot(), "child");
    RepeatingTree stored(child);
    FMemoryStream* stream = storeBinary(&stored);
    GTree* read = loadBinary(stream);
    EXPECT_EQ(read, nullptr);
    if (read)
        read->release();
    stream->release();
    tree->release();
    FArchive::releaseKeptObjects();
}

// A tree record by hand whose root entry is `entry` (a back-reference when it is being
// written).
class TreeOfEntry : public FShared {
public:
    const FClass* getClassInfo() const override { return GTree::classRecord(); }
    bool write(FArchive& archive) override
    {
        return archive.writeObject(entry, true) && archive.getStream()->writeInt32(0);
    }
    CmObject* entry = nullptr;
};

// An entry record by hand: its data object, its children, no name. It counts references
// (never deleting itself), so that a record may name it again.
class EntryRecord : public CmIDLink {
public:
    const FClass* getClassInfo() const override { return GTreeEntry::classRecord(); }
    void retain() override { ++references; }
    void release() override { --references; }
    int32_t getRetainCount() const override { return references; }
    bool write(FArchive& archive) override
    {
        FByteStream* out = archive.getStream();
        if (!archive.writeObject(data, true) || !out->writeInt16(0x260) || !out->writeInt32(int32_t(children.size())))
            return false;
        for (EntryRecord* child : children)
            if (!archive.writeObject(child, true))
                return false;
        return CmStr("e").write(archive);
    }
    CmObject* data = nullptr;
    std::vector<EntryRecord*> children;
    int32_t references = 1;
};

TEST(GTreeArchiveTest, ADataObjectThatLeadsBackToTheTreeIsRefused)
{
    // The data object of an entry is a tree whose root is that entry, or its parent: each
    // would hold the other for good. Such an entry is refused (a child that cannot be read
    // is left out, a root fails the tree) and nothing is left behind: the leak check at
    // the end of the run sees what a cycle keeps.
    for (bool ofParent : {false, true}) {
        SCOPED_TRACE(ofParent ? "a child's data is a tree of its parent" : "the root's data is a tree of itself");
        EntryRecord root;
        EntryRecord child;
        TreeOfEntry data;
        if (ofParent) {
            root.children.push_back(&child);
            child.data = &data;
            data.entry = &root;
        } else {
            root.data = &data;
            data.entry = &root;
        }
        TreeOfEntry stored;
        stored.entry = &root;
        FMemoryStream* stream = storeBinary(&stored);
        GTree* read = loadBinary(stream);
        if (ofParent) {
            ASSERT_NE(read, nullptr);
            ASSERT_NE(read->getRoot(), nullptr);
            EXPECT_EQ(read->getRoot()->getFirstChild(), nullptr);
            EXPECT_EQ(read->getRoot()->getDataObject(), nullptr);
        } else {
            EXPECT_EQ(read, nullptr);
        }
        if (read)
            read->release();
        stream->release();
        FArchive::releaseKeptObjects();
    }
}

TEST(GTreeArchiveTest, XmlRefusesDataObjectsThatAreEntriesOrTrees)
{
    GTree* tree = makeTree();
    FMemoryStream xml;
    {
        FXmlArchive archive(&xml, true);
        archive.addRoot("Tree", tree);
        ASSERT_TRUE(archive.writeRoots("Trees"));
    }
    tree->release();
    const std::string text(reinterpret_cast<const char*>(xml.getBuffer()), size_t(xml.getSize()));
    // The first data object in the file, a reference to a model, stands in for the others.
    const size_t at = text.find("name=\"DataObject\"");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t start = text.rfind('<', at);
    const size_t end = text.find("/>", at) + 2;
    ASSERT_EQ(text.substr(start, 4), "<obj");
    // The ID of the root entry, the first entry in the file.
    const size_t rootAt = text.find("class=\"GTreeEntry\"");
    ASSERT_NE(rootAt, std::string::npos);
    const size_t idAt = text.find("ID=\"", rootAt) + 4;
    const std::string rootId = text.substr(idAt, text.find('"', idAt) - idAt);
    struct Case {
        const char* what;
        std::string dataObject;
        bool loads;
    };
    const Case cases[] = {
        {"the model itself", text.substr(start, end - start), true},
        {"the root entry", "<obj name=\"DataObject\" ID=\"" + rootId + "\"/>", false},
        {"a new entry", "<obj class=\"GTreeEntry\" ID=\"900\" name=\"DataObject\"><int name=\"Flags\" value=\"0\"/></obj>", false},
        {"a tree", "<obj class=\"GTree\" ID=\"901\" name=\"DataObject\"><int name=\"Flags\" value=\"0\"/></obj>", false},
        {"a tree of a subclass", "<obj class=\"GContainerTree\" ID=\"902\" name=\"DataObject\"><int name=\"Flags\" value=\"0\"/></obj>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string changed = text.substr(0, start) + c.dataObject + text.substr(end);
        FMemoryStream in(reinterpret_cast<uint8_t*>(const_cast<char*>(changed.data())), int64_t(changed.size()));
        auto* loaded = new GTree;
        bool ok = false;
        {
            FXmlArchive archive(&in, false);
            archive.setClassFilter(&treeClasses());
            ok = archive.readElement("Trees") && archive.restoreRoot("Tree", loaded);
        }
        EXPECT_EQ(ok, c.loads) << changed;
        loaded->release();
        FArchive::releaseKeptObjects();
    }
}

}} // namespace
} // namespace lumetra
