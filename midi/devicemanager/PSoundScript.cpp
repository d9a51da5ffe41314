/*
 * Turns line-based patch-name text into a tree of modes, groups and patches, and lists the scripts
 * found in a folder. scan() reads .txt files only to the end of their header, while load() reads
 * header and body and counts its users until unload() drops the contents. Both go through
 * readFile() and read(), which cut the bytes into lines for a Reader; matchLine() finds the
 * pattern, and takeHeader() or takeBody() acts on its index. The Reader carries the current group,
 * patch and sorted run from line to line, so line order matters, and placeRun() must be called
 * before a read succeeds.
 */
#include "midi/devicemanager/PSoundScript.h"

#include "foundation/misc/CmTime.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FBufferedStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lumetra {

// Only the name counts: patches with equal names but different programs or banks compare as equal.
int32_t PSoundScriptPatch::compare(const CmObject* other) const
{
    if (auto* patch = dynamic_cast<const PSoundScriptPatch*>(other))
        return name.compare(patch->name);
    return CmObject::compare(other);
}

// A deep copy: clone() is virtual, so subgroups and patches keep their own type and the copy
// shares no child with the original.
PSoundScriptGroup::PSoundScriptGroup(const PSoundScriptGroup& other) : CmObject(other), name(other.name)
{
    for (const auto& child : other.children_)
        children_.emplace_back(child->clone());
}

// Counts direct child groups, not deeper ones. Patches share the list, so each element's type has
// to be tested.
int32_t PSoundScriptGroup::getGroupCount() const
{
    return int32_t(std::count_if(children_.begin(), children_.end(), [](const auto& child) {
        return dynamic_cast<PSoundScriptGroup*>(child.get()) != nullptr;
    }));
}

PSoundScriptGroup* PSoundScriptGroup::getGroup(int32_t index) const
{
    // The index is tested and lowered only once the cast has succeeded. With the children patch,
    // group A, group B, index 1 passes the patch, drops to 0 at A and returns B. A negative index
    // never meets 0 and gives null.
    for (const auto& child : children_)
        if (auto* group = dynamic_cast<PSoundScriptGroup*>(child.get()); group && index-- == 0)
            return group;
    return nullptr;
}

// goToLevel() relies on this to find the group that is currently open one level down; patches that
// stand after it are passed over.
PSoundScriptGroup* PSoundScriptGroup::getLastGroup() const
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (auto* group = dynamic_cast<PSoundScriptGroup*>(it->get()))
            return group;
    return nullptr;
}

// ---------------------------------------------------------------------------------------

namespace {

// The line patterns, in the order in which they are tried.
constexpr const char* kPatterns[] = {
    "[lumetra parse file]",
    "[parser version %n]",
    "[comment]%s",
    "[define patchnames]",
    "[g%n]%s",
    "[p%n,%n,%n,%n]%s",
    "[p%n,%n,%n]%s",
    "[end]",
    "[sorted]",
    "[creators first name]%s",
    "[creators last name]%s",
    "[device manufacturer]%s",
    "[device name]%s",
    "[script name]%s",
    "[script version]%s",
    "[k%n]%s",
    "[bank: do swap value bytes]",
    "[bank: don't swap value bytes]",
    "[bank: do send msb first]",
    "[bank: don't send msb first]",
    "[bank: do send only one byte]",
    "[bank: don't send only one byte]",
    "[bank: do send as program change]",
    "[bank: don't send as program change]",
    "[mode]%s",
    "[mode%n]%s",
};
// A pattern's index is its identity: takeLine(), takeHeader() and takeBody() use these numbers
// directly. A pattern inserted or moved in the table shifts the later ones, and those cases and
// ranges must follow.
constexpr int32_t kPatternCount = int32_t(std::size(kPatterns));

struct Match {
    int32_t numbers[4] = {0, 0, 0, 0};
    // A view into the line given to matchLine(), good only while that buffer is unchanged; read()
    // reuses it for the next line.
    std::string_view text;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The line matches when all of it is used, even with pattern characters left over.
bool matchLine(std::string_view line, const char* pattern, Match& match)
{
    // Cleared for each attempt, since a failed pattern may already have stored numbers:
    // [p0,5,2]Lead fills three of them against the four-number pattern before the bracket stops
    // it.
    match = Match{};
    size_t at = 0;
    int32_t numberCount = 0;
    const char* p = pattern;
    while (at < line.size()) {
        // Line text beyond the pattern's end is a mismatch. [end] followed by a word fits nothing,
        // and a line that fits nothing fails the whole read.
        if (*p == 0)
            return false;
        if (p[0] == '%' && p[1] == 'n') {
            // Blanks are allowed before a number but not after it: [p1, 5, 0] matches, [p1 ,5,0]
            // does not.
            while (at < line.size() && isBlank(line[at]))
                ++at;
            const size_t start = at;
            if (at < line.size() && line[at] == '-')
                ++at;
            const size_t digits = at;
            while (at < line.size() && line[at] >= '0' && line[at] <= '9')
                ++at;
            // The length includes the minus sign. Nine characters reach 999999999 at most, which
            // fits an int32_t, so the conversion below cannot overflow. A lone minus has no digits
            // and is a mismatch.
            const size_t length = at - start;
            if (at == digits || length > 9)
                return false;
            int32_t value = int32_t(std::strtol(std::string(line.substr(start, length)).c_str(), nullptr, 10));
            // Only the first number loses its sign. Later ones keep it, because takePatch() gives
            // a bank of -1 its own meaning.
            if (numberCount == 0)
                value = std::abs(value);
            if (numberCount < 4)
                match.numbers[numberCount] = value;
            ++numberCount;
            p += 2;
        } else if (p[0] == '%' && p[1] == 's') {
            // Takes the rest of the line, so %s has to be the last item of a pattern. When the
            // line ends before it, as in [g1], the loop ends first and the text stays empty.
            match.text = trim(line.substr(at));
            return true;
        } else {
            if (line[at] != *p)
                return false;
            ++at;
            ++p;
        }
    }
    return true;
}

int32_t matchPattern(std::string_view line, Match& match)
{
    for (int32_t i = 0; i < kPatternCount; ++i)
        if (matchLine(line, kPatterns[i], match))
            return i;
    return -1;
}

CmStr toText(std::string_view text) { return CmStr(text.data(), int32_t(text.size())); }

} // namespace

// One read of a script's lines: the section, the current group and its level, the current
// patch, the sorted flag and the bank flags.
class PSoundScript::Reader {
public:
    Reader(PSoundScript& script, bool full) : script_(script), full_(full) {}

    enum class Result { kGoOn, kDone, kFailed };

    // Lines of the other section are passed over, not refused: a patch before [define patchnames]
    // or a device name after it has no effect. A line that fits no pattern fails the read in
    // either section.
    Result takeLine(std::string_view line)
    {
        Match match;
        const int32_t pattern = matchPattern(line, match);
        if (pattern < 0)
            return Result::kFailed;
        if (pattern == 2)
            return Result::kGoOn;
        // By index in kPatterns: 0 to 3 are the file mark, version, comment and section start, 9
        // to 14 the creator, device and script fields. The rest belong to the body.
        const bool headerOnly = pattern <= 3 || (pattern >= 9 && pattern <= 14);
        if (!inBody_) {
            return headerOnly ? takeHeader(pattern, match) : Result::kGoOn;
        }
        if (headerOnly)
            return Result::kGoOn;
        return takeBody(pattern, match);
    }

private:
    // kModes once a mode line has made a root, kImplicit when a group or patch line came before
    // any mode line. A mode line after kImplicit fails the read, so the two kinds of script do not
    // mix.
    enum class Root { kNone, kModes, kImplicit };

    Result takeHeader(int32_t pattern, const Match& match)
    {
        switch (pattern) {
        case 1:
            // Only version 1 is accepted, but the line itself is not required.
            return match.numbers[0] == 1 ? Result::kGoOn : Result::kFailed;
        case 3:
            // The only place where a header read succeeds, so scan() does not list a text file
            // that lacks this line.
            if (!full_)
                return Result::kDone;
            inBody_ = true;
            return Result::kGoOn;
        case 9: script_.creatorFirstName = toText(match.text); break;
        case 10: script_.creatorLastName = toText(match.text); break;
        case 11: {
            std::string upper(match.text);
            // Only a to z change; other bytes, such as those of accented letters, stay as they
            // are.
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            script_.deviceManufacturer = toText(upper);
            break;
        }
        case 12: script_.deviceName = toText(match.text); break;
        case 13: script_.scriptName = toText(match.text); break;
        case 14: script_.scriptVersion = toText(match.text); break;
        default: break;
        }
        return Result::kGoOn;
    }

    Result takeBody(int32_t pattern, const Match& match)
    {
        switch (pattern) {
        case 4: { // group
            // Must come before the new group is appended: a run reaches from runStart_ to the end
            // of its list, which may be the very list the group joins.
            placeRun();
            if (root_ == Root::kNone)
                makeImplicitRoot();
            // The new group is one level below the line's: at the deepest level none is made.
            if (match.numbers[0] < kMaxLevel && goToLevel(match.numbers[0])) {
                // The number is the parent's level, and group_ stays at the parent. [g1]Piano adds
                // Piano to the root; a following [p2,...] line then goes down into Piano through
                // goToLevel().
                group_->getChildren().emplace_back(new PSoundScriptGroup);
                static_cast<PSoundScriptGroup*>(group_->getChildren().back().get())->name = toText(match.text);
                // Sorting does not carry over into a new group; it needs its own [sorted] line.
                sorted_ = false;
            }
            patch_ = nullptr;
            return Result::kGoOn;
        }
        case 5:
        case 6:
            takePatch(pattern == 5, match);
            return Result::kGoOn;
        case 7:
            return Result::kDone;
        case 8:
            sorted_ = true;
            return Result::kGoOn;
        case 15:
            // A key name belongs to the patch before it. Without one, as right after a group or
            // mode line, it is dropped.
            if (patch_) {
                PSoundScriptKeyData key;
                key.key = match.numbers[0];
                key.name = toText(match.text);
                patch_->keys.push_back(key);
            }
            return Result::kGoOn;
        case 24:
        case 25: {
            if (root_ == Root::kImplicit)
                return Result::kFailed;
            placeRun();
            root_ = Root::kModes;
            auto* root = new PSoundScriptRootGroup;
            root->name = toText(match.text);
            // Modes are counted from 1 in the text and from 0 here: [mode10] gives 9, and a mode
            // without a number gives -1.
            root->modeIndex = pattern == 24 ? -1 : int8_t(match.numbers[0] - 1);
            script_.rootGroups.emplace_back(root);
            // A plain pointer to what rootGroups owns. It stays good when that vector grows,
            // because only the unique_ptrs move, not the groups.
            group_ = root;
            level_ = 1;
            sorted_ = false;
            patch_ = nullptr;
            return Result::kGoOn;
        }
        default: break;
        }
        if (pattern >= 16 && pattern <= 23) {
            // Each do/don't pair shares one bit, in the order of the patch's flag constants. Index
            // 18 gives (18 - 16) / 2 = 1, so bit 0x02, and being even it sets the flag; 19 clears
            // the same bit. The mask records that the script stated the setting at all, which
            // tells an explicit "don't" from silence.
            const uint8_t bit = uint8_t(1u << ((pattern - 16) / 2));
            mask_ |= bit;
            if ((pattern - 16) % 2 == 0)
                flags_ |= bit;
            else
                flags_ &= uint8_t(~bit);
        }
        return Result::kGoOn;
    }

    void makeImplicitRoot()
    {
        root_ = Root::kImplicit;
        auto* root = new PSoundScriptRootGroup;
        // The script name is a header line, so it has been read by the time the body needs a root.
        root->name = script_.scriptName;
        script_.rootGroups.emplace_back(root);
        group_ = root;
        level_ = 1;
    }

    // The numbers are level, program and then the bank, either as one value or as MSB and LSB.
    // Level 0 goes to the script's own list, deeper levels to a group's children.
    void takePatch(bool fourNumbers, const Match& match)
    {
        const int32_t level = match.numbers[0];
        if (root_ == Root::kNone) {
            root_ = Root::kImplicit;
            if (level > 0)
                makeImplicitRoot();
        }
        auto patch = std::make_unique<PSoundScriptPatch>();
        patch->name = toText(match.text);
        patch->program = match.numbers[1];
        if (fourNumbers) {
            patch->bankMsb = int8_t(match.numbers[2]);
            patch->bankLsb = int8_t(match.numbers[3]);
        } else if (match.numbers[2] == -1) {
            // Tested apart because the shift and mask below would turn -1 into 127 and 127.
            patch->bankMsb = patch->bankLsb = -1;
        } else {
            // Splits a 14-bit bank number into two 7-bit halves: 300 gives MSB 2 and LSB 44, as 2
            // * 128 + 44 = 300.
            patch->bankMsb = int8_t((match.numbers[2] >> 7) & 0x7F);
            patch->bankLsb = int8_t(match.numbers[2] & 0x7F);
        }
        // The bank settings seen so far are stamped on the patch; a later bank line affects only
        // the patches after it.
        patch->bankFlagMask = mask_;
        patch->bankFlags = flags_;
        // Taken before the move below. The pointer stays valid through that and through later
        // sorting, since moving a unique_ptr leaves the patch where it is.
        patch_ = patch.get();
        if (level == 0) {
            insert(script_.patches, std::move(patch));
        } else if (goToLevel(level)) {
            insert(group_->getChildren(), std::move(patch));
        } else {
            // The level could not be reached, so the patch is destroyed on return; clearing the
            // pointer keeps later key lines off it.
            patch_ = nullptr;
        }
    }

    // A sorted patch stands before the first patch of its list whose name is greater. The
    // patches of a [sorted] run go at the end of their list as they come and are put in place
    // when the run ends, which gives that order without a search per patch.
    template <typename List, typename Patch>
    void insert(List& list, Patch patch)
    {
        // A run belongs to one list. When a sorted patch goes to another list, the open run is put
        // in place first and a new one starts at that list's present end.
        if (sorted_ && !isRunOf(list)) {
            placeRun();
            startRun(list);
        }
        list.push_back(std::move(patch));
    }

public:
    // Ends a [sorted] run: before a group or mode is added, when the run's list changes, and
    // when the reading ends.
    void placeRun()
    {
        // At most one of the two pointers is set, since insert() ends a run before it starts the
        // next. With neither set this does nothing, so calling it again is harmless.
        if (runPatches_)
            placeInOrder(*runPatches_, runStart_);
        if (runChildren_)
            placeInOrder(*runChildren_, runStart_);
        runPatches_ = nullptr;
        runChildren_ = nullptr;
    }

private:
    using Patches = std::vector<std::unique_ptr<PSoundScriptPatch>>;
    using Children = std::vector<std::unique_ptr<CmObject>>;
    bool isRunOf(const Patches& list) const { return runPatches_ == &list; }
    bool isRunOf(const Children& list) const { return runChildren_ == &list; }
    void startRun(Patches& list)
    {
        runPatches_ = &list;
        runStart_ = list.size();
    }
    void startRun(Children& list)
    {
        runChildren_ = &list;
        runStart_ = list.size();
    }

    template <typename Item>
    static const PSoundScriptPatch* patchOf(const std::unique_ptr<Item>& item)
    {
        // Null for a group, which can stand among the patches in a list of children.
        return dynamic_cast<const PSoundScriptPatch*>(item.get());
    }

    // The run (the list from `start` on, patches only) sorted stably; each goes before the
    // first element before the run whose name is greater, that is where the highest name so
    // far first passes its own.
    template <typename Item>
    static void placeInOrder(std::vector<std::unique_ptr<Item>>& list, size_t start)
    {
        if (start >= list.size())
            return;
        std::vector<std::unique_ptr<Item>> run(std::make_move_iterator(list.begin() + std::ptrdiff_t(start)),
                                               std::make_move_iterator(list.end()));
        list.resize(start);
        // True when a's name is less than b's. Patches with equal names keep their file order.
        std::stable_sort(run.begin(), run.end(),
                         [](const auto& a, const auto& b) { return patchOf(b)->name.compare(patchOf(a)->name) > 0; });
        std::vector<std::unique_ptr<Item>> placed;
        placed.reserve(start + run.size());
        // With B, D in the list and a run of C, A, the run is sorted to A, C. At B the highest
        // name is B, so A goes before it; at D it is D, so C goes before that. The result is A, B,
        // C, D.
        const CmStr* highest = nullptr;
        size_t next = 0;
        for (auto& item : list) {
            // Groups have no say in the order: they leave the highest name alone and keep their
            // place among the older elements.
            if (const PSoundScriptPatch* patch = patchOf(item))
                if (!highest || patch->name.compare(*highest) > 0)
                    highest = &patch->name;
            // Strictly greater, so a run patch goes behind older patches of the same name.
            while (next < run.size() && highest && highest->compare(patchOf(run[next])->name) > 0)
                placed.push_back(std::move(run[next++]));
            placed.push_back(std::move(item));
        }
        while (next < run.size())
            placed.push_back(std::move(run[next++]));
        list = std::move(placed);
    }

    // Makes the group at the given level current, level 1 being the root. On false, group_ and
    // level_ are unchanged and the caller drops its group or patch.
    bool goToLevel(int32_t level)
    {
        if (level == level_ && group_)
            return true;
        // Deeper levels would make a chain of groups per line; no instrument needs them.
        if (level < 1 || level > kMaxLevel)
            return false;
        if (level < level_) {
            if (script_.rootGroups.empty())
                return false;
            // Groups hold no parent pointer, so going up means starting at the newest root and
            // taking the last group at each step. Level 3 takes two steps.
            PSoundScriptGroup* group = script_.rootGroups.back().get();
            for (int32_t step = 1; step < level; ++step) {
                group = group->getLastGroup();
                if (!group)
                    return false;
            }
            group_ = group;
            level_ = level;
            return true;
        }
        if (!group_)
            return false;
        while (level_ < level) {
            PSoundScriptGroup* child = group_->getLastGroup();
            if (!child) {
                child = new PSoundScriptGroup;
                // A skipped level gets a group with its parent's name. From a root named Synth
                // without groups, level 3 makes two nested groups, both named Synth.
                child->name = group_->name;
                group_->getChildren().emplace_back(child);
            }
            group_ = child;
            ++level_;
        }
        return true;
    }

    PSoundScript& script_;
    const bool full_;
    bool inBody_ = false;
    Root root_ = Root::kNone;
    PSoundScriptGroup* group_ = nullptr;
    int32_t level_ = 0;
    PSoundScriptPatch* patch_ = nullptr;
    bool sorted_ = false;
    Patches* runPatches_ = nullptr;
    Children* runChildren_ = nullptr;
    // An index and not an iterator, as the list may reallocate while the run grows.
    size_t runStart_ = 0;
    uint8_t mask_ = 0;
    uint8_t flags_ = 0;
};

// ---------------------------------------------------------------------------------------

PSoundScript::PSoundScript(const FNPath& path) : path_(path)
{
    // When the time cannot be read, fileTime_ keeps its 0.
    fileTime(fileTime_);
}

// The load count is copied with the contents, so a copy of a loaded script counts as loaded and
// needs its own unload() calls.
PSoundScript::PSoundScript(const PSoundScript& other)
    : CmObject(other), creatorFirstName(other.creatorFirstName), creatorLastName(other.creatorLastName),
      deviceManufacturer(other.deviceManufacturer), deviceName(other.deviceName), scriptName(other.scriptName),
      scriptVersion(other.scriptVersion), path_(other.path_), fileTime_(other.fileTime_),
      loadCount_(other.loadCount_), flags_(other.flags_)
{
    for (const auto& root : other.rootGroups)
        rootGroups.emplace_back(static_cast<PSoundScriptRootGroup*>(root->clone()));
    for (const auto& patch : other.patches)
        patches.emplace_back(static_cast<PSoundScriptPatch*>(patch->clone()));
}

int32_t PSoundScript::compare(const CmObject* other) const
{
    if (auto* script = dynamic_cast<const PSoundScript*>(other))
        return deviceName.compare(script->deviceName);
    return CmObject::compare(other);
}

PSoundScriptRootGroup* PSoundScript::getRootGroup(int32_t index) const
{
    return index >= 0 && index < getRootGroupCount() ? rootGroups[size_t(index)].get() : nullptr;
}

// The header strings stay, so a script in the manager's list still has its names after the last
// unload().
void PSoundScript::clearContents()
{
    rootGroups.clear();
    patches.clear();
}

bool PSoundScript::fileTime(int64_t& out) const
{
    // The file system call takes a non-const path, so this const method hands it a copy.
    FNPath path(path_);
    CmTime modified;
    if (!FNFileSystem::getNativeFileSystem().getFileTimes(&path, &modified, nullptr))
        return false;
    out = int64_t(modified.getValue());
    return true;
}

// Lines end at runs of CR and LF and are trimmed of blanks and tabs; an over-long line
// fails the read rather than growing without bound.
bool PSoundScript::read(FStream& stream, bool full)
{
    Reader reader(*this, full);
    std::string line;
    int32_t lines = 0;
    unsigned char c;
    bool more = true;
    while (more) {
        line.clear();
        while ((more = stream.read(&c, 1) == 1)) {
            if (c == '\r' || c == '\n') {
                // Covers the LF of a CR LF pair and empty lines alike. Because they are skipped
                // here, an empty buffer after this loop can only mean the end of the stream, which
                // the check below relies on.
                if (line.empty())
                    continue;
                break;
            }
            if (int32_t(line.size()) >= kMaxLineLength) {
                if (full)
                    clearContents();
                return false;
            }
            line.push_back(char(c));
        }
        const std::string_view trimmed = trim(line);
        if (line.empty())
            break;
        if (trimmed.empty())
            continue;
        // Comment lines count towards the limit, blank ones do not.
        Reader::Result result = ++lines > kMaxLines ? Reader::Result::kFailed : reader.takeLine(trimmed);
        if (result == Reader::Result::kDone) {
            reader.placeRun();
            return true;
        }
        if (result == Reader::Result::kFailed)
            break;
    }
    // The end of the stream leads here too: a full read succeeds only at [end] and a header read
    // only at [define patchnames]. A last line without a line break is still handled before that.
    reader.placeRun();
    if (full)
        clearContents();
    return false;
}

bool PSoundScript::readText(std::string_view text, bool full)
{
    // The constructor takes a writable pointer, but read() only calls the stream's read function.
    FMemoryStream stream(const_cast<char*>(text.data()), int64_t(text.size()));
    return read(stream, full);
}

bool PSoundScript::readFile(bool full, uint32_t bufferSize)
{
    FNPath path(path_);
    FStream* file = FNFileSystem::getNativeFileSystem().openFile(&path, kOpenForReading);
    if (!file) {
        // A file that does not open leaves the same state as a failed read: no contents after a
        // full one.
        if (full)
            clearContents();
        return false;
    }
    FBufferedStream buffered(file, bufferSize, false);
    file->release();
    return read(buffered, full);
}

bool PSoundScript::load()
{
    // Already in use: the file is read again only if its modification time differs from the stored
    // one. A new read replaces all groups and patches, so pointers that earlier users took from
    // the script are no longer valid.
    if (loadCount_ > 0) {
        int64_t now = 0;
        const bool exists = fileTime(now);
        if (exists && now == fileTime_) {
            ++loadCount_;
            return true;
        }
        // Reading appends to the lists, so the old contents must go first or each entry would
        // appear twice.
        clearContents();
        if (!exists)
            return false;
        // Taken before the read, so a change made while reading shows as a difference at the next
        // load().
        fileTime_ = now;
        if (readFile(true, kFullReadBuffer)) {
            ++loadCount_;
            return true;
        }
        loadCount_ = 0;
        return false;
    }
    if (readFile(true, kFullReadBuffer)) {
        loadCount_ = 1;
        return true;
    }
    loadCount_ = 0;
    clearContents();
    return false;
}

bool PSoundScript::unload()
{
    // The count stops at 0, so a surplus call cannot upset a later load().
    if (--loadCount_ <= 0) {
        loadCount_ = 0;
        clearContents();
    }
    return true;
}

// ---------------------------------------------------------------------------------------

PSoundScriptManager& PSoundScriptManager::instance()
{
    // Built on the first call and shared from then on.
    static PSoundScriptManager manager;
    return manager;
}

FNPath PSoundScriptManager::getScriptFolder()
{
    FNPath folder(kPathFolder);
    if (UController* controller = UController::getController())
        folder = controller->getUserSupportFolder();
    else
        folder = FNPath(nullptr, FNPath::kSupportFolder, kPathFolder, nullptr, false);
    folder.descend("Scripts", kPathFolder);
    folder.descend("Patchnames", kPathFolder);
    return folder;
}

bool PSoundScriptManager::scan() { return scan(getScriptFolder()); }

bool PSoundScriptManager::scan(const FNPath& folder)
{
    UController* controller = UController::getController();
    if (controller)
        controller->setBusyCursor(true);
    // Destroys the listed scripts, so pointers taken from getScripts() do not outlive a scan. A
    // missing folder leaves the list empty, and the result is still true.
    scripts.clear();
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (FNPath top(folder); files.folderExists(&top)) {
        FFileWalker walker(static_cast<FNPath*>(folder.clone()));
        while (FPath* entry = walker.next()) {
            CmStr extension;
            if (!entry->isFile() || !entry->getExtension(extension) || extension.compare("txt") != 0)
                continue;
            auto* native = static_cast<FNPath*>(entry);
            auto script = std::make_unique<PSoundScript>(FNPath(native->nativePath().c_str(), kPathFile));
            // Also serves as the filter for unrelated text files: one that breaks off or has an
            // unknown line before [define patchnames] is left out.
            if (!script->readFile(false, PSoundScript::kHeaderReadBuffer))
                continue;
            // Finds out whether the file lies directly in the scanned folder or deeper. Both paths
            // are rebuilt as folder paths so that like is compared with like.
            FNPath parent(native->nativePath().c_str(), kPathFile);
            parent.ascend();
            parent = FNPath(parent.nativePath().c_str(), kPathFolder);
            if (parent.isSamePath(FNPath(folder.nativePath().c_str(), kPathFolder)))
                script->setFlags(script->getFlags() | PSoundScript::kInTopFolder);
            scripts.push_back(std::move(script));
        }
    }
    if (controller)
        controller->setBusyCursor(false);
    return true;
}

bool PSoundScriptManager::startUp()
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath folder = getScriptFolder();
    // An existing folder is left alone, even an empty one, so scripts the user removed do not come
    // back at the next start.
    if (files.folderExists(&folder))
        return true;
    files.createFolder(&folder);
    if (UController* controller = UController::getController()) {
        FNPath bundled = controller->getBundleContentsFolder();
        bundled.descend("Scripts", kPathFolder);
        bundled.descend("Patchnames", kPathFolder);
        if (files.folderExists(&bundled))
            files.copyFolderContents(&bundled, &folder, -1);
    }
    return true;
}

void registerSoundScriptClasses()
{
    // The first argument names the parent class, which for the root group is PSoundScriptGroup and
    // not CmObject.
    registerClass<PSoundScript>(CmObject::classRecord(), &createDefaultInstance<PSoundScript>);
    registerClass<PSoundScriptGroup>(CmObject::classRecord(), &createDefaultInstance<PSoundScriptGroup>);
    registerClass<PSoundScriptRootGroup>(PSoundScriptGroup::classRecord(), &createDefaultInstance<PSoundScriptRootGroup>);
    registerClass<PSoundScriptPatch>(CmObject::classRecord(), &createDefaultInstance<PSoundScriptPatch>);
    registerClass<PSoundScriptKeyData>(CmObject::classRecord(), &createDefaultInstance<PSoundScriptKeyData>);
    // Each program fills its own user folder, which a later program of the process may not share.
    static FInitializer folderHook(&PSoundScriptManager::startUp, "PSoundScriptManager", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
