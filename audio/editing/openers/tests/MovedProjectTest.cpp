// A project moved away from its sample folder, opened the way the program opens it: the
// media its new folder holds are found by the pool, those outside it are offered to the
// path-name resolver, and a filter made there re-binds them; what no filter resolves stays
// missing, and a path that climbs out of the chosen folder never resolves.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/openers/PPathResolverDialog.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FIdleReceivers.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PArrangement.h"
#include "project/document/PMovedMediaPaths.h"
#include "project/document/PProjectFiles.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

void writeWave(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    auto* where = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(where);
    where->release();
    file->setNumChannels(1);
    file->setSampleRate(44100.0);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create()) << path;
    std::vector<uint8_t> frames(2 * 100, 0x10);
    EXPECT_EQ(file->writeFrames(100, frames.data()), 100);
    EXPECT_TRUE(file->close());
    file->release();
}

// Answers the resolver while its modal loop runs, once, with what the test asks of it.
class ResolverDriver : public CmObject {
public:
    std::function<void(PPathResolverDialog&)> act;
    std::vector<std::string> listed; // the unresolved paths the dialog showed first
    int32_t shown = 0;

    bool handleMessage(FMessage* message) override
    {
        if (!message->isID(FIdleReceivers::kIdleMessage))
            return false;
        auto* dialog = dynamic_cast<PPathResolverDialog*>(UDesktop::getDesktop()->getModalDialog());
        if (!dialog || dialog->isClosed())
            return false;
        ++shown;
        for (const FRelativePath* path : dialog->getUnresolved()) {
            CmStr text;
            path->toString(text);
            listed.emplace_back(text.text());
        }
        if (act)
            act(*dialog);
        tell(*dialog, PPathResolverDialog::kOk, 1);
        return false;
    }
    static void tell(PPathResolverDialog& dialog, int32_t tag, int32_t value)
    {
        UIntValue told(0, 0x7fffffff);
        told.setOwner(nullptr, tag);
        told.setValue(value);
        dialog.update(&told, 0);
    }
};

class MovedProject : public lumetra::testing::WindowTest {
protected:
    MovedProject()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
        FRelativePath::resetFiltersForTesting();
        PPathResolverDialog::resetStoreForTesting();
        PProjectFiles::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        dialogs::setBackend(&files);
        controller->addIdleReceiver(&driver);
    }
    ~MovedProject() override
    {
        controller->removeIdleReceiver(&driver);
        for (PArrangement* document : documents)
            document->release();
        MProject::resetForTesting();
        PProjectFiles::resetForTesting();
        PPathResolverDialog::resetStoreForTesting();
        FRelativePath::resetFiltersForTesting();
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
    }

    fs::path at(const char* relative) const { return fs::path(folder.path()) / relative; }

    // "old/Song/Song.lpr" over three media: one in the project's own folder, one in the
    // sample library beside it, one in another folder beside it.
    void saveProject()
    {
        for (const char* media : {"old/Song/Audio/Take.wav", "old/Samples/Kick \xc3\xa9.wav", "old/Other/Pad.wav"})
            writeWave(at(media));
        FNPath songFolder(at("old/Song").c_str(), kPathFolder);
        auto* document = new PArrangement(&songFolder);
        for (const char* media : {"old/Song/Audio/Take.wav", "old/Samples/Kick \xc3\xa9.wav", "old/Other/Pad.wav"}) {
            // The clip keeps the path: one of its own, not the stack's.
            auto* where = new FNPath(at(media).c_str(), kPathFile);
            auto* clip = new PAudioClip(where);
            where->release();
            document->getRoot()->getPool()->addMedia(clip);
            clip->release();
        }
        FNPath file(at("old/Song/Song.lpr").c_str(), kPathFile);
        ASSERT_TRUE(PProjectFiles::instance().saveProject(document, &file));
        document->release();
        MProject::resetForTesting();
    }
    // The project moves to "new/Song", the sample library to "library/Samples"; the
    // other folder is gone.
    void moveAway()
    {
        fs::create_directories(at("new"));
        fs::create_directories(at("library"));
        fs::rename(at("old/Song"), at("new/Song"));
        fs::rename(at("old/Samples"), at("library/Samples"));
        fs::remove_all(at("old"));
    }
    PArrangement* open(const char* where = "new/Song/Song.lpr")
    {
        FNPath file(at(where).c_str(), kPathFile);
        PArrangement* document = PProjectFiles::instance().openProject(&file, true);
        if (document)
            documents.push_back(document);
        return document;
    }
    // Each pool file as its native path, sorted.
    static std::vector<std::string> mediaPaths(PArrangement* document)
    {
        std::vector<PMediaDescriptor*> items;
        document->getRoot()->getPool()->collectMedia(items);
        std::vector<std::string> paths;
        for (PMediaDescriptor* item : items)
            if (auto* path = dynamic_cast<FNPath*>(item->getFile(0)))
                paths.push_back(path->nativePath());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    lumetra::testing::TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedDialogs files;
    ResolverDriver driver;
    std::vector<PArrangement*> documents;
};

// The library's path, made general ("Ascend"), gets the library's new parent as its
// folder: the kick is re-bound there; the take was found in the project's own folder; the
// pad, whose folder is gone, stays missing.
TEST_F(MovedProject, MediaOutsideTheProjectFolderResolveThroughTheResolver)
{
    ASSERT_EQ(getPathResolverRunner(), &runPathResolver) << "the openers' registration installs it";
    saveProject();
    moveAway();
    files.choose({at("library").string()});
    driver.act = [&](PPathResolverDialog& dialog) {
        ResolverDriver::tell(dialog, PPathResolverDialog::kFileRow, 0);
        ResolverDriver::tell(dialog, PPathResolverDialog::kAscend, 1);
        EXPECT_STREQ(dialog.getPatternValue()->getText().text(), "../Samples/*");
        ResolverDriver::tell(dialog, PPathResolverDialog::kChooseFolder, 1);
        ResolverDriver::tell(dialog, PPathResolverDialog::kAddFilter, 1);
        EXPECT_EQ(dialog.getFolderButtonTag(), PPathResolverDialog::kChooseFolder);
    };
    PArrangement* document = open();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(driver.shown, 1);
    // The dialog shows the application's encoding (Mac Roman: 0x8E for the UTF-8 name's e-acute).
    EXPECT_EQ(driver.listed, (std::vector<std::string>{"../Samples/Kick \x8E.wav", "../Other/Pad.wav"}));
    EXPECT_EQ(mediaPaths(document), (std::vector<std::string>{at("library/Samples/Kick \xc3\xa9.wav").string(),
                                                              at("new/Song/Audio/Take.wav").string(),
                                                              at("old/Other/Pad.wav").string()}));
}

// Cancelled, the resolver changes nothing: the media outside the folder stay missing. A
// filter that is already there re-binds without a dialog; one whose path climbs out of its
// folder ("../Samples/../../x") never resolves.
TEST_F(MovedProject, AFilterAlreadyListedResolvesWithoutTheDialogAndNothingLeavesItsFolder)
{
    saveProject();
    moveAway();
    driver.act = [](PPathResolverDialog&) {};
    PArrangement* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(mediaPaths(first), (std::vector<std::string>{at("new/Song/Audio/Take.wav").string(),
                                                           at("old/Other/Pad.wav").string(),
                                                           at("old/Samples/Kick \xc3\xa9.wav").string()}));
    first->release();
    documents.clear();
    MProject::resetForTesting();

    FNPath library((at("library").string() + "/.").c_str(), kPathFolder);
    PPathFilterTable entry;
    entry.pattern = "../Samples/*";
    entry.folder = &library;
    FRelativePath::registerFilter(&entry);
    driver.shown = 0;
    driver.listed.clear();
    PArrangement* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mediaPaths(second)[0], at("library/Samples/Kick \xc3\xa9.wav").string());
    EXPECT_EQ(driver.listed, std::vector<std::string>{"../Other/Pad.wav"}) << "only the pad is left to offer";

    FRelativePath climbing;
    climbing.parse("../Samples/../../x.wav");
    EXPECT_EQ(climbing.resolveThrough(entry), nullptr);
    std::erase(const_cast<std::vector<PPathFilterTable*>&>(FRelativePath::filters()), &entry);
}

// A project opened where it was saved offers no resolver for a file that is gone: that is
// the missing-files check's, not a moved project's.
TEST_F(MovedProject, AProjectThatDidNotMoveOffersNothing)
{
    saveProject();
    fs::remove_all(at("old/Other"));
    PArrangement* document = open("old/Song/Song.lpr");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(driver.shown, 0);
    EXPECT_EQ(mediaPaths(document), (std::vector<std::string>{at("old/Other/Pad.wav").string(),
                                                              at("old/Samples/Kick \xc3\xa9.wav").string(),
                                                              at("old/Song/Audio/Take.wav").string()}));
}

}} // namespace
} // namespace lumetra::test
