/*
 * Holds a path as two texts, the folder with its closing "/" and the last component, so that
 * descending, ascending and joining are plain text work without the disk. The native class takes
 * UTF-8 from the host, holds it in the application's encoding where that works, and turns it back
 * for system calls; a flag that travels with the text marks what stayed UTF-8. Unique names,
 * standard folders and relative paths build on this and ask the process-wide file system what
 * exists. Archives, attributes and settings store the same texts, so a change to the splitting
 * rules also changes how stored paths are read.
 */
#include "persistence/files/FPath.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FSettingsAccess.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FRelativePath.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/NativeText.h"
#include "persistence/streams/FStream.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/textcodec/PlatformString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {

// The first bytes of a regular file, for the type probes; -1 for anything else. A pipe,
// a device or a socket is never opened: an open or a read of one may wait for ever.
int64_t readHeadOfFile(const std::string& native, unsigned char* head, size_t size)
{
    struct stat status;
    if (native.empty() || ::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // Non-blocking, and checked again once open: the item may have been replaced meanwhile.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    // From here -1 means no regular file, while 0 means an empty one or a failed first read. An
    // error after some bytes ends the loop and the bytes already there still count.
    int64_t got = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        got = 0;
        // A read may deliver less than was asked for, so the loop goes on until the buffer is full
        // or the file ends.
        while (size_t(got) < size) {
            const ssize_t n = ::read(fd, head + got, size - size_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    return got;
}

UTranslatedString directoryText{"Directory"};
UTranslatedString untitledText{"Untitled"};

// The relative base folder of makeRelativePath: unset until someone sets it.
std::unique_ptr<FNPath>& relativeBase()
{
    // The holder is allocated once and not deleted, so no destructor runs for it at exit and code
    // that runs that late can still ask for the base.
    static auto* base = new std::unique_ptr<FNPath>();
    return *base;
}

// Only a to z change. The bytes of accented letters and of UTF-8 sequences stay as they are, and
// so does the length.
void upperAscii(CmStr& text)
{
    CmStr copy(text);
    int32_t n = copy.length();
    if (n == 0)
        return;
    std::string bytes(copy.text(), size_t(n));
    for (char& c : bytes)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    text.assign(bytes.data(), n);
}

CmStr upperAsciiCopy(const CmStr& text)
{
    CmStr copy(text);
    upperAscii(copy);
    return copy;
}

// The split that setNativePath and stored path texts share: one trailing "/" dropped,
// then folder up to and including the last "/", the rest as name.
void splitPathText(const CmStr& text, CmStr& folder, CmStr& name)
{
    // Dropping the trailing "/" would leave nothing of the root, so it is held as the name "/"
    // with an empty folder text.
    if (std::strcmp(text.text(), "/") == 0) {
        folder = CmStr();
        name = "/";
        return;
    }
    CmStr t(text);
    int32_t n = t.length();
    if (n > 0 && t[n - 1] == '/')
        t.erase(n - 1, 1);
    // "/usr/lib/" has become "/usr/lib" here and splits into "/usr/" and "lib"; a bare "lib" gives
    // an empty folder text.
    int32_t slash = t.findLastChar('/');
    if (slash < 0) {
        folder = CmStr();
        name = t;
    } else {
        folder = t.mid(0, slash + 1);
        name = t.mid(slash + 1);
    }
}

// A stored folder text gets its trailing "/" when it names the folder of a name.
void endFolder(CmStr& folder, const CmStr& name)
{
    // An empty folder text stays empty: a "/" added there would move a bare name to the root.
    const int32_t n = folder.length();
    if (n > 0 && folder[n - 1] != '/' && !name.isEmpty())
        folder += '/';
}

// The decimal digits that end a text: their start, or -1 without any.
int32_t trailingDigits(const CmStr& text)
{
    // "Take-07" answers 5, "2024" answers 0 and "Take" answers -1, so 0 means that the whole text
    // is digits.
    int32_t i = text.length();
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9')
        --i;
    return i == text.length() ? -1 : i;
}

// The value of a run of digits, held below a bound so that long runs cannot overflow.
int64_t digitValue(const char* digits)
{
    // The bound is tested after each digit, so a step starts from at most 1000000000 and its
    // result fits 64 bits easily. Callers can add 1 to the answer without a check.
    int64_t value = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        value = value * 10 + (*digits - '0');
        if (value > 1000000000)
            return 1000000000;
    }
    return value;
}

} // namespace

namespace nativetext {

// UTF-8 to the application's encoding; the text stays as it was on failure.
bool toApplication(CmStr& text)
{
    PlatformString platform = PlatformString::fromUtf8(text.text());
    if (platform.isNull())
        return false;
    CmStr converted;
    if (!converted.assignCFString(platform, kEncodingDefault))
        return false;
    text = converted;
    return true;
}

// The application's encoding to UTF-8; false when the text is not of that encoding.
bool toUtf8(const CmStr& text, std::string& out)
{
    PlatformString platform = text.createCFString(kEncodingDefault);
    if (platform.isNull())
        return false;
    out.assign(platform.utf8());
    return true;
}

} // namespace nativetext

// --- FPath ----------------------------------------------------------------------------

FPath::FPath(const char* name, const char* folder, int16_t kind) : name_(name), kind_(kind), folder_(folder) {}

FPath& FPath::operator=(const FPath& other)
{
    if (this != &other) {
        name_ = other.name_;
        folder_ = other.folder_;
        kind_ = other.kind_;
        fileType_ = other.fileType_;
    }
    return *this;
}

// At most five characters after the last "." count as an extension: "a.jpeg" gives "jpeg", while
// "a.backup" has none and leaves out unchanged.
bool FPath::getExtension(CmStr& out) const
{
    int32_t dot = name_.findLastChar('.');
    if (dot < 0 || name_.length() - dot - 1 > 5)
        return false;
    out = name_.mid(dot + 1);
    return true;
}

// The qualified call binds to this class's five-character rule, so "a.backup" keeps its whole name
// as the base.
bool FPath::getBaseName(CmStr& out) const
{
    CmStr ext;
    if (FPath::getExtension(ext))
        out = name_.mid(0, name_.findLastChar('.'));
    else
        out = name_;
    return true;
}

// The current name becomes part of the folder text: "/usr/" and "lib" with the new name "x" become
// "/usr/lib/" and "x". With an empty name the new one lands directly in the folder, which
// setLocation relies on.
void FPath::descend(const char* name, int16_t kind)
{
    int32_t n = folder_.length();
    if (n > 0 && folder_[n - 1] != '/')
        folder_ += '/';
    if (!name_.isEmpty()) {
        folder_ += name_;
        folder_ += '/';
    }
    name_ = name;
    kind_ = kind;
}

// Moves the last folder component into the name and drops the old name: "/usr/lib/" and "x" become
// "/usr/" and "lib". Clearing the name first therefore turns a path's folder into a path of its
// own, as setLocation and makeUniqueName do. The kind becomes folder even where the path cannot go
// up.
void FPath::ascend()
{
    kind_ = kPathFolder;
    if (isRoot())
        return;
    // One level below the root the path becomes the folder "/" with an empty name. That is a
    // second form of the root, beside the name "/" with an empty folder.
    if (std::strcmp(folder_.text(), "/") == 0) {
        name_ = CmStr();
        return;
    }
    if (folder_.isEmpty())
        return;
    CmStr rest(folder_);
    int32_t n = rest.length();
    if (rest[n - 1] == '/')
        rest.erase(n - 1, 1);
    int32_t slash = rest.findLastChar('/');
    // A relative folder of one component (a/) has no "/" left: the path becomes that
    // folder, with an empty folder text.
    CmStr name = rest.mid(slash + 1);
    int32_t lead = 0;
    while (lead < name.length() && name[lead] == '/')
        ++lead;
    name_ = name.mid(lead);
    folder_ = slash < 0 ? CmStr() : rest.mid(0, slash + 1);
}

// Tests the joined text, so both forms of the root are recognised.
bool FPath::isRoot() const { return isRootText(fullPath().text()); }

// An empty folder text counts as absolute, since the root can be held that way, with "/" as its
// name.
bool FPath::isAbsolute() const { return folder_.isEmpty() || folder_[0] == '/'; }

bool FPath::isInside(const FPath& folder) const
{
    if (!folder.isFolder())
        return false;
    CmStr f, t;
    folder.getFullPath(f);
    getFullPath(t);
    int32_t n = f.length();
    if (n == 0 || n > t.length())
        return false;
    // Paths that follow different case rules have no common way to be compared.
    if (folder.isCaseSensitive() != isCaseSensitive())
        return false;
    if (isCaseSensitive())
        return std::memcmp(f.text(), t.text(), size_t(n)) == 0;
    // The casts matter: a byte above 127 may be a negative char, and toupper is undefined for such
    // a value.
    for (int32_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(f[i])) != std::toupper(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

bool FPath::copyFolder(CmStr& out) const
{
    out = folder_;
    return true;
}

// A non-empty folder text has to end with "/", because getFullPath joins folder and name without
// adding a separator.
void FPath::setFolder(const char* text)
{
    folder_ = text;
    int32_t n = folder_.length();
    if (n > 0 && folder_[n - 1] != '/')
        folder_ += '/';
}

bool FPath::getFullPath(CmStr& out) const
{
    copyFolder(out);
    out += name_;
    return true;
}

CmStr FPath::fullPath() const
{
    CmStr out;
    getFullPath(out);
    return out;
}

bool FPath::isRootText(const char* text) const { return text && std::strcmp(text, "/") == 0; }

bool FPath::isSamePath(const FPath& other) const
{
    return name_.compare(other.name_) == 0 && folder_.compare(other.folder_) == 0;
}

bool FPath::isEqual(const CmObject* other) const
{
    return other && other->isA("FPath") && isSamePath(*static_cast<const FPath*>(other));
}

// --- FNPath ---------------------------------------------------------------------------

FNPath::FNPath(const char* nativeText, int16_t kind)
{
    kind_ = kind;
    setNativePath(nativeText);
}

// The answer of setLocation is dropped here. A caller that must know whether the folder could be
// had has to call setLocation itself or ask the file system afterwards.
FNPath::FNPath(const char* name, int32_t location, int16_t kind, const char* subFolder, bool create)
{
    kind_ = kind;
    name_ = name;
    setLocation(location, subFolder, create);
}

FNPath::FNPath(const char* name, const FPath& folder, int16_t kind)
{
    kind_ = kind;
    name_ = name;
    // The parent's folder text and name together form the new folder text: "/usr/" and "lib" give
    // "/usr/lib/".
    CmStr text(folder.getFolder());
    text += folder.getName();
    text += '/';
    folder_ = text;
}

FNPath& FNPath::operator=(const FNPath& other)
{
    if (this != &other) {
        FPath::operator=(other);
        // The flag says how the bytes just copied are encoded; without it getNativePath would
        // convert them wrongly.
        textIsUtf8_ = other.textIsUtf8_;
    }
    return *this;
}

bool FNPath::getFullPath(CmStr& out) const
{
    out = folder_;
    out += name_;
    return true;
}

// Sets folder, name and encoding flag together; the kind and the file type stay as they were. A
// null text changes nothing.
void FNPath::setNativePath(const char* text)
{
    if (!text)
        return;
    if (std::strcmp(text, "/") == 0) {
        folder_ = CmStr();
        name_ = "/";
        textIsUtf8_ = 0;
        return;
    }
    CmStr t(text);
    // When the conversion fails the text is still the host's UTF-8, and the flag 1 makes
    // getNativePath hand those bytes back unchanged.
    textIsUtf8_ = nativetext::toApplication(t) ? 0 : 1;
    splitPathText(t, folder_, name_);
}

// The buffer must have room for kNativeCapacity bytes. A text that does not fit with its
// terminator gives an empty string, not a cut one, because a shortened path could name a different
// item. Text marked as UTF-8, or that cannot be converted, is passed on byte for byte.
void FNPath::getNativePath(char* buffer) const
{
    CmStr full = fullPath();
    std::string utf8;
    if (textIsUtf8_ == 1 || !nativetext::toUtf8(full, utf8))
        utf8.assign(full.text(), size_t(full.length()));
    if (utf8.size() + 1 > size_t(kNativeCapacity)) {
        buffer[0] = 0;
        return;
    }
    std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
}

std::string FNPath::nativePath() const
{
    char buffer[kNativeCapacity];
    getNativePath(buffer);
    return buffer;
}

// Ignores the case of ASCII letters, unlike the comparison in FPath; other letters must match byte
// for byte. Name and folder are compared separately.
bool FNPath::isSamePath(const FNPath& other) const
{
    return std::strcmp(upperAsciiCopy(name_).text(), upperAsciiCopy(other.name_).text()) == 0 &&
           std::strcmp(upperAsciiCopy(folder_).text(), upperAsciiCopy(other.folder_).text()) == 0;
}

bool FNPath::isEqual(const CmObject* other) const
{
    return other && other->isA("FNPath") && isSamePath(*static_cast<const FNPath*>(other));
}

// Orders by the whole text without ASCII case. Null or an object of another class answers -1,
// whichever side it stands on.
int32_t FNPath::compare(const CmObject* other) const
{
    if (!other || !other->isA("FNPath"))
        return -1;
    CmStr a = upperAsciiCopy(fullPath());
    CmStr b = upperAsciiCopy(static_cast<const FNPath*>(other)->fullPath());
    return a.compare(b);
}

// The five standard locations replace the folder text; any other value keeps it, and the call then
// only checks it and adds the sub-folder. The name and kind stay. The folder text is set before
// the disk is asked, so it can have changed even when the answer is false.
bool FNPath::setLocation(int32_t location, const char* subFolder, bool create)
{
    std::string standard;
    switch (location) {
    case kPreferencesFolder: {
        std::string config = fsmeta::configHome();
        // Without this test an empty answer from the host would turn into "/Lumetra", a folder at
        // the root.
        if (!config.empty())
            standard = config + "/Lumetra";
        break;
    }
    case kTemporaryFolder: standard = fsmeta::privateTempFolder(); break;
    case kApplicationFolder: standard = fsmeta::executableFolder(); break;
    case kRootFolder: standard = "/"; break;
    case kSupportFolder: {
        std::string data = fsmeta::dataHome();
        if (!data.empty())
            standard = data + "/Lumetra";
        break;
    }
    default: break;
    }
    if (location == kPreferencesFolder || location == kTemporaryFolder || location == kApplicationFolder ||
        location == kRootFolder || location == kSupportFolder) {
        // A standard folder the host cannot give is no folder at all.
        if (standard.empty())
            return false;
        // The detour through a path object converts the host's UTF-8 text and yields the flag that
        // has to go with it.
        FNPath folder(standard.c_str(), kPathFolder);
        CmStr text = folder.fullPath();
        if (std::strcmp(text.text(), "/") != 0)
            text += '/';
        folder_ = text;
        textIsUtf8_ = folder.textIsUtf8_;
    }
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    // The folder text as a folder path of its own.
    FNPath folder(*this);
    // With the name empty, ascend turns "/a/b/" into the folder "/a/" and the name "b", the form
    // folderExists and createFolder are given.
    folder.name_ = CmStr();
    folder.kind_ = kPathFile;
    folder.ascend();
    if (!system.folderExists(&folder)) {
        if (!create || !system.createFolder(&folder))
            return false;
    }
    if (subFolder && *subFolder) {
        folder.descend(subFolder, kPathFolder);
        // The disk is asked only when creating. Without create a missing sub-folder is no failure,
        // and the path takes it all the same.
        if (create && !system.folderExists(&folder) && !system.createFolder(&folder))
            return false;
        folder_ += subFolder;
        folder_ += '/';
    }
    return true;
}

// Answers a reference to the path's own type, worked out on demand and kept while it is valid. The
// extension decides first; the file is opened only when there is none or no known type has it.
const FFileType& FNPath::getFileType()
{
    if (isFolder()) {
        if (*fileType_.getDescription() == 0)
            fileType_.setDescription(directoryText.getText());
        return fileType_;
    }
    if (fileType_.isValid())
        return fileType_;
    CmStr ext;
    bool hasExt = getExtension(ext);
    const FFileType* found = hasExt ? FFileType::findType(ext.text()) : nullptr;
    if (!found) {
        // The content probes see at most the first 1024 bytes.
        unsigned char head[1024];
        const int64_t got = readHeadOfFile(nativePath(), head, sizeof head);
        // Empty, unreadable and special files give no bytes, so no probe runs on the uninitialised
        // buffer.
        if (got > 0)
            found = FFileType::probe(head, int32_t(got));
    }
    // The host keeps no Finder type or package flag for an item, so there is no item
    // information to take the Mac type from.
    if (found)
        fileType_ = *found;
    else if (hasExt) {
        // An extension that no known type has is still kept in the type, where addExtension finds
        // it.
        fileType_.setExtension(ext.text());
        fileType_.setAltExtension(ext.text());
    }
    return fileType_;
}

void FNPath::addExtension(bool replaceOld)
{
    CmStr ext(fileType_.getExtension());
    if (replaceOld) {
        int32_t dot = name_.findLastChar('.');
        // A "." at the very start does not count, or ".profile" would lose its whole name. With
        // the extension "jpg", "photo.png" becomes "photo.jpg" and ".profile" becomes
        // ".profile.jpg".
        if (dot > 0)
            name_.setLength(dot);
    }
    // Name, "." and extension stay within 1023 characters, so that the name alone always
    // fits the native text with its terminator.
    int32_t limit = 1022 - ext.length();
    // For "jpg" the limit is 1019, and 1019 + 1 + 3 makes 1023.
    if (name_.length() > limit)
        name_.setLength(limit);
    name_ += '.';
    name_ += ext;
}

// makeUniqueName only finds a name that is free at that moment; creating the file with O_EXCL
// claims it in one step. If another process was faster, the next round looks for a new name. On
// success an empty file stays on disk to hold the name; on failure the path may keep the last name
// tried.
bool FNPath::reserveUniqueFile()
{
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        if (!makeUniqueName())
            return false;
        const int fd = ::open(nativePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only a taken name is worth another round. A missing folder or a refused permission would
        // fail again, as would a path too long for the native buffer, which arrives here as an
        // empty text.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Leaves a free name alone; otherwise puts "-" and a number of at least two digits before the
// extension, or continues a number already there. If "Take-07.wav" is taken, the base becomes
// "Take", n becomes 8 and "Take-08.wav" is tried first.
bool FNPath::makeUniqueName()
{
    if (name_.isEmpty())
        name_ = untitledText.getText();
    const bool folder = isFolder();
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    auto itemExists = [&] { return folder ? system.folderExists(this) : system.exists(this); };
    if (!itemExists())
        return true;

    CmStr ext, base;
    const bool hasExt = getExtension(ext);
    getBaseName(base);
    int64_t n = 1;
    int32_t digits = trailingDigits(base);
    // The start must be above 0 before the character in front of it is read. A name of digits
    // only, such as "2024", stays whole and goes on as "2024-01".
    if (digits > 0 && base[digits - 1] == '-') {
        n = digitValue(base.text() + digits) + 1;
        base.setLength(digits - 1);
    }
    int32_t limit = hasExt ? 1021 - (ext.length() + 1) : 1021;
    // applyLimit runs again when the scan below has raised n; this flag lets the limit shrink only
    // once.
    bool reduced = false;
    auto applyLimit = [&] {
        // From the number 101 on the number takes a third digit: two less for the base.
        if (n > 100 && !reduced) {
            limit -= 2;
            reduced = true;
        }
        if (base.length() > limit)
            base.setLength(limit);
    };
    applyLimit();

    bool scanned = false;
    for (;;) {
        CmStr candidate(base);
        CmStr number;
        number.format("-%02lld", static_cast<long long>(n));
        candidate += number;
        if (hasExt) {
            candidate += '.';
            candidate += ext;
        }
        name_ = candidate;
        ++n;
        if (!itemExists())
            return true;
        if (folder || scanned)
            continue;
        // The siblings are listed once, after the first candidate proved taken, to jump past the
        // numbers in use. With "Take-01.wav" to "Take-500.wav" present, "Take-01.wav" fails, the
        // scan finds 500 and the next candidate is "Take-501.wav", without testing the ones
        // between.
        scanned = true;
        int64_t largest = 0;
        const int32_t baseLength = base.length();
        FNPath parent(*this);
        parent.name_ = CmStr();
        parent.kind_ = kPathFile;
        parent.ascend();
        FNFileIterator siblings(&parent);
        while (FPath* entry = siblings.next()) {
            const CmStr entryName(entry->getName());
            if (entryName.isEmpty())
                continue;
            int32_t i = 0;
            const int32_t reach = std::min(baseLength, entryName.length());
            while (i < reach && std::tolower(static_cast<unsigned char>(entryName[i])) ==
                                    std::tolower(static_cast<unsigned char>(base[i])))
                ++i;
            // A sibling counts when the shorter text matches fully or the first difference lies in
            // the last three characters of the base. For "Session", "Sessile-40" differs at index
            // 5 and counts, while "Seven-90" differs at index 2 and is skipped. A loose match
            // costs only a higher number, since each candidate is still tested.
            if (i < reach && i < baseLength - 3)
                continue;
            CmStr siblingBase;
            entry->getBaseName(siblingBase);
            int32_t at = trailingDigits(siblingBase);
            if (at >= 0)
                largest = std::max(largest, digitValue(siblingBase.text() + at) + 1);
        }
        // Without any sibling number, for instance when the folder cannot be listed, the loop just
        // counts on from n.
        if (largest > 0) {
            n = largest;
            applyLimit();
        }
    }
}

// The order is name, type, format, kind, folder text; read takes the fields in the same order, so
// both must change together.
bool FNPath::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!archive.writeString(name_) || !fileType_.write(archive))
        return true;
    // Format 2 holds the application's 8-bit text; format 3, the same record, UTF-8 text that
    // encoding cannot hold (read as format 2 it would come back garbled).
    stream->writeInt32(textIsUtf8_ == 1 ? 3 : 2);
    stream->writeInt16(kind_);
    archive.writeString(folder_);
    return true;
}

bool FNPath::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Cleared before anything is read, so that a record that breaks off cannot pair its name with
    // the folder of an earlier path.
    folder_ = CmStr();
    textIsUtf8_ = 0;
    if (!archive.readString(name_) || !fileType_.read(archive))
        return true;
    int32_t format = -1;
    int16_t kind = kind_;
    if (!stream->readInt32(format) || !stream->readInt16(kind))
        return true;
    kind_ = kind;
    if (format == 0) {
        // An old location record: volume, parent folder id, script and a name block.
        int16_t a;
        int32_t b;
        // These fields are read only to bring the stream to the end of the record; the path keeps
        // its name and gets an empty folder text.
        unsigned char rest[2 + 32];
        (void)(stream->readInt16(a) && stream->readInt32(b) && stream->readBytes(rest, sizeof rest));
    } else if (format == 1) {
        // The other methods split at "/" alone, so the backslashes of this format are replaced on
        // reading.
        if (archive.readString(folder_))
            folder_.replaceChar('\\', '/');
        else
            folder_ = CmStr();
    } else if (format == 2 || format == 3) {
        if (!archive.readString(folder_))
            folder_ = CmStr();
        textIsUtf8_ = format == 3 ? 1 : 0;
    }
    endFolder(folder_, name_);
    return true;
}

bool FNPath::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", name_, true);
    attributes.storeMember("FileType", &fileType_);
    attributes.setInt("PathType", 2);
    attributes.setInt("Type", kind_);
    attributes.setString("Path", folder_, true);
    // Written only for UTF-8 text; loadAttributes takes a missing entry as 0.
    if (textIsUtf8_ == 1)
        attributes.setInt("TextIsUtf8", 1);
    // The relative form is stored beside the absolute one, and only while a base folder is set and
    // a relation to it can be made.
    if (const FNPath* base = getRelativeBaseFolder()) {
        FNPath folder(*base);
        FRelativePath relative;
        if (relative.set(&folder, this))
            attributes.storeMember("UnixPath", &relative);
    }
    return true;
}

bool FNPath::loadAttributes(FAttributes& attributes)
{
    const char* name = attributes.getCString("Name");
    if (!name) {
        folder_ = CmStr();
        return true;
    }
    name_ = name;
    int64_t utf8 = 0;
    attributes.getInt64("TextIsUtf8", utf8);
    textIsUtf8_ = utf8 == 1 ? 1 : 0;
    attributes.restoreMember("FileType", &fileType_);
    FRelativePath relative;
    // The relative form goes first, so a path can still be found after its base folder has moved.
    // Without a filter or a result, the absolute "Path" below is used.
    if (attributes.restoreMember("UnixPath", &relative)) {
        const PPathFilterTable* filter = relative.findFilter();
        if (filter) {
            // The resolved path comes with a reference, so it is released once its folder text and
            // kind are taken; the name stays the stored one.
            if (FNPath* made = relative.resolveThrough(*filter)) {
                folder_ = made->folder_;
                kind_ = made->kind_;
                made->release();
                return true;
            }
        }
    }
    int16_t kind;
    if (attributes.getInt16("Type", kind))
        kind_ = kind;
    int64_t format = 2;
    attributes.getInt64("PathType", format);
    folder_ = CmStr();
    if (format == 1 || format == 2) {
        if (const char* path = attributes.getCString("Path"))
            folder_ = path;
        if (format == 1)
            folder_.replaceChar('\\', '/');
    }
    // Format 0 held a location record ("VolRef", "ParentID", "Script"): nothing to take.
    endFolder(folder_, name_);
    return true;
}

// Keeps a copy, so the caller's object may go afterwards; null removes the base. A pointer got
// earlier from getRelativeBaseFolder is invalid after this call.
void FNPath::setRelativeBaseFolder(const FNPath* folder)
{
    relativeBase() = folder ? std::make_unique<FNPath>(*folder) : nullptr;
}

const FNPath* FNPath::getRelativeBaseFolder() { return relativeBase().get(); }

// Describes the folder text only, without the name. For the base "/p/proj", "/p/proj/audio/" gives
// "~/audio/", "/p/" gives "../" and "/p/other/" gives "../other/". False, with out empty, when the
// base is unset or no existing folder, or the texts differ from the first character.
bool FNPath::makeRelativePath(CmStr& out) const
{
    out = CmStr();
    const FNPath* base = getRelativeBaseFolder();
    if (!base || !base->isFolder())
        return false;
    // folderExists takes a changeable path and may set its kind, so it gets a copy of the shared
    // base.
    FNPath probe(*base);
    if (!FNFileSystem::getNativeFileSystem().folderExists(&probe))
        return false;
    CmStr bText = base->fullPath();
    bText += '/';
    const char* b = bText.text();
    const char* f = folder_.text();
    const int32_t bn = bText.length(), fn = folder_.length();
    const int32_t shorter = std::min(bn, fn);
    // s marks the last "/" both texts share, so the split falls between components: "/p/proj/" and
    // "/p/project/" agree for seven characters, but s is 2 and the result is "../project/".
    int32_t i = 0, s = -1;
    while (i < shorter && b[i] == f[i]) {
        if (b[i] == '/')
            s = i;
        ++i;
    }
    if (i == 0)
        return false;
    auto upLevels = [&] {
        // One ".." for every non-empty piece of the base after s.
        int32_t pos = s + 1;
        while (pos < bn) {
            int32_t end = pos;
            while (end < bn && b[end] != '/')
                ++end;
            // A doubled "/" gives an empty piece, which is no level to climb.
            if (end > pos)
                out += "../";
            pos = end + 1;
        }
    };
    if (i == shorter) {
        // The whole base matched, so s is its closing "/", and the rest of the folder text starts
        // with that "/". The base itself gives "~/".
        if (fn >= bn) {
            out = "~";
            out += CmStr(f + s, fn - s);
        } else {
            upLevels();
        }
    } else {
        upLevels();
        out += CmStr(f + s + 1, fn - s - 1);
    }
    return true;
}

void FNPath::storeAsDefault(const char* key) const
{
    FSettingsAccess* settings = FSettingsAccess::get();
    if (!key || !*key || !settings)
        return;
    settings->setString(kDefaultPathsSection, key, fullPath().text());
}

// False leaves the path untouched. On success the kind stays, but the file type is reset, since it
// belonged to the old name.
bool FNPath::loadDefault(const char* key)
{
    FSettingsAccess* settings = FSettingsAccess::get();
    const char* text = settings && key ? settings->getString(kDefaultPathsSection, key) : nullptr;
    if (!text)
        return false;
    // Stored in the application's encoding: split as it is.
    splitPathText(CmStr(text), folder_, name_);
    textIsUtf8_ = 0;
    fileType_ = FFileType();
    return true;
}

void registerPathClasses()
{
    // FPath goes first, because the record of FNPath refers to it as its parent.
    const FClass& path = registerClass<FPath>(FShared::classRecord(), &createDefaultInstance<FPath>);
    registerClass<FNPath>(&path, &createDefaultInstance<FNPath>);
}

} // namespace lumetra
