/*
 * Saves small projects, takes the written container apart into chunks, rebuilds it with changes,
 * and checks how reading, saving, opening and automatic backup respond. readDocument calls the
 * container reader on bytes in memory, while open and save take the whole path through files and
 * alerts. Faults enter a save at two points: a stream wrapper acts during the writing, a hook
 * changes the finished file before it is read back. Both are settings of the shared PProjectFiles
 * instance, so they are set before the save they should affect and cleared before one that must
 * succeed.
 */
#include "model/MProject.h"
#include "model/MRoot.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FShared.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PAppVersion.h"
#include "persistence/files/ProgramFileTypes.h"
#include "project/document/PArrangeSetup.h"
#include "midi/setup/PDrumMap.h"
#include "project/document/PDrumMapPool.h"
#include "transport/TGTransport.h"
#include "project/document/tests/ProjectTestSupport.h"

#include <algorithm>
#include <optional>
#include <random>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Bytes;
using test::be32;

// One tagged piece of a container without its 8 header bytes. The length is not kept: containerOf
// takes it from the data's size, so a test may grow or cut the data and still get correct framing.
struct Chunk {
    std::string tag;
    Bytes data;
};

// The chunks of a container, as the file holds them.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    // The first chunk follows 12 bytes of header: tag, length and form. The function expects a
    // whole container whose chunk lengths stay inside the file, and fewer than 8 bytes left over
    // end the walk.
    size_t at = 12;
    while (at + 8 <= file.size()) {
        Chunk chunk;
        chunk.tag.assign(reinterpret_cast<const char*>(&file[at]), 4);
        // Lengths are stored with the highest byte first and count the data alone. The next chunk
        // begins right after the data, with no padding for odd lengths: 3 bytes of data move the
        // position by 11.
        const uint32_t length = be32(file, at + 4);
        chunk.data.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        chunks.push_back(std::move(chunk));
        at += 8 + length;
    }
    return chunks;
}

// The reverse of chunksOf. The form must have at least four characters, of which four are copied.
// lengthAdjust falsifies only the container's own length; the chunks keep their true lengths.
Bytes containerOf(const std::vector<Chunk>& chunks, const char* form = "SORV", int32_t lengthAdjust = 0)
{
    Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0};
    // The form written in place: GCC 12 misreads an insert that grows the header (-Warray-bounds).
    std::copy(form, form + 4, file.begin() + 8);
    for (const Chunk& chunk : chunks) {
        file.insert(file.end(), chunk.tag.begin(), chunk.tag.end());
        file.resize(file.size() + 4);
        test::putBe32(file, file.size() - 4, uint32_t(chunk.data.size()));
        file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    }
    // The stored length leaves out the whole 12-byte header. The sum is made in signed 64 bits so
    // that an adjustment of -1 subtracts before the value is narrowed to the unsigned field.
    test::putBe32(file, 4, uint32_t(int64_t(file.size()) - 12 + lengthAdjust));
    return file;
}

// A ROOT chunk starts with a four-byte count and the name's characters, without a closing zero.
// For "Arrangement1" the count is 12, the name fills bytes 4 to 15 and the class name's count
// follows at 16.
std::string rootName(const Chunk& chunk)
{
    const uint32_t n = be32(chunk.data, 0);
    return std::string(reinterpret_cast<const char*>(&chunk.data[4]), n);
}

// The document read from bytes in memory, or none.
PArrangement* readDocument(const Bytes& bytes, bool* tooNew = nullptr, std::string* version = nullptr)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    // The reader needs places for both answers, so locals take them and a caller may leave out
    // either pointer. The caller owns the returned document and has to release it.
    bool newer = false;
    std::string text;
    PArrangement* document = PProjectFiles::readContainer(*stream, newer, text);
    stream->release();
    if (tooNew)
        *tooNew = newer;
    if (version)
        *version = text;
    return document;
}

// Sets the stored class version of a class definition in the bytes.
void setStoredVersion(Bytes& bytes, const char* className, int16_t version)
{
    // The search includes the closing zero. An archive stores it with the class name, a ROOT chunk
    // does not, so "PArrangement" is found in its class definition and not in the root before it.
    // The version's two bytes follow, high byte first: 13 bytes after the match for this name.
    const size_t n = std::strlen(className) + 1;
    auto at = std::search(bytes.begin(), bytes.end(), className, className + n);
    ASSERT_NE(at, bytes.end());
    const size_t offset = size_t(at - bytes.begin()) + n;
    bytes[offset] = uint8_t(version >> 8);
    bytes[offset + 1] = uint8_t(version);
}

class ProjectFileTest : public test::ProjectFilesFixture {
protected:
    // A saved project with texts, and its bytes.
    Bytes savedProject(const std::filesystem::path& file)
    {
        // The document stays in the fixture's list after saving. Tests that go on to change and
        // save it again fetch it with documents.back().
        PArrangement* document = makeDocument();
        document->setAuthor("Ann");
        document->setCompany("Works");
        document->setDefaultTitle("Tune");
        EXPECT_TRUE(save(document, file));
        return test::readBytes(file);
    }
};

TEST_F(ProjectFileTest, AnEmptyProjectHasTheContainersExactLayout)
{
    const Bytes file = savedProject(projectFile());
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(be32(file, 4), file.size() - 12);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "SORV");
    const std::vector<Chunk> chunks = chunksOf(file);
    // Headless there is no device setup and no layout: the document, then the version.
    ASSERT_EQ(chunks.size(), 4u);
    const char* names[] = {"Arrangement1", "Version"};
    const char* classes[] = {"PArrangement", "PAppVersion"};
    // Chunks come in pairs, a ROOT that names the object and the ARCH that holds it. Round 0 looks
    // at chunks 0 and 1, round 1 at chunks 2 and 3.
    for (int i = 0; i < 2; ++i) {
        const Chunk& root = chunks[size_t(2 * i)];
        EXPECT_EQ(root.tag, "ROOT");
        EXPECT_EQ(rootName(root), names[i]);
        // n and m are the two counts. With n = 12 the second count lies at byte 16 and the class
        // name at byte 20, which leaves 8 + n + m bytes in all.
        const uint32_t n = be32(root.data, 0);
        const uint32_t m = be32(root.data, 4 + n);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&root.data[8 + n]), m), classes[i]);
        // Exactly the two counted strings.
        EXPECT_EQ(root.data.size(), 8 + n + m);
        EXPECT_EQ(chunks[size_t(2 * i + 1)].tag, "ARCH");
    }
    // The version record closes the file: its three texts and 101.
    const Bytes tail(file.end() - 4, file.end());
    // The file version is the last thing in the file, highest byte first, and 0x65 is 101. Later
    // tests overwrite just these four bytes to make a file too new.
    EXPECT_EQ(tail, (Bytes{0, 0, 0, 0x65}));
    const std::string text(file.begin(), file.end());
    // Each count includes the text's closing zero: 11 letters and the zero make 0x0C. The literal
    // is split before "Feb" because F and e are hex digits and would be taken into the escape.
    EXPECT_NE(text.find(std::string("\0\0\0\x0CLumetra Kiv\0\0\0\0\x0FVersion 1.0.10\0\0\0\0\x0C" "Feb 20 2006\0", 47)),
              std::string::npos);
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(ProjectFileTest, AnOddLengthRootNameIsFollowedDirectlyByTheNextHeader)
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 1;
    PAppVersion version = PAppVersion::current();
    {
        // The container is gone before the bytes are counted, while the version object it refers
        // to is declared outside and outlives it.
        FRiffFile container(stream);
        container.addRoot("Odd", &version);
        ASSERT_TRUE(container.write(PProjectFiles::kForm));
    }
    Bytes bytes(size_t(stream->getSize()));
    stream->rewind();
    stream->read(bytes.data(), int64_t(bytes.size()));
    stream->release();
    // 'ROOT', length 4 + 3 + 4 + 11, then 'ARCH' at once.
    EXPECT_EQ(be32(bytes, 16), 22u);
    // The name starts at 24, after 12 bytes of container header, 8 of chunk header and 4 of its
    // own count. A padding byte after its three letters would have made the length 23.
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 44).substr(0, 3), "Odd");
    // The next tag is looked for at 12 + 8 + 22 = 42, the first byte after the root's data.
    EXPECT_EQ(std::string(bytes.begin() + 12 + 8 + 22, bytes.begin() + 12 + 8 + 22 + 4), "ARCH");
}

TEST_F(ProjectFileTest, TheReaderTakesRootsInAnyOrderAndRefusesDamage)
{
    const std::vector<Chunk> saved = chunksOf(savedProject(projectFile()));
    ASSERT_EQ(saved.size(), 4u);
    Chunk foreign{"JUNK", Bytes{1, 2, 3}};
    Chunk version101 = saved[3];
    Chunk version102 = saved[3];
    // One above the 101 that the program writes, and so the lowest version it has to refuse.
    test::putBe32(version102.data, version102.data.size() - 4, 102);

    // A refusal for age and a refusal for damage are told apart: tooNew is set only for version
    // 102. Foreign chunks are allowed around a pair but not inside it, because the data must
    // follow its root directly. An adjustment of 4 stores the size less 8, the usual RIFF count,
    // which is refused here.
    const struct {
        const char* what;
        Bytes bytes;
        bool opens;
        bool tooNew;
    } cases[] = {
        {"as written", containerOf(saved), true, false},
        {"version first", containerOf({saved[2], saved[3], saved[0], saved[1]}), true, false},
        {"foreign chunks between the pairs", containerOf({foreign, saved[0], saved[1], foreign, saved[2], saved[3], foreign}),
         true, false},
        {"a foreign chunk between root and data", containerOf({saved[0], foreign, saved[1], saved[2], saved[3]}), false,
         false},
        {"no version root", containerOf({saved[0], saved[1]}), true, false},
        {"file version 102", containerOf({saved[0], saved[1], saved[2], version102}), false, true},
        {"file version 101", containerOf({saved[0], saved[1], saved[2], version101}), true, false},
        {"length minus 8", containerOf(saved, "SORV", 4), false, false},
        {"length one short", containerOf(saved, "SORV", -1), false, false},
        {"length one long", containerOf(saved, "SORV", 1), false, false},
        {"another form", containerOf(saved, "SORW"), false, false},
        {"no document root", containerOf({saved[2], saved[3]}), false, false},
        {"root data with a byte more is passed over", [&] {
             // The extra byte lies behind the two counted strings, and containerOf counts it in
             // the chunk's length. The framing is therefore sound and only the root's content has
             // a surplus.
             Chunk root = saved[0];
             root.data.push_back(0);
             return containerOf({root, saved[1], saved[2], saved[3]});
         }(), true, false},
    };
    for (const auto& c : cases) {
        bool tooNew = false;
        std::string version;
        PArrangement* document = readDocument(c.bytes, &tooNew, &version);
        EXPECT_EQ(document != nullptr, c.opens) << c.what;
        EXPECT_EQ(tooNew, c.tooNew) << c.what;
        if (c.tooNew) {
            // The version text comes back although there is no document, since the message about a
            // too new file needs it.
            EXPECT_EQ(version, "Version 1.0.10");
        }
        if (document) {
            // A text from the saved project shows that the document was filled from the data and
            // not merely created.
            EXPECT_STREQ(document->getAuthor().text(), "Ann") << c.what;
            document->release();
        }
    }
}

TEST_F(ProjectFileTest, ATooNewFileIsRefusedWithItsVersion)
{
    std::vector<Chunk> chunks = chunksOf(savedProject(projectFile()));
    // Chunk 3 is the data of the version record, whose last four bytes are the file version. Its
    // texts stay as they were, so the message below shows the same version for the file and for
    // the program.
    test::putBe32(chunks[3].data, chunks[3].data.size() - 4, 102);
    test::writeBytes(projectFile("New.lpr"), containerOf(chunks));
    EXPECT_EQ(open(projectFile("New.lpr")), nullptr);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Project \"New.lpr\" is Version 1.0.10.\nVersion 1.0.10 of Lumetra Kiv cannot load it.");
    // A file that is no project at all.
    test::writeBytes(projectFile("Bad.lpr"), Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'S', 'O', 'R', 'W'});
    // These 12 bytes carry a wrong form and also a length of 4 where the size less 12 is 0. The
    // message names the form, so that is what gets reported when both are off.
    EXPECT_EQ(open(projectFile("Bad.lpr")), nullptr);
    EXPECT_EQ(messages().back(), "Invalid project file \"Bad.lpr\" !\nIt is a container of another kind.");
    // A file that is not there gets its own wording and is not called invalid.
    EXPECT_EQ(open(projectFile("Missing.lpr")), nullptr);
    EXPECT_EQ(messages().back(), "Can not open project file \"Missing.lpr\" !");
}

// A project whose arrangement cannot be read says which program wrote it.
TEST_F(ProjectFileTest, AnUnreadableArrangementNamesTheProgramThatWroteIt)
{
    std::vector<Chunk> chunks = chunksOf(savedProject(projectFile()));
    ASSERT_EQ(chunks.size(), 4u);
    // Only the archive is cut. containerOf writes the shorter length, so the chunks behind it can
    // still be found and the version record can supply the program's name for the message.
    chunks[1].data.resize(chunks[1].data.size() / 2);
    test::writeBytes(projectFile("Cut.lpr"), containerOf(chunks));
    EXPECT_EQ(open(projectFile("Cut.lpr")), nullptr);
    ASSERT_FALSE(messages().empty());
    const std::string said = messages().back();
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the
    // message starts with this text.
    EXPECT_EQ(said.rfind("Invalid project file \"Cut.lpr\" !\n", 0), 0u) << said;
    EXPECT_NE(said.find("(the file was written by Lumetra Kiv Version 1.0.10)."), std::string::npos) << said;
    // Without a version record nothing is claimed.
    test::writeBytes(projectFile("Bare.lpr"), containerOf({chunks[0], chunks[1]}));
    EXPECT_EQ(open(projectFile("Bare.lpr")), nullptr);
    EXPECT_EQ(messages().back().find("written by"), std::string::npos) << messages().back();
}

TEST_F(ProjectFileTest, EveryPrefixOfAProjectFailsCleanly)
{
    const Bytes file = savedProject(projectFile());
    // The lengths run from the empty file to one byte short of the whole; the whole file is left
    // out because it opens.
    for (size_t n = 0; n < file.size(); ++n) {
        Bytes prefix(file.begin(), file.begin() + long(n));
        PArrangement* document = readDocument(prefix);
        EXPECT_EQ(document, nullptr) << n;
        if (document)
            document->release();
    }
}

TEST_F(ProjectFileTest, DocumentVersionsDecideTheTexts)
{
    const Bytes file = savedProject(projectFile());
    for (int16_t version = 0; version <= 3; ++version) {
        Bytes bytes = file;
        // Only the version number changes, the stored data remains that of the current class.
        // Version 0 makes the reader leave the texts alone and 1 to 3 make it take them, and in
        // each case the document still opens.
        setStoredVersion(bytes, "PArrangement", version);
        PArrangement* document = readDocument(bytes);
        ASSERT_NE(document, nullptr) << version;
        // The text may be null or empty when nothing was read, and the check for version 0 accepts
        // both.
        const char* author = document->getAuthor().text();
        if (version == 0) {
            EXPECT_TRUE(!author || !*author);
            EXPECT_TRUE(document->getDefaultTitle().isEmpty());
        } else {
            EXPECT_STREQ(author, "Ann") << version;
            EXPECT_STREQ(document->getCompany().text(), "Works");
            EXPECT_STREQ(document->getDefaultTitle().text(), "Tune");
        }
        // The root is the document's and lies in the list of open projects.
        EXPECT_EQ(document->getRoot()->getOwner(), static_cast<MRootOwner*>(document));
        EXPECT_EQ(MProject::instance().getRootAt(0), document->getRoot());
        document->release();
    }
}

TEST_F(ProjectFileTest, DrumMapsAreMadeForNewAndMissingPools)
{
    PArrangement* fresh = makeDocument();
    // The pool hangs on the root as a plain attribute object, so the cast also checks that the key
    // leads to the right class.
    auto* pool = dynamic_cast<PDrumMapPool*>(fresh->getRoot()->getAttributes().getObject(PArrangement::kDrumMapsKey));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->countMaps(), 1);
    EXPECT_STREQ(pool->getMapAt(1)->getName(), "GM Map");
    // Read from the lowest byte up, 44 4D 41 50 spells DMAP.
    EXPECT_EQ(PArrangement::kDrumMapsKey, 0x50414D44u); // 'D' in the lowest byte
    EXPECT_EQ(PArrangement::kLayoutKey, 2036419671u);

    // A root stored without 'DMAP' gets an empty pool.
    fresh->getRoot()->getAttributes().remove(PArrangement::kDrumMapsKey);
    ASSERT_TRUE(save(fresh, projectFile()));
    PArrangement* read = readDocument(test::readBytes(projectFile()));
    ASSERT_NE(read, nullptr);
    auto* empty = dynamic_cast<PDrumMapPool*>(read->getRoot()->getAttributes().getObject(PArrangement::kDrumMapsKey));
    ASSERT_NE(empty, nullptr);
    // No GM map is put in when the stored root had no pool. Only a new project starts with one.
    EXPECT_EQ(empty->countMaps(), 0);
    read->release();
}

TEST_F(ProjectFileTest, SavingSetsNoModifiedFlagButIsModifiedStaysTrue)
{
    PArrangement* document = makeDocument();
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->needsSave());
    ASSERT_TRUE(save(document, projectFile()));
    // isModified cannot tell a saved project from an unsaved one, as it is true before and after
    // the save. needsSave is the one that changes, and setModified turns it on again.
    EXPECT_TRUE(document->isModified());
    EXPECT_FALSE(document->needsSave());
    document->setModified();
    EXPECT_TRUE(document->needsSave());
}

// Passes writes to the file until the k-th, which fails; optionally kills the process.
class FailingStream : public FStream {
public:
    // failAt counts write calls from 1. With -1 the counter never meets it, so the stream only
    // counts and lets everything through. The target is retained here and released in the
    // destructor.
    FailingStream(FStream* target, int32_t failAt, bool kill) : target_(target), failAt_(failAt), kill_(kill)
    {
        target_->retain();
        // The byte order belongs to each stream object. Callers see the wrapper and not its
        // target, so the wrapper needs the setting itself.
        byteOrder = 1;
    }
    ~FailingStream() override { target_->release(); }
    CmObject* clone() const override { return nullptr; }
    int64_t read(void* buffer, int64_t count) override { return target_->read(buffer, count); }
    // Exactly one call fails; later ones reach the target again. A save that overlooked the one
    // failure would therefore leave a file with a gap in it.
    int64_t write(const void* buffer, int64_t count) override
    {
        if (++calls_ == failAt_) {
            if (kill_)
                ::raise(SIGKILL);
            // Nothing has been passed on, and 0 reports that none of the bytes were written. In
            // the killing variant this line is not reached, because SIGKILL ends the process
            // without destructors or a last flush.
            return 0;
        }
        return target_->write(buffer, count);
    }
    int64_t seek(int64_t offset, int32_t mode) override { return target_->seek(offset, mode); }
    int64_t tell() override { return target_->tell(); }
    void rewind() override { target_->rewind(); }
    void flush() override { target_->flush(); }
    int32_t calls() const { return calls_; }

private:
    FStream* target_;
    int32_t failAt_;
    bool kill_;
    int32_t calls_ = 0;
};

TEST_F(ProjectFileTest, AWriteFailingAtAnyCallLeavesTheOldFile)
{
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    // The new author makes the document differ from the file on disk, so a replaced file could not
    // pass for the old one.
    document->setAuthor("Someone else");
    // Count the calls a save makes.
    FailingStream* last = nullptr;
    PProjectFiles::instance().setWriteWrapperForTesting([&](FStream* file) {
        last = new FailingStream(file, -1, false);
        // The extra reference keeps the stream alive after the save has let go of it, so that its
        // count can still be read. It is given back right after that.
        last->retain();
        return last;
    });
    ASSERT_TRUE(save(document, projectFile("Count.lpr")));
    // The same document is saved in the rounds below, so this total covers each of their write
    // calls.
    const int32_t total = last->calls();
    last->release();
    ASSERT_GT(total, 0);
    // The rounds fail the first call, then the second, and so on to the last. The alerts are
    // cleared in each, because the check below expects exactly one.
    for (int32_t k = 1; k <= total; ++k) {
        alerts.clear();
        PProjectFiles::instance().setWriteWrapperForTesting(
            [k](FStream* file) -> FStream* { return new FailingStream(file, k, false); });
        EXPECT_FALSE(save(document, projectFile())) << k;
        EXPECT_EQ(test::readBytes(projectFile()), old) << k;
        // Count.lpr is left from the counting run. Nothing else may appear beside the two files,
        // which rules out a forgotten temporary file.
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Count.lpr", "Song.lpr"})) << k;
        ASSERT_EQ(alerts.records().size(), 1u);
        const std::string& message = alerts.records()[0].request.message;
        EXPECT_EQ(message.rfind("The project could not be saved, because:\n", 0), 0u) << message;
        EXPECT_NE(message.find("\nThe previous version of the project has been left unchanged."), std::string::npos);
    }
    // A new file that fails says that no project was made, and leaves nothing.
    alerts.clear();
    PProjectFiles::instance().setWriteWrapperForTesting(
        [](FStream* file) -> FStream* { return new FailingStream(file, 1, false); });
    EXPECT_FALSE(save(document, projectFile("Fresh.lpr")));
    EXPECT_FALSE(std::filesystem::exists(projectFile("Fresh.lpr")));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find("\nNo new project could be created."), std::string::npos);
}

// Writes all it is given, but with the byte at one place of the file changed.
class GarblingStream : public FStream {
public:
    // The position is counted from the start of the file, not within a single write. The wrapper
    // holds its own reference to the target.
    GarblingStream(FStream* target, int64_t at) : target_(target), at_(at)
    {
        target_->retain();
        byteOrder = 1;
    }
    ~GarblingStream() override { target_->release(); }
    CmObject* clone() const override { return nullptr; }
    int64_t read(void* buffer, int64_t count) override { return target_->read(buffer, count); }
    int64_t write(const void* buffer, int64_t count) override
    {
        // The position before writing tells which part of the file this call covers. If the byte
        // at 8 is to change and a call writes 12 bytes from 0, index 8 - 0 = 8 of the buffer is
        // the one.
        const int64_t here = target_->tell();
        if (at_ < here || at_ >= here + count)
            return target_->write(buffer, count);
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + count);
        // XOR with a value other than zero changes the byte whatever it was. The caller's buffer
        // is constant, so this happens in a copy, and the returned count gives no sign of the
        // change.
        bytes[size_t(at_ - here)] ^= 0x5a;
        return target_->write(bytes.data(), count);
    }
    int64_t seek(int64_t offset, int32_t mode) override { return target_->seek(offset, mode); }
    int64_t tell() override { return target_->tell(); }
    void rewind() override { target_->rewind(); }
    void flush() override { target_->flush(); }

private:
    FStream* target_;
    int64_t at_;
};

// A save reads back what it wrote before it replaces the old file: a file that would not
// open again is never put in its place, and the alert says why.
TEST_F(ProjectFileTest, ASaveThatDoesNotReadBackKeepsTheOldFile)
{
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    document->setAuthor("Someone else");
    // Byte 0 belongs to the container's tag and byte 8 to its form, so each case trips a different
    // check and has its own reason in the alert.
    const struct {
        int64_t at;
        const char* why;
    } cases[] = {
        {0, "The written file does not read back: it has no container header."},
        {8, "The written file does not read back: it is a container of another kind."},
    };
    for (const auto& c : cases) {
        alerts.clear();
        PProjectFiles::instance().setWriteWrapperForTesting(
            [at = c.at](FStream* file) -> FStream* { return new GarblingStream(file, at); });
        EXPECT_FALSE(save(document, projectFile())) << c.at;
        EXPECT_EQ(test::readBytes(projectFile()), old) << c.at;
        // The rejected file is gone too: only the project itself remains in the folder.
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.lpr"})) << c.at;
        ASSERT_EQ(alerts.records().size(), 1u) << c.at;
        EXPECT_EQ(alerts.records()[0].request.message,
                  std::string("The project could not be saved, because:\n") + c.why +
                      "\nThe previous version of the project has been left unchanged.");
    }
    // Written as it should be, the same save goes through.
    PProjectFiles::instance().setWriteWrapperForTesting(nullptr);
    alerts.clear();
    EXPECT_TRUE(save(document, projectFile()));
    EXPECT_TRUE(alerts.records().empty());
    // The saved bytes now differ from the old ones because the new author went in, which shows
    // that the earlier rounds had something to lose.
    EXPECT_NE(test::readBytes(projectFile()), old);
}

// A save the system stops (here the file size limit, as a full disk would) names the
// system's reason in its alert.
TEST_F(ProjectFileTest, AFailedSaveGivesTheSystemsReason)
{
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    // The 9000 letters push the file past the limit of 4096 bytes set below.
    document->setAuthor(std::string(9000, 'x').c_str());
    // The limit applies to a whole process, and an ordinary user cannot raise a lowered hard limit
    // again. The child takes it on and the test program stays as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
        // process, so the save gets an error it can report.
        const struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = save(document, projectFile());
        const std::string message = alerts.records().empty() ? "" : alerts.records()[0].request.message;
        // The expected text is built from strerror so that it fits the wording of the system the
        // test runs on.
        const std::string reason = std::string("(") + std::strerror(EFBIG) + ").";
        // Checks made in the child would not reach the parent's results. The verdict travels in
        // the exit code, the message goes to stderr, and _exit leaves without destroying the
        // fixture that the parent still uses.
        std::fprintf(stderr, "%s\n", message.c_str());
        ::_exit(!saved && message.find(reason) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the alert gave no system reason";
    // The parent reads the folder it shares with the child, so this checks what the failed save
    // left on disk.
    EXPECT_EQ(test::readBytes(projectFile()), old);
}

TEST_F(ProjectFileTest, AKilledSaveLeavesTheOldOrTheNewFile)
{
    // Enough tracks' worth of bytes that the buffer is written out more than once.
    PArrangement* document = makeDocument();
    document->setAuthor(std::string(9000, 'a').c_str());
    ASSERT_TRUE(save(document, projectFile()));
    const Bytes old = test::readBytes(projectFile());
    document->setAuthor(std::string(9000, 'b').c_str());
    // A complete save under another name supplies the exact bytes that the last round has to
    // produce. The file is then removed so that it does not stand in the folder during the rounds.
    ASSERT_TRUE(save(document, projectFile("New.lpr")));
    const Bytes fresh = test::readBytes(projectFile("New.lpr"));
    std::filesystem::remove(projectFile("New.lpr"));
    ASSERT_NE(old, fresh);

    FailingStream* counter = nullptr;
    PProjectFiles::instance().setWriteWrapperForTesting([&](FStream* file) {
        counter = new FailingStream(file, -1, false);
        counter->retain();
        return counter;
    });
    ASSERT_TRUE(save(document, projectFile("Count.lpr")));
    // The count sets the range of the loop: one round for each write call and one more in which no
    // call is hit.
    const int32_t total = counter->calls();
    counter->release();
    std::filesystem::remove(projectFile("Count.lpr"));

    // Killed inside each write call, and once after the last (the save then completes).
    for (int32_t k = 1; k <= total + 1; ++k) {
        // Each round starts from the old file, whatever the round before left behind.
        test::writeBytes(projectFile(), old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The wrapper is set in the child alone. The parent's instance is a separate copy
            // after the fork and keeps its own setting.
            PProjectFiles::instance().setWriteWrapperForTesting(
                [k](FStream* file) -> FStream* { return new FailingStream(file, k, true); });
            const bool saved = save(document, projectFile());
            ::_exit(saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const Bytes now = test::readBytes(projectFile());
        // Up to the last write the old file must still be in place, so the replacement can only
        // come after all data is written. In round total + 1 the call number is never reached and
        // the save finishes.
        if (k <= total) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << k;
            EXPECT_EQ(now, old) << k;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(now, fresh);
        }
        // Whichever of the two files is there, it has to open as a project.
        PArrangement* read = readDocument(now);
        EXPECT_NE(read, nullptr) << k;
        if (read)
            read->release();
        // The killed child's temporary file is all that may be left; remove it.
        for (const std::string& name : folderEntries())
            if (name[0] == '.')
                std::filesystem::remove(projectFolder() / name);
    }
}

TEST_F(ProjectFileTest, AReadOnlyProjectIsOverwrittenOrSavedAsNew)
{
    savedProject(projectFile());
    PArrangement* document = documents.back();
    std::filesystem::permissions(projectFile(), std::filesystem::perms::owner_read);
    if (::access(projectFile().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running as a user who may write any file";
    // These checks need a user whom the missing write permission really stops; for one who may
    // write anyway the test is skipped before this line.
    const Bytes old = test::readBytes(projectFile());
    alerts.press("Cancel");
    EXPECT_FALSE(save(document, projectFile()));
    EXPECT_EQ(messages().back(), "The project file is read only!\nDo you want to overwrite it or create a new file?");

    alerts.press("New");
    document->setPath(new FNPath(projectFile().c_str(), kPathFile));
    // The document holds the path by itself after setPath, so the reference from new is given up
    // here.
    document->getPath()->release();
    EXPECT_TRUE(PProjectFiles::instance().saveProject(document, nullptr));
    EXPECT_EQ(test::readBytes(projectFile()), old);
    EXPECT_TRUE(std::filesystem::exists(projectFile("Song-01.lpr")));
    // "New" leaves the read-only file alone, takes the next free name and moves the document over
    // to it: Song becomes Song-01.
    EXPECT_STREQ(document->getPath()->getName(), "Song-01.lpr");

    // Overwriting replaces the contents; the file keeps its own permission bits (the file
    // system cannot change access rights).
    document->setAuthor("Overwritten");
    alerts.press("Overwrite");
    EXPECT_TRUE(save(document, projectFile()));
    PArrangement* read = readDocument(test::readBytes(projectFile()));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->getAuthor().text(), "Overwritten");
    read->release();
    struct stat status;
    ASSERT_EQ(::stat(projectFile().c_str(), &status), 0);
    // 0400 is the owner_read set at the start. The contents were replaced, yet the permission bits
    // are those of the file before.
    EXPECT_EQ(status.st_mode & 0777, 0400u);
}

TEST_F(ProjectFileTest, NewProjectAskesForTheFolderAndOpensEmpty)
{
    // A cancelled folder panel ends the matter: no folder, no document.
    files.cancel();
    EXPECT_EQ(PProjectFiles::instance().newProject(true), nullptr);
    // Without the flag the template panel, which headless is cancelled.
    EXPECT_EQ(PProjectFiles::instance().newProject(false), nullptr);

    const std::filesystem::path where = folder / "Fresh Project";
    std::filesystem::create_directories(where);
    files.choose({where.string()});
    // keep enters the document in the fixture's list, as makeDocument does for those it creates.
    PArrangement* document = keep(PProjectFiles::instance().newProject(true));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(MProject::instance().getActiveRoot(), document->getRoot());
    ASSERT_NE(document->getRoot()->getWorkingDirectory(), nullptr);
    EXPECT_EQ(document->getRoot()->getWorkingDirectory()->nativePath(), where.string());
    // The chosen folder becomes the working directory only. Without a path the project is untitled
    // until it is saved.
    EXPECT_EQ(document->getPath(), nullptr);
    EXPECT_EQ(document->getRoot()->getSampleRate(), 44100.0f);
}

TEST_F(ProjectFileTest, OpeningGivesTheDocumentAndAnOpenOneIsNotReadAgain)
{
    savedProject(projectFile());
    for (PArrangement* document : documents)
        document->release();
    // Opening looks for a document that is already open, so the saved one is released first. The
    // list is emptied with it so that no released document stays in there.
    documents.clear();
    PArrangement* document = open(projectFile());
    ASSERT_NE(document, nullptr) << ::testing::PrintToString(messages());
    EXPECT_STREQ(document->getAuthor().text(), "Ann");
    EXPECT_TRUE(alerts.records().empty()) << ::testing::PrintToString(messages());
    EXPECT_EQ(MProject::instance().getActiveRoot(), document->getRoot());
    EXPECT_FALSE(document->needsSave());
    ASSERT_NE(document->getPath(), nullptr);
    EXPECT_EQ(document->getPath()->nativePath(), projectFile().string());
    // Garbled on disk: the open document is answered without reading.
    test::writeBytes(projectFile(), Bytes{1, 2, 3});
    // The earlier messages are dropped so that the check below speaks of this opening alone.
    alerts.clear();
    EXPECT_EQ(open(projectFile()), document);
    EXPECT_TRUE(alerts.records().empty());
    // Skipping the check reads the file, which now fails.
    EXPECT_EQ(open(projectFile(), true), nullptr);
    // Three bytes cannot hold the 12 of a container header, so this is the first thing found
    // wrong.
    EXPECT_EQ(messages().back(), "Invalid project file \"Song.lpr\" !\nIt has no container header.");
}

TEST_F(ProjectFileTest, AutoSaveRotatesTheBackupsOfAnUntitledProject)
{
    int64_t now = 0;
    // The clock reads a local variable, so the test moves time by assigning to it and needs no
    // waiting.
    PProjectFiles::instance().setClock([&] { return now; });
    PProjectFiles::instance().setAutoSave(true, 1000);
    PArrangement* document = makeDocument();
    // Within the interval nothing happens.
    now = 1000;
    EXPECT_FALSE(PProjectFiles::instance().handleAutoSave());
    now = 1001;
    // The interval has to be exceeded, not just reached: 1000 - 0 is still too early, 1001 is due.
    // True does not mean that a backup was written, since the call also gives true when saving is
    // switched off.
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Untitled1.bak"}));
    document->setModified();
    now = 2001;
    // The next interval counts from the backup at 1001. 2001 - 1001 is exactly 1000 and too early;
    // at 2002 it is over.
    EXPECT_FALSE(PProjectFiles::instance().handleAutoSave());
    now = 2002;
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    // The backup from before is not overwritten but moves to the name with "#", so two generations
    // are kept.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"#Untitled1.bak", "Untitled1.bak"}));
    // No cache, no recent entry, the document keeps having no path.
    EXPECT_EQ(document->getPath(), nullptr);
    EXPECT_EQ(GRecentDocumentPaths::instance().count(), 0);
    EXPECT_TRUE(PArrangement::classRecord() != nullptr);
    // Switched off, the timer stops.
    PProjectFiles::instance().setAutoSave(false, 1000);
    // This is far past the interval, so only the switch can be the reason that the folder stays
    // the same.
    now = 5000;
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"#Untitled1.bak", "Untitled1.bak"}));
}

TEST_F(ProjectFileTest, ANewerBackupIsOfferedWhenOpening)
{
    savedProject(projectFile());
    PArrangement* document = documents.back();
    ASSERT_TRUE(save(document, projectFile("Song.bak")));
    for (PArrangement* open : documents)
        open->release();
    documents.clear();
    // Sets a file's time back by the given seconds. With 100 for Song.lpr the backup counts as
    // newer, without any need to wait between two saves.
    auto age = [&](const char* name, int seconds) {
        std::filesystem::last_write_time(projectFile(name),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };

    // "No", then "Keep": the project opens, the backup stays.
    age("Song.lpr", 100);
    alerts.press("No");
    // Answers are used in the order they are queued: the first is for opening the backup, the
    // second for deleting it.
    alerts.press("Keep");
    PArrangement* kept = open(projectFile());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(std::filesystem::exists(projectFile("Song.bak")));
    EXPECT_EQ(messages()[0], "A backup project newer than this project exists!\nDo you want to open this backup project?");
    EXPECT_EQ(messages()[1], "Do you want to delete the backup project?");
    kept->release();
    documents.clear();

    // "No", then "Delete".
    alerts.clear();
    age("Song.lpr", 100);
    alerts.press("No");
    alerts.press("Delete");
    ASSERT_NE(open(projectFile()), nullptr);
    // The second answer makes the difference: "Delete" removes the backup, while the project
    // itself opens as before.
    EXPECT_FALSE(std::filesystem::exists(projectFile("Song.bak")));
    for (PArrangement* open : documents)
        open->release();
    documents.clear();

    // "Open": the backup becomes a free project name and opens.
    ASSERT_TRUE(save(keep(readDocument(test::readBytes(projectFile()))), projectFile("Song.bak")));
    for (PArrangement* open : documents)
        open->release();
    documents.clear();
    // The messages are counted from this opening on, so index 1 below is the announcement of the
    // renaming.
    alerts.clear();
    age("Song.lpr", 100);
    alerts.press("Open");
    PArrangement* backup = open(projectFile());
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(messages()[1], "This backup project \"Song.bak\" will be renamed \"Song-01.lpr\"");
    // Song.lpr still exists, so the backup cannot take that name and gets Song-01. It is moved,
    // not copied, and the document's path points to the new name.
    EXPECT_EQ(backup->getPath()->nativePath(), projectFile("Song-01.lpr").string());
    EXPECT_FALSE(std::filesystem::exists(projectFile("Song.bak")));
}

TEST_F(ProjectFileTest, KeptWindowLayoutsAreWrittenBack)
{
    std::vector<Chunk> chunks = chunksOf(savedProject(projectFile()));
    // A layouts root this program cannot read, placed before the version.
    Chunk root{"ROOT", {}};
    // The root is built by hand in the layout that rootName reads: count, name, count, class. Both
    // names have 13 letters, which gives 4 + 13 + 4 + 13 = 34 bytes.
    const std::string name = "WindowLayouts", cls = "UWindowLayout";
    root.data.resize(4);
    test::putBe32(root.data, 0, uint32_t(name.size()));
    root.data.insert(root.data.end(), name.begin(), name.end());
    // The field is added first and then filled at the last four bytes, so its place follows from
    // the name's length.
    root.data.resize(root.data.size() + 4);
    test::putBe32(root.data, root.data.size() - 4, uint32_t(cls.size()));
    root.data.insert(root.data.end(), cls.begin(), cls.end());
    Chunk arch{"ARCH", Bytes{9, 8, 7, 6, 5}};
    test::writeBytes(projectFile("Layouts.lpr"), containerOf({chunks[0], chunks[1], root, arch, chunks[2], chunks[3]}));
    PArrangement* document = open(projectFile("Layouts.lpr"));
    ASSERT_NE(document, nullptr);
    // The five bytes are no archive, yet the project opens and keeps them just as they are.
    EXPECT_EQ(document->getKeptLayouts(), arch.data);
    ASSERT_TRUE(save(document, projectFile("Again.lpr")));
    const std::vector<Chunk> again = chunksOf(test::readBytes(projectFile("Again.lpr")));
    // Three pairs: the document, the layouts and the version. The kept bytes go back between the
    // other two, so the version remains the last record.
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(rootName(again[2]), "WindowLayouts");
    EXPECT_EQ(again[3].data, arch.data);
    EXPECT_EQ(rootName(again[4]), "Version");
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class TemplateHooks : public PProjectFilesHooks {
public:
    // The answer stands in for the template panel. A path means that this template was picked, and
    // an empty optional means that the panel was cancelled.
    std::optional<std::string> chooseTemplate() override { return choice; }
    std::optional<std::string> choice;
};

TEST_F(ProjectFileTest, ANewProjectFromATemplateIsUntitledInTheChosenFolder)
{
    savedProject(projectFile("Template.lpr"));
    for (PArrangement* document : documents)
        document->release();
    documents.clear();
    TemplateHooks hooks;
    PProjectFiles::instance().setHooks(&hooks);
    const std::filesystem::path where = folder / "From Template";
    std::filesystem::create_directories(where);

    hooks.choice = projectFile("Template.lpr").string();
    // The template comes from the hooks and the folder from the file dialog, so both answers must
    // be ready before the call.
    files.choose({where.string()});
    PArrangement* document = keep(PProjectFiles::instance().newProject(false));
    ASSERT_NE(document, nullptr) << files.requests().size() << ::testing::PrintToString(messages());
    EXPECT_STREQ(document->getAuthor().text(), "Ann");
    // The contents come from the template but its path does not. The new project has no file yet,
    // so a plain save has no way back to the template.
    EXPECT_EQ(document->getPath(), nullptr);
    EXPECT_EQ(document->getRoot()->getWorkingDirectory()->nativePath(), where.string());
    EXPECT_EQ(MProject::instance().getActiveRoot(), document->getRoot());

    // A template that is no project: nothing, without a word.
    test::writeBytes(projectFile("Broken.lpr"), Bytes{'R', 'I', 'F', 'F'});
    hooks.choice = projectFile("Broken.lpr").string();
    files.choose({where.string()});
    alerts.clear();
    EXPECT_EQ(PProjectFiles::instance().newProject(false), nullptr);
    EXPECT_TRUE(alerts.records().empty());
    // Cancelled panel: none.
    hooks.choice.reset();
    EXPECT_EQ(PProjectFiles::instance().newProject(false), nullptr);
}

TEST_F(ProjectFileTest, TheDeviceSetupTravelsWithTheProject)
{
    PArrangement* document = makeDocument();
    auto* setup = new FMemoryStream;
    setup->write("devices", 7);
    // The test does not release the stream after handing it over; the document has it from here
    // on.
    document->setDeviceSetupStream(setup);
    ASSERT_TRUE(save(document, projectFile()));
    const std::vector<Chunk> chunks = chunksOf(test::readBytes(projectFile()));
    // The devices add a third pair between the document and the version. Without a setup stream
    // there would be four chunks.
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(rootName(chunks[2]), "Devices");
    EXPECT_EQ(rootName(chunks[4]), "Version");
    PArrangement* read = readDocument(test::readBytes(projectFile()));
    ASSERT_NE(read, nullptr);
    FMemoryStream* back = read->getDeviceSetupStream();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getSize(), 7);
    // Seven bytes were stored without a closing zero. The array has eight, all zero at first, so
    // the text is ended when it is compared.
    char text[8] = {};
    back->rewind();
    back->read(text, 7);
    EXPECT_STREQ(text, "devices");
    read->release();
}

TEST_F(ProjectFileTest, LargeFilesShowTheirReadingProgress)
{
    const std::vector<Chunk> chunks = chunksOf(savedProject(projectFile()));
    for (PArrangement* document : documents)
        document->release();
    documents.clear();
    // The size without padding is needed to work out how much to add for each target size.
    const size_t plain = containerOf(chunks).size();
    for (const auto& [size, shown] : std::vector<std::pair<size_t, bool>>{{409599, false}, {409600, false}, {409601, true}}) {
        // A foreign chunk pads the file to the size.
        Chunk padding{"PADD", Bytes(size - plain - 8, 0)};
        // The padding chunk brings 8 header bytes of its own, which were taken off its data: plain
        // + 8 + (size - plain - 8) is the size wanted.
        std::vector<Chunk> padded = chunks;
        padded.push_back(padding);
        const Bytes file = containerOf(padded);
        ASSERT_EQ(file.size(), size);
        const std::filesystem::path path = projectFile(("Large" + std::to_string(size) + ".lpr").c_str());
        test::writeBytes(path, file);
        progress.clear();
        PArrangement* document = open(path);
        ASSERT_NE(document, nullptr) << size;
        // The limit is 409600 bytes, or 400 times 1024, and that size itself still shows nothing.
        // One byte more brings exactly one progress display.
        ASSERT_EQ(progress.records().size(), shown ? 1u : 0u) << size;
        if (shown) {
            EXPECT_EQ(progress.records()[0].request.title, "Reading Project File...");
            EXPECT_EQ(progress.records()[0].texts, (std::vector<std::string>{path.filename().string()}));
            EXPECT_TRUE(progress.records()[0].ended);
            // It follows the reading, up to the size less 50 bytes.
            const std::vector<double>& fractions = progress.records()[0].fractions;
            ASSERT_GE(fractions.size(), 2u);
            // A display that only ever stood at zero would not follow the reading, so the lowest
            // reported fraction has to be above it.
            EXPECT_GT(*std::min_element(fractions.begin(), fractions.end()), 0.0);
            // The container's last byte is read, which is past the size less 50.
            EXPECT_EQ(*std::max_element(fractions.begin(), fractions.end()), 1.0);
        }
        document->release();
        documents.clear();
    }
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ProjectFileTypes, TheFourTypesAndTheirMatching)
{
    // The two project types share their Mac type and MIME type and differ by extension. Only the
    // first of the four types is registered.
    const struct {
        FProgramType which;
        const char* description;
        const char* macType;
        const char* extension;
        const char* mime;
        bool registered;
    } cases[] = {
        {FProgramType::kLumetraProject, "Lumetra Project File", "SvPR", "lpr", "audio/x-vnd.brevant-lumetra-project", true},
        {FProgramType::kCacheFile, "Cache File", "QCSH", "csh", "application/x-vnd.brevant-lumetra-cachefile", false},
        {FProgramType::kSorvaneProject, "Sorvane Project File", "SvPR", "spr", "audio/x-vnd.brevant-lumetra-project", false},
        {FProgramType::kProjectBackup, "Lumetra Project Backup File", "BAK ", "bak", "audio/x-vnd.brevant-lumetra-project",
         false},
    };
    for (const auto& c : cases) {
        const FFileType& type = programFileType(c.which);
        EXPECT_STREQ(type.getDescription(), c.description);
        EXPECT_EQ(type.getMacType(), FFileType::macTypeOf(c.macType)) << c.description;
        EXPECT_STREQ(type.getExtension(), c.extension);
        EXPECT_STREQ(type.getAltExtension(), c.extension);
        EXPECT_STREQ(type.getMimeType(), c.mime);
        EXPECT_EQ(isRegisteredProgramType(c.which), c.registered) << c.description;
    }
    std::vector<FFileType> types;
    PProjectFiles::getDocumentFileTypes(false, types);
    ASSERT_EQ(types.size(), 1u);
    PProjectFiles::getDocumentFileTypes(true, types);
    // Passing true adds to the choice: there are three types then, with the sibling's "spr" at
    // index 2.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_STREQ(types[2].getExtension(), "spr");
    // Matching: the extension, else the Mac type, else the alternative extension.
    const FFileType& project = PProjectFiles::getDocumentFileType();
    EXPECT_TRUE(project.matches(FFileType("x", nullptr, "lpr")));
    EXPECT_FALSE(project.matches(FFileType("x", nullptr, "bak")));
    // This type is made from a Mac type alone, so the match cannot come from an extension.
    EXPECT_TRUE(project.matches(FFileType(FFileType::macTypeOf("SvPR"))));
    // A sibling project shares the Mac type, so it opens like a project.
    EXPECT_TRUE(project.matches(programFileType(FProgramType::kSorvaneProject)));
    EXPECT_FALSE(project.matches(programFileType(FProgramType::kPool)));
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(ProjectFileTest, AutoSaveWaitsWhilePunchedInAndKeepsTheOlderBackupWhenItFails)
{
    // At 5000 the interval of 1000 is already over. The first refusal can therefore only come from
    // the punch-in, and the same time is accepted once that has ended.
    int64_t now = 5000;
    PProjectFiles::instance().setClock([&] { return now; });
    PProjectFiles::instance().setAutoSave(true, 1000);
    PArrangement* document = makeDocument();
    gTransport().punchIn(0.0);
    EXPECT_FALSE(PProjectFiles::instance().handleAutoSave());
    gTransport().punchOut(0.0);
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    ASSERT_EQ(folderEntries(), (std::vector<std::string>{"Untitled1.bak"}));
    const Bytes first = test::readBytes(projectFile("Untitled1.bak"));

    // The next backup fails: the one before stays under "#".
    document->setModified();
    PProjectFiles::instance().setWriteWrapperForTesting(
        [](FStream* file) -> FStream* { return new FailingStream(file, 1, false); });
    now = 7000;
    // A failed backup still gives true, and no error is returned to the caller.
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"#Untitled1.bak"}));
    // The earlier backup was moved aside before the writing began, and the failed file is gone.
    // What remains must be the earlier bytes without a change.
    EXPECT_EQ(test::readBytes(projectFile("#Untitled1.bak")), first);
    PProjectFiles::instance().setWriteWrapperForTesting(nullptr);

    // A saved project's backup sits beside it under its name; the project stays.
    ASSERT_TRUE(PProjectFiles::instance().saveProject(document, nullptr) == false); // no path yet
    // The fixture's save writes to the given file but the document needs its path as well, which
    // is set next. From that path the backup takes its name and its folder.
    ASSERT_TRUE(save(document, projectFile()));
    document->setPath(new FNPath(projectFile().c_str(), kPathFile));
    document->getPath()->release();
    document->setModified();
    now = 9000;
    EXPECT_TRUE(PProjectFiles::instance().handleAutoSave());
    EXPECT_TRUE(std::filesystem::exists(projectFile("Song.bak")));
    EXPECT_EQ(document->getPath()->nativePath(), projectFile().string());
    // The backup counts as a save here: the edit made just before no longer asks for one.
    EXPECT_FALSE(document->needsSave());
}

TEST_F(ProjectFileTest, NeedsSaveAsksTheRootOfAnInactiveProject)
{
    PArrangement* document = makeDocument();
    ASSERT_TRUE(save(document, projectFile()));
    // The case depends on the root not being the active one, so this is checked before the rest is
    // judged.
    ASSERT_FALSE(document->getRoot()->isActiveRoot());
    EXPECT_FALSE(document->needsSave());
    document->getRoot()->setModified();
    EXPECT_TRUE(document->needsSave());
    PArrangement empty;
    // A document without a project has nothing to save.
    EXPECT_FALSE(empty.needsSave());
}

// The project being worked on keeps its edits too: a save leaves them behind, an edit after
// it counts again.
TEST_F(ProjectFileTest, NeedsSaveCountsTheActiveProjectsEdits)
{
    PArrangement* document = makeDocument();
    // Activation comes before the save, so both the saving and the later edit happen while the
    // root is active.
    ASSERT_TRUE(MProject::instance().activateRoot(document->getRoot()));
    ASSERT_TRUE(document->getRoot()->isActiveRoot());
    ASSERT_TRUE(save(document, projectFile()));
    EXPECT_FALSE(document->needsSave());
    document->getRoot()->setModified();
    EXPECT_TRUE(document->needsSave());
    ASSERT_TRUE(save(document, projectFile()));
    EXPECT_FALSE(document->needsSave());
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(ProjectFileTest, DamagedBytesAreReadOrRefusedWithoutHarm)
{
    const Bytes file = savedProject(projectFile());
    // A fixed seed gives the same damage on each run, so a round that fails can be repeated.
    std::mt19937 random(20061220);
    std::uniform_int_distribution<size_t> at(0, file.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = file;
        // Rounds 0 to 3 change 1, 2, 3 and 4 bytes, then it starts over. Places may repeat and a
        // new value may equal the old one, so these are upper bounds.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i)
            damaged[at(random)] = uint8_t(byte(random));
        // Both outcomes are accepted in a single round. What counts is that reading ends properly,
        // and that a document which did open can be released.
        if (PArrangement* document = readDocument(damaged)) {
            ++opened;
            document->release();
        }
    }
    // Most single flips land in data that still reads; the point is that none does harm.
    EXPECT_GT(opened, 0);
}

// A project length that some track cannot count in its own unit (the tracks' lengths turned
// infinite) is refused at open with its reason, and a save of one never replaces the old file.
TEST_F(ProjectFileTest, AProjectLengthOutsideItsRangeIsRefusedAtOpenAndNeverSaved)
{
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    MRoot* root = document->getRoot();
    const double longest = MRoot::kLongestProject;
    // The range includes both ends: 0 and the longest length open, while a thousandth of a second
    // below and one second above do not.
    const struct {
        double length;
        bool opens;
    } cases[] = {
        {-0.001, false}, {0.0, true},     {0.001, true},      {longest - 1.0, true},
        {longest, true}, {longest + 1.0, false}, {-1.6e306, false}, {1.6e306, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        root->setLength(c.length);
        auto* saved = new FMemoryStream;
        saved->byteOrder = 1;
        // Writing accepts each of these lengths; the range is checked when the data is read. That
        // is why a save, which reads its own file back, refuses them as well.
        ASSERT_TRUE(PProjectFiles::writeContainer(*saved, document));
        saved->rewind();
        bool tooNew = false;
        std::string version, failure;
        PArrangement* reopened = PProjectFiles::readContainer(*saved, tooNew, version, false, &failure);
        saved->release();
        EXPECT_EQ(reopened != nullptr, c.opens) << failure;
        if (reopened) {
            // The length is compared exactly, since the stored number must come back with no
            // rounding at all.
            EXPECT_EQ(reopened->getRoot()->getLength(), c.length);
            reopened->release();
        } else {
            EXPECT_NE(failure.find("the project length"), std::string::npos) << failure;
        }
    }
    // A single length from outside the range is enough for the way through the real save, where
    // the reason has to appear in the alert.
    root->setLength(-1.0);
    alerts.clear();
    EXPECT_FALSE(save(document, projectFile()));
    EXPECT_EQ(test::readBytes(projectFile()), old);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find("the project length -1 s is out of range"), std::string::npos)
        << alerts.records()[0].request.message;
}


// A class the program knows but a project file may not hold.
class StrayRecord : public FShared {
    LUMETRA_DECLARE_CLASS(StrayRecord, FShared)
public:
    CmObject* clone() const override { return new StrayRecord; }
    // Writing and reading agree on one 32-bit number, so the record itself is sound. A refusal can
    // only be due to its class.
    bool write(FArchive& archive) override { return archive.getStream()->writeInt32(7); }
    bool read(FArchive& archive) override
    {
        int32_t value;
        return archive.getStream()->readInt32(value);
    }
};

// The first byte of an object record's size field, past its class header.
size_t sizeFieldOf(const Bytes& file, size_t at)
{
    // Steps over the class definitions in front of a record. Base definitions are followed by a
    // further tag and the class's own definition ends the chain; any other tag at the start means
    // that the size comes at once.
    auto tag = int32_t(be32(file, at));
    at += 4;
    while (tag == FBinaryArchive::kBaseDefinitionTag || tag == FBinaryArchive::kClassDefinitionTag) {
        // With 13 counted bytes for a name, closing zero included, the step is 4 + 13 + 2 = 19 and
        // leads to whatever follows the version.
        at += 4 + be32(file, at) + 2; // the name, then the version
        if (tag == FBinaryArchive::kClassDefinitionTag)
            break;
        tag = int32_t(be32(file, at));
        at += 4;
    }
    return at;
}

// Bytes damaged on their way to the disk after the save wrote them: every way the framing
// can be cut or miscounted is refused, and the old file stays.
TEST_F(ProjectFileTest, AWrittenFileWhoseFramingIsDamagedNeverReplacesTheOldFile)
{
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    document->setAuthor("Someone else");
    // Where the save puts its chunks and records: the same write into memory, with its log.
    FRiffWriteLog log;
    Bytes good;
    {
        auto* memory = new FMemoryStream;
        memory->byteOrder = 1;
        // The log notes where each root and record begins, so the damage can be aimed at real
        // borders and not at guessed places.
        ASSERT_TRUE(PProjectFiles::writeContainer(*memory, document, &log));
        good.assign(memory->getBuffer(), memory->getBuffer() + memory->getSize());
        memory->release();
    }
    ASSERT_GE(log.roots.size(), 2u);
    // The first cuts fall behind the tag, the length and the form of the header, and one byte
    // before the end.
    std::vector<size_t> cuts = {4, 8, 12, good.size() - 1};
    std::vector<size_t> lengths = {4}; // the container's length
    size_t records = 0;
    for (const FRiffWriteLog::Root& root : log.roots) {
        // The log gives the place of the ARCH chunk. The root before it takes 8 bytes of header, 8
        // for two counts and both names: for the first one 16 + 12 + 12 = 40, so an ARCH at 52
        // puts it at 12.
        const size_t rootAt = size_t(root.archAt) - 16 - root.name.size() - root.className.size();
        const size_t data = size_t(root.archAt) + 8;
        cuts.insert(cuts.end(), {rootAt, rootAt + 8, size_t(root.archAt), data});
        lengths.insert(lengths.end(), {rootAt + 4, size_t(root.archAt) + 4});
        for (const FBinaryArchive::WrittenRecord& record : root.records) {
            const size_t sizeAt = sizeFieldOf(good, data + size_t(record.at));
            // Makes sure that the offset really points at the size field before it is used for
            // damage.
            ASSERT_EQ(be32(good, sizeAt), record.size);
            // Record places count from the start of the archive's data. Each record is cut before
            // its header, before its size and directly behind its content.
            cuts.insert(cuts.end(), {data + size_t(record.at), sizeAt, sizeAt + 4 + record.size});
            lengths.push_back(sizeAt);
            ++records;
        }
    }
    // Without this an empty log would leave only a few cases, and the test would pass having
    // looked at hardly any record.
    ASSERT_GT(records, 10u);
    struct Case {
        std::string what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // A record may end where the file ends. Such a cut removes nothing, and the file would rightly
    // be accepted.
    for (size_t cut : cuts)
        if (cut < good.size())
            cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"one byte long", longer});
    for (size_t at : lengths)
        for (int delta : {-1, 1}) {
            Bytes miscounted = good;
            // Adding -1 as an unsigned number wraps around, so a length of 40 becomes 39. The data
            // stays whole and only the count is wrong.
            test::putBe32(miscounted, at, be32(good, at) + uint32_t(delta));
            cases.push_back({"the length at " + std::to_string(at) + (delta < 0 ? " one below" : " one above"),
                             std::move(miscounted)});
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        std::string written;
        // The hook runs on the finished file before the save reads it back. It keeps the path so
        // that the test can tell afterwards that it was called.
        PProjectFiles::instance().setWrittenFileHookForTesting([&](const std::string& path) {
            written = path;
            // The offsets were found in memory, so they hold for the file only if both are the
            // same byte for byte.
            ASSERT_EQ(test::readBytes(path), good) << "the save wrote other bytes than the write into memory";
            test::writeBytes(path, c.bytes);
        });
        EXPECT_FALSE(save(document, projectFile()));
        EXPECT_EQ(test::readBytes(projectFile()), old);
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.lpr"}));
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message.rfind(
                      "The project could not be saved, because:\nThe written file does not read back: ", 0),
                  0u)
            << alerts.records()[0].request.message;
        // An empty path would mean that the save failed earlier, for a reason other than the
        // damage.
        EXPECT_FALSE(written.empty());
    }
    // The bytes as written go through, and open as the project they came from.
    PProjectFiles::instance().setWrittenFileHookForTesting(nullptr);
    alerts.clear();
    ASSERT_TRUE(save(document, projectFile()));
    EXPECT_TRUE(alerts.records().empty());
    // The same save now gives exactly the bytes that all the damaged cases were made from.
    EXPECT_EQ(test::readBytes(projectFile()), good);
    PArrangement* reopened = keep(readDocument(good));
    ASSERT_NE(reopened, nullptr);
    EXPECT_STREQ(reopened->getAuthor().text(), "Someone else");
}

// A record of a class the project's reader refuses (as a clip's hitpoints once were) fails
// the save before anything replaces the old file, and the alert names the class; without
// it the same project saves.
TEST_F(ProjectFileTest, ARecordOfAClassTheReaderRefusesIsNeverSaved)
{
    // The static variable lets the registration happen once in the process, even if the test is
    // run repeatedly.
    static const bool registered = [] {
        registerClass<StrayRecord>(FShared::classRecord(), &createDefaultInstance<StrayRecord>);
        return true;
    }();
    ASSERT_TRUE(registered);
    const Bytes old = savedProject(projectFile());
    PArrangement* document = documents.back();
    MRoot* root = document->getRoot();
    ASSERT_TRUE(root->getAttributes().setObject(eventAttributeId("STRY"), new StrayRecord, 1));
    alerts.clear();
    // The record sits in the root's attributes, so it is met while the project is being written.
    EXPECT_FALSE(save(document, projectFile()));
    EXPECT_EQ(test::readBytes(projectFile()), old);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.lpr"}));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find(
                  "a record of class \"StrayRecord\", which this file may not hold"),
              std::string::npos)
        << alerts.records()[0].request.message;
    // The write itself refuses it, into any stream.
    {
        auto* memory = new FMemoryStream;
        memory->byteOrder = 1;
        // Here no file and no reading back are involved, so the refusal must come from the writing
        // itself.
        EXPECT_FALSE(PProjectFiles::writeContainer(*memory, document));
        memory->release();
    }
    // Taking the attribute away is the only change before the next save, which ties the failure to
    // this one record.
    ASSERT_TRUE(root->getAttributes().remove(eventAttributeId("STRY")));
    alerts.clear();
    EXPECT_TRUE(save(document, projectFile()));
    EXPECT_TRUE(alerts.records().empty());
}

}} // namespace
} // namespace lumetra
