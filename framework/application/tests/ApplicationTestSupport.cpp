/*
 * Gives each test a fresh application in its own temporary folder and clears the shared state
 * around it. The fixture's constructor points the environment at the folder, resets the singletons
 * and creates the application; the destructor undoes this and deletes the folder. The helpers
 * write and read files, save a document through the application and offer it actions as messages.
 */
#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/FNFileSystem.h"
#include "ui/windows/UController.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumetra::testing {

// Reads the base part first and then the text, the same order in which write() stores them.
bool TestDocument::read(FArchive& archive)
{
    CmStr text;
    if (!GDocument::read(archive) || !archive.readString(text))
        return false;
    content = text.text();
    return true;
}

bool TestDocument::write(FArchive& archive)
{
    // Fails before anything reaches the archive, so a test can provoke a save error at will.
    if (failWrite)
        return false;
    return GDocument::write(archive) && archive.writeString(CmStr(content.c_str()));
}

TestApplication::~TestApplication()
{
    // openDocument() enters each document once however often it is opened, so one release each is
    // right.
    for (GDocument* document : owned)
        document->release();
}

// Extends the base's list, so that files holding a TestDocument are accepted as well.
void TestApplication::addDocumentClasses(FClassAllowList& list)
{
    GApplication::addDocumentClasses(list);
    list.add("TestDocument");
}

namespace {
// The variables set by makeRoot() and removed by the fixture's destructor; the two must name the
// same ones.
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "LUMETRA_CONTENTS"};

std::filesystem::path makeRoot()
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path parent = base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / "application-XXXXXX").string();
    // mkdtemp() writes the unique ending over the X's in place, so it needs the string's own
    // writable buffer.
    std::filesystem::path root = ::mkdtemp(pattern.data());
    for (const char* sub : {"config", "data", "tmp", "bundle/Contents/Resources"})
        std::filesystem::create_directories(root / sub);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    ::setenv("LUMETRA_CONTENTS", (root / "bundle/Contents").c_str(), 1);
    return root;
}

bool registerTestDocument()
{
    registerClass<TestDocument>(GDocument::classRecord(), &createDefaultInstance<TestDocument>);
    return true;
}
} // namespace

// root_ is declared before the other members, so the environment already points at the new folder
// when the test host and the dialogs are constructed.
ApplicationTest::ApplicationTest() : root_(makeRoot())
{
    static const bool registered = registerTestDocument();
    (void)registered;
    UApplication::setMinimumSplashTime(0);
    // State left by an earlier test in the same process is cleared before the application is
    // created.
    FDefaultPool::resetForTesting();
    GCommandManager::reset();
    GRecentDocumentPaths::instance().clear();
    GActionProcessorBase::setMaxUndo(-1);
    dialogs::setBackend(&files);
    app = new TestApplication();
    GApplication::registerDefaults();
}

ApplicationTest::~ApplicationTest()
{
    // The script is a file-wide variable of the dialog and would otherwise answer in the next
    // test.
    GOpenDocumentOptions::setScript(nullptr);
    // The application goes first, while the messenger, the file dialogs and the managers it may
    // use are still in place.
    app->release();
    FMessenger::restoreMessenger();
    dialogs::setBackend(nullptr);
    GRecentDocumentPaths::instance().clear();
    GCommandManager::reset();
    GApplicationHooks::reset();
    GPreferenceManager::resetForTesting();
    FDefaultPool::resetForTesting();
    UApplication::setMinimumSplashTime(8000);
    for (const char* name : kVariables)
        ::unsetenv(name);
    // With an error code remove_all() reports a failure instead of throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void ApplicationTest::writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string ApplicationTest::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A failed save is recorded as a test failure with the application's error text, but the test goes
// on and still gets the document.
TestDocument* ApplicationTest::savedDocument(const std::string& path, const char* content)
{
    auto* document = new TestDocument();
    document->content = content;
    auto* where = new FNPath(path.c_str(), kPathFile);
    document->setPath(where);
    where->release();
    document->setModified();
    EXPECT_TRUE(app->saveDocument(document, nullptr)) << app->getLastSaveError();
    return document;
}

namespace {
// Sends one action the way perform() and query() need it; they differ only in the message
// identifier. The answer is taken before the message and the action are released.
int32_t offer(TestApplication* app, uint32_t identifier, const char* category, const char* name)
{
    auto* action = new GAction(category, name);
    auto* message = new FMessage(identifier);
    message->setObject("Action", action, 0);
    const int32_t answer = offerMessage(app, message);
    message->release();
    action->release();
    return answer;
}
} // namespace

int32_t ApplicationTest::perform(const char* category, const char* name)
{
    return offer(app, kActionPerform, category, name);
}

int32_t ApplicationTest::query(const char* category, const char* name)
{
    return offer(app, kActionQuery, category, name);
}

// Delivers what was posted; a posted message has no effect in a test until then.
void ApplicationTest::dispatch() { FMessenger::getMessenger()->dispatch(); }

} // namespace lumetra::testing
