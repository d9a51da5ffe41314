// A project's own window layout in the running program: captured into the project file
// when it saves (the project window and the windows of other factories, stacked), and
// restored when the file opens again, the project window in its stored place.
#include "project/app/tests/AppFixture.h"

#include "framework/GApplicationHooks.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PWindowLayoutHooks.h"
#include "project/app/PApplication.h"
#include "project/app/PWindowLayoutHook.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The tool windows of a test subsystem: made anew for each restore, closed by a layout.
class ToolWindow : public UDocWindow {
public:
    ToolWindow(const URect& frame, const char* name) : UDocWindow(frame, kStyleResizable | kStyleCloseBox, name) {}
};

class ToolFactory : public UWindowFactory {
public:
    const char* getFactoryId() const override { return "Test Tool"; }
    bool isFactoryOf(UWindow* window) const override { return dynamic_cast<ToolWindow*>(window) != nullptr; }
    bool acceptsWindow(UWindow*, CmObject*) const override { return true; }
    UWindow* createWindow(CmObject* context) override
    {
        contexts.push_back(context);
        auto* window = new ToolWindow(URect(0, 0, 200, 120), "Tool");
        made.push_back(window);
        return window;
    }
    std::vector<CmObject*> contexts;
    std::vector<UWindow*> made;
};

class AppLayouts : public AppTest {
protected:
    AppLayouts()
    {
        UWindowManager::destroyInstance();
        registerArrangeWindowFactory();
    }
    ~AppLayouts() override
    {
        if (factory) {
            if (UWindowManager* manager = UWindowManager::findInstance())
                manager->removeFactory(factory);
            factory->release();
        }
        UWindowManager::destroyInstance();
    }
    ToolFactory* useFactory()
    {
        if (factory)
            factory->release();
        factory = new ToolFactory(); // registers itself
        return factory;
    }
    ToolFactory* factory = nullptr;
};

// The project document's stored layout in a file, read without opening the project.
UWindowLayout* storedLayoutOf(const std::string& path, PArrangement*& document)
{
    auto* file = new FFileStream(1);
    document = nullptr;
    if (file->openNative(path.c_str(), "rb")) {
        bool tooNew = false;
        std::string version;
        document = PProjectFiles::readContainer(*file, tooNew, version);
        file->close();
    }
    file->release();
    return document ? dynamic_cast<UWindowLayout*>(document->getStoredLayout()) : nullptr;
}

TEST_F(AppLayouts, ASavedProjectReopensItsWindowsWhereTheyStood)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const UPoint projectPlace(230, 150), toolPlace(420, 330), spare(90, 400);

    // First run: the project window moved, two tool windows in front of it, one of them
    // the front window; saved.
    auto* application = new PApplication();
    application->setStartupProjects({project});
    bool saved = false;
    runApplication(*application, 3, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        UWindow* window = projectWindowOf(document);
        ASSERT_NE(window, nullptr);
        window->setPosition(projectPlace);
        useFactory();
        auto* back = new ToolWindow(URect(0, 0, 200, 120), "Tool");
        back->setPosition(spare);
        back->show();
        auto* front = new ToolWindow(URect(0, 0, 200, 120), "Tool");
        front->setPosition(toolPlace);
        front->show();
        front->bringToFront();
        saved = application->saveProject(document, nullptr);
    });
    application->release();
    ASSERT_TRUE(saved);

    PArrangement* read = nullptr;
    UWindowLayout* layout = storedLayoutOf(project, read);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->countStates(), 3);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < layout->countStates(); ++i)
        ids.push_back(layout->getState(i)->getFactoryId().text());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Test Tool"), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kArrangeWindowFactoryId), 1);
    EXPECT_EQ(layout->getZOrder().size(), 3u);
    EXPECT_GT(layout->getDesktopWidth(), 0); // a project's layout records its desktop
    read->release();

    // Second run: the tool windows come back through their factory with the project's
    // root, the front one in front, and the project window where it was.
    // As a new start of the program.
    MProject::resetForTesting();
    UWindowManager::destroyInstance();
    registerArrangeWindowFactory();
    ToolFactory* tools = useFactory();
    application = new PApplication();
    application->setStartupProjects({project});
    UPoint reopened, frontPlace;
    MRoot* root = nullptr;
    runApplication(*application, 3, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        root = document->getRoot();
        UWindow* window = projectWindowOf(document);
        ASSERT_NE(window, nullptr);
        reopened = window->getPosition();
        // The layout lived on the root only while the windows were restored.
        EXPECT_EQ(root->getAttributes().getObject(PArrangement::kLayoutKey), nullptr);
        if (UWindow* first = UDesktop::getDesktop()->getFrontDocumentWindow())
            frontPlace = first->getPosition();
    });
    application->release();
    EXPECT_EQ(reopened, projectPlace);
    ASSERT_EQ(tools->made.size(), 2u);
    EXPECT_EQ(tools->contexts, (std::vector<CmObject*>{root, root}));
    EXPECT_EQ(frontPlace, toolPlace);
}

// With another project open, a project's layout records only its own project window:
// restoring finds the project window by its root, so another's recorded place would move
// this one there. The factory answers the open project window, and none once it closed.
TEST_F(AppLayouts, AProjectsLayoutHoldsOnlyItsOwnProjectWindow)
{
    const std::string first = makeDemoProject(folders.root() / "one");
    const std::string second = makeDemoProject(folders.root() / "two");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    auto* application = new PApplication();
    application->setStartupProjects({first, second});
    UWindowLayout* captured = nullptr;
    UWindowLayout* named = nullptr;
    int32_t projects = 0;
    runApplication(*application, 3, [&] {
        projects = GApplicationHooks::get().countDocuments();
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        captured = UWindowManager::getInstance()->captureCurrentLayout(document->getRoot());
        // A named layout (no context) holds the active project's window.
        named = new UWindowLayout();
        named->capture(nullptr);
        // The factory finds a project's window again, never makes one and closes none.
        UWindowFactory* factory = UWindowManager::getInstance()->findFactoryById(kArrangeWindowFactoryId);
        ASSERT_NE(factory, nullptr);
        UWindow* window = projectWindowOf(document);
        EXPECT_EQ(factory->createWindow(document->getRoot()), window);
        EXPECT_FALSE(factory->acceptsWindow(window, document->getRoot()));
        window->close();
        EXPECT_EQ(projectWindowOf(document), nullptr);
        EXPECT_EQ(factory->createWindow(document->getRoot()), nullptr);
    });
    application->release();
    EXPECT_EQ(projects, 2);
    ASSERT_NE(captured, nullptr);
    ASSERT_EQ(captured->countStates(), 1);
    EXPECT_STREQ(captured->getState(0)->getFactoryId().text(), kArrangeWindowFactoryId);
    EXPECT_EQ(named->countStates(), 1);
    captured->release();
    named->release();
}

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

uint32_t be32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void putBe32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The project file as the older generation wrote it: the document record of version 2,
// its texts followed by a list of window layouts and the index of the project's own.
bool makeVersionTwo(const std::string& path, UWindowLayout* layout)
{
    Bytes file = readBytes(path);
    if (file.size() < 20 || std::string(file.begin() + 12, file.begin() + 16) != "ROOT")
        return false;
    const size_t arch = 20 + be32(file, 16);
    const size_t data = arch + 8;
    const uint32_t length = be32(file, arch + 4);
    const std::string name = "PArrangement";
    auto found = std::search(file.begin() + data, file.begin() + data + length, name.begin(), name.end());
    if (found == file.begin() + data + length)
        return false;
    // The class name ends with its zero; the class version follows.
    const size_t version = size_t(found - file.begin()) + name.size() + 1;
    if (file[version] != 0 || file[version + 1] != 3)
        return false;
    file[version + 1] = 2;

    auto* stream = new FMemoryStream();
    stream->byteOrder = 1;
    {
        FBinaryArchive archive(stream, true);
        stream->writeInt32(0); // the list's marker
        stream->writeInt32(1);
        layout->write(archive);
        stream->writeInt32(0); // the project's layout is the first
    }
    const Bytes list(stream->getBuffer(),
                     stream->getBuffer() + stream->getSize());
    stream->release();
    file.insert(file.begin() + data + length, list.begin(), list.end());
    putBe32(file, version + 2, be32(file, version + 2) + uint32_t(list.size()));
    putBe32(file, arch + 4, length + uint32_t(list.size()));
    putBe32(file, 4, be32(file, 4) + uint32_t(list.size()));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(file.data()),
                                                                  std::streamsize(file.size()));
    return true;
}

// An older project's layout is read with its document, applied once when the project
// window opens and not written again: the next save captures the windows anew.
TEST_F(AppLayouts, AVersionTwoProjectsLayoutPlacesItsWindowsOnce)
{
    const std::string project = makeDemoProject(folders.root() / "old");
    ASSERT_FALSE(project.empty());
    const UPoint place(260, 170);
    UWindowLayout* layout = nullptr;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runApplication(*application, 3, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        projectWindowOf(document)->setPosition(place);
        layout = dynamic_cast<UWindowLayout*>(PWindowLayoutHooks::get()->captureLayout(document->getRoot()));
    });
    application->release();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->countStates(), 1);
    const bool made = makeVersionTwo(project, layout);
    layout->release();
    ASSERT_TRUE(made);

    MProject::resetForTesting();
    UWindowManager::destroyInstance();
    registerArrangeWindowFactory();
    application = new PApplication();
    application->setStartupProjects({project});
    UPoint reopened;
    bool saved = false;
    runApplication(*application, 3, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->getStoredLayout(), nullptr);
        EXPECT_EQ(document->getRoot()->getAttributes().getObject(PArrangement::kLayoutKey), nullptr);
        reopened = projectWindowOf(document)->getPosition();
        saved = application->saveProject(document, nullptr);
    });
    application->release();
    EXPECT_EQ(reopened, place);
    ASSERT_TRUE(saved);
    PArrangement* read = nullptr;
    UWindowLayout* again = storedLayoutOf(project, read);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->countStates(), 1);
    read->release();
}

}} // namespace
} // namespace lumetra::testing
