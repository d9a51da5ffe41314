/*
 * Hangs preferences on the entries of one tree and answers requests by walking it: paths are
 * matched name by name from the root down, while pages are counted in depth-first order. The
 * file-level theManager links in code that has no manager at hand: the settings hooks, the
 * language sink and the value boxes' filer read it at the moment they are called, and do nothing
 * or answer false while it is null. That is why registerPreferenceManager can install them before
 * createInstance has run. The walks read the tree afresh, so a preference filed late takes part in
 * the next load or save.
 */
#include "framework/preferences/GPreferenceManager.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/trees/GTree.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "persistence/attributes/FAttributes.h"

#include <cstring>

namespace lumetra {

namespace {

// Only createInstance sets this; a manager constructed directly, or by class name, leaves it
// alone.
GPreferenceManager* theManager = nullptr;

GPreference* preferenceOf(const GTreeEntry* entry) { return GPreferenceManager::preferenceOf(entry); }

// An entry's own name, or the name of its preference (empty when it has none).
const char* entryName(const GTreeEntry* entry)
{
    // The preference's name wins over the entry's own, and a null text becomes "" because
    // findChild hands the result to strcmp.
    if (const GPreference* preference = preferenceOf(entry))
        return preference->getName().text() ? preference->getName().text() : "";
    const char* own = entry->getOwnName();
    return own ? own : "";
}

// Each entry before its children, the root's children first; the root is not visited.
template <class Visit>
void walk(GTreeEntry* parent, Visit& visit)
{
    // The next sibling is read after the visit and the descent, so a visitor must not remove or
    // free the entry it is given.
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        visit(child);
        walk(child, visit);
    }
}

} // namespace

GPreference* GPreferenceManager::preferenceOf(const GTreeEntry* entry)
{
    // A null entry, an entry without data and data of another class all give null; the isA test is
    // what makes the static_cast valid.
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    return data && data->isA("GPreference") ? static_cast<GPreference*>(data) : nullptr;
}

void GPreferenceManager::collectPageEntries(GTree* tree, std::vector<GTreeEntry*>& pages)
{
    if (!tree)
        return;
    // Must use the same page test as isPage and the same walk as findPageIndex, so that position i
    // here is the page findPageIndex numbers i. With folder A holding folder B, and B holding
    // preference P, the result is B, P: A is left out because its direct child B is only a folder.
    // Entries are appended; what the vector already held stays in front.
    auto visit = [&](GTreeEntry* entry) {
        bool page = preferenceOf(entry) != nullptr;
        for (GTreeEntry* child = entry->getFirstChild(); child && !page; child = child->getNextSibling())
            page = preferenceOf(child) != nullptr;
        if (page)
            pages.push_back(entry);
    };
    walk(tree->getRoot(), visit);
}

void GPreferenceManager::pageNameOf(const GTree* tree, const GTreeEntry* entry, CmStr& name)
{
    // Parents are reached leaf first, so the chain is gathered and then joined backwards:
    // "Controls", "User Interface" becomes "User Interface-Controls". With a null tree nothing
    // stops the climb at the root, and the topmost entry's name is included.
    std::vector<const GTreeEntry*> chain;
    for (const GTreeEntry* e = entry; e && (!tree || e != tree->getRoot()); e = e->getParent())
        chain.push_back(e);
    CmStr text("");
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (at != chain.rbegin())
            text += "-";
        text += entryName(*at);
    }
    name = std::move(text);
}

void GPreferenceManager::showEditor(const char* pageName)
{
    const int32_t index = pageName && *pageName ? findPageIndex(pageName) : -1;
    // The editor takes a page number, and -1 covers a null, empty or unknown name alike. The
    // reference from new is given up once the modal run has ended.
    auto* editor = new GPreferenceEditor(tree_, index);
    editor->runModal();
    editor->release();
}

GPreferenceManager::GPreferenceManager() : tree_(new GTree("Preferences", nullptr, kTreeFlags)) {}

GPreferenceManager::~GPreferenceManager()
{
    // The comparison keeps a second manager's end from taking the role away from the one the hooks
    // serve.
    if (theManager == this)
        theManager = nullptr;
    tree_->release();
}

GPreferenceManager* GPreferenceManager::createInstance()
{
    theManager = new GPreferenceManager();
    return theManager;
}

GPreferenceManager* GPreferenceManager::getInstance() { return theManager; }

void GPreferenceManager::resetForTesting() { theManager = nullptr; }

// The visitor is taken by value because walk needs an lvalue and callers pass temporary lambdas;
// the recursion then shares that one copy.
template <class Visit>
void GPreferenceManager::forEachEntry(Visit visit) const
{
    walk(tree_->getRoot(), visit);
}

// Looks at direct children only, with an exact, case-sensitive match; the first of several equal
// names wins. Neither argument may be null. Preferences match as well as folders, which is how a
// path can end at a preference.
GTreeEntry* GPreferenceManager::findChild(GTreeEntry* parent, const char* name) const
{
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (std::strcmp(entryName(child), name) == 0)
            return child;
    }
    return nullptr;
}

bool GPreferenceManager::addPreference(GPreference* preference, const char* const* folderPath, const char* sortKey)
{
    if (!preference)
        return false;
    GTreeEntry* folder = tree_->getRoot();
    // Existing folders are reused and missing ones made on the way: for {"Editing", "Tools",
    // nullptr} with "Editing" present, only "Tools" is added. If an entry cannot be made, folder
    // turns null, which ends the loop and leads to the release below.
    for (const char* const* name = folderPath; folder && name && *name; ++name) {
        GTreeEntry* found = findChild(folder, *name);
        folder = found ? found : tree_->addEntry(folder, *name);
    }
    if (!folder) {
        preference->release();
        return false;
    }
    const char* name = preference->getName().text();
    // A failed insert drops the entry, which releases the preference with it.
    GTreeEntry* entry = tree_->insertEntry(folder, preference, name ? name : "");
    if (!entry)
        return false;
    if (preference->isItem())
        entry->clearFlags(GTreeEntry::kFolder);
    // A null key leaves the preference's sort key as it was.
    if (sortKey)
        preference->setSortKey(sortKey);
    return true;
}

GPreference* GPreferenceManager::getPreference(const char* const* folderPath) const
{
    GTreeEntry* entry = tree_->getRoot();
    // A name without a match makes entry null and ends the loop. A null or empty path stays at the
    // root, which is then asked for a preference like any other entry.
    for (const char* const* name = folderPath; entry && name && *name; ++name)
        entry = findChild(entry, *name);
    return entry ? preferenceOf(entry) : nullptr;
}

bool GPreferenceManager::isPage(GTreeEntry* entry) const
{
    if (preferenceOf(entry))
        return true;
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
        if (preferenceOf(child))
            return true;
    }
    return false;
}

void GPreferenceManager::getPageName(GTreeEntry* entry, CmStr& name) const
{
    // A preference entry answers to the name the dialog shows for it, so page preferences
    // are reachable by name too.
    pageNameOf(tree_, entry, name);
}

GTreeEntry* GPreferenceManager::findPage(const char* pageName) const
{
    if (!pageName || !*pageName)
        return nullptr;
    GTreeEntry* found = nullptr;
    // The walk cannot be cut short, so once found is set the remaining visits return at once; of
    // two pages with equal names the first in depth-first order wins. The whole path is compared:
    // "Controls" does not find "User Interface-Controls".
    forEachEntry([&](GTreeEntry* entry) {
        if (found || !isPage(entry))
            return;
        CmStr name;
        getPageName(entry, name);
        if (name.compare(CmStr(pageName)) == 0)
            found = entry;
    });
    return found;
}

int32_t GPreferenceManager::findPageIndex(const char* pageName) const
{
    GTreeEntry* page = findPage(pageName);
    if (!page)
        return -1;
    // The index advances on pages only, not on plain folders in between. If the wanted entry is
    // the third page, two pages raise index to 2 and result becomes 2. Entries are compared by
    // pointer, so equal names cannot confuse the count.
    int32_t index = 0;
    int32_t result = -1;
    forEachEntry([&](GTreeEntry* entry) {
        if (result >= 0 || !isPage(entry))
            return;
        if (entry == page)
            result = index;
        ++index;
    });
    return result;
}

void GPreferenceManager::loadAll()
{
    forEachEntry([](GTreeEntry* entry) {
        if (GPreference* preference = preferenceOf(entry))
            preference->load();
    });
}

void GPreferenceManager::saveAll()
{
    forEachEntry([](GTreeEntry* entry) {
        if (GPreference* preference = preferenceOf(entry))
            preference->save();
    });
}

void GPreferenceManager::addStoreHooks()
{
    FDefaultPool::addLoadHook([] {
        if (theManager)
            theManager->loadAll();
    });
    FDefaultPool::addSaveHook([] {
        if (theManager)
            theManager->saveAll();
    });
}

bool GPreferenceManager::saveAttributes(FAttributes& attributes)
{
    forEachEntry([&](GTreeEntry* entry) {
        CmStr title;
        // getTitle both decides and fills: when it answers false the preference is left out. The
        // title is the member's key, so loadAttributes must apply the same test and will not look
        // under a title that has since changed.
        if (GPreference* preference = preferenceOf(entry); preference && preference->getTitle(title))
            attributes.storeMember(title.text(), preference);
    });
    return true;
}

bool GPreferenceManager::loadAttributes(FAttributes& attributes)
{
    forEachEntry([&](GTreeEntry* entry) {
        CmStr title;
        if (GPreference* preference = preferenceOf(entry); preference && preference->getTitle(title))
            attributes.restoreMember(title.text(), preference);
    });
    return true;
}

namespace {

// The translator's offer, kept for the run: the preference's callback reaches it.
ULanguagePreference& languageChoice()
{
    // Allocated once and never deleted, so the reference stays valid through static destruction.
    static auto* choice = new ULanguagePreference();
    return *choice;
}

void languageCallback(UValue* value, int32_t direction)
{
    ULanguagePreference& choice = languageChoice();
    // The order matters: when filling, change(0) runs before choice.value is read; otherwise the
    // new value is stored before change(1) runs.
    if (direction == GPreferenceValue::kFill) {
        choice.change(0);
        value->setValue(choice.value);
    } else {
        choice.value = value->getValue();
        choice.change(1);
    }
}

} // namespace

bool addLanguagePreference(ULanguagePreference& preference)
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return false;
    // The callback receives only a value and a direction, so the choice is copied to where it can
    // reach it; another call replaces the earlier choice.
    languageChoice() = preference;
    auto* list = new UStringListValue();
    for (const CmStr& entry : preference.entries)
        list->appendString(entry.text());
    auto* value = new GPreferenceValue(preference.kind, preference.name, &languageCallback, preference.tag, list);
    const char* path[] = {preference.folder, nullptr};
    return manager->addPreference(value, preference.folder ? path : nullptr, nullptr);
}

namespace {
// Files a preference a control asks for (the value boxes' mouse mode); false without a
// manager.
bool fileControlPreference(const UValueBox::PreferenceRequest& request)
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return false;
    auto* preference = new GPreferenceValue(request.kind, request.name, request.callback, request.tag, request.value);
    // The key is set before filing, because addPreference takes over the reference and releases
    // the preference if filing fails.
    preference->setKey(request.section, request.key);
    manager->addPreference(preference, request.folders, nullptr);
    return true;
}
} // namespace

void registerPreferenceManager()
{
    UTranslatorHost::setLanguagePreferenceSink(&addLanguagePreference);
    // The value boxes file their mouse mode here; the controls cannot name the manager.
    UValueBox::setPreferenceFiler(&fileControlPreference);
    // Made only by the application: a manager made by class name takes no role.
    registerClass<GPreferenceManager>(FShared::classRecord(), &createDefaultInstance<GPreferenceManager>);
    GPreferenceManager::addStoreHooks();
}

} // namespace lumetra
