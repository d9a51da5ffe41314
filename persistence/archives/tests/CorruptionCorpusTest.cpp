// Every prefix and many single-byte mutations of valid archives, RIFF containers and
// legacy sections: readers must fail cleanly (under the sanitizers: no fault, no leak),
// and a cut-short input must never read as complete.
#include "persistence/archives/fuzz/ArchiveReaders.h"

#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"
#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/archives/tests/LegacyWriter.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

// Releases a graph of test nodes that may hold cycles: every reachable counted node is
// kept alive, unlinked, then let go (uncounted members go with their one holder).
void releaseNodes(CmObject* root)
{
    std::vector<CmObject*> reached;
    std::set<CmObject*> seen;
    std::vector<CmObject*> todo{root};
    while (!todo.empty()) {
        CmObject* o = todo.back();
        todo.pop_back();
        if (!o || !seen.insert(o).second || !dynamic_cast<FShared*>(o))
            continue;
        o->retain();
        reached.push_back(o);
        if (auto* node = dynamic_cast<TNode*>(o)) {
            todo.push_back(node->left);
            todo.push_back(node->right);
        }
        if (auto* failing = dynamic_cast<TFailing*>(o))
            todo.push_back(failing->member);
    }
    for (CmObject* o : reached)
        if (auto* node = dynamic_cast<TNode*>(o))
            node->unlink();
    for (CmObject* o : reached)
        o->release();
    root->release();
}

class CorruptionCorpus : public ::testing::Test {
protected:
    void SetUp() override { fuzzing::graphReleaser() = &releaseNodes; }
    void TearDown() override { fuzzing::graphReleaser() = nullptr; }

    // A graph with sharing, a cycle, several classes and a stored memory stream.
    static CmObject* sampleGraph()
    {
        auto* root = new TNode(1);
        root->name = "root";
        auto* shared = new TDerived;
        shared->base = 2;
        auto* middle = new TNode(3);
        auto* blob = new FMemoryStream;
        blob->write("0123456789", 10);
        root->left = shared;
        shared->retain();
        root->right = middle;
        middle->left = shared;
        middle->right = new TNode(4);
        auto* last = static_cast<TNode*>(middle->right);
        last->left = blob;
        last->right = root; // a cycle back to the root
        root->retain();
        return root;
    }

    // complete: the prefix lengths that end at a record boundary and so read as whole
    // data; empty with checkPrefixes false for a format that cannot see a cut (legacy
    // windows fill what is missing with zeros).
    template <class Reader>
    static void corrupt(const Bytes& valid, Reader read, std::set<size_t> complete = {},
                        bool checkPrefixes = true)
    {
        ASSERT_TRUE(read(valid)) << "the valid sample must read";
        for (size_t n = 0; n < valid.size(); ++n) {
            const bool whole = read(Bytes(valid.begin(), valid.begin() + std::ptrdiff_t(n)));
            if (checkPrefixes && n > 0 && !complete.count(n)) {
                EXPECT_FALSE(whole) << "prefix " << n;
            }
        }
        for (size_t i = 0; i < valid.size(); ++i)
            for (uint8_t value : {uint8_t(valid[i] ^ 0xFF), uint8_t(0), uint8_t(0x80), uint8_t(valid[i] + 1)}) {
                Bytes bad = valid;
                bad[i] = value;
                read(bad); // any answer, as long as it is clean
            }
    }
};

TEST_F(CorruptionCorpus, BinaryArchives)
{
    CmObject* graph = sampleGraph();
    FMemoryStream s;
    std::set<size_t> complete;
    {
        FBinaryArchive out(&s, true);
        out.writeObject(graph, true);
        complete.insert(size_t(s.tell()));
        CmDate date(2451545);
        CmTime time(3661);
        out.writeObject(&date, false);
        complete.insert(size_t(s.tell()));
        out.writeObject(&time, false);
    }
    releaseNodes(graph);
    corrupt(bytesOf(s), [](const Bytes& b) { return fuzzing::readBinary(b.data(), b.size()); }, complete);
}

TEST_F(CorruptionCorpus, RiffContainers)
{
    CmObject* graph = sampleGraph();
    TBase version;
    FMemoryStream s;
    {
        FRiffFile file(&s);
        file.addRoot("Version", &version);
        file.addRoot("Arrangement1", graph);
        ASSERT_TRUE(file.write(int32_t(fourcc("Lmtp"))));
    }
    releaseNodes(graph);
    corrupt(bytesOf(s), [](const Bytes& b) { return fuzzing::readRiff(b.data(), b.size(), int32_t(fourcc("Lmtp"))); });
}

TEST_F(CorruptionCorpus, LegacySections)
{
    LegacyWriter w;
    w.begin({{"TBase", 4, 1}, {"TShortReader", -1, 0}});
    w.fixedObject(0, {5});
    w.end();
    w.begin({{"TGone", -1, 0}});
    w.object(1, {9, 8, 7});
    w.end();
    w.begin({});
    w.reference(1);
    w.end();
    corrupt(bytesOf(w.out), [](const Bytes& b) { return fuzzing::readLegacy(b.data(), b.size()); }, {}, false);
}

TEST_F(CorruptionCorpus, SimpleArchives)
{
    TBase a;
    TDerived d;
    FMemoryStream blob;
    blob.write("xyz", 3);
    FMemoryStream s;
    std::set<size_t> complete;
    {
        FSimpleArchive out(&s, true);
        for (CmObject* o : {static_cast<CmObject*>(&a), static_cast<CmObject*>(&d), static_cast<CmObject*>(&a),
                            static_cast<CmObject*>(&blob)}) {
            out.writeSharedObject(o);
            complete.insert(size_t(s.tell()));
        }
    }
    corrupt(bytesOf(s), [](const Bytes& b) { return fuzzing::readSimple(b.data(), b.size()); }, complete);
}

}} // namespace
} // namespace lumetra
