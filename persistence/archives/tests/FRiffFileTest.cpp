/*
 * Writes containers of named root objects into memory and checks them byte by byte, then reads
 * them back whole, extended by a foreign chunk or damaged. Each root is a pair of chunks, one with
 * the names and one with the object's data, behind a 12-byte header. Reading first collects the
 * roots; objects are made only when a root is restored. The last tests compare a direct save with
 * one through a small buffer, both when it succeeds and when the target is full.
 */
#include "persistence/archives/FRiffFile.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/streams/FBufferedStream.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

constexpr int32_t kForm = int32_t(fourcc("Lmtp"));

// Gives the bytes of a whole container. The roots are passed by address and the callers keep them
// on the stack, so they must live until write returns. Order 1 writes words high byte first, 0 low
// byte first.
Bytes writeContainer(std::initializer_list<std::pair<const char*, CmObject*>> roots, int16_t order = 1)
{
    FMemoryStream s;
    s.byteOrder = order;
    FRiffFile file(&s);
    for (auto [name, object] : roots)
        file.addRoot(name, object);
    EXPECT_TRUE(file.write(kForm));
    return bytesOf(s);
}

TEST(FRiffFile, HeaderInBothByteOrdersAndTheEmptyContainer)
{
    // The length word leaves out the 12 header bytes, so a container without roots stores 0. In
    // the other byte order the four-character codes are turned round as well.
    EXPECT_EQ(writeContainer({}), (Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'L', 'm', 't', 'p'}));
    EXPECT_EQ(writeContainer({}, 0), (Bytes{'F', 'F', 'I', 'R', 0, 0, 0, 0, 'p', 't', 'm', 'L'}));
}

TEST(FRiffFile, RootChunkLayoutAndLength)
{
    TShortReader version; // a class name of 12 characters
    // The root chunk's body starts at 20 and takes 8 + 7 + 12 = 27 bytes: two length words, the
    // name and the class name. The next chunk therefore starts at 47 and its data at 55.
    const Bytes bytes = writeContainer({{"Version", &version}});
    EXPECT_EQ(loadBE32(&bytes[4]), uint32_t(bytes.size() - 12));
    EXPECT_EQ(loadBE32(&bytes[12]), fourcc("ROOT"));
    EXPECT_EQ(loadBE32(&bytes[16]), 8u + 7 + 12); // no pad byte
    EXPECT_EQ(loadBE32(&bytes[20]), 7u);
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 31), "Version");
    EXPECT_EQ(loadBE32(&bytes[31]), 12u);
    EXPECT_EQ(loadBE32(&bytes[47]), fourcc("ARCH")); // directly after the odd-length chunk
    EXPECT_EQ(loadBE32(&bytes[51]), uint32_t(bytes.size() - 55));
}

TEST(FRiffFile, RootsAreRestoredInAnyOrderAndForeignChunksSkipped)
{
    TNode a(1), b(2), dup(3);
    Bytes bytes = writeContainer({{"Arrangement1", &a}, {"Devices", &b}, {"Devices", &dup}});
    // A foreign chunk after the first pair.
    const size_t firstPairEnd = 12 + 8 + loadBE32(&bytes[16]) + 8 + loadBE32(&bytes[12 + 8 + loadBE32(&bytes[16]) + 4]);
    // Three data bytes with no pad byte: the chunk takes 11 bytes, and the next one starts at an
    // odd distance.
    const Bytes foreign = {'J', 'U', 'N', 'K', 0, 0, 0, 3, 1, 2, 3};
    bytes.insert(bytes.begin() + std::ptrdiff_t(firstPairEnd), foreign.begin(), foreign.end());
    // The insertion made the container 11 bytes longer, so its length has to be stored again to
    // cover the last pair.
    storeBE32(&bytes[4], uint32_t(bytes.size() - 12));

    FAutoRelease hold(streamOver(bytes));
    FRiffFile file(static_cast<FStream*>(hold.get()));
    ASSERT_TRUE(file.read(kForm));
    ASSERT_EQ(file.getRootCount(), 3);
    // Of two roots with the same name the first is found, so the value restored below is 2 and not
    // 3.
    EXPECT_EQ(file.findRoot("Devices"), 1);
    EXPECT_EQ(file.getRoot(2)->className, "TNode");
    EXPECT_EQ(file.getRoot(3), nullptr);
    // Restored against the order of writing, so each root has to find its own data and not rely on
    // where the stream stands.
    FAutoRelease devices(file.restoreRoot("Devices"));
    FAutoRelease arrangement(file.restoreRoot("Arrangement1"));
    ASSERT_NE(devices.get(), nullptr);
    ASSERT_NE(arrangement.get(), nullptr);
    EXPECT_EQ(static_cast<TNode*>(devices.get())->value, 2);
    EXPECT_EQ(static_cast<TNode*>(arrangement.get())->value, 1);
    EXPECT_EQ(file.restoreRoot("Pool1"), nullptr);
}

TEST(FRiffFile, RefusesOtherFormsAndDamagedLengths)
{
    TNode a(1);
    const Bytes good = writeContainer({{"Version", &a}});
    struct Case {
        const char* what;
        // Words are stored big-endian at these offsets: 0 magic, 4 container length, 8 form, 16
        // length of the first chunk, 20 length of its name.
        std::vector<std::pair<size_t, uint32_t>> patches; // offset, value
    } cases[] = {
        {"RIFX", {{0, fourcc("RIFX")}}},
        {"another form", {{8, fourcc("Othr")}}},
        {"negative chunk length", {{16, 0xFFFFFFF0u}}},
        {"chunk longer than the container", {{16, 0x7FFFFFF0u}}},
        {"container longer than the data", {{4, 0x7FFFFFFFu}}},
        {"name longer than its chunk", {{20, 1000}}},
        // Lengths that agree with each other but not with the data: nothing of that size
        // may be allocated.
        {"name longer than the data", {{4, 0x7FFFFFF0u}, {16, 0x7FFFFF00u}, {20, 0x7FFFF000u}}},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        for (auto [offset, value] : c.patches)
            storeBE32(&bad[offset], value);
        FAutoRelease hold(streamOver(bad));
        FRiffFile file(static_cast<FStream*>(hold.get()));
        EXPECT_FALSE(file.read(kForm)) << c.what;
        EXPECT_EQ(file.restoreRoot("Version"), nullptr) << c.what;
    }
}

// Projects are saved through a buffered stream: the length patches must land.
TEST(FRiffFile, WritingThroughABufferedStreamGivesTheDirectBytes)
{
    TNode a(1), b(2);
    a.name = "a name long enough to cross several blocks of the small buffer";
    const Bytes direct = writeContainer({{"Version", &a}, {"Pool1", &b}});
    FMemoryStream target;
    {
        // With 16-byte blocks the chunk starts have long gone to the target when their lengths
        // become known, so the writer has to seek back behind the current block.
        FBufferedStream buffered(&target, 16, true);
        FRiffFile file(&buffered);
        file.addRoot("Version", &a);
        file.addRoot("Pool1", &b);
        ASSERT_TRUE(file.write(kForm));
        buffered.flush();
    }
    EXPECT_EQ(bytesOf(target), direct);
}

// A full disk fails the save through the buffered stream as it fails the direct one.
TEST(FRiffFile, AFullTargetFailsTheSaveThroughABufferedStream)
{
    TNode a(1), b(2);
    a.name = "a name long enough to cross several blocks of the small buffer";
    const size_t whole = writeContainer({{"Version", &a}, {"Pool1", &b}}).size();
    ASSERT_GT(whole, 64u);
    // Too small by far, and by the last byte only.
    for (size_t room : {size_t(64), whole - 1, whole}) {
        std::vector<uint8_t> block(room);
        // A stream over a block of fixed size stands in for the full disk. At one byte less than
        // the whole, only the very end of the save fails.
        FMemoryStream direct(block.data(), int64_t(room));
        FRiffFile directFile(&direct);
        directFile.addRoot("Version", &a);
        directFile.addRoot("Pool1", &b);
        const bool directOk = directFile.write(kForm);
        EXPECT_EQ(directOk, room == whole) << room;

        FMemoryStream target(block.data(), int64_t(room));
        FBufferedStream buffered(&target, 16, true);
        FRiffFile file(&buffered);
        file.addRoot("Version", &a);
        file.addRoot("Pool1", &b);
        // Write alone can succeed while the last bytes still wait in the buffer. Their failure
        // shows only after the flush, so the result has to be joined with hasWriteFailed.
        bool ok = file.write(kForm);
        buffered.flush();
        ok = ok && !buffered.hasWriteFailed();
        EXPECT_EQ(ok, directOk) << room;
    }
}

}} // namespace
} // namespace lumetra
