#pragma once
// Patch-name scripts: text files in the user's "Scripts/Patchnames" folder that describe an
// outboard instrument's patches in nested groups and modes. The manager lists them by
// their headers; a device installation loads one completely and drops it again.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lumetra {

class FStream;

class PSoundScriptKeyData : public CmObject {
    LUMETRA_DECLARE_CLASS(PSoundScriptKeyData, CmObject)
public:
    CmObject* clone() const override { return new PSoundScriptKeyData(*this); }
    CmStr name;
    int32_t key = 0;
};

class PSoundScriptPatch : public CmObject {
    LUMETRA_DECLARE_CLASS(PSoundScriptPatch, CmObject)
public:
    // Bank flag bits.
    static constexpr uint8_t kSwapValueBytes = 0x01;
    static constexpr uint8_t kSendMsbFirst = 0x02;
    static constexpr uint8_t kSendOnlyOneByte = 0x04;
    static constexpr uint8_t kSendAsProgramChange = 0x08;

    CmObject* clone() const override { return new PSoundScriptPatch(*this); }
    // By name against another patch, else by identity.
    int32_t compare(const CmObject* other) const override;

    CmStr name;
    int32_t program = 0;
    int8_t bankMsb = -1;
    int8_t bankLsb = -1;
    uint8_t bankFlagMask = 0;
    uint8_t bankFlags = 0;
    std::vector<PSoundScriptKeyData> keys;
};

class PSoundScriptGroup : public CmObject {
    LUMETRA_DECLARE_CLASS(PSoundScriptGroup, CmObject)
public:
    PSoundScriptGroup() = default;
    PSoundScriptGroup(const PSoundScriptGroup& other);
    PSoundScriptGroup& operator=(const PSoundScriptGroup&) = delete;
    CmObject* clone() const override { return new PSoundScriptGroup(*this); }

    // Groups and patches in file order, owned.
    const std::vector<std::unique_ptr<CmObject>>& getChildren() const { return children_; }
    std::vector<std::unique_ptr<CmObject>>& getChildren() { return children_; }
    int32_t getGroupCount() const;
    // Among the child groups only; null out of range.
    PSoundScriptGroup* getGroup(int32_t index) const;
    PSoundScriptGroup* getLastGroup() const;

    CmStr name;

private:
    std::vector<std::unique_ptr<CmObject>> children_;
};

class PSoundScriptRootGroup : public PSoundScriptGroup {
    LUMETRA_DECLARE_CLASS(PSoundScriptRootGroup, PSoundScriptGroup)
public:
    CmObject* clone() const override { return new PSoundScriptRootGroup(*this); }
    // The mode (MIDI channel) this root stands for, -1 when none.
    int8_t modeIndex = -1;
};

class PSoundScript : public CmObject {
    LUMETRA_DECLARE_CLASS(PSoundScript, CmObject)
public:
    // Read buffers: a full read and a header read.
    static constexpr uint32_t kFullReadBuffer = 20480;
    static constexpr uint32_t kHeaderReadBuffer = 2048;
    // Outside input is bounded: a longer line, more lines or deeper groups fail the read.
    static constexpr int32_t kMaxLineLength = 4096;
    static constexpr int32_t kMaxLines = 1 << 20;
    static constexpr int32_t kMaxLevel = 64;
    // Flag bit 0: the file lies directly in the patch-name folder.
    static constexpr int32_t kInTopFolder = 0x01;

    PSoundScript() = default;
    // Keeps the path and the file's modification time.
    explicit PSoundScript(const FNPath& path);
    PSoundScript(const PSoundScript& other);
    PSoundScript& operator=(const PSoundScript&) = delete;
    CmObject* clone() const override { return new PSoundScript(*this); }
    // By device name against another script, else by identity.
    int32_t compare(const CmObject* other) const override;

    // Makes the contents available; nested calls count.
    bool load();
    // Ends one use; the last drops the contents.
    bool unload();

    // Reads the script's lines from the stream: the header only, or header and body.
    // True when the read is done; a failed full read leaves no contents.
    bool read(FStream& stream, bool full);
    // The same over text in memory (tests and fuzzing).
    bool readText(std::string_view text, bool full);

    int32_t getRootGroupCount() const { return int32_t(rootGroups.size()); }
    PSoundScriptRootGroup* getRootGroup(int32_t index) const;
    const FNPath& getPath() const { return path_; }
    int32_t getLoadCount() const { return loadCount_; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }

    CmStr creatorFirstName, creatorLastName, deviceManufacturer, deviceName, scriptName, scriptVersion;
    std::vector<std::unique_ptr<PSoundScriptRootGroup>> rootGroups;
    std::vector<std::unique_ptr<PSoundScriptPatch>> patches;

    // Reads the file through a buffered stream of that size.
    bool readFile(bool full, uint32_t bufferSize);

private:
    class Reader;
    void clearContents();
    bool fileTime(int64_t& out) const;

    FNPath path_;
    int64_t fileTime_ = 0; // modification time in milliseconds, the date and time together
    int32_t loadCount_ = 0;
    int32_t flags_ = 0;
};

// The scripts of the patch-name folder, listed by their headers.
class PSoundScriptManager : public CmObject {
    LUMETRA_DECLARE_CLASS(PSoundScriptManager, CmObject)
public:
    CmObject* clone() const override { return nullptr; }
    static PSoundScriptManager& instance();

    // "Scripts/Patchnames" in the user's data folder.
    static FNPath getScriptFolder();
    // Rebuilds the list from the folder (headers only); true.
    bool scan();
    // The same over another folder.
    bool scan(const FNPath& folder);
    const std::vector<std::unique_ptr<PSoundScript>>& getScripts() const { return scripts; }

    // The start-up hook "PSoundScriptManager", at every program's start: a missing folder is
    // made and filled from the bundle's own scripts.
    static bool startUp();

    std::vector<std::unique_ptr<PSoundScript>> scripts;
};

void registerSoundScriptClasses();

} // namespace lumetra
