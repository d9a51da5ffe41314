#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/object/FArchive.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "persistence/archives/FSimpleArchive.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <unistd.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using DocumentFileTest = ApplicationTest;

FNPath* pathOf(const std::string& native) { return new FNPath(native.c_str(), kPathFile); }

TEST_F(DocumentFileTest, ADocumentRoundTripsThroughItsFile)
{
    TestDocument* saved = savedDocument(file("song.tdoc"), "four bars");
    EXPECT_FALSE(saved->isModified());
    ASSERT_EQ(GRecentDocumentPaths::instance().count(), 1);
    EXPECT_EQ(GRecentDocumentPaths::instance().at(0)->nativePath(), file("song.tdoc"));

    FNPath* path = pathOf(file("song.tdoc"));
    GDocument* opened = app->openDocument(path, false);
    path->release();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isA("TestDocument"));
    EXPECT_NE(opened, saved);
    EXPECT_EQ(static_cast<TestDocument*>(opened)->content, "four bars");
    ASSERT_NE(opened->getPath(), nullptr);
    EXPECT_EQ(opened->getPath()->nativePath(), file("song.tdoc"));
    saved->release();
}

TEST_F(DocumentFileTest, ChoosingAFileThatIsOpenAnswersTheOpenDocument)
{
    FNPath* path = pathOf(file("song.tdoc"));
    savedDocument(file("song.tdoc"), "one")->release();
    GDocument* first = app->openDocument(path, false);
    ASSERT_NE(first, nullptr);
    files.choose({file("song.tdoc")});
    EXPECT_EQ(app->openDocument(nullptr, false), first);
    // Read again: a new document from the file.
    files.choose({file("song.tdoc")});
    GDocument* again = app->openDocument(nullptr, true);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, first);
    path->release();
}

std::string archiveOf(CmObject* root)
{
    FMemoryStream bytes;
    FSimpleArchive archive(&bytes, true);
    EXPECT_TRUE(archive.writeObject(root, true));
    root->release();
    return std::string(reinterpret_cast<const char*>(bytes.getBuffer()), size_t(bytes.getSize()));
}

TEST_F(DocumentFileTest, FilesThatHoldNoValidDocumentOpenNothing)
{
    // A document that reports itself invalid once read.
    savedDocument(file("invalid.tdoc"), TestDocument::kInvalidContent)->release();
    // A root that is not a document, a document class the application does not allow,
    // bytes that are no archive, an empty file and a missing one.
    writeFile(file("path.tdoc"), archiveOf(new FNPath("/x", kPathFile)));
    writeFile(file("model.tdoc"), archiveOf(new GModel("model")));
    writeFile(file("garbage.tdoc"), "\xff\xff\xff\xff not an archive");
    writeFile(file("empty.tdoc"), "");
    GRecentDocumentPaths::instance().clear();

    const int32_t alive = TestDocument::alive;
    for (const char* name : {"invalid.tdoc", "path.tdoc", "model.tdoc", "garbage.tdoc", "empty.tdoc", "missing.tdoc"}) {
        FNPath* path = pathOf(file(name));
        EXPECT_EQ(app->openDocument(path, false), nullptr) << name;
        path->release();
        EXPECT_EQ(TestDocument::alive, alive) << name;
    }
    EXPECT_EQ(GRecentDocumentPaths::instance().count(), 0);
}

TEST_F(DocumentFileTest, OnlyAllowedClassesAreMadeFromADocumentFile)
{
    savedDocument(file("song.tdoc"), "x")->release();
    const int32_t alive = TestDocument::alive;
    FNPath* path = pathOf(file("song.tdoc"));
    const FClassAllowList allowed{"GDocument", "TestDocument"};
    GDocument* read = GApplication::readDocument(path, allowed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(TestDocument::alive, alive + 1);
    read->release();
    const FClassAllowList onlyBase{"GDocument"};
    EXPECT_EQ(GApplication::readDocument(path, onlyBase), nullptr);
    EXPECT_EQ(TestDocument::alive, alive) << "a refused class is never made";
    path->release();
}

TEST_F(DocumentFileTest, SaveOfAnUnnamedDocumentProposesTheDefaultPath)
{
    FNPath projects((root() / "projects").c_str(), kPathFolder);
    std::filesystem::create_directories(root() / "projects");
    projects.storeAsDefault("Project Path");

    auto* document = new TestDocument();
    document->setName("Song");
    document->setModified();
    app->active = document;
    files.choose({file("projects/Song.tdoc")});
    EXPECT_EQ(perform("File", "Save"), 1);
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].startFolder, (root() / "projects").string());
    EXPECT_EQ(files.requests()[0].startName, "Song");
    ASSERT_NE(document->getPath(), nullptr);
    EXPECT_EQ(document->getPath()->nativePath(), file("projects/Song.tdoc"));
    EXPECT_FALSE(document->isModified());
    EXPECT_TRUE(std::filesystem::exists(file("projects/Song.tdoc")));

    // Without a name the default path itself is proposed; a cancelled selector saves
    // nothing and answers 1.
    auto* unnamed = new TestDocument();
    unnamed->setModified();
    app->active = unnamed;
    files.cancel();
    EXPECT_EQ(perform("File", "Save"), 1);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].startFolder + "/" + files.requests()[1].startName, (root() / "projects").string());
    EXPECT_EQ(unnamed->getPath(), nullptr);
    EXPECT_TRUE(unnamed->isModified());
    app->active = nullptr;
    unnamed->release();
    document->release();
}

TEST_F(DocumentFileTest, SaveNewVersionSavesUnderANewNumberedName)
{
    TestDocument* document = savedDocument(file("song.tdoc"), "v1");
    app->active = document;
    document->content = "v2";
    EXPECT_EQ(perform("File", "Save New Version"), 1);
    ASSERT_NE(document->getPath(), nullptr);
    const std::string renamed = document->getPath()->nativePath();
    EXPECT_NE(renamed, file("song.tdoc"));
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_TRUE(std::filesystem::exists(file("song.tdoc")));
    EXPECT_EQ(GRecentDocumentPaths::instance().at(0)->nativePath(), renamed);
    app->active = nullptr;
    document->release();
}

TEST_F(DocumentFileTest, ACancelledSaveAsKeepsThePath)
{
    TestDocument* document = savedDocument(file("song.tdoc"), "v1");
    app->active = document;
    files.cancel();
    EXPECT_EQ(perform("File", "Save As"), -1);
    EXPECT_EQ(document->getPath()->nativePath(), file("song.tdoc"));

    files.choose({file("copy.tdoc")});
    EXPECT_EQ(perform("File", "Save As"), 1);
    EXPECT_EQ(document->getPath()->nativePath(), file("copy.tdoc"));
    EXPECT_TRUE(std::filesystem::exists(file("copy.tdoc")));
    app->active = nullptr;
    document->release();
}

TEST_F(DocumentFileTest, AFailedSaveKeepsTheOldFileTheFlagAndThePath)
{
    TestDocument* document = savedDocument(file("song.tdoc"), "good");
    const std::string before = readFile(file("song.tdoc"));
    app->active = document;

    // The document cannot write itself.
    document->content = "changed";
    document->setModified();
    document->failWrite = true;
    EXPECT_FALSE(app->saveDocument(document, nullptr));
    EXPECT_FALSE(app->getLastSaveError().empty());
    EXPECT_EQ(readFile(file("song.tdoc")), before);
    EXPECT_TRUE(document->isModified());

    // The written file cannot take the old one's place (as across volumes): Save reports
    // it and keeps the path.
    document->failWrite = false;
    fsmeta::setRenameErrorForTesting(EXDEV);
    host.answerNextAlert(1);
    EXPECT_EQ(perform("File", "Save"), 1);
    EXPECT_EQ(readFile(file("song.tdoc")), before);
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(document->getPath()->nativePath(), file("song.tdoc"));
    ASSERT_EQ(host.alerts().records().size(), 1u);
    EXPECT_EQ(host.alerts().records()[0].request.message.rfind("The project could not be saved, because:\n", 0), 0u);

    // Save As to a place that fails goes back to the old path.
    files.choose({file("song.tdoc")});
    host.answerNextAlert(1);
    EXPECT_EQ(perform("File", "Save As"), 1);
    EXPECT_EQ(document->getPath()->nativePath(), file("song.tdoc"));
    EXPECT_TRUE(document->isModified());
    fsmeta::setRenameErrorForTesting(0);
    app->active = nullptr;
    document->release();
}

TEST_F(DocumentFileTest, RevertAsksAndReadsTheFileAgain)
{
    TestDocument* document = savedDocument(file("song.tdoc"), "saved");
    app->active = document;
    document->content = "edited";
    host.answerNextAlert("Cancel");
    EXPECT_EQ(perform("File", "Revert"), -1);
    EXPECT_EQ(app->active, document);

    host.answerNextAlert("Revert");
    EXPECT_EQ(perform("File", "Revert"), -1);
    ASSERT_NE(app->active, document);
    EXPECT_EQ(static_cast<TestDocument*>(app->active)->content, "saved");
    ASSERT_EQ(host.alerts().records().size(), 2u);
    EXPECT_EQ(host.alerts().records()[0].request.message, "Revert to the previously saved version?");
    document->release();
}

TEST_F(DocumentFileTest, FilesHandedToTheApplicationOpenByType)
{
    savedDocument(file("song.tdoc"), "x")->release();
    writeFile(file("notes.txt"), "text");
    FNPath song(file("song.tdoc").c_str(), kPathFile);
    FNPath notes(file("notes.txt").c_str(), kPathFile);
    EXPECT_TRUE(app->canOpenFile(song));
    EXPECT_FALSE(app->canOpenFile(notes));
    EXPECT_TRUE(app->openFile(song));
    EXPECT_FALSE(app->openFile(notes));
}

}} // namespace
} // namespace lumetra::testing
