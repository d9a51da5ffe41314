#pragma once
// The one registry of the program's preferences: a tree "Preferences" of folders and
// preferences whose folders and page preferences are the pages of the preferences dialog.
// It loads every preference after the settings file was read, saves every preference
// before it is written, finds a preference by its folder path, and writes or reads all
// titled preferences as one attribute record.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class GPreference;
class GTree;
class GTreeEntry;
struct ULanguagePreference;

class GPreferenceManager : public FShared {
    LUMETRA_DECLARE_CLASS(GPreferenceManager, FShared)
public:
    // Tree flags: entries release their preferences, new entries are sorted.
    static constexpr int32_t kTreeFlags = 5;

    // A manager of its own; the program's one manager is made by createInstance.
    GPreferenceManager();
    GPreferenceManager(const GPreferenceManager&) = delete;
    GPreferenceManager& operator=(const GPreferenceManager&) = delete;
    // Releases the tree and with it every preference; the one manager leaves its role.
    ~GPreferenceManager() override;

    // The program's one manager (the caller holds its reference, released when the
    // application goes); null while there is none.
    static GPreferenceManager* createInstance();
    static GPreferenceManager* getInstance();

    // The path is a null-terminated array of folder names from the root down (null or
    // empty: the root). The caller's reference passes to the manager in every case; false
    // when the preference could not be filed (it is then released).
    bool addPreference(GPreference* preference, const char* const* folderPath, const char* sortKey);
    // The preference reached by the path, none for a path that leads nowhere or to a
    // folder. No folder is made.
    GPreference* getPreference(const char* const* folderPath) const;
    GPreference* lookupPreference(const char* const* folderPath) const { return getPreference(folderPath); }
    // The dialog's page of that name: "Editing", "User Interface-Controls" (a path below
    // the root joined by '-'); -1 for none, null or empty.
    int32_t findPageIndex(const char* pageName) const;
    // The entry of the page with that name, or null.
    GTreeEntry* findPage(const char* pageName) const;

    GTree* getTree() const { return tree_; }

    // Opens the preferences dialog modally at the page of that name, or at the page the
    // dialog remembers when the name is null, empty or unknown.
    virtual void showEditor(const char* pageName);

    // The entries the dialog shows as pages, depth-first: each entry other than the root
    // that holds a preference or has a direct child that holds one.
    static void collectPageEntries(GTree* tree, std::vector<GTreeEntry*>& pages);
    // The page's path below the root, joined by '-'.
    static void pageNameOf(const GTree* tree, const GTreeEntry* entry, CmStr& name);
    static GPreference* preferenceOf(const GTreeEntry* entry);

    // GPreference::load or ::save of every preference, depth-first.
    void loadAll();
    void saveAll();
    // Registers the load and save hooks of the one manager with the settings store.
    static void addStoreHooks();

    // One member per titled preference, named by its title.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Forgets the one manager without releasing it (tests).
    static void resetForTesting();

private:
    GTreeEntry* findChild(GTreeEntry* parent, const char* name) const;
    template <class Visit>
    void forEachEntry(Visit visit) const;
    bool isPage(GTreeEntry* entry) const;
    void getPageName(GTreeEntry* entry, CmStr& name) const;

    GTree* tree_;
};

// Files the translator's language choice with the one manager: an option menu of the
// language names in the translator's folder. False when there is no manager.
bool addLanguagePreference(ULanguagePreference& preference);

void registerPreferenceManager();

} // namespace lumetra
