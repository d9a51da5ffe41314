/*
 * Finds skin files in the skin folders, reads their headers and keeps the accepted ones as packs
 * in one array. createInstance fills a single slot and gives UApplication four function pointers,
 * which look the manager up in that slot when called; deleteInstance undoes both. A scan runs from
 * getSkinFolders through isSkinFile to addSkinFile, where readSkinInfo accepts or refuses by the
 * header's "Application" entry. A choice from the menu arrives as message 1002, is posted again as
 * "loadSkin" and ends in UApplication::loadSkin. The array owns the packs, while current_ merely
 * points at one of them.
 */
#include "ui/skin/FSkinManager.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FStream.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"

#include <cstdlib>
#include <cstring>

namespace lumetra {

namespace {

// A function-local static is set up on first use, so the order in which files initialise their
// statics does not matter. Returned by reference so that createInstance and deleteInstance can
// write to it.
FSkinManager*& instanceSlot()
{
    static FSkinManager* manager = nullptr;
    return manager;
}

// Without an application object the name comes from the controller's static call, so skins can be
// checked at that stage too.
const char* applicationName()
{
    UApplication* application = UApplication::getApplication();
    return application ? application->getAppName() : UController::getAppName();
}

// The application's questions, answered by the process-wide manager.
bool serviceIsKnownSkin(const FNPath& path)
{
    // The manager takes a non-const path pointer, so the caller's const path is copied first.
    FNPath copy(path);
    return FSkinManager::getInstance() && FSkinManager::getInstance()->isKnownSkin(&copy);
}

bool serviceIsValidSkin(const FNPath& path)
{
    FNPath copy(path);
    return FSkinManager::getInstance() && FSkinManager::getInstance()->isValidSkin(&copy);
}

void serviceAddSkin(const FNPath& path)
{
    FNPath copy(path);
    // The description is whichever one the wizard holds at this moment, so the wizard must already
    // have the new skin's description when the application calls this.
    if (FSkinManager* manager = FSkinManager::getInstance())
        manager->addSkin(&copy, UIWizard::instance().getDescription());
}

void installServices(bool present)
{
    // Reads the present services, changes four entries and writes the whole back, so other entries
    // stay as they were.
    USkinServices services = UApplication::getSkinServices();
    services.isKnownSkin = present ? &serviceIsKnownSkin : nullptr;
    services.isValidSkin = present ? &serviceIsValidSkin : nullptr;
    services.addSkin = present ? &serviceAddSkin : nullptr;
    services.deleteSkinManager = present ? &FSkinManager::deleteInstance : nullptr;
    UApplication::setSkinServices(services);
}

void readEntry(UIDescription* description, const char* name, CmStr& out)
{
    // Goes through a local so that the target changes only when the entry was found, whatever the
    // lookup did to its argument.
    CmStr value;
    if (description->getHeaderValue(name, value))
        out = value;
}

} // namespace

// --- FSkinPack ---------------------------------------------------------------------------------

FSkinPack::FSkinPack(const FPath* path)
{
    if (path)
        path_ = static_cast<FPath*>(path->clone());
}

// The path is cloned, but the preview bitmap is shared: setPreview adds a reference to it for this
// pack.
FSkinPack::FSkinPack(const FSkinPack& other)
    : CmObject(other), name(other.name), author(other.author), contact(other.contact)
{
    if (other.path_)
        path_ = static_cast<FPath*>(other.path_->clone());
    setPreview(other.preview_);
}

FSkinPack::~FSkinPack()
{
    if (path_)
        path_->release();
    if (preview_)
        preview_->release();
}

// Equality rests on the path alone. isKnownSkin and addSkinFile search with a pack that has
// nothing but a path, so comparing names or authors here would break their lookups.
bool FSkinPack::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("FSkinPack"))
        return CmObject::isEqual(other);
    const FPath* theirs = static_cast<const FSkinPack*>(other)->path_;
    // With a path missing on either side the pointers are compared, which is true just when both
    // are null.
    if (!path_ || !theirs)
        return path_ == theirs;
    return path_->isEqual(theirs);
}

FNPath* FSkinPack::getNativePath() const
{
    return path_ && path_->isA("FNPath") ? static_cast<FNPath*>(path_) : nullptr;
}

void FSkinPack::readInfo(UIDescription* description)
{
    if (!description)
        return;
    readEntry(description, "Skin-Name", name);
    readEntry(description, "Author", author);
    readEntry(description, "Contact", contact);
    // Unlike the three texts, the preview is replaced even by null, which drops the old bitmap.
    setPreview(description->getPreviewBitmap());
}

void FSkinPack::setPreview(UBitmap* bitmap)
{
    if (bitmap == preview_)
        return;
    // The new bitmap is retained before the old one is released, in case the old one holds the
    // last reference to it.
    if (bitmap)
        bitmap->retain();
    if (preview_)
        preview_->release();
    preview_ = bitmap;
}

void FSkinPack::getDisplayName(CmStr& out) const
{
    // A pack named "Dark" with the file "dark.xml" gives "Dark - dark.xml"; without a path the
    // text ends after the dash.
    out = name;
    out += " - ";
    if (path_)
        out += path_->getName();
}

// --- FSkinManager ------------------------------------------------------------------------------

FSkinManager::FSkinManager() { packs_.setOwnershipMode(CmContainer::kModeOwned); }

FSkinManager::~FSkinManager()
{
    // A "loadSkin" still waiting in the queue would otherwise be delivered to a destroyed manager.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // Cleared before the array lets its packs go, since it points into the array.
    current_ = nullptr;
    packs_.removeAll();
}

FSkinManager* FSkinManager::getInstance() { return instanceSlot(); }

FSkinManager* FSkinManager::createInstance()
{
    FSkinManager*& manager = instanceSlot();
    // A second call returns the existing manager and leaves the services alone. The slot is filled
    // before they are installed, so they find a manager from the start.
    if (!manager) {
        manager = new FSkinManager;
        installServices(true);
    }
    return manager;
}

void FSkinManager::deleteInstance()
{
    FSkinManager*& manager = instanceSlot();
    FSkinManager* old = manager;
    // The slot is emptied before the manager is released, so getInstance already gives null while
    // the destructor runs.
    manager = nullptr;
    if (old) {
        installServices(false);
        old->release();
    }
}

// The array must have room for max paths. The bundle's folder comes first when usable; otherwise
// the user's folder takes index 0, so callers must go by the returned count and not by position.
int32_t FSkinManager::getSkinFolders(FNPath* out, int32_t max)
{
    int32_t count = 0;
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    // The bundle's Contents: the controller's once it started, else where it will look.
    FNPath contents(kPathFolder);
    UController* controller = UController::getController();
    if (controller && !controller->getBundleContentsFolder().fullPath().isEmpty())
        contents = controller->getBundleContentsFolder();
    else if (const char* text = std::getenv("LUMETRA_CONTENTS"); text && *text)
        contents = FNPath(text, kPathFolder);
    // The path stays empty when neither the controller nor the environment names a folder; "Skins"
    // is then not looked for at all.
    if (!contents.fullPath().isEmpty() && count < max) {
        FNPath skins(contents);
        skins.descend("Skins", kPathFolder);
        // An installed bundle is read-only: a folder that cannot be made is passed over.
        if (system.folderExists(&skins) || system.createFolder(&skins))
            out[count++] = skins;
    }
    FNPath user("Skins", FNPath::kSupportFolder, kPathFolder, nullptr, true);
    // The room is tested first, so a folder that would not fit is not created either.
    if (count < max && (system.folderExists(&user) || system.createFolder(&user)))
        out[count++] = user;
    return count;
}

// Scanning again adds new files but drops no pack whose file has gone. The result is the length of
// the whole list, including packs that addSkin put there, not the number found by this scan.
int32_t FSkinManager::scanSkins()
{
    FNPath folders[2];
    const int32_t count = getSkinFolders(folders, 2);
    for (int32_t i = 0; i < count; ++i) {
        FFileWalker walker(static_cast<FNPath*>(folders[i].clone()));
        while (FPath* entry = walker.next())
            if (entry->isFile() && isSkinFile(entry)) {
                // Typed by its name, as a path the user hands over would be.
                FNPath file(static_cast<FNPath*>(entry)->nativePath().c_str(), kPathFile);
                // The result is ignored on purpose: a refused file is left out and the walk goes
                // on.
                addSkinFile(&file);
            }
    }
    return packs_.getCount();
}

// Judges by file type alone. An unrelated XML file passes here and is turned away later, when
// readSkinInfo looks at its header.
bool FSkinManager::isSkinFile(FPath* path)
{
    if (!path)
        return false;
    const FFileType& type = path->getFileType();
    return type.matches(programFileType(FProgramType::kXml)) ||
           type.matches(programFileType(FProgramType::kBrevantResource));
}

// The pack is filled as soon as a description was found, even when the result is false, so callers
// must go by the result and not by the pack's texts.
bool FSkinManager::readSkinInfo(FSkinPack& pack)
{
    FNPath* native = pack.getNativePath();
    if (!native)
        return false;
    FPath xmlName;
    FFileSystem* source = UIWizard::instance().openSkinSource(*native, xmlName);
    if (!source)
        return false;
    // The compiled form is tried first; the XML is opened and parsed just when there is none.
    UIDescription* description = loadCompiledSkin(*native, true);
    if (!description) {
        if (FStream* stream = source->openFile(&xmlName, kOpenForReading)) {
            UIDescriptionParser parser(stream);
            // Limits the parser to the header, which holds what a listing needs, so a scan does
            // not build whole skins.
            parser.setSectionMask(UIDescriptionParser::kHeader);
            if (parser.parse(nullptr))
                description = parser.takeDescription();
            source->closeFile(stream);
        }
    }
    bool accepted = false;
    if (description) {
        // The source is set before readInfo asks for the preview bitmap, and it is released after
        // the description.
        description->setSource(source, &xmlName);
        CmStr application;
        // The comparison is exact, including case, and a header without the entry is refused.
        accepted = description->getHeaderValue("Application", application) &&
                   std::strcmp(application.text(), applicationName()) == 0;
        pack.readInfo(description);
        description->release();
    }
    source->release();
    return accepted;
}

bool FSkinManager::addSkinFile(FPath* path)
{
    auto* pack = new FSkinPack(path);
    // Looked up before the header is read, so scanning again does not open the skins already
    // listed.
    if (packs_.contains(pack)) {
        pack->release();
        return true;
    }
    if (!readSkinInfo(*pack)) {
        pack->release();
        return false;
    }
    // The reference from new passes to the array here; the two early returns release it
    // themselves.
    packs_.add(pack);
    return true;
}

bool FSkinManager::isValidSkin(FPath* path)
{
    FSkinPack pack(path);
    return readSkinInfo(pack);
}

bool FSkinManager::isKnownSkin(FPath* path) const
{
    FSkinPack pack(path);
    return packs_.contains(&pack);
}

void FSkinManager::addSkin(FPath* path, UIDescription* description)
{
    auto* pack = new FSkinPack(path);
    pack->readInfo(description);
    const int32_t index = packs_.indexOf(pack);
    // An equal pack stays in place with its earlier texts and preview, so its index in the skin
    // list does not change, and the new pack is dropped.
    if (index >= 0) {
        current_ = static_cast<FSkinPack*>(packs_.at(index));
        pack->release();
        return;
    }
    packs_.add(pack);
    current_ = pack;
}

// Texts are added in array order, so the index chosen in the list is the one getPack expects.
UStringListValue* FSkinManager::makeSkinList() const
{
    auto* list = new UStringListValue;
    for (int32_t i = 0; i < packs_.getCount(); ++i) {
        CmStr text;
        static_cast<FSkinPack*>(packs_.at(i))->getDisplayName(text);
        list->appendString(text.text());
    }
    // Looked up by identity, as current_ is itself an element of the array. Without a current pack
    // the value is left as it was created.
    if (current_)
        list->setValue(packs_.indexOfIdentical(current_));
    return list;
}

// The index may come straight from a message's "Tag", so both ends of the range are checked.
FSkinPack* FSkinManager::getPack(int32_t index) const
{
    return index >= 0 && index < packs_.getCount() ? static_cast<FSkinPack*>(packs_.at(index)) : nullptr;
}

bool FSkinManager::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(1002)) {
        FSkinPack* pack = getPack(message->getInt("Tag"));
        // A tag that matches no pack still counts as handled.
        if (!pack)
            return true;
        // Deferred, so that the menu that chose it has closed before the skin changes.
        auto* load = new FMessage("loadSkin");
        load->setObject("path", pack->getNativePath(), 0);
        // A posted message belongs to the messenger; without a messenger it is released here.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, load);
        else
            load->release();
        return true;
    }
    if (message->is("loadSkin")) {
        // The type is checked before the cast, because a message can carry an object of another
        // class or none.
        CmObject* object = message->getObject("path");
        UApplication* application = UApplication::getApplication();
        if (application && object && object->isA("FNPath"))
            application->loadSkin(*static_cast<FNPath*>(object));
        return false;
    }
    return false;
}

void registerSkinManagerClasses()
{
    registerClass<FSkinPack>(CmObject::classRecord(), &createDefaultInstance<FSkinPack>);
    registerClass<FSkinManager>(CmObject::classRecord(), &createDefaultInstance<FSkinManager>);
}

} // namespace lumetra
