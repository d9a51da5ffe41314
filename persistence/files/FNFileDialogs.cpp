// The native file system's file and folder dialogs: which folder they start in, what they
// answer, and which folder they remember.
#include "persistence/files/FNFileSystem.h"

#include "foundation/containers/CmLinkedList.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UFileSelector.h"

namespace lumetra {

namespace {

// Answers null both for a null path and for a path of another class, so one test on the result
// covers both cases.
FNPath* asNative(FPath* path) { return path && path->isA("FNPath") ? static_cast<FNPath*>(path) : nullptr; }

// The key under which the folder of a file type's dialogs is remembered.
CmStr defaultPathKey(const FFileType& type)
{
    // The text is itself the lookup key: for the extension txt it reads Default Path for ".txt"
    // Files. Changing a word of it would leave the folders stored so far unfound.
    CmStr key("Default Path for \".");
    key += type.getExtension();
    key += "\" Files";
    return key;
}

// Runs a folder dialog and answers the chosen folder with one reference the caller must release,
// or null on cancel or failure. The path it started from, be it the caller's or the system's
// default folder, is overwritten with the choice, so the next dialog begins there.
FPath* runFolderDialog(FNFileSystem& system, int32_t mode, const char* title, FPath* start)
{
    FNPath* from = asNative(start);
    if (!from)
        from = &system.getDefaultFolder();
    UFileSelector selector(mode, title, nullptr, 0, from);
    if (selector.run() < 1)
        return nullptr;
    FNPath* chosen = selector.getPath(0);
    // A folder that does not exist is accepted only in the choose-or-create mode, and then only
    // once it could be made. The test stands before the assignment to the start path, which thus
    // never takes a refused folder.
    if (!system.folderExists(chosen)) {
        if (mode != UFileSelector::kChooseOrCreateFolder || !system.createFolder(chosen))
            return nullptr;
    }
    *from = *chosen;
    // The selector ends with this function, so the answer needs a reference of its own.
    chosen->retain();
    return chosen;
}

// The file dialogs' common course. Answers the number of chosen paths; first receives the
// first of them (one reference), list copies of all when given.
int32_t runFileDialog(int32_t mode, const char* title, CmContainer* types, int16_t typeIndex, FPath* start,
                      int16_t* chosenType, CmObject* extension, int32_t extensionValue, int32_t option,
                      FPath** first, CmContainer* list, CmObject* addedView = nullptr)
{
    FNPath& dialogFolder = FNFileSystem::getDialogFolder();
    FPath* from = start;
    CmStr key;
    // Without a start the shared dialog folder is used. If the selected type is an FFileType, the
    // folder stored for its extension replaces it first; with nothing stored, it stays where the
    // last such dialog left it. An empty key later means that nothing is to be remembered.
    if (!from) {
        from = &dialogFolder;
        CmObject* type = types && typeIndex >= 0 ? types->at(typeIndex) : nullptr;
        if (type && type->isA("FFileType")) {
            key = defaultPathKey(*static_cast<FFileType*>(type));
            FNPath remembered(kPathFolder);
            if (remembered.loadDefault(key.text()))
                dialogFolder = remembered;
        }
    }
    UFileSelector selector(mode, title, types, typeIndex, from);
    if (option != 0)
        selector.setOption(option);
    if (extension)
        selector.setExtension(extension, extensionValue);
    if (addedView)
        selector.setAddedView(addedView);
    // A count of 0 or less leaves first, chosenType, start and list untouched, so callers preset
    // their results.
    const int32_t count = selector.run();
    if (list)
        for (int32_t i = 0; i < count; ++i)
            list->add(selector.getPath(i)->clone());
    if (count > 0) {
        FNPath* chosen = selector.getPath(0);
        if (first) {
            chosen->retain();
            *first = chosen;
        }
        if (chosenType)
            *chosenType = selector.getChosenTypeIndex();
        // Turns the caller's start into the folder of the choice: /docs/a.txt leaves /docs. The
        // cast selects FNPath's own assignment when the start is native.
        if (start) {
            if (FNPath* native = asNative(start))
                *native = *chosen;
            else
                *start = *chosen;
            start->ascend();
        } else if (!key.isEmpty()) {
            // Ascending comes before storing, so that the folder is remembered and not the file.
            dialogFolder = *chosen;
            dialogFolder.ascend();
            dialogFolder.storeAsDefault(key.text());
        }
    }
    // Callers hand in lists of types they keep themselves.
    if (types)
        types->setOwnershipMode(CmContainer::kModeNone);
    return count;
}

} // namespace

// File dialogs opened without a start share this one object, so it carries the folder from one to
// the next.
FNPath& FNFileSystem::getDialogFolder()
{
    static FNPath* folder = new FNPath(kPathFolder); // kept until exit
    return *folder;
}

FPath* FNFileSystem::chooseOrCreateFolder(const char* title, FPath* start)
{
    return runFolderDialog(*this, UFileSelector::kChooseOrCreateFolder, title, start);
}

FPath* FNFileSystem::chooseFolder(const char* title, FPath* start)
{
    return runFolderDialog(*this, UFileSelector::kChooseFolder, title, start);
}

// Answers the chosen path with one reference for the caller, or null when nothing was chosen.
FPath* FNFileSystem::chooseFile(const char* title, CmContainer* types, int16_t typeIndex, FPath* start,
                                CmObject* extension, int32_t extensionValue, int32_t option)
{
    FPath* chosen = nullptr;
    runFileDialog(UFileSelector::kOpenFile, title, types, typeIndex, start, nullptr, extension, extensionValue,
                  option, &chosen, nullptr);
    return chosen;
}

// Adds a copy of each chosen path to result, which is not emptied first, and answers the
// selector's count.
int32_t FNFileSystem::chooseFiles(const char* title, CmContainer& result, CmContainer* types, int16_t typeIndex,
                                  FPath* start, CmObject* extension, int32_t extensionValue, int32_t option)
{
    return runFileDialog(UFileSelector::kOpenFiles, title, types, typeIndex, start, nullptr, extension,
                         extensionValue, option, nullptr, &result);
}

int32_t FNFileSystem::chooseFilesShowing(CmObject* addedView, const char* title, CmContainer& result, CmContainer* types,
                                         int16_t typeIndex, FPath* start)
{
    return runFileDialog(UFileSelector::kOpenFiles, title, types, typeIndex, start, nullptr, nullptr, 0, 0, nullptr,
                         &result, addedView);
}

FPath* FNFileSystem::chooseSaveFile(const char* title, CmContainer* types, int16_t typeIndex, FPath* start,
                                    int16_t* chosenType, CmObject* extension, int32_t extensionValue,
                                    int32_t option)
{
    FPath* chosen = nullptr;
    runFileDialog(UFileSelector::kSaveFile, title, types, typeIndex, start, chosenType, extension, extensionValue,
                  option, &chosen, nullptr);
    return chosen;
}

FPath* FNFileSystem::chooseFileOfType(const char* title, const FFileType& type, FPath* start, CmObject* extension,
                                      int32_t extensionValue)
{
    CmLinkedList types;
    // The list will hold the address of a local object, so it must not own its elements; the mode
    // is therefore set before the first add.
    types.setOwnershipMode(CmContainer::kModeNone);
    FFileType one(type);
    types.add(&one);
    // A start of another class becomes null here, which makes runFileDialog fall back on the
    // folder remembered for this type's extension.
    return chooseFile(title, &types, 0, asNative(start), extension, extensionValue, 0);
}

FPath* FNFileSystem::chooseSaveFileOfType(const char* title, const FFileType& type, FPath* start,
                                          CmObject* extension, int32_t extensionValue, int32_t option)
{
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeNone);
    FFileType one(type);
    types.add(&one);
    return chooseSaveFile(title, &types, 0, asNative(start), nullptr, extension, extensionValue, option);
}

} // namespace lumetra
