/*
 * Checks the host's wrapper and service objects in process, fetching them from FHostClassEntry by
 * identifier or by converting a host object. The fixture fills that shared registry before each
 * test and empties it afterwards, so a record added by one test does not reach the next. The first
 * tests compare identifiers, registrations, pointer identity and exact reference counts. The later
 * ones drive lists, streams, file dialogs and the XML writer through their interfaces, then read
 * the effects back from the host object or from disk. Because the counts are exact, adding or
 * moving a query or release changes the numbers expected after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/host/FHostAttributeList.h"
#include "persistence/host/FHostClasses.h"
#include "persistence/host/FHostFiles.h"
#include "persistence/host/FHostTranslator.h"
#include "persistence/host/FHostXml.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/FileDialogs.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class HostObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is static and outlives a test. Without this reset, records left by another
        // test would change the exact class and converter counts checked below.
        FHostClassEntry::resetForTesting();
        ASSERT_TRUE(registerHostClasses());
    }
    void TearDown() override { FHostClassEntry::resetForTesting(); }
};

// The cast from the base interface is valid because a factory hands out the very pointer that
// answers the requested identifier, which the start-up test checks. A null from an unknown
// identifier passes through as null. For a counted class the caller owns one reference and must
// release it.
template <class Interface>
Interface* make()
{
    return static_cast<Interface*>(FHostClassEntry::createByUID(Interface::iidBytes));
}

TEST_F(HostObjects, InterfaceIdentifiersAreTheTable)
{
    struct Row {
        const char* name;
        const UniqueID& id;
        const uint8_t* declared;
        uint8_t bytes[16];
    };
    // The bytes are written out here instead of being taken from the headers, so a change to an
    // identifier is noticed even if the accessor and the interface constant change together.
    const Row rows[] = {
        {"unknown", unknownInterfaceID(), CmUnknownInterface::iidBytes,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
        {"stream", streamInterfaceID(), FStreamInterface::iidBytes,
         {0xC3, 0xBF, 0x6E, 0xA2, 0x30, 0x99, 0x47, 0x52, 0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B}},
        {"path", pathInterfaceID(), FPathInterface::iidBytes,
         {0xA1, 0xC9, 0x94, 0xFE, 0x74, 0x9E, 0x4B, 0xFD, 0xAE, 0x8F, 0x5A, 0x05, 0x5A, 0xFE, 0x8B, 0x5E}},
        {"attribute list", attributeListInterfaceID(), FAttributeListInterface::iidBytes,
         {0xED, 0xBE, 0x02, 0x4B, 0x94, 0xEB, 0x41, 0x91, 0x9A, 0x0C, 0xE1, 0xE3, 0x9E, 0x98, 0x01, 0x8F}},
        {"XML reader", xmlReaderInterfaceID(), FXmlReaderInterface::iidBytes,
         {0x1E, 0x91, 0x8F, 0xA1, 0x96, 0xE9, 0x11, 0xD5, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
        {"XML writer", xmlWriterInterfaceID(), FXmlWriterInterface::iidBytes,
         {0xB1, 0x7E, 0xD5, 0x55, 0xCA, 0x82, 0x4F, 0x33, 0xAF, 0x3A, 0xE9, 0x3C, 0x6B, 0x72, 0x60, 0xB7}},
        {"file system", fileSystemInterfaceID(), FFileSystemInterface::iidBytes,
         {0xE7, 0x5C, 0x4F, 0xCC, 0x3E, 0x32, 0x49, 0x4D, 0x85, 0xF2, 0x27, 0x63, 0x85, 0x1C, 0xEE, 0xD4}},
        {"translator", translatorInterfaceID(), FTranslatorInterface::iidBytes,
         {0x73, 0x9A, 0x30, 0xDB, 0x22, 0x64, 0x48, 0x12, 0x8F, 0xE9, 0x29, 0x7A, 0x89, 0xEE, 0xF4, 0xFC}},
    };
    for (const Row& row : rows) {
        // Both sources of an identifier are compared with the same row: the UniqueID accessor used
        // for registration and the iidBytes used for queries. If the two differed, a class could
        // be registered under one identifier and asked for under another.
        EXPECT_EQ(std::memcmp(row.id.getBytes(), row.bytes, 16), 0) << row.name;
        EXPECT_EQ(std::memcmp(row.declared, row.bytes, 16), 0) << row.name;
    }
}

TEST_F(HostObjects, TheStartUpHookRegistersFactoriesAndConvertersInOrder)
{
    bool listed = false;
    // The whole hook list is searched by name, so the test does not depend on the hook's index.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        listed |= std::strcmp(FInitializer::getHook(i)->getName(), "FHostClasses") == 0;
    EXPECT_TRUE(listed);
    // The six classes are the identifiers looped over below. The three converters are for streams,
    // native paths and the native file system.
    EXPECT_EQ(FHostClassEntry::getClassCount(), 6);
    EXPECT_EQ(FHostClassEntry::getConverterCount(), 3);

    // Each factory's object answers its own identifier with the pointer it was handed out as.
    for (const uint8_t* iid : {FAttributeListInterface::iidBytes, FPathInterface::iidBytes,
                               FXmlReaderInterface::iidBytes, FXmlWriterInterface::iidBytes,
                               FFileSystemInterface::iidBytes, FTranslatorInterface::iidBytes}) {
        CmUnknownInterface* made = FHostClassEntry::createByUID(iid);
        ASSERT_NE(made, nullptr);
        void* same = nullptr;
        EXPECT_EQ(made->queryInterface(iid, &same), 0);
        EXPECT_EQ(same, made);
        // Two references are given back for a counted object, one from createByUID and one from
        // the successful query. For the translator and the file system, which are not counted,
        // both calls change nothing.
        made->release();
        made->release();
    }
    EXPECT_EQ(FHostClassEntry::createByUID(FStreamInterface::iidBytes), nullptr); // no stream factory
    EXPECT_EQ(FHostClassEntry::createByUID(static_cast<const uint8_t*>(nullptr)), nullptr);

    // The converters: streams, native paths and the native file system; nothing else.
    FMemoryStream stream;
    FNPath path("/tmp/x", kPathFile);
    // A plain FPath, unlike the FNPath above, matches no converter, so wrapping it gives null
    // further down.
    FPath plain("x", "/tmp/");
    CmUnknownInterface* wrapped = FHostClassEntry::createForObject(&stream);
    void* face = nullptr;
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->queryInterface(FStreamInterface::iidBytes, &face), 0);
    EXPECT_EQ(face, wrapped);
    // The query raised the wrapper's count from 1 to 2, so this release leaves 1 and the next one
    // answers 0.
    wrapped->release();
    EXPECT_EQ(wrapped->release(), 0u);
    EXPECT_EQ(stream.getRetainCount(), 1); // not counted by the wrapper
    wrapped = FHostClassEntry::createForObject(&path);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(path.getRetainCount(), 2); // counted by the wrapper
    // The wrapper gives back its reference to the path when its own count reaches 0, which takes
    // the path from 2 to 1. A wrapper that kept it would leave the path at 2.
    EXPECT_EQ(wrapped->release(), 0u);
    EXPECT_EQ(path.getRetainCount(), 1);
    // No wrapper is made for the native file system. The converter answers the one service object,
    // so there is nothing to release here.
    EXPECT_EQ(FHostClassEntry::createForObject(&FNFileSystem::getNativeFileSystem()), &FHostFileSystem::instance());
    EXPECT_EQ(FHostClassEntry::createForObject(&plain), nullptr);
    EXPECT_EQ(FHostClassEntry::createForObject(nullptr), nullptr);

    // An identifier registered again is not looked for: the first record wins.
    FHostClassEntry::registerClass(translatorInterfaceID(), [] { return static_cast<CmUnknownInterface*>(nullptr); });
    EXPECT_EQ(FHostClassEntry::createByUID(translatorInterfaceID()), &FHostTranslator::instance());
}

TEST_F(HostObjects, WrappingObjectsHaveThreeFacesAndOneCount)
{
    auto* list = make<FAttributeListInterface>();
    ASSERT_NE(list, nullptr);
    FHostAttributeList* object = FHostAttributeList::fromInterface(list);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getRetainCount(), 1);
    void* same = nullptr;
    // The count runs 1 after make, 2 after this query and 3 after the query for the base
    // identifier. The three releases then answer 2, 1 and 0, no matter which face they are called
    // through.
    EXPECT_EQ(list->queryInterface(FAttributeListInterface::iidBytes, &same), 0);
    EXPECT_EQ(same, list);
    EXPECT_EQ(object->getRetainCount(), 2);
    void* unknown = nullptr;
    EXPECT_EQ(list->queryInterface(CmUnknownInterface::iidBytes, &unknown), 0);
    // The base identifier has a face of its own at another address, so comparing a base pointer
    // with a list pointer does not tell whether they belong to the same object.
    EXPECT_NE(unknown, static_cast<void*>(list));
    EXPECT_EQ(unknown, object->getUnknown());
    EXPECT_EQ(static_cast<CmUnknownInterface*>(unknown)->release(), 2u);
    EXPECT_EQ(list->release(), 1u);
    EXPECT_EQ(list->release(), 0u);
    // The gone object is no longer a live host object: its pointer is refused.
    EXPECT_EQ(FHostAttributeList::fromInterface(list), nullptr);

    // Service objects are themselves for both identifiers and never counted.
    FHostTranslator& translator = FHostTranslator::instance();
    void* out = nullptr;
    EXPECT_EQ(translator.queryInterface(FTranslatorInterface::iidBytes, &out), 0);
    EXPECT_EQ(out, &translator);
    // The variable still holds the translator from the query before, so the null afterwards shows
    // that a failed query writes its output.
    EXPECT_EQ(translator.queryInterface(FFileSystemInterface::iidBytes, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(translator.addRef(), 1u);
    EXPECT_EQ(translator.release(), 1u);
}

TEST_F(HostObjects, CopyToHandsOverValuesAndCountsEveryCell)
{
    auto* list = make<FAttributeListInterface>();
    auto* target = make<FAttributeListInterface>();
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(list->copyTo(target), 0);
    // The list has a non-null array here although it holds no cells.
    EXPECT_TRUE(FHostAttributeList::fromInterface(list)->getList().getArray() != nullptr);

    list->setInt("a", 5);
    list->setFloat("b", 1.5);
    list->setString("c", "text");
    auto* held = new FShared;
    // The list takes its own reference to the object. The test keeps the one from new, which is
    // why the count is back at 1 once the list is gone.
    FHostAttributeList::fromInterface(list)->getList().setObject("d", held, 2);
    // The answer counts four cells, but only the integer, the float and the string arrive. The
    // object cell is counted and left out, so the answer can exceed the number of values handed
    // over.
    EXPECT_EQ(list->copyTo(target), 4);
    EXPECT_EQ(target->getIntValue("a"), 5);
    EXPECT_EQ(target->getFloatValue("b"), 1.5);
    EXPECT_STREQ(target->getString("c"), "text");
    EXPECT_FALSE(target->contains("d"));
    EXPECT_TRUE(list->contains("d"));
    // With no target the call only counts. It gives 3, which also confirms that the object cell
    // never reached this list.
    EXPECT_EQ(target->copyTo(nullptr), 3);
    list->release();
    target->release();
    EXPECT_EQ(held->getRetainCount(), 1); // the list released its cells
    held->release();
}

TEST_F(HostObjects, StreamsStayTheHostsUnlessTheFileSystemOpenedThem)
{
    // A lent stream: the wrapper's last release leaves it open and usable, and the file
    // system refuses to close it.
    auto* memory = new FMemoryStream;
    auto* lent = static_cast<FStreamInterface*>(FHostClassEntry::createForObject(memory));
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->write("abc", 3, nullptr), 0);
    // The refusal leaves the wrapper's reference with the caller, so the release that follows is
    // still needed and answers 0.
    EXPECT_EQ(FHostFileSystem::instance().closeFile(lent), 1);
    EXPECT_EQ(lent->release(), 0u);
    EXPECT_EQ(memory->getSize(), 3);
    // FMemoryStream's own write answers the number of bytes, while write on the interface answers
    // a result code with 0 for success.
    EXPECT_EQ(memory->write("d", 1), 1);
    memory->release();

    // A stream opened for a component that never closes it is closed by its last
    // release, so its bytes reach the disk.
    testing::TempFolder folder;
    auto* path = make<FPathInterface>();
    path->setFullPath((folder / "forgotten.txt").c_str(), 0);
    FStreamInterface* opened = nullptr;
    ASSERT_EQ(FHostFileSystem::instance().createFile(path, 2, &opened), 0);
    EXPECT_EQ(opened->write("kept", 4, nullptr), 0);
    // This release must come before the file is read back, because it is what closes the stream.
    // The path object has no part in that and is released at the end.
    EXPECT_EQ(opened->release(), 0u);
    std::ifstream file(folder / "forgotten.txt");
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "kept");

    // A stream object that is gone is never used again: attach refuses its pointer.
    auto* another = new FMemoryStream;
    auto* gone = static_cast<FStreamInterface*>(FHostClassEntry::createForObject(another));
    // Only the wrapper goes away here. The memory stream behind it is still alive, so the refusals
    // below concern the stream object and not the host's stream.
    gone->release();
    auto* reader = make<FXmlReaderInterface>();
    auto* writer = make<FXmlWriterInterface>();
    // The reader also refuses a null handler with 2. A real handler, even one that does nothing,
    // leaves the stream as the only reason for the answer.
    struct Silent : FXmlReaderHandler {
        void startElement(FXmlReaderInterface*, const char*, int32_t, const char* const*, const char* const*) override {}
        void endElement(FXmlReaderInterface*, const char*) override {}
        void characters(FXmlReaderInterface*, const char*, int32_t) override {}
    } handler;
    EXPECT_EQ(reader->attach(gone, &handler), 2);
    EXPECT_EQ(writer->attach(gone), 2);
    // A path object passed where a stream is expected is refused as well.
    EXPECT_EQ(writer->attach(reinterpret_cast<FStreamInterface*>(path)), 2);
    reader->release();
    writer->release();
    path->release();
    another->release();
}

TEST_F(HostObjects, ChooseFileShowsTheDialogOfTheRecordsTypeAndHandsOverThePath)
{
    dialogs::ScriptedDialogs scripted;
    // Uninstalled however the test ends, so no later test reaches the gone backend.
    struct Installed {
        explicit Installed(dialogs::DialogBackend* backend) { dialogs::setBackend(backend); }
        ~Installed() { dialogs::setBackend(nullptr); }
    } installed(&scripted);
    FHostFileSystem& fs = FHostFileSystem::instance();
    const FHostFileTypeRecord wave{0x57415645, "wav", "Wave File"};

    scripted.choose({"/tmp/takes/one.wav"});
    FPathInterface* chosen = nullptr;
    ASSERT_EQ(fs.chooseFile(false, "Open", &wave, &chosen), 0);
    ASSERT_NE(chosen, nullptr);
    char buffer[kHostTextCapacity];
    EXPECT_EQ(chosen->getFullPath(buffer), 0);
    EXPECT_STREQ(buffer, "/tmp/takes/one.wav");
    // The answer 0 shows that the caller held the sole reference to the chosen path. Each
    // successful choice therefore needs one release before the variable is used again.
    EXPECT_EQ(chosen->release(), 0u);
    EXPECT_EQ(scripted.requests().back().mode, dialogs::DialogMode::openFile);
    EXPECT_EQ(scripted.requests().back().title, "Open");

    scripted.choose({"/tmp/takes/two.wav"});
    ASSERT_EQ(fs.chooseFile(true, "Save", &wave, &chosen), 0);
    EXPECT_EQ(scripted.requests().back().mode, dialogs::DialogMode::saveFile);
    chosen->release();

    scripted.cancel();
    // A pointer that is not null but must not be followed. It makes visible that a cancelled
    // dialog writes null besides answering 1.
    chosen = reinterpret_cast<FPathInterface*>(1);
    EXPECT_EQ(fs.chooseFile(false, "Open", &wave, &chosen), 1);
    EXPECT_EQ(chosen, nullptr);
}

TEST_F(HostObjects, AWriterOutlivesTheClosingOfItsStream)
{
    testing::TempFolder folder;
    auto* path = make<FPathInterface>();
    path->setFullPath((folder / "doc.xml").c_str(), 0);
    FStreamInterface* stream = nullptr;
    ASSERT_EQ(FHostFileSystem::instance().createFile(path, 2, &stream), 0);
    auto* writer = make<FXmlWriterInterface>();
    ASSERT_EQ(writer->attach(stream), 0);
    EXPECT_EQ(writer->startElement("Doc", 0, nullptr, nullptr, true), 0);
    // A successful close takes the caller's reference, so no release of the stream follows. The
    // writer stays attached and must cope with a stream that is closed underneath it.
    EXPECT_EQ(FHostFileSystem::instance().closeFile(stream), 0);
    // The closed stream refuses the bytes; nothing writes into freed memory.
    EXPECT_EQ(writer->startElement("Late", 0, nullptr, nullptr, true), 1);
    EXPECT_EQ(writer->release(), 0u);
    path->release();
    std::ifstream file(folder / "doc.xml");
    std::stringstream contents;
    contents << file.rdbuf();
    // The element written before the close is there in full and the late one has left no trace.
    EXPECT_EQ(contents.str(), "<Doc/>\r\n");
}

}} // namespace
} // namespace lumetra
