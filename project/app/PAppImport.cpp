// "Import MIDI File", "Import Lumetra Song" and "Import Lumetra Arrangement": a Standard
// MIDI File or an older generation's song or arrangement opened as a new project, in a
// project folder the user chooses, with the file's name. "Import Lumetra Part": an older
// generation's part file read into the active project.

#include "project/app/PApplication.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "midi/files/MMidiFilter.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/oldimport/PLumetraPartFilter.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/PSongActivationHook.h"
#include "project/oldimport/PLumetraReader.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "ui/windows/UWindow.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// MIDI files have a remembered folder of their own, while songs, arrangements, parts and mixer
// maps share the second key.
constexpr const char* kMidiFolderKey = "MIDI Files";
constexpr const char* kSongFolderKey = "Lumetra Songs";

// The file to import, through the open dialog titled after the command, in the folder
// remembered under the key; empty when cancelled.
std::string chooseImportFile(const char* command, const FFileType* type, const char* folderKey)
{
    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::openFile;
    request.title = tr(command);
    // A type without an extension adds no filter, and a missing description becomes empty text.
    if (type && type->getExtension() && *type->getExtension())
        request.filters.push_back({type->getDescription() ? type->getDescription() : "", {type->getExtension()}});
    FNPath remembered(kPathFolder);
    if (remembered.loadDefault(folderKey))
        request.startFolder = remembered.nativePath();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return std::string();
    FNPath chosen(answer.paths.front().c_str(), kPathFile);
    // This runs after a choice, so cancelling keeps the folder remembered before. ascend() drops
    // the file name, and the kind is then changed to match what is left.
    FNPath folder(chosen);
    folder.ascend();
    folder.setKind(kPathFolder);
    folder.storeAsDefault(folderKey);
    return answer.paths.front();
}

// The rack slot of the ZOV instrument whose MIDI input the port is, for the output names an
// old song stored.
int32_t zovInstrumentSlot(const PPort* port)
{
    const auto* input = dynamic_cast<const ZOVSynthInput*>(port);
    // A port that is no ZOVSynthInput, a null port included, and an input without an effect both
    // end in -1.
    const ANEffect* effect = input ? input->getEffect() : nullptr;
    return effect ? effect->getSlot() : -1;
}

} // namespace

void registerOldSongHooks() { PSongActivationHook::setInstrumentSlot(&zovInstrumentSlot); }

// Runs an import from the file to the shown window. False means that the file could not be opened;
// a cancelled folder choice, a failed import and a success all give true. The filter stays the
// caller's to release.
bool PApplication::openFileAsProject(const std::string& file, UFileFilter& filter)
{
    auto* stream = new FFileStream(1);
    if (!stream->openNative(file.c_str(), "rb")) {
        stream->release();
        return false;
    }
    filter.setStream(stream);
    FNPath source(file.c_str(), kPathFile);
    FNPath defaultFolder(kPathFolder);
    // Without a stored project folder the chooser starts where the source file lies: for
    // "songs/b.mid" that is "songs".
    if (!defaultFolder.loadDefault("Project Dir")) {
        defaultFolder = source;
        defaultFolder.ascend();
        defaultFolder.setKind(kPathFolder);
    }
    FNPath* folder = PPool::chooseProjectFolder(&defaultFolder);
    if (folder) {
        folder->storeAsDefault("Project Dir");
        auto* document = new PArrangement(folder);
        MRoot* root = document->getRoot();
        // The tests stop at the first failure: without a root there is nothing to import into, and
        // validity is asked once the import has filled the document. A refused document is
        // released without being activated or getting a window.
        if (!root || !filter.import(root) || !document->isValid()) {
            document->release();
        } else {
            CmStr base;
            source.getBaseName(base);
            document->setName(base.text());
            if (PArrangeSetup* setup = document->getSetup()) {
                // The length is read after the import, when the root holds the file's contents.
                setup->length.setValue(root->getLength());
                setup->timeFormat = 0;
            }
            // The root becomes the active project before its window is created, so the window
            // comes up on a project that is already active.
            MProject::instance().activateRoot(root);
            if (auto* window = dynamic_cast<UWindow*>(document->createWindow(0))) {
                window->show();
                window->bringToFront();
            }
        }
        folder->release();
    }
    // The filter outlives this call, so it has to let go of the stream before the stream is
    // released.
    filter.setStream(nullptr);
    stream->close();
    stream->release();
    return true;
}

int32_t PApplication::importOldSong(int32_t kind)
{
    const char* command = kind == PLumetraSongFilter::kArrangement ? "Import Lumetra Arrangement" : "Import Lumetra Song";
    const std::string file = chooseImportFile(command, PLumetraSongFilter::fileType(kind), kSongFolderKey);
    if (file.empty())
        return 1;
    auto* filter = new PLumetraSongFilter(kind);
    openFileAsProject(file, *filter);
    filter->release();
    // The value is 1 after a cancelled dialog as well, so it does not tell whether a project was
    // opened.
    return 1;
}

bool PApplication::importPartFile(const std::string& file)
{
    auto* stream = new FFileStream(1);
    if (!stream->openNative(file.c_str(), "rb")) {
        stream->release();
        return false;
    }
    auto* filter = new PLumetraPartFilter();
    filter->setStream(stream);
    // No root is passed: a part goes into the active project, not into a new document as in
    // openFileAsProject.
    filter->importTo(nullptr);
    filter->setStream(nullptr);
    filter->release();
    stream->close();
    stream->release();
    return true;
}

int32_t PApplication::importOldPart()
{
    const std::string file =
        chooseImportFile("Import Lumetra Part", PLumetraSongFilter::fileType(PLumetraSongFilter::kPart), kSongFolderKey);
    if (!file.empty())
        importPartFile(file);
    return 1;
}

bool PApplication::importMixerMapFile(const std::string& file)
{
    auto* stream = new FFileStream(1);
    if (!stream->openNative(file.c_str(), "rb")) {
        stream->release();
        return false;
    }
    // The maps' devices are named after the file.
    auto* path = new FNPath(file.c_str(), kPathFile);
    stream->setPath(path);
    path->release();
    auto* filter = new PLumetraMixmapFilter();
    filter->setStream(stream);
    // The progress display is tied to the filter for the length of importTo. It is taken from the
    // filter before end(), so the filter never holds a display that has ended.
    dialogs::ProgressBackend& progress = beginImportProgress(*filter, "Import Lumetra Mixer Map", "Import Mixer Maps");
    const bool read = filter->importTo(nullptr);
    filter->setProgress(nullptr);
    progress.end();
    filter->setStream(nullptr);
    filter->release();
    stream->close();
    stream->release();
    // The message waits until the filter and the stream are gone. A file that cannot be opened
    // also gives false, but leaves further up without this message.
    if (!read)
        showRefusal("The mixer map file is damaged: the maps read before the damage were kept.");
    return read;
}

int32_t PApplication::importMixerMap()
{
    const std::string file =
        chooseImportFile("Import Lumetra Mixer Map", PLumetraMixmapFilter::fileType(), kSongFolderKey);
    if (!file.empty())
        importMixerMapFile(file);
    return 1;
}

int32_t PApplication::importMidiFile()
{
    const std::string file = chooseImportFile("Import MIDI File", MMidiFilter::fileType(), kMidiFolderKey);
    if (file.empty())
        return 1;
    // MIDI files take the same path as old songs; the filter passed in is what differs.
    auto* filter = new MMidiFilter;
    openFileAsProject(file, *filter);
    filter->release();
    return 1;
}

} // namespace lumetra
