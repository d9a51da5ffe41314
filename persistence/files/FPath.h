#pragma once
// Paths: a name, the folder text that holds it, the kind of item and its file type.
// FPath walks the folder hierarchy on the text alone; FNPath is the path of the host's
// own file system, the path type the whole program passes around: it converts to and
// from the native text (POSIX form, UTF-8), compares without regard to ASCII case, finds
// the standard folders and makes unique names.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FFileType.h"

#include <cstdint>
#include <string>

namespace lumetra {

enum FPathKind : int16_t {
    kPathFile = 0,
    kPathFolder = 1,
    kPathLink = 2,
    kPathPackage = 3,
};

class FPath : public FShared {
    LUMETRA_DECLARE_CLASS(FPath, FShared)
public:
    FPath() = default;
    // Taken as given: the folder is not given a trailing "/".
    FPath(const char* name, const char* folder, int16_t kind = kPathFile);
    FPath(const FPath& other) = default;
    // Name, folder, kind and file type.
    FPath& operator=(const FPath& other);
    CmObject* clone() const override { return new FPath(*this); }

    virtual void setName(const char* text) { name_ = text; }
    virtual const char* getName() const { return name_.text(); }
    // The text after the last "." of the name; false without a "." or when more than five
    // characters follow it.
    virtual bool getExtension(CmStr& out) const;
    // The name without the extension getExtension gives (the whole name without one).
    virtual bool getBaseName(CmStr& out) const;
    virtual bool makeUniqueName() { return false; }
    virtual const FFileType& getFileType() { return fileType_; }
    virtual void setFileType(const FFileType& type) { fileType_ = type; }
    virtual void addExtension(bool replaceOld) { (void)replaceOld; }
    virtual bool isFile() const { return kind_ == kPathFile; }
    virtual bool isFolder() const { return kind_ == kPathFolder; }
    virtual bool isLink() const { return kind_ == kPathLink; }
    // The path becomes the named item inside itself.
    virtual void descend(const char* name, int16_t kind);
    // The path becomes its folder.
    virtual void ascend();
    virtual bool isRoot() const;
    virtual bool isAbsolute() const;
    // A plain text-prefix test: /a/bc lies inside /a/b.
    virtual bool isInside(const FPath& folder) const;
    virtual const char* getFolder() const { return folder_.text(); }
    virtual bool copyFolder(CmStr& out) const;
    // Appends "/" unless the text is empty or ends with one.
    virtual void setFolder(const char* text);
    virtual bool getFullPath(CmStr& out) const;
    virtual bool isCaseSensitive() const { return true; }
    virtual bool isRootText(const char* text) const;

    // Names equal and folders equal under the general text comparison.
    bool isSamePath(const FPath& other) const;
    int16_t getKind() const { return kind_; }
    void setKind(int16_t kind) { kind_ = kind; }
    CmStr fullPath() const;

    bool isEqual(const CmObject* other) const override;
    // A bare path is not archived.
    bool read(FArchive&) override { return false; }
    bool write(FArchive&) override { return false; }

protected:
    CmStr name_;
    FFileType fileType_;
    int16_t kind_ = kPathFile;
    CmStr folder_;
};

class FNPath : public FPath {
    LUMETRA_DECLARE_CLASS(FNPath, FPath)
public:
    // The native text limit, terminator included.
    static constexpr int32_t kNativeCapacity = 1024;
    // The settings section of remembered folders.
    static constexpr const char* kDefaultPathsSection = "Default Paths";

    // Standard folder codes of setLocation.
    enum Location : int32_t {
        kPreferencesFolder = 1,
        kTemporaryFolder = 2,
        kApplicationFolder = 3,
        kRootFolder = 4,
        kSupportFolder = 6,
    };

    explicit FNPath(int16_t kind = kPathFile) { kind_ = kind; }
    FNPath(const char* nativeText, int16_t kind);
    // A name inside a standard folder (setLocation; its answer is ignored).
    FNPath(const char* name, int32_t location, int16_t kind, const char* subFolder, bool create);
    // A name inside the folder that another path denotes.
    FNPath(const char* name, const FPath& folder, int16_t kind);
    FNPath(const FNPath& other) = default;
    // Name, kind, file type, folder and textIsUtf8; not flags and listedSize.
    FNPath& operator=(const FNPath& other);
    CmObject* clone() const override { return new FNPath(*this); }

    bool makeUniqueName() override;
    // makeUniqueName, and the empty file made at once (never through a link), so that
    // nothing else takes the name meanwhile; false when no name could be had.
    bool reserveUniqueFile();
    const FFileType& getFileType() override;
    void addExtension(bool replaceOld) override;
    bool getFullPath(CmStr& out) const override;
    bool isCaseSensitive() const override { return false; }

    bool isPackage() const { return kind_ == kPathPackage; }
    bool isAvailable() const { return true; }
    bool canDescend() const { return (flags_ & 1) == 0; }
    int32_t getListedSize() const { return listedSize_ == -1 ? 0 : listedSize_; }
    // Fills kNativeCapacity bytes: the full path in UTF-8, or "" when it does not fit.
    void getNativePath(char* buffer) const;
    std::string nativePath() const;
    void setNativePath(const char* text);
    // The folder relative to the process-wide relative base folder; false without one.
    bool makeRelativePath(CmStr& out) const;

    // Name and folder each equal after upper-casing ASCII letters on both sides.
    bool isSamePath(const FNPath& other) const;
    bool operator!=(const FNPath& other) const { return !isSamePath(other); }
    bool setLocation(int32_t location, const char* subFolder, bool create);
    // Remembered folders: the full path text under the key in the settings section
    // "Default Paths" (nothing for a missing or empty key, or without a settings store).
    void storeAsDefault(const char* key) const;
    // Takes the path remembered under the key, keeping its own kind and flags and
    // emptying its file type; false when nothing is remembered there.
    bool loadDefault(const char* key);

    int16_t getFlags() const { return flags_; }
    void setFlags(int16_t flags) { flags_ = flags; }
    void setListedSize(int32_t size) { listedSize_ = size; }
    bool isTextUtf8() const { return textIsUtf8_ != 0; }

    bool isEqual(const CmObject* other) const override;
    // -1 when the other is not an FNPath; else the upper-cased full paths compared.
    int32_t compare(const CmObject* other) const override;
    // Name, file type, format 2, kind, folder. Formats 0 and 1 are read too.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Name", "FileType" (the type's own attributes), "PathType" 2, "Type" (the kind),
    // "Path" (the folder) and, while a relative base folder is set and the path lies
    // relative to it, "UnixPath" (an FRelativePath). Loading takes a path whose
    // "UnixPath" fits a path filter from the filter's folder; any path format is
    // accepted (unknown ones leave the folder empty). Both answer true.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The relative base folder of makeRelativePath; null (the start value) for none. The
    // path is copied.
    static void setRelativeBaseFolder(const FNPath* folder);
    static const FNPath* getRelativeBaseFolder();

private:
    // A listing fills its entry path in place, once per entry.
    friend class FNFileIterator;

    int16_t flags_ = 0;
    int32_t listedSize_ = -1;
    int16_t textIsUtf8_ = 0;
};

} // namespace lumetra
