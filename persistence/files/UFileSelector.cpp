/*
 * Runs a file or folder dialog through the platform backend and turns its answer into FNPath
 * objects that the selector owns. run() builds a request from the mode, type list and start path
 * and passes the selector along as client; showItem then filters entries, handleEvent follows the
 * user and finish fills chosen_. They share current_, chosenType_ and filterState_, which
 * selectType changes together, while filterState_ alone switches to kAllReadable. Pop-up positions
 * are one ahead of type list indexes when the all-readable entry stands in front. The
 * hide-extension flag, the after-dialog hook and the default folder are shared by all selectors.
 */
#include "persistence/files/UFileSelector.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/NativeText.h"
#include "platform/dialogs/Alerts.h"

namespace lumetra {

namespace {

// Texts of the application's encoding as the host shows them.
std::string hostText(const char* text)
{
    CmStr value(text);
    std::string utf8;
    // Text that can't be converted is shown with its bytes unchanged, and a null text becomes an
    // empty string.
    if (!nativetext::toUtf8(value, utf8))
        utf8 = text ? text : "";
    return utf8;
}

int16_t hideFileExtension = 1;
void (*afterDialog)() = nullptr;

// The list may hold objects of other classes, so the class is checked before the cast; a wrong
// index or a foreign element both give null.
const FFileType* typeAt(CmContainer* types, int32_t index)
{
    CmObject* element = index >= 0 && index < types->getCount() ? types->at(index) : nullptr;
    return element && element->isA("FFileType") ? static_cast<const FFileType*>(element) : nullptr;
}

// The folder the dialogs start in when the caller gives none: one for the program.
FNPath& defaultFolder()
{
    // Never deleted, so the reference stays valid until the process ends; at program end only its
    // value is reset.
    static FNPath* folder = new FNPath(kPathFolder);
    return *folder;
}

// The session of a dialog that has no custom area to tell anything.
class QuietSession : public dialogs::DialogSession {
public:
    int32_t notify(const char*, const char*, CmObject*, const std::string&) override { return -1; }
    void selectPopupEntry(int32_t) override {}
};

bool isFolderMode(int32_t mode)
{
    return mode == UFileSelector::kChooseFolder || mode == UFileSelector::kChooseOrCreateFolder;
}

} // namespace

int16_t UFileSelector::getHideFileExtension() { return hideFileExtension; }
void UFileSelector::setHideFileExtension(int16_t flag) { hideFileExtension = flag; }
void UFileSelector::setAfterDialogHook(void (*hook)()) { afterDialog = hook; }

UFileSelector::UFileSelector() : UFileSelector(kOpenFile, nullptr, nullptr, 0, nullptr) {}

UFileSelector::UFileSelector(int32_t mode, const char* title, FPath* start)
    : UFileSelector(mode, title, nullptr, 0, start)
{
}

// A given list is retained and a new one starts with the selector's own reference, so types_ is
// never null and one release in the destructor balances either case. The start path is kept as a
// bare pointer and must still exist when run() is called.
UFileSelector::UFileSelector(int32_t mode, const char* title, CmContainer* types, int16_t typeIndex, FPath* start)
    : mode_(mode), title_(title), types_(types), typeIndex_(typeIndex), chosenType_(typeIndex), start_(start)
{
    if (types_)
        types_->retain();
    else
        types_ = new CmLinkedList();
}

UFileSelector::~UFileSelector()
{
    types_->release();
    if (added_)
        added_->release();
    if (extension_)
        extension_->release();
    clearChosen();
}

// Drops the selector's references, so a pointer from getPath is good only until the next run() or
// the destructor, unless its user retained it.
void UFileSelector::clearChosen()
{
    for (FNPath* path : chosen_)
        path->release();
    chosen_.clear();
}

// The new object is retained before the old one is released; setting the same object again would
// otherwise risk dropping its last reference.
void UFileSelector::setExtension(CmObject* extension, int32_t value)
{
    if (extension)
        extension->retain();
    if (extension_)
        extension_->release();
    extension_ = extension;
    extensionValue_ = value;
}

void UFileSelector::setAddedView(CmObject* view)
{
    if (view)
        view->retain();
    if (added_)
        added_->release();
    added_ = view;
}

const FFileType* UFileSelector::getFilter(int32_t index) const { return typeAt(types_, index); }

int32_t UFileSelector::typeCount() const { return types_->getCount(); }

// Reads the code from its highest byte down: 0x54455854 gives "TEXT", and 0x4D503300 stops at the
// zero byte and gives "MP3". A zero code, or one whose top byte is zero, leaves the key empty and
// the extension is used.
std::string UFileSelector::defaultPathKey(const FFileType* type)
{
    if (!type)
        return {};
    std::string key;
    const uint32_t code = type->getMacType();
    for (int shift = 24; shift >= 0 && code; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        if (!c)
            break;
        key += c;
    }
    return key.empty() ? std::string(type->getExtension()) : key;
}

// With a single type the entry would list the same files as the type itself, and a save dialog
// needs one definite type. Folder modes are not excluded here, so callers test for them
// separately.
bool UFileSelector::hasAllReadableEntry() const { return typeCount() >= 2 && mode_ != kSaveFile; }

// An index without a type changes nothing, which keeps the three fields describing one and the
// same entry.
void UFileSelector::selectType(int32_t index)
{
    if (const FFileType* type = typeAt(types_, index)) {
        current_ = type;
        filterState_ = type->getMacType();
        chosenType_ = int16_t(index);
    }
}

int32_t UFileSelector::run()
{
    // A selector can run more than once: old paths go first, and a cancel noted in the last run
    // must not silence the message of this one.
    clearChosen();
    cancelSent_ = false;

    // A caller without a starting folder starts where this type was last opened from.
    const FFileType* defaultType = typeAt(types_, typeIndex_);
    // The key comes from the type the caller gave. It is used again after the dialog, so the
    // folder is stored under that type even when the user switched to another.
    const std::string key = defaultPathKey(defaultType);
    FPath* start = start_;
    if (!start && defaultType && !key.empty() && defaultFolder().loadDefault(key.c_str()))
        start = &defaultFolder();

    // Leaving here also keeps a mode outside the enum from reaching the cast to DialogMode below;
    // the after-dialog hook does not run in this case.
    if (mode_ < kOpenFile || mode_ > kChooseOrCreateFolder)
        return 0;

    // An index that names no type falls back to the first entry. With an empty list current_ stays
    // null, and showItem then lets every file through.
    current_ = defaultType ? defaultType : typeAt(types_, 0);
    chosenType_ = defaultType ? typeIndex_ : 0;
    filterState_ = current_ ? current_->getMacType() : 0;
    // An open dialog lists every file it can open until the user picks one type: a folder
    // full of the second type must not look empty.
    if (hasAllReadableEntry() && !isFolderMode(mode_))
        filterState_ = kAllReadable;

    dialogs::DialogRequest request;
    request.mode = static_cast<dialogs::DialogMode>(mode_);
    request.title = hostText(title_.text());
    CmIterator* it = types_->newIterator();
    while (CmObject* element = it->next()) {
        if (!element->isA("FFileType"))
            continue;
        const auto* type = static_cast<const FFileType*>(element);
        dialogs::TypeFilter filter;
        filter.description = hostText(type->getDescription());
        // Empty extensions are skipped, and an alternative equal to the first is not listed twice:
        // "txt" and "txt" give one entry.
        for (const char* extension : {type->getExtension(), type->getAltExtension()})
            if (*extension && (filter.extensions.empty() || filter.extensions[0] != extension))
                filter.extensions.emplace_back(extension);
        request.filters.push_back(filter);
    }
    delete it;
    request.filterIndex = chosenType_;
    // A pop-up is filled only when there are at least two types to choose from. The all-readable
    // entry takes position 0, and popupShift records that the types start at 1.
    if (!isFolderMode(mode_) && typeCount() >= 2) {
        if (hasAllReadableEntry()) {
            request.popup.push_back(hostText(UTranslator::instance().translate("All Readable Documents")));
            request.popupShift = 1;
        }
        for (const dialogs::TypeFilter& filter : request.filters)
            request.popup.push_back(filter.description);
        request.popupEntry = filterState_ == kAllReadable ? 0 : chosenType_ + request.popupShift;
    }
    // Works on a copy, since ascend() would otherwise change the caller's path or the shared
    // default folder.
    if (start && start->isA("FNPath")) {
        FNPath folder(*static_cast<FNPath*>(start));
        // A start path that names a file gives both the proposed name and, one level up, the
        // folder. Saving with hidden extensions, "Song.txt" is proposed as "Song"; if no base name
        // can be had, the full name is used. Folder modes drop the name.
        if (folder.isFile() && !isFolderMode(mode_)) {
            CmStr base;
            if (mode_ == kSaveFile && hideFileExtension && folder.getBaseName(base))
                request.startName = hostText(base.text());
            else
                request.startName = hostText(folder.getName());
            folder.ascend();
        } else if (folder.isFile()) {
            folder.ascend();
        }
        request.startFolder = folder.nativePath();
    }
    request.hideExtension = mode_ == kSaveFile && hideFileExtension;
    request.option = option_;
    request.hasExtension = extension_ != nullptr;
    request.extensionValue = extensionValue_;
    request.parentWindow = parent_;
    request.addedView = added_;
    request.client = this;

    // Cleared right before the backend runs, because its value afterwards tells whether finish was
    // already called.
    finished_ = false;
    dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (!finished_) {
        // A backend that knows nothing of clients (a headless answerer) still answers.
        if (answer.filterIndex >= 0)
            selectType(answer.filterIndex);
        // finish must run here too, as it alone fills chosen_ and asks the replace question. An
        // answer without paths counts as cancelled.
        QuietSession quiet;
        finish(quiet, answer, !answer.paths.empty());
    }

    // Runs after a cancelled dialog as well.
    if (afterDialog)
        afterDialog();
    // Only the open modes remember a folder, that of the first chosen file; a cancelled dialog
    // leaves the stored one as it was.
    if ((mode_ == kOpenFile || mode_ == kOpenFiles) && !chosen_.empty() && !key.empty()) {
        FNPath folder(*chosen_[0]);
        folder.ascend();
        folder.storeAsDefault(key.c_str());
    }
    return int32_t(chosen_.size());
}

// Folders stay visible in every mode so that the user can walk into them.
bool UFileSelector::showItem(const std::string& path, bool folder)
{
    if (folder)
        return true;
    if (isFolderMode(mode_))
        return false;
    // The host keeps no Finder type: an item's type is what its extension names.
    FNPath item(path.c_str(), kPathFile);
    CmStr extension;
    FFileType itemType;
    // A known extension gives a copy of its type that carries the item's own extension, leaving
    // the registered type untouched. An unknown one gives a type with nothing but the extension,
    // so a listed type can still match it.
    if (item.getExtension(extension)) {
        const FFileType* known = FFileType::findType(extension.text());
        itemType = known ? *known : FFileType(nullptr, nullptr, extension.text());
        if (known)
            itemType.setExtension(extension.text());
    }
    // One matching type from the list is enough, whichever type current_ points to.
    if (filterState_ == kAllReadable && hasAllReadableEntry()) {
        for (int32_t i = 0; i < typeCount(); ++i)
            if (const FFileType* type = typeAt(types_, i); type && type->matches(itemType))
                return true;
        return false;
    }
    return !current_ || current_->matches(itemType);
}

// The text sent along is the native path or the type's description. Without an object the
// attribute name is dropped too, so no attribute arrives without a value.
int32_t UFileSelector::notify(dialogs::DialogSession& session, const char* type, const char* attribute,
                              CmObject* object)
{
    std::string text;
    if (object && object->isA("FNPath"))
        text = static_cast<FNPath*>(object)->nativePath();
    else if (object && object->isA("FFileType"))
        text = hostText(static_cast<FFileType*>(object)->getDescription());
    return session.notify(type, object ? attribute : nullptr, object, text);
}

void UFileSelector::notifyPath(dialogs::DialogSession& session, const char* type, const std::string& native,
                               int16_t kind)
{
    // A receiver may keep the path (a preview's clip does): it lives on the heap, and each
    // receiver that keeps it holds a reference of its own.
    auto* path = new FNPath(native.c_str(), kind);
    notify(session, type, "SelectedPath", path);
    path->release();
}

void UFileSelector::handleEvent(dialogs::DialogSession& session, dialogs::DialogEvent& event)
{
    using Kind = dialogs::DialogEventKind;
    switch (event.kind) {
    // Brings the pop-up in line with the state run() prepared.
    case Kind::start:
        if (current_ && typeCount() >= 2 && !isFolderMode(mode_))
            session.selectPopupEntry(filterState_ == kAllReadable && hasAllReadableEntry()
                                         ? 0
                                         : chosenType_ + (hasAllReadableEntry() ? 1 : 0));
        break;
    case Kind::newLocation:
        notifyPath(session, "NewSelectedFolder", event.path, kPathFolder);
        break;
    case Kind::selectEntry:
        if (!event.folder)
            notifyPath(session, "NewSelectedPath", event.path, kPathFile);
        break;
    case Kind::popupChoice: {
        const int32_t n = event.choice;
        // With the extra entry in front, three types give choices 0 to 3: 0 means all readable and
        // 3 means list index 2. In a save dialog the choice is the list index itself.
        if (hasAllReadableEntry()) {
            if (n == 0)
                filterState_ = kAllReadable;
            else
                selectType(n - 1);
        } else {
            selectType(n);
        }
        // After an all-readable choice current_ still holds the last single type, and that is what
        // the message carries.
        notify(session, "NewFileType", "FileType", const_cast<FFileType*>(current_));
        break;
    }
    case Kind::cancel:
        // Noted so that finish does not send a second "CancelClicked" for a save dialog.
        cancelSent_ = true;
        notify(session, "CancelClicked", nullptr, nullptr);
        break;
    case Kind::customise:
    case Kind::adjustArea:
        break;
    }
}

// The dialog never asks before replacing: the chosen file, once complete, is asked about
// here whenever it exists.
bool UFileSelector::keepSavedPath(FNPath& path)
{
    // The type is set before addExtension, which is given no type as an argument.
    if (current_)
        path.setFileType(*current_);
    CmStr extension;
    // A name that already has an extension keeps it, even one of another type. Completing the name
    // before the exists test makes the question concern the file that will really be written.
    if (hideFileExtension && current_ && *current_->getExtension() && !path.getExtension(extension))
        path.addExtension(false);
    if (!FNFileSystem::getNativeFileSystem().exists(&path))
        return true;
    const UTranslator& translator = UTranslator::instance();
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::caution;
    request.message = std::string(translator.translate("Do you want to replace ")) + path.getName() + "?";
    request.buttons = {translator.translate("Replace"), translator.translate("Cancel")};
    // Only answer 1 keeps the path; any other makes finish drop it.
    return dialogs::alertBackend().run(request).button == 1;
}

void UFileSelector::finish(dialogs::DialogSession& session, dialogs::DialogAnswer& answer, bool confirmed)
{
    finished_ = true;
    clearChosen();
    if (confirmed) {
        const bool folders = isFolderMode(mode_);
        for (const std::string& native : answer.paths) {
            chosen_.push_back(new FNPath(native.c_str(), folders ? kPathFolder : kPathFile));
            // Every mode but kOpenFiles keeps just the first path, even if the answer holds more.
            if (mode_ != kOpenFiles)
                break;
        }
    }
    // A refused replacement empties chosen_ and is reported like a cancel. The plain open modes
    // send no closing message from here.
    if (mode_ == kSaveFile) {
        if (!chosen_.empty() && !keepSavedPath(*chosen_[0]))
            clearChosen();
        if (!chosen_.empty())
            notify(session, "OkClicked", "SelectedPath", chosen_[0]);
        else if (!cancelSent_)
            notify(session, "CancelClicked", nullptr, nullptr);
    } else if (isFolderMode(mode_) && !chosen_.empty()) {
        notify(session, "OkClicked", "SelectedPath", chosen_[0]);
    }
    // The answer is rewritten from chosen_, so the backend gets the name with its added extension,
    // or no path after a refusal.
    answer.paths.clear();
    for (FNPath* path : chosen_)
        answer.paths.push_back(path->nativePath());
}

FNPath* UFileSelector::getPath(int32_t index) const
{
    return index >= 0 && index < getCount() ? chosen_[size_t(index)] : nullptr;
}

namespace {
// The folders the dialogs last started in are the program's: the next program's dialogs start
// where its own settings say, not in a folder of the program before.
bool endProgramDialogFolders()
{
    // Assigning resets both paths in place, so references to them remain valid.
    FNFileSystem::getDialogFolder() = FNPath(kPathFolder);
    defaultFolder() = FNPath(kPathFolder);
    return true;
}
} // namespace

void registerFileSelectorClasses()
{
    registerClass<UFileSelector>(CmObject::classRecord(), &createDefaultInstance<UFileSelector>);
    // Being a local static, the hook is made once, however often this function is called.
    static FTerminator programEnd(&endProgramDialogFolders, "UFileSelector Program", FHookScope::kProgram);
}

} // namespace lumetra
