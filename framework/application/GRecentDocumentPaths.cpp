/*
 * Keeps the recent documents in an owning list, newest at index 0, and opens one when its menu
 * item is chosen. add() moves a known path to the front or inserts a clone after trimming the end;
 * read() rebuilds the list from an archive under the same limit. The index is also the menu item's
 * "Tag", so the order of the list and of the menu must agree.
 */
#include "framework/application/GRecentDocumentPaths.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/application/GApplication.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "ui/windows/UController.h"

namespace lumetra {

// In owned mode removing an entry also gives up its reference; add() and read() rely on this.
GRecentDocumentPaths::GRecentDocumentPaths() { paths_.setOwnershipMode(CmContainer::kModeOwned); }

GRecentDocumentPaths::GRecentDocumentPaths(const GRecentDocumentPaths& other)
    : CmObject(other), paths_(other.paths_), limit_(other.limit_), application_(other.application_)
{
}

GRecentDocumentPaths& GRecentDocumentPaths::instance()
{
    // Never destroyed: the settings store may save it while the program ends.
    static GRecentDocumentPaths* list = new GRecentDocumentPaths;
    return *list;
}

FNPath* GRecentDocumentPaths::at(int32_t index) const
{
    return index >= 0 && index < count() ? static_cast<FNPath*>(paths_.at(index)) : nullptr;
}

bool GRecentDocumentPaths::add(const FNPath* path)
{
    if (!path)
        return false;
    // Looked up before anything is trimmed: reopening the newest document must change
    // nothing, and reopening an older one must not cost the oldest entry its place.
    for (int32_t i = 0; i < count(); ++i) {
        FNPath* entry = at(i);
        if (!entry->isEqual(path))
            continue;
        if (i == 0)
            return false;
        // The list owns its paths: the extra reference carries the entry to the front.
        entry->retain();
        // Removal drops the list's reference, so without the retain() above the entry could be
        // destroyed before it is put back.
        paths_.removeAt(i);
        paths_.addFirst(entry);
        return true;
    }
    // Makes room before inserting: with a limit of 10, nine entries are cut to eight and the new
    // one makes nine again.
    while (count() >= limit_ - 1)
        paths_.removeAt(count() - 1);
    paths_.addFirst(path->clone());
    return true;
}

bool GRecentDocumentPaths::read(FArchive& archive)
{
    // Read into a separate list first, so a failing archive leaves the current entries untouched.
    CmLinkedList loaded;
    if (!loaded.read(archive))
        return false;
    paths_.removeAll();
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // Entries that are skipped do not use up the limit, so later ones can take their place.
    // addLast() keeps the stored order, newest first.
    for (int32_t i = 0; i < loaded.getCount() && count() < limit_ - 1; ++i) {
        CmObject* element = loaded.at(i);
        if (!element || !element->isA("FNPath"))
            continue;
        auto* path = static_cast<FNPath*>(element->clone());
        if (files.exists(path))
            paths_.addLast(path);
        else
            path->release();
    }
    return true;
}

bool GRecentDocumentPaths::write(FArchive& archive) { return paths_.write(archive); }

bool GRecentDocumentPaths::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UController::kMenuCommandMessage)) {
        // The command counts as handled even without an application or with a tag outside the
        // list. The path is opened through a clone, so a change of the list during opening cannot
        // take it away.
        if (application_)
            if (FNPath* entry = at(message->getInt("Tag"))) {
                auto* copy = static_cast<FNPath*>(entry->clone());
                application_->openDocument(copy, false);
                copy->release();
            }
        return true;
    }
    return message->isID(UController::kMenuEnableMessage);
}

void registerRecentDocumentClasses()
{
    registerClass<GRecentDocumentPaths>(CmObject::classRecord(), &createDefaultInstance<GRecentDocumentPaths>);
}

} // namespace lumetra
