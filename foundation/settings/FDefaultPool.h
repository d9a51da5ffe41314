#pragma once
// The settings store: one process-wide pool of named, versioned sections (FDefaults),
// objects whose whole state is saved with the settings (FAutoSaver records), and functions
// called after the settings were applied and before they are saved.
//
// The file, in the user's preferences folder and named "<application> <suffix>", holds
// the int32 magic 'DEF2' and the int32 version ('DEF1' files, without a version, are read
// too), then binary object archive records: the sections and the saver block. A section
// asked for with another version than the one stored starts empty.
//
// Saving writes a temporary file in the same folder and renames it over the old one, so a
// failed save leaves the old settings. A file that is refused (another magic, a newer
// version) is renamed aside to "<file name>.refused" rather than removed. Objects in the
// file are created only for the classes the store allows (CmString, and what components
// add through allowObjectClass).
//
// The store has no lock: the main thread uses it.

#include "foundation/object/FArchive.h"
#include "foundation/settings/FDefaults.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class FMemoryStream;

class FAutoSaver : public CmObject {
    LUMETRA_DECLARE_CLASS(FAutoSaver, CmObject)
public:
    FAutoSaver() = default;
    // The object is not retained: the registering component keeps it alive.
    FAutoSaver(CmObject* object, int32_t version, uint8_t flag, const char* name)
        : version_(version), object_(object), flag_(flag), name_(name)
    {
    }
    CmObject* clone() const override { return new FAutoSaver(*this); }

    int32_t getVersion() const { return version_; }
    CmObject* getObject() const { return object_; }
    uint8_t getFlag() const { return flag_; }
    const CmStr& getName() const { return name_; }

private:
    int32_t version_ = 0;
    CmObject* object_ = nullptr;
    uint8_t flag_ = 0;
    CmStr name_;
};

class FDefaultPool : public FShared {
    LUMETRA_DECLARE_CLASS(FDefaultPool, FShared)
public:
    using Hook = void (*)();

    static constexpr int32_t kMagic = 0x44454632;    // 'DEF2'
    static constexpr int32_t kOldMagic = 0x44454631; // 'DEF1', no version field

    // A pool of its own (made by class name); the program uses the static operations,
    // which act on the one process-wide pool.
    FDefaultPool();
    FDefaultPool(const FDefaultPool&) = delete;
    FDefaultPool& operator=(const FDefaultPool&) = delete;
    ~FDefaultPool() override;

    // The process-wide pool, made on first use and kept until exit.
    static FDefaultPool& getPool();

    // The first section of the name when its version is the one asked for; a first
    // section of another version is removed. Without one: a new empty section when create
    // is set, else null. Null after close, and for a null or empty name. No reference is
    // added: the pool keeps the section.
    static FDefaults* getSection(const char* name, int32_t version, bool create);
    // Removes the first section with that name and version.
    static void removeSection(const char* name, int32_t version);

    // Shortcuts that get or create the section, then act on it; false (null) only when
    // the section cannot be had. setObject takes over the caller's reference (released
    // when there is no section).
    static bool setObject(const char* section, const char* name, CmObject* object, int32_t version);
    static CmObject* getObject(const char* section, const char* name, const char* className, int32_t version);
    // With section version 0.
    static bool setInt(const char* section, const char* name, int32_t value);
    static bool lookupInt(const char* section, const char* name, int32_t& out);
    static bool setDouble(const char* section, const char* name, double value);
    static bool lookupDouble(const char* section, const char* name, double& out);
    static bool setString(const char* section, const char* name, const char* text);
    static const char* getString(const char* section, const char* name);

    // Appends a saver; without a name the object's class name is taken. The flag is kept
    // with the record and not used here.
    static void addAutoSaver(CmObject* object, int32_t version, uint8_t flag, const char* name);
    // Takes the object's savers out (an object that goes before the settings close).
    static void removeAutoSaver(const CmObject* object);
    static void addLoadHook(Hook hook);
    static void addSaveHook(Hook hook);
    // Lets object entries and saved objects of the class be created from the file (a
    // literal name: it is not copied). CmString is always allowed.
    static void allowObjectClass(const char* className);

    // Reads "<application> <suffix>" from the preferences folder. True when the body was
    // read without an error. A refused file is renamed aside and answers false.
    static bool load(const char* suffix, const char* applicationName, int16_t version);
    // Restores the saved objects of the registered savers, then runs the load hooks and
    // marks the settings applied. A saved object whose read fails stops it: false, no
    // hooks, not applied (so the settings are never saved in this run).
    static bool applyLoaded();
    // Runs the save hooks and writes the file. False when the settings were never
    // applied, the pool was closed, there is no file name, or the file or a hook's file
    // could not be written (the old one then stays as it was); every file that failed is
    // named in one alert, with the system's reason.
    static bool save();
    // A save hook whose file could not be written names it here (its file name and the
    // reason, a sentence) for the alert of the running save. False when no save runs:
    // the caller then reports the failure itself.
    static bool reportSaveFailure(const std::string& fileName, const std::string& reason);
    // Removes every section and saver; afterwards no section can be had.
    static void close();

    // A cache of the sections whose names start with `prefix`, in a file of its own at
    // `path` (a native path) in the settings file's format with an empty saver block: what a
    // run that never writes the settings learnt, kept for the next run. Loading adds each
    // cached section the pool does not have (the settings' own section wins) and answers
    // how many; a missing, refused or damaged file adds nothing. Saving writes the pool's
    // sections of the prefix beside the old file and renames it over, making the folder.
    static int32_t loadSectionCache(const std::string& path, const char* prefix);
    static bool saveSectionCache(const std::string& path, const char* prefix);

    static bool isLoaded();
    static bool isClosed();
    // Gives the pool its start state (tests): no sections, savers, hooks, file name or
    // pending data, not applied, not closed; the classes registration allowed stay allowed.
    static void resetForTesting();

    // Sections, then the saver block as a memory stream (int32 size, then its bytes).
    bool write(FArchive& archive) override;
    // Appends the sections read after those that exist and keeps the saver block for
    // applyLoaded. True when the archive reports no error.
    bool read(FArchive& archive) override;

    int32_t getSectionCount() const { return sections_.getCount(); }
    int32_t getSaverCount() const { return savers_.getCount(); }

private:
    bool writeSavers(FMemoryStream& block);
    bool applySavers(FMemoryStream& block);
    FAutoSaver* findSaver(const CmStr& name, int32_t version) const;
    // Whether a section of the name exists, in any version.
    bool holdsSection(const CmStr& name) const;
    void clearPending();

    CmLinkedList sections_; // owned FDefaults
    CmLinkedList savers_;   // owned FAutoSaver, in registration order
    CmStr fileName_;
    CmStr applicationName_;
    int16_t version_ = 0;
    FMemoryStream* pending_ = nullptr;

    std::vector<Hook> loadHooks_;
    std::vector<Hook> saveHooks_;
    // While the save hooks run: the files that failed, with their reasons.
    bool runningSaveHooks_ = false;
    std::vector<std::pair<std::string, std::string>> saveFailures_;
    bool loaded_ = false;
    bool closed_ = false;
    FClassAllowList allowed_{"CmString"};
};

} // namespace lumetra
