#pragma once
// The media pool of one project: the tree of folders in which the project's media items
// are filed ("Media" with "Audio", "Video" and "Trash", user folders and the record
// folder), the folder on disk that keeps the media (the working directory), the pool's
// own identity, its stored forms (inside the project, as a pool file of its own and the
// cache file of per-item data beside either), the search for missing media files through
// path mappers, and the move of the working directory when a project or pool file is
// opened from another place than where it was saved.
//
// A pool belongs to a project root, or stands on its own (a pool file opened by itself,
// a library) with a working directory of its own. Main thread only.

#include "foundation/containers/CmLinkedList.h"
#include "framework/GAction.h"
#include "framework/GModel.h"
#include "persistence/files/FFileType.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lumetra {

class AudioAccessor;
class AudioFile;
class AudioStream;
class FClassFilter;
class FFileType;
class FMessage;
class FNPath;
class FNPathMapper;
class FPath;
class FStream;
class GAction;
class GActionProcessor;
class GActionProcessorBase;
class GTree;
class GTreeEntry;
class MRoot;
class PAudioMedia;
class PMediaDescriptor;
class PPool;
class PPoolImportBatchGuard;
class ProgressForwarder;
class UValue;
class UWindow;

// What the layers above lend the pool: its window (the pool window) and the missing-files
// panel. Absent hooks: no window is made, and nothing is located by the user.
struct PPoolHooks {
    // A new window for the pool, shown; none when it cannot be made.
    UWindow* (*makeWindow)(PPool* pool) = nullptr;
    // The pool window shows a new document path.
    void (*retitleWindow)(PPool* pool, UWindow* window) = nullptr;
    // The missing-files panel, run modally with the missing paths in order; it re-points
    // what the user locates through PPool::rebindFile.
    void (*locateMissingFiles)(PPool* pool, const std::vector<FNPath*>& missing) = nullptr;
    // The preview the import choosers show beside their file list: one reference to the
    // preview for the caller, its view (held by the preview) through `view`.
    CmObject* (*makeFilePreview)(CmObject*& view) = nullptr;
    // "Find": the pool's media finder window, brought forward when one is open, else
    // opened and shown (attached to the window when one is given).
    UWindow* (*openFinder)(PPool* pool, UWindow* attachTo) = nullptr;
    // Selects the entries of the items in the pool's window; false when it shows no tree.
    bool (*selectInWindow)(PPool* pool, UWindow* window, const CmContainer& items) = nullptr;
    // The "Media" insert commands over the media: 1 available or done, -1 cancelled, 0 not
    // possible (no project window, nothing to insert).
    int32_t (*insertIntoProject)(PPool* pool, GAction* action, const std::vector<CmObject*>& media, bool query) = nullptr;
    // A changed item's own rows below its row (an audio clip's regions) follow it; true
    // when rows were added or removed.
    bool (*followItemRows)(PPool* pool, PMediaDescriptor* item) = nullptr;
};

class PPool : public GModel {
    LUMETRA_DECLARE_CLASS(PPool, GModel)
public:
    static constexpr int16_t kStoredVersion = 2;
    // The pool file's root and its form type.
    static constexpr const char* kRootName = "Pool1";
    // File types of getFileType.
    enum : int32_t { kPoolFileType = 0, kPoolCacheFileType = 1 };
    // Above this many items the re-binding of a moved project shows a progress display.
    static constexpr int32_t kProgressThreshold = 40;
    // One minute of 16-bit stereo at 44100 Hz.
    static constexpr uint64_t kBytesPerRecordMinute = 10584000;
    // What the pool window hears when the working directory changed.
    static constexpr const char* kWorkDirChanged = "WorkDirChanged";

    // An empty pool without root and without folders, which reading fills.
    PPool();
    // The pool of a root: the standard folders, unmodified.
    explicit PPool(MRoot* root);
    PPool(const PPool&) = delete;
    PPool& operator=(const PPool&) = delete;
    ~PPool() override;
    // The tree, the paths and the undo processor are the pool's own: a pool is never
    // cloned.
    CmObject* clone() const override { return nullptr; }

    // --- Model.
    bool isModified() const override;
    void setModified() override;
    void clearModified() override;
    // A changed item's rows follow it (the installed hook), then the change is passed on
    // to the tree's informer, so that the pool window redraws.
    void update(CmObject* sender, int32_t hint) override;
    // Hands the root to every media item; the root calls it when it takes or gives up the
    // pool.
    void setRoot(MRoot* root);
    MRoot* getRoot() const { return root_; }
    GTree* getTree() const { return tree_; }
    GTreeEntry* getAudioFolder() const { return audioFolder_; }
    GTreeEntry* getVideoFolder() const { return videoFolder_; }
    GTreeEntry* getTrashFolder() const { return trashFolder_; }
    // The chosen record folder, or the audio folder.
    GTreeEntry* getRecordFolder() const;
    // The audio folder is stored as none.
    void setRecordFolder(GTreeEntry* folder);

    // --- Folders on disk.
    // The root's working directory, else the pool's own (either may be none).
    FNPath* getFolderPath() const;
    FNPath* getProjectFolder() const { return getFolderPath(); }
    // A new path to "Audio" inside the folder path, made when missing (the caller owns it);
    // none without a folder path, or when it cannot be made ("Could not create audio
    // directory!").
    FNPath* makeAudioFolderPath();
    // Through the root when there is one; the pool window hears "WorkDirChanged".
    void setWorkingDirectory(FNPath* folder);
    FNPath* getOwnWorkingDirectory() const { return workingDirectory_; }
    FNPath* getDocumentPath() const { return documentPath_; }
    // Retained; the pool window retitles itself when it changed.
    void setDocumentPath(FNPath* path);

    // --- Items.
    // Files the item (by kind, unless a folder is given) and keeps a reference of its own;
    // the item when it is in the pool afterwards, none when it cannot be filed.
    PMediaDescriptor* addMedia(PMediaDescriptor* item, GTreeEntry* folder = nullptr);
    // The pool's own item for an item an event is to place (lent), or none: the item when
    // the pool holds it, else an equal item, else the item filed when
    // it belongs to no pool, else a copy of another pool's item over the same files.
    // Equal items are looked for among the items of the class.
    PMediaDescriptor* adoptMedia(PMediaDescriptor* item, const char* className);
    // Takes the item's entry out and clears its owner and root. True.
    bool removeMedia(PMediaDescriptor* item);
    // The item to use, with one reference for the caller: the item itself when the tree
    // holds it already, else what prepareImport (reuse offered) answers, filed.
    PMediaDescriptor* importMediaItem(PMediaDescriptor* item, GTreeEntry* folder = nullptr);
    // Items in tree order (depth first, trash included), of the class when one is given.
    int32_t countMedia(const char* className = nullptr) const;
    PMediaDescriptor* getMediaAt(int32_t index, const char* className = nullptr) const;
    int32_t indexOfMedia(const PMediaDescriptor* item) const;
    void collectMedia(std::vector<PMediaDescriptor*>& items) const;
    // The folder of the first item equal to the item; none.
    GTreeEntry* getFolderOfEqual(const PMediaDescriptor* item) const;
    GTreeEntry* findEntry(const PMediaDescriptor* item) const;
    bool isInTrash(const PMediaDescriptor* item) const;
    // --- Commands and import entries (PPoolCommands.cpp).
    // Messages 2000 and 2001 with an action of category "Media" ("Check Files", "Conform
    // Files", "Prepare Archive", "Find", "Empty Trash"; others -1), and "Get Media".
    bool handleMessage(FMessage* message) override;
    // The open dialogs "Import Audio", "Import Video", "Import Medium": the chosen files
    // imported through importMedia (the added items appended to added); false when
    // nothing was chosen or added.
    bool importAudioFiles(std::vector<PMediaDescriptor*>* added = nullptr);
    bool importVideoFiles(std::vector<PMediaDescriptor*>* added = nullptr);
    bool importMediumFiles(std::vector<PMediaDescriptor*>* added = nullptr);
    // The open dialog "Import Audio from Video": the first sound track of each chosen movie
    // exported into a new AIFF file in the audio folder and imported as a clip (appended
    // to added). False when nothing was chosen or exported, and without the video layer's
    // exporter (setVideoSoundExporter).
    bool importAudioFromVideo(std::vector<PMediaDescriptor*>* added = nullptr);
    // The video layer's export of a movie's first sound track into a new audio file at the
    // target path; installed by that layer's start-up.
    using VideoSoundExporter = bool (*)(FNPath* movie, FNPath* target);
    static void setVideoSoundExporter(VideoSoundExporter exporter);
    static VideoSoundExporter getVideoSoundExporter();
    // The objects (paths or media items) as items of the class (none: "PMediaDescriptor"),
    // each prepared and added; with addDirectly added as they are, marked created. The
    // items added or reused are appended to result. True when anything was added.
    bool importMedia(const std::vector<CmObject*>& objects, bool addDirectly, std::vector<PMediaDescriptor*>* result,
                     const char* className);
    // The video file types of the import dialogs, and all media types (audio, then video).
    static const std::vector<FFileType>& getVideoFileTypes();
    static const std::vector<FFileType>& getMediaFileTypes();
    // Every version number above 0 set back to 0, then assigned again in tree order.
    void renumberVersions();
    // "New Version": a clone of the item with the next number, beside it. True.
    bool newVersion(PMediaDescriptor* item);
    // Renames the item's file on disk within its folder, keeping its extension, and points
    // every item of the open pools that uses it to the new name. Refuses names that are
    // empty, "." or "..", or hold "/" or NUL, and never renames over another file.
    bool renameMediaFile(PMediaDescriptor* item, const char* newName, bool interactive);

    // --- Archive (PPoolArchive.cpp).
    // "Prepare Archive": copies every media file outside the working directory into it
    // (audio files into "Audio") and re-points the items; freezes edits on request. False
    // without a working directory and when cancelled or stopped.
    bool prepareArchive();

    // --- Trash and unused media (PPoolTrash.cpp).
    // Moves the item's entry into the trash folder; true also when it is there already.
    bool moveToTrash(PMediaDescriptor* item);
    // Files the item's entry anew: an audio clip in the record folder when it was recorded
    // and a record folder is chosen, else in "Audio"; a video clip in "Video"; anything
    // else at the root (which answers false).
    bool refileMedia(PMediaDescriptor* item);
    // "Empty Trash": the trashed items leave the project; with eraseFiles their files are
    // deleted too, except a file another item uses. True.
    bool emptyTrash(GActionProcessorBase* processor, bool eraseFiles);
    // Every item no event uses (outside the trash) goes into the trash or out of the pool;
    // with a processor as one undoable step. True.
    bool removeUnusedMedia(GActionProcessorBase* processor, bool toTrash);
    // The events that play the items go, and with a processor every undo and redo action
    // that concerns them.
    void removeMediaFromProject(const std::vector<PMediaDescriptor*>& items, GActionProcessorBase* processor);
    // Offers to delete the files recorded or created since the last save that no other
    // open project uses; the destructor asks.
    void offerDeleteNewFiles();
    // Above this many items emptying the trash shows its progress and removing items from
    // the project its busy cursor.
    static constexpr size_t kTrashProgressThreshold = 100;
    // The folder an item is filed in when no folder is named.
    GTreeEntry* defaultFolderFor(const PMediaDescriptor* item) const;
    // The first item that the object compares equal to; none.
    PMediaDescriptor* findMedia(const CmObject* object) const;
    // Appends every item whose first file equals the path.
    void collectMediaWithFile(const FPath* path, std::vector<PMediaDescriptor*>& items) const;
    // Whether any item has a file (any index) equal to the path.
    bool usesFile(const FPath* path) const;
    // True when exactly one item's first file equals the item's first file, or the item
    // has no file.
    bool isOnlyUserOfFile(const PMediaDescriptor* item) const;
    bool isFileUnique(const PMediaDescriptor* item) const { return isOnlyUserOfFile(item); }
    // The item's history number: one above every other item on the same first file that
    // is at least the current candidate.
    void assignVersion(PMediaDescriptor* item);
    // Given on first request; never 0, and always above the last one handed out.
    uint32_t getPoolId();
    int32_t getID() { return int32_t(getPoolId()); }

    // --- Windows and undo.
    // The open window of class "UWindow" that shows the pool; none when no view shows it.
    UWindow* findWindow() const;
    // Kind 0: the shown window brought to front, else a new one when nothing shows the
    // pool (through the window maker hook); none otherwise.
    UWindow* openWindow(int32_t kind);
    // Selects the media items and regions among the objects in the open pool window
    // (through the window's hook); false without a window or hook.
    bool selectInWindow(const std::vector<CmObject*>& objects);
    // "Insert into Project at Cursor", "at Origin" and "at Timecode Position" over the
    // media: 1 available or done, -1 cancelled by the user, 0 not possible here.
    int32_t insertIntoProject(GAction* action, const std::vector<CmObject*>& media, bool query);
    // The open window's tree selects the entries of the items (the same object, or an
    // equal region clip) and expands the folders above them; false without such a window.
    bool selectInWindow(const CmContainer& items);
    // The pool window's undo processor: its own tree commands, and for a root's pool also
    // the project's commands that concern the pool's media.
    GActionProcessorBase* createActionProcessor();
    GActionProcessorBase* getActionProcessor();
    // The pool's undo list takes an action when it carries a tree command and a command,
    // or when a command concerns a media item of this pool.

    // --- Stored forms.
    // Tree, working directory, document path, record folder (version 1), pool ID (version 2).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Kind 1 the pool cache file's type, else the pool file's.
    static const FFileType& getFileType(int32_t kind);
    // "Save Pool": asks for a path when there is none; writes the pool file beside it
    // through a temporary file and its cache file. False when cancelled or failed.
    bool savePool();
    // The pool file at the path, written through a temporary file renamed over it.
    bool writePoolFile(FNPath* path);
    // A pool file of untrusted bytes: only the pool's classes are made, and the stored
    // root must be a pool before anything is created. None when unreadable. The file's
    // pool then checks its working directory (not interactively) against the path.
    static PPool* readPoolFile(FNPath* path);
    // The same reading over a stream, without the check.
    static PPool* readPoolStream(FStream& stream);
    // The classes stored pools may name; media classes add themselves.
    static const FClassFilter& archiveClasses();
    static void registerMediaClass(const char* className);
    // The cache file beside the document path, of the type's extension.
    bool writeCacheFile(FNPath* documentPath, const FFileType& type);
    bool readCacheFile(FNPath* documentPath, const FFileType& type);
    static bool removeCacheFile(FNPath* documentPath, const FFileType& type);
    // The cache records over a stream: false on a write failure.
    bool writeCache(FStream& stream, bool& wroteAny);
    bool readCache(FStream& stream);
    static FNPath* makeCachePath(FNPath* documentPath, const FFileType& type);
    // The project document's cache file (the project's own cache type).
    bool writeCache(FNPath* documentPath);
    bool readCache(FNPath* documentPath);
    static bool deleteCache(FNPath* documentPath);

    // --- Missing media.
    // Without a list: whether an item's file status is not 1. With one: the missing paths
    // of every item not present, each once; whether the list is not empty.
    bool collectMissingFiles(std::vector<FNPath*>* missing);
    // "Check Files": true when no file is missing afterwards.
    bool checkFiles(bool report, bool useMappers);
    // Re-points every reference to the old path; true when at least one was re-pointed
    // to an existing file and none to a missing one.
    bool rebindFile(FPath* oldPath, FPath* newPath);
    // "Remove Missing Files": the items whose files are still missing leave the project
    // (their uses, through the processor's undo history) and the pool; true when items
    // were removed. Without an argument the pool's own processor serves.
    bool removeMissingFiles(GActionProcessorBase* processor);
    bool removeMissingFiles() { return removeMissingFiles(getActionProcessor()); }
    // A search mapper for the path's folder with its sub-folders. True.
    bool addSearchFolder(FNPath* path);
    const std::vector<FNPathMapper*>& getPathMappers() const { return mappers_; }

    // --- Working directory.
    // The project-folder dialog; a new path the caller owns, or none.
    static FNPath* chooseProjectFolder(FNPath* defaultFolder);
    // Decides the working directory for a document opened at the path and re-binds the
    // media files; false when the user cancelled or (non-interactive) no folder is left.
    bool checkWorkingDirectory(FNPath* documentPath, bool interactive);
    bool connectToProjectFolder(FNPath* documentPath, bool interactive)
    {
        return checkWorkingDirectory(documentPath, interactive);
    }
    // Checks every item's files and gives the items without pool this one. True.
    bool attachMedia();

    // --- Import (PPoolImportOptions.cpp, PPoolImport.cpp).
    // What an import does with a file outside the audio folder or of another format.
    enum ImportMode : int32_t {
        kImportNothing = 0,
        kImportAsk = 1,
        kImportCopy = 2,
        kImportCopyConvert = 3,
        kImportConvertIfNeeded = 4,
    };
    // Below this many bytes left on a volume an import or conversion is refused.
    static constexpr int64_t kSpaceMargin = 1000;
    // Set when an import found no room: importMedia stops at it (and clears it first).
    static bool isImportOutOfSpace();
    static void setImportOutOfSpace(bool on);
    static int32_t getImportMode();
    // Values outside 0..4 are ignored.
    static void setImportMode(int32_t mode);
    // The five choice texts in mode order, then null.
    static const char* const* getImportModeTexts();
    // The start-up hook "PPool": the "On Import Audiofile" preference, and the import
    // dialog's entries as 0 when the "PPool" section is empty. True.
    static bool registerImportPreference();
    static void onImportModeChanged(UValue* value, int32_t direction);
    // Asks once before an import of several files (import mode 1) and puts a mode for the
    // batch in place, which the guard takes back. False when the user cancelled.
    static bool runImportOptions(PPoolImportBatchGuard& guard, int32_t count);
    // What the pool will hold for the item (one reference for the caller): the item, an
    // equal item of the pool, a new version, or a new clip on a copied or converted file
    // in the audio folder; none when the import is abandoned.
    PMediaDescriptor* prepareImport(PMediaDescriptor* item, bool reuseOffered);
    // Whether the files of the items, at the rate and bits (0 or less: as they are), fit
    // on the audio folder's volume (with perVolume: on the volumes of the files) with
    // kSpaceMargin bytes to spare.
    bool hasSpaceFor(const std::vector<PMediaDescriptor*>& items, double rate, int32_t bits, bool perVolume);
    // A new closed file at the path with the source's format and frames (one reference
    // for the caller), or none; nothing is left at the path on a failure.
    static AudioFile* copyAudioFile(AudioStream* source, FPath* target, ProgressForwarder* progress);
    // Every frame of the reader into the writer, which takes the reader's format. False
    // when either is not open, a transfer fails or the progress's abort flag was set.
    static bool copyFrames(AudioAccessor& reader, AudioAccessor& writer, ProgressForwarder* progress);
    // The importable audio file types: those of the registered audio file handlers, in
    // registration order (filled on first use).
    static const std::vector<FFileType>& getAudioFileTypes();

    // --- Conversion (PPoolConversion.cpp).
    // "Conform Files": the clips (none: every clip) converted to the project's rate, and
    // with withBitDepth to its record depth where that is greater. False without a root
    // and when cancelled or stopped.
    bool conformFiles(const std::vector<PMediaDescriptor*>* clips, bool withBitDepth);
    // After the project's rate changed: offers to convert the clips of another rate.
    bool offerConformAfterRateChange();
    // "Convert Files": the clips (none: every clip) into the format the convert options
    // dialog asks for. False when cancelled or stopped.
    bool convertFiles(const std::vector<PMediaDescriptor*>* clips);
    // The studio's first "PAudioDevice" stops and starts again around file replacements;
    // nothing without such a device.
    static void suspendAudioDevice();
    static void resumeAudioDevice();
    // Tests: the rename that puts a converted file over its source's name (null restores
    // the file system's).
    using RenameFunction = bool (*)(const char* from, const char* to);
    static void setRenameForTesting(RenameFunction rename);

    static void setHooks(const PPoolHooks& hooks);
    static const PPoolHooks& getHooks();
    // Tests: no hooks, identifiers from the clock again, import mode 1.
    static void resetForTesting();

private:
    // A standard alert with translated texts (the first "%s" of the message replaced by
    // the argument); the button number pressed, 0 when none.
    static int32_t alert(bool caution, const char* message, std::initializer_list<const char*> buttons,
                         const char* argument = nullptr);
    // The copy or conversion of an audio clip's file into the audio folder; false when
    // the import is abandoned, else made holds the new clip (none: the item stays).
    // The file dialog of an import entry; the chosen paths (one reference each).
    bool chooseImportFiles(const char* title, const char* pathKey, const std::vector<FFileType>& types,
                           std::vector<FNPath*>& chosen);
    bool importInto(PMediaDescriptor* item, PAudioMedia* media, int32_t mode, bool copyable, FNPath& folder,
                    PMediaDescriptor*& made);
    // "Error: Some files could not be converted!" (or "Conversion failed!" when none
    // was), and "Error: Some files could not be replaced!".
    static void reportConversionFailures(size_t failed, size_t converted, size_t unreplaced);
    // Whether the file lies below the folder (a whole-component test, unlike FPath::isInside).
    static bool liesInFolder(const FPath* file, const FNPath& folder);
    // The clips among the items (none: all) whose files are all present.
    void collectCandidateClips(const std::vector<PMediaDescriptor*>* items, std::vector<PMediaDescriptor*>& clips);
    // "There are missing files!" when a clip's first file is missing: false when nothing is
    // missing, else true with the operation's answer in result.
    bool stopForMissingFiles(const std::vector<PMediaDescriptor*>& clips, bool& result);
    // Gives the clip the converted file and puts that file under the source's name (with
    // its own extension), never over another file: 0 done, 1 the clip is on the file
    // under the file's own name, -1 the clip refused the file (which is deleted).
    int32_t replaceSource(PMediaDescriptor* clip, AudioFile* file, FNPath* source);
    void buildFolders();
    // Takes the stored tree (its reference) and its record folder; false for a tree that
    // is no pool's.
    bool adoptTree(GTree* tree, GTreeEntry* recordFolder);
    // The folder titles in the current language; "Trash" added when missing.
    void retitleFolders();
    // Depth-first walk over the data entries that hold media items.
    template <class Visit>
    void forEachMedia(Visit visit) const;
    void dropActionProcessor();
    // Re-points present and missing files through the mappers (the last step of the check).
    void rebindThroughMappers(int32_t moveState, FNPath* oldWorkingDirectory, bool interactive, FNPath* documentPath);

    GTree* tree_ = nullptr;                          // counted
    GTreeEntry* audioFolder_ = nullptr;              // the tree's
    GTreeEntry* videoFolder_ = nullptr;              // the tree's
    GTreeEntry* recordFolder_ = nullptr;             // the tree's
    GTreeEntry* trashFolder_ = nullptr;              // the tree's
    GActionProcessorBase* processor_ = nullptr;      // counted
    MRoot* root_ = nullptr;                          // not counted
    FNPath* workingDirectory_ = nullptr;             // counted
    FNPath* documentPath_ = nullptr;                 // counted
    std::vector<FNPathMapper*> mappers_;             // owned
    uint32_t poolId_ = 0;
};

// The pool window's undo list: an action that carries both a tree command and a command,
// or whose command concerns a media item of the pool (directly or through an event that
// shows one).
class PoolActionFilter : public GActionFilter {
public:
    explicit PoolActionFilter(PPool* pool) : pool_(pool) {}
    bool accept(GAction* action) override;

private:
    PPool* pool_; // not counted: the pool owns the processor that owns the filter
};

// The undo history entries that must go with media items leaving the project. The
// commands it cuts out of macros are kept in its list (owned).
class MediaRemovalFilter : public GActionFilter {
public:
    explicit MediaRemovalFilter(const std::vector<PMediaDescriptor*>* items);
    // Whether the action must be dropped.
    bool accept(GAction* action) override;
    CmLinkedList& getExtracted() { return extracted_; }

private:
    bool contains(const CmObject* object) const;
    bool touchesItems(CmLinkedList& nodes, CmLinkedList& events) const;

    const std::vector<PMediaDescriptor*>* items_;
    CmLinkedList extracted_;
};

} // namespace lumetra
