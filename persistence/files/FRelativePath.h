#pragma once
// A path expressed relative to a base folder, so that a project finds its media again
// after its folder was moved or copied. The components run from the base downwards:
// names, "/*" for one level up, or a leading "//*" when the rest is not relative to the
// base. A process-wide list of path filters names the folders that relative paths of a
// given pattern resolve against.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <vector>

namespace lumetra {

class FPath;
class FNPath;

// One path filter: relative paths that fit the pattern resolve against the folder.
struct PPathFilterTable {
    bool active = true;
    CmStr pattern;
    FPath* folder = nullptr; // one reference held by whoever fills the entry; may be null
};

class FRelativePath : public CmObject {
    LUMETRA_DECLARE_CLASS(FRelativePath, CmObject)
public:
    static constexpr const char* kUpMarker = "/*";
    static constexpr const char* kAbsoluteMarker = "//*";

    FRelativePath() = default;
    FRelativePath(FPath* base, const FPath* path);
    FRelativePath(const FRelativePath& other);
    FRelativePath& operator=(const FRelativePath&) = delete;
    ~FRelativePath() override;
    CmObject* clone() const override { return new FRelativePath(*this); }

    // False (without a base) when base or path is missing, base is no folder, or the two
    // share no ancestor; the list then holds the absolute form.
    bool set(FPath* base, const FPath* path);
    void setBase(FPath* folder);
    FPath* getBase() const { return base_; }
    // The full path against the base, one reference for the caller; null without a base.
    FNPath* makePath() const;
    bool isRelative() const;
    bool startsInBase() const;
    bool isFolder() const { return isFolder_; }
    const std::vector<CmStr>& components() const { return components_; }

    void toString(CmStr& out) const;
    void toEscapedString(CmStr& out) const;
    void parse(const char* text);

    // The first active filter whose pattern fits; null when none does.
    PPathFilterTable* findFilter() const;
    // This path made against the filter's folder, one reference for the caller. Null when
    // the filter has no folder, its pattern does not fit, or the result, folded lexically,
    // leaves the folder: paths in projects that others send never reach outside it.
    FNPath* resolveThrough(const PPathFilterTable& entry) const;
    // Whether path, with "." and ".." folded away as text, is folder or lies below it.
    static bool staysInside(const CmStr& path, const CmStr& folder);
    // Every listed entry with the same pattern text leaves the list; the entry is appended.
    // The list does not own entries.
    static void registerFilter(PPathFilterTable* entry);
    // Gives the built-in home entry ("~/*") the folder and lists it; null unlists it.
    static void setHomeFolder(FPath* folder);
    static PPathFilterTable* getHomeEntry();
    static const std::vector<PPathFilterTable*>& filters();
    static void resetFiltersForTesting();

    int32_t compare(const CmObject* other) const override;
    bool read(FArchive&) override { return false; }
    bool write(FArchive&) override { return true; }
    bool isValid() override { return base_ != nullptr; }
    // "RelPath" (the escaped text form) and "IsFolder" (1 or 0). The base is not stored:
    // loading answers false when "RelPath" is missing or empty.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    bool fits(const PPathFilterTable& entry) const;

    FPath* base_ = nullptr;
    std::vector<CmStr> components_;
    bool isFolder_ = false;
};

// The start-up and shut-down work of the filter list: the home entry is made and freed.
void startRelativePaths();
void stopRelativePaths();

} // namespace lumetra
