/*
 * Turns a target path into steps from a base folder, writes those steps as text and rebuilds a
 * full path from them. The set method climbs from both ends until they meet, and makePath walks
 * the stored steps back down. Saved attributes carry the escaped text but no base, so a loaded
 * object needs setBase or resolveThrough before a path can be made. The filter list and home entry
 * are process-wide state: setHomeFolder has no effect until startRelativePaths has run, and listed
 * entries are bare pointers that must outlive their listing.
 */
#include "persistence/files/FRelativePath.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/files/PathParts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace lumetra {

namespace {

std::vector<PPathFilterTable*>& filterList()
{
    // Allocated once and not destroyed, so the list stays usable while other statics are torn down
    // at exit.
    static auto* list = new std::vector<PPathFilterTable*>();
    return *list;
}

PPathFilterTable*& homeEntry()
{
    static PPathFilterTable* entry = nullptr;
    return entry;
}

// "%" is outside the set, so a literal one is written as "%25" and unescape restores it. Bytes
// above ASCII are escaped one by one.
bool isEscapeFree(unsigned char c)
{
    return c == '-' || c == '.' || c == '/' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// "%20" gives 2*16+0 = 32, a space; a cut-off "%4" gives 4*16+0 = 64, "@". Characters that are not
// hex digits count as 0.
CmStr unescape(const char* text, int32_t length)
{
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" with fewer than two characters after it takes what is there.
        int value = 0;
        for (int k = 1; k <= 2; ++k)
            value = value * 16 + (i + k < length ? hexValue(text[i + k]) : 0);
        out += char(value);
        // Skips the digits just used, but not past the end of the text; the loop's own increment
        // skips the "%".
        i += std::min(2, length - i - 1);
    }
    return CmStr(out.data(), int32_t(out.size()));
}

} // namespace

// The answer of set is dropped here; a null getBase() afterwards tells that no relative form was
// found.
FRelativePath::FRelativePath(FPath* base, const FPath* path) { set(base, path); }

FRelativePath::FRelativePath(const FRelativePath& other)
    : CmObject(other), base_(other.base_), components_(other.components_), isFolder_(other.isFolder_)
{
    if (base_)
        base_->retain();
}

FRelativePath::~FRelativePath() { setBase(nullptr); }

void FRelativePath::setBase(FPath* folder)
{
    // Retaining before releasing keeps the folder alive when it is the one already held.
    if (folder)
        folder->retain();
    if (base_)
        base_->release();
    base_ = folder;
}

bool FRelativePath::set(FPath* base, const FPath* path)
{
    setBase(nullptr);
    components_.clear();
    if (!base || !path || !base->isFolder())
        return false;
    isFolder_ = path->isFolder();
    setBase(base);

    std::vector<FPath> chain;
    // Copying into a plain FPath leaves the caller's object unchanged and makes the comparison
    // below FPath's own, not FNPath's ASCII case folding.
    FPath ancestor(*base);
    for (;;) {
        chain.push_back(ancestor);
        if (ancestor.isRoot())
            break;
        ancestor.ascend();
    }
    FPath p(*path);
    for (;;) {
        components_.insert(components_.begin(), CmStr(p.getName()));
        // A relative path never reaches the root: it ends when ascending stops changing it.
        const bool top = *p.getFolder() == 0;
        p.ascend();
        for (size_t k = 0; k < chain.size(); ++k) {
            if (p.isSamePath(chain[k])) {
                // The chain index equals the number of levels to climb from the base; 0 inserts no
                // marker.
                components_.insert(components_.begin(), k, CmStr(kUpMarker));
                return true;
            }
        }
        if (p.isRoot() || top)
            break;
    }
    components_.insert(components_.begin(), CmStr(p.getFolder()));
    components_.insert(components_.begin(), CmStr(kAbsoluteMarker));
    setBase(nullptr);
    return false;
}

FNPath* FRelativePath::makePath() const
{
    if (!base_)
        return nullptr;
    auto* p = new FNPath(kPathFolder);
    // Assigns just the FPath part, because the base may be any FPath; the new object's flags and
    // listed size keep their defaults.
    static_cast<FPath&>(*p) = *base_;
    if (!components_.empty() && components_.front().compare(kAbsoluteMarker) == 0) {
        // An absolute form has no steps from the base, so its last name alone is placed directly
        // inside the base folder.
        p->descend(components_.back().text(), isFolder_ ? kPathFolder : kPathFile);
        return p;
    }
    for (size_t i = 0; i < components_.size(); ++i) {
        const CmStr& c = components_[i];
        // Components before the last are entered as folders; isFolder_ decides the kind of the
        // last. An empty list yields the base itself.
        if (std::strcmp(c.text(), kUpMarker) == 0)
            p->ascend();
        else
            p->descend(c.text(), (i + 1 == components_.size() && !isFolder_) ? kPathFile : kPathFolder);
    }
    return p;
}

// An empty list counts as not relative, just like an absolute one.
bool FRelativePath::isRelative() const
{
    return !components_.empty() && std::strcmp(components_.front().text(), kAbsoluteMarker) != 0;
}

// Also true for an absolute form, which is why fits asks isRelative as well.
bool FRelativePath::startsInBase() const
{
    return !components_.empty() && std::strcmp(components_.front().text(), kUpMarker) != 0;
}

void FRelativePath::toString(CmStr& out) const
{
    out = CmStr();
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i > 0)
            out += '/';
        const char* c = components_[i].text();
        if (std::strcmp(c, kUpMarker) == 0)
            out += "..";
        else if (std::strcmp(c, kAbsoluteMarker) != 0)
            out += c;
    }
}

void FRelativePath::toEscapedString(CmStr& out) const
{
    static const char digits[] = "0123456789abcdef";
    out = CmStr();
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i > 0)
            out += '/';
        const char* c = components_[i].text();
        if (std::strcmp(c, kUpMarker) == 0) {
            out += "..";
            continue;
        }
        if (std::strcmp(c, kAbsoluteMarker) == 0)
            continue;
        for (; *c; ++c) {
            unsigned char byte = static_cast<unsigned char>(*c);
            if (isEscapeFree(byte)) {
                out += char(byte);
            } else {
                out += '%';
                out += digits[byte >> 4];
                out += digits[byte & 15];
            }
        }
    }
}

void FRelativePath::parse(const char* text)
{
    components_.clear();
    if (!text)
        return;
    if (text[0] == '/')
        components_.emplace_back(kAbsoluteMarker);
    for (const CmStr& piece : pathParts(text)) {
        // Tested before unescaping, so "%2e%2e" becomes a name spelled ".." and not an up marker.
        if (std::strcmp(piece.text(), "..") == 0)
            components_.emplace_back(kUpMarker);
        else
            components_.push_back(unescape(piece.text(), piece.length()));
    }
}

// The pattern's first characters choose which form of path it can match; its pieces are then
// compared with the components in step.
bool FRelativePath::fits(const PPathFilterTable& entry) const
{
    const char* t = entry.pattern.text();
    if (t[0] == '*')
        return true;
    size_t next = 0;
    const char* pattern = nullptr;
    if (t[0] == '/' && !isRelative()) {
        // Component 0 is the absolute marker, which the pattern expresses by its leading "/".
        next = 1;
        pattern = t + 1;
    } else if (t[0] == '~' && isRelative() && startsInBase()) {
        pattern = t + 1;
    } else if (isRelative() && startsInBase()) {
        pattern = t;
    } else if (std::strncmp(t, "..", 2) == 0 && isRelative() && !startsInBase()) {
        pattern = t;
    } else {
        return false;
    }
    for (const CmStr& piece : pathParts(pattern)) {
        const char* p = piece.text();
        if (std::strcmp(p, "..") == 0) {
            if (next >= components_.size() || std::strcmp(components_[next].text(), kUpMarker) != 0)
                return false;
        } else if (std::strcmp(p, "*") == 0) {
            return !(next < components_.size() && std::strcmp(components_[next].text(), kUpMarker) == 0);
        } else if (next >= components_.size() || components_[next].compare(piece) != 0) {
            return false;
        }
        ++next;
    }
    // Without a "*", the pattern must use up the components: "Media" does not fit "Media/a.wav".
    return next >= components_.size();
}

// List order decides between several fitting filters. The entry found may have no folder, in which
// case resolveThrough answers null.
PPathFilterTable* FRelativePath::findFilter() const
{
    for (PPathFilterTable* entry : filterList())
        if (entry->active && fits(*entry))
            return entry;
    return nullptr;
}

namespace {

// Folds "." and ".." as text; false when ".." climbs above the start.
bool foldPath(const CmStr& text, std::vector<std::string>& out)
{
    out.clear();
    const char* t = text.text();
    const size_t n = std::strlen(t);
    size_t i = 0;
    while (i <= n) {
        size_t j = i;
        while (j < n && t[j] != '/')
            ++j;
        const std::string_view part(t + i, j - i);
        if (part == "..") {
            // The leading "/" is not recorded, so "/.." fails just as ".." does. "/a/./b/../c"
            // folds to "a", "c".
            if (out.empty())
                return false;
            out.pop_back();
        } else if (!part.empty() && part != ".") {
            out.emplace_back(part);
        }
        i = j + 1;
    }
    return true;
}

} // namespace

bool FRelativePath::staysInside(const CmStr& path, const CmStr& folder)
{
    // The size test also keeps std::equal from reading past the end of the shorter list.
    std::vector<std::string> p, f;
    if (!foldPath(path, p) || !foldPath(folder, f) || p.size() < f.size())
        return false;
    // An absolute and a relative text never nest.
    if ((path.text()[0] == '/') != (folder.text()[0] == '/'))
        return false;
    // Whole names are compared, so /a/bc is not inside /a/b, unlike FPath's text-prefix test.
    // Letter case counts.
    return std::equal(f.begin(), f.end(), p.begin());
}

FNPath* FRelativePath::resolveThrough(const PPathFilterTable& entry) const
{
    if (!entry.folder || !fits(entry))
        return nullptr;
    // Works on a copy, so this object keeps its own base; the copy's destructor drops its
    // reference to the filter's folder.
    FRelativePath against(*this);
    against.setBase(entry.folder);
    FNPath* made = against.makePath();
    if (!made)
        return nullptr;
    CmStr folderText, madeText;
    entry.folder->getFullPath(folderText);
    made->getFullPath(madeText);
    // makePath steps up by removing a name, and a stored name may itself be "..": the made
    // text, folded, tells where the file really is.
    if (!staysInside(madeText, folderText)) {
        made->release();
        return nullptr;
    }
    return made;
}

void FRelativePath::registerFilter(PPathFilterTable* entry)
{
    if (!entry)
        return;
    auto& list = filterList();
    // Registering an entry again moves it to the end instead of listing it twice. Replaced entries
    // are unlisted, not freed.
    std::erase_if(list, [&](PPathFilterTable* e) { return e->pattern.compare(entry->pattern) == 0; });
    list.push_back(entry);
}

void FRelativePath::setHomeFolder(FPath* folder)
{
    PPathFilterTable* home = homeEntry();
    if (!home)
        return;
    auto& list = filterList();
    if (!folder) {
        std::erase(list, home);
        if (home->folder)
            home->folder->release();
        home->folder = nullptr;
        return;
    }
    // Retained first, so that passing the current folder again cannot free it.
    folder->retain();
    if (home->folder)
        home->folder->release();
    home->folder = folder;
    // A home entry already listed keeps its place, and so its rank in findFilter, when its folder
    // changes.
    if (std::find(list.begin(), list.end(), home) == list.end())
        list.push_back(home);
}

PPathFilterTable* FRelativePath::getHomeEntry() { return homeEntry(); }

const std::vector<PPathFilterTable*>& FRelativePath::filters() { return filterList(); }

void FRelativePath::resetFiltersForTesting()
{
    // Stopping first unlists the home entry and frees it, so pointers obtained from getHomeEntry
    // before this call are no longer valid.
    stopRelativePaths();
    filterList().clear();
    startRelativePaths();
}

// Compares the plain text forms; base and isFolder_ play no part.
int32_t FRelativePath::compare(const CmObject* other) const
{
    if (!other || !other->isA("FRelativePath"))
        return -1;
    CmStr a, b;
    toString(a);
    static_cast<const FRelativePath*>(other)->toString(b);
    return a.compare(b);
}

bool FRelativePath::saveAttributes(FAttributes& attributes)
{
    CmStr text;
    toEscapedString(text);
    attributes.setString("RelPath", text, true);
    attributes.setInt("IsFolder", isFolder_ ? 1 : 0);
    return true;
}

bool FRelativePath::loadAttributes(FAttributes& attributes)
{
    int64_t folder;
    // Read before "RelPath" is checked, so it takes effect even when loading answers false; if
    // missing, the current value stays.
    if (attributes.getInt64("IsFolder", folder))
        isFolder_ = folder > 0;
    const char* text = attributes.getCString("RelPath");
    if (!text || !*text)
        return false;
    parse(text);
    return true;
}

// The entry starts without a folder and unlisted; setHomeFolder lists it. A repeated call changes
// nothing.
void startRelativePaths()
{
    if (homeEntry())
        return;
    auto* entry = new PPathFilterTable();
    entry->pattern = "~/*";
    homeEntry() = entry;
}

void stopRelativePaths()
{
    PPathFilterTable* entry = homeEntry();
    if (!entry)
        return;
    // Must come before the delete: it takes the entry off the list and releases its folder, which
    // would otherwise leave a dangling pointer and a leaked reference.
    FRelativePath::setHomeFolder(nullptr);
    delete entry;
    homeEntry() = nullptr;
}

void registerRelativePathClasses()
{
    registerClass<FRelativePath>(CmObject::classRecord(), &createDefaultInstance<FRelativePath>);
    // Function-local statics, so repeated calls construct the start and stop hooks once.
    static FInitializer start([] { return startRelativePaths(), true; }, "FRelativePath", nullptr, FHookScope::kProgram);
    static FTerminator stop([] { return stopRelativePaths(), true; }, "FRelativePath", FHookScope::kProgram);
}

} // namespace lumetra
