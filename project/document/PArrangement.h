#pragma once
// The project document: owns the project's data root (every track, part and event) and
// its setup, keeps the three descriptive texts, stores itself as the "Arrangement1" root
// of the project file, applies its setup to the transport, the mixer and the audio
// device, and takes part in switching the active project.
//
// What it needs of the layers above (the transport device, the mixer, the audio device,
// the windows) goes through PArrangementHooks; headless, nothing is installed and those
// steps are left out (a window asked for is none).

#include "framework/GDocument.h"
#include "foundation/text/CmStr.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "transport/TTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CmObject;
class FMemoryStream;
class FMessage;
class MMacroCommand;
class MRoot;
class MTrackEvent;
class PArrangeSetup;
class PDeviceNode;
class PArrangement;

class PArrangementHooks {
public:
    virtual ~PArrangementHooks() = default;

    // The transport device.
    virtual bool isTransportRunning() { return false; }
    virtual void stopTransport() {}
    virtual void startTransport() {}
    virtual TTime getDisplayedPosition() { return TTime(); }
    virtual void locate(const TTime& position) { (void)position; }
    // The transport device's time display value (tag 4027).
    virtual void setTimeDisplay(int32_t format) { (void)format; }
    virtual void timeDisplayChanged() {}

    // The ZOV mixer device; false when there is none.
    virtual bool hasMixer() { return false; }
    virtual void setPanLawFlag(bool on) { (void)on; }
    virtual void setPanMode(int32_t mode) { (void)mode; }

    // The first studio device of class "PAudioDevice"; false when there is none.
    virtual bool hasAudioDevice() { return false; }
    virtual void setRecordFileType(int32_t type) { (void)type; }
    virtual float getDeviceSampleRate() { return 0.0f; }
    // False when the device refuses.
    virtual bool setDeviceSampleRate(float rate) { (void)rate; return true; }
    // What the user is told when the device refused a rate and runs at `running` instead;
    // empty: nothing (the caller says it another way).
    virtual std::string sampleRateRefusal(float wanted, float running);
    virtual int32_t getDeviceSampleSize() { return 0; }
    virtual bool setDeviceSampleSize(int32_t bits) { (void)bits; return true; }
    // The pool's offer to convert the clips that differ from the new rate.
    virtual void checkClipRates(MRoot* root) { (void)root; }

    // Kind 0 the project window, 1 the project browser; none headless.
    virtual CmObject* createWindow(PArrangement* document, int32_t kind)
    {
        (void)document;
        (void)kind;
        return nullptr;
    }
    // A new folder track of that name on the root (the caller owns it).
    virtual MTrackEvent* createFolderTrack(MRoot* root, const char* name);
    // A window that shows the document gets the message ("Document Activation",
    // "Document Deactivation").
    virtual void tellWindow(PArrangement* document, const char* message)
    {
        (void)document;
        (void)message;
    }
};

class PArrangement : public GDocument, public MRootOwner {
    LUMETRA_DECLARE_CLASS(PArrangement, GDocument)
public:
    static constexpr int16_t kClassVersion = 3;
    // Attribute keys of the root: the first character in the lowest byte.
    static constexpr uint32_t kDrumMapsKey = eventAttributeId("DMAP");
    static constexpr uint32_t kLayoutKey = eventAttributeId("WLay");
    static constexpr uint32_t kNotepadKey = eventAttributeId("NPad");
    static constexpr uint32_t kDeviceFolderKey = eventAttributeId("DevF");

    // For the class registry: empty, no root, no setup.
    PArrangement();
    // A new project in the folder (none allowed): a setup from the settings, a root named
    // "Untitled", a pool with the default drum map; modified.
    explicit PArrangement(FNPath* folder);
    // The name, flag, path and texts; the root and setup are shared (retained).
    PArrangement(const PArrangement& other);
    // The root's own document takes it off the list of open projects; then the root and
    // the setup are released.
    ~PArrangement() override;
    CmObject* clone() const override { return new PArrangement(*this); }

    static void setHooks(PArrangementHooks* hooks);
    static PArrangementHooks& hooks();

    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    bool isValid() override { return root_ != nullptr; }
    // Always true: whether the project needs saving is needsSave's answer.
    bool isModified() const override { return true; }
    // The studio's changes and the document's flag.
    void clearModified() override;
    bool hasModifiedFlag() const { return GDocument::isModified(); }
    // The document's flag, the project's own unsaved edits, and for the active project its
    // devices' changes.
    bool needsSave() const;

    CmObject* createWindow(int32_t kind);
    void setPath(FNPath* path) override;
    void getFolder(FNPath& path) const;
    bool activate() override;
    bool deactivate() override;

    PArrangeSetup* getSetup() const { return setup_; }
    MRoot* getRoot() const { return root_; }
    bool applySetup(bool fromDialog);
    // The rate the project asked for at the last apply when the audio device refused it (the
    // project runs at the device's then); 0 when the device took it.
    float refusedSampleRate() const { return refusedRate_; }
    bool captureTransportState();
    // Null while the root is being closed; the active root's snapshot is refreshed first.
    FMemoryStream* getDeviceSetupStream();
    // The root takes the stream.
    void setDeviceSetupStream(FMemoryStream* stream);

    // Automation folders: folder tracks carrying 'DevF' with the folder code of a group of
    // device track kinds (2 effects, 3 and 4 master, 5 and 6 instruments).
    static uint32_t automationFolderCode(int32_t kind);
    static const char* automationFolderName(int32_t kind);
    bool isAutomationFolder(const MTrackEvent* track) const;
    // The first such folder of the kind; one an older version marked with the code itself
    // is converted first. None without a root or for a kind without a folder.
    MTrackEvent* findAutomationFolder(int32_t kind);
    // A new folder, whose insertion (appended to the root's tracks) goes into the macro.
    MTrackEvent* createAutomationFolder(int32_t kind, MMacroCommand* macro);
    // A device track for the device, named after it, at position 32767 of its type's
    // automation folder (made when missing; the root's track list for types without one),
    // as one undoable "Add Track". The track (owned by the project), or none.
    MTrackEvent* createAutomation(PDeviceNode* device);
    // "CreateAutomation" with the device under "DeviceNode".
    bool handleMessage(FMessage* message) override;

    const CmStr& getAuthor() const { return author_; }
    const CmStr& getCompany() const { return company_; }
    const CmStr& getDefaultTitle() const { return defaultTitle_; }
    void setAuthor(const char* text) { author_ = text; }
    void setCompany(const char* text) { company_ = text; }
    void setDefaultTitle(const char* text) { defaultTitle_ = text; }

    // The window layouts of a stored project that this program cannot read: their
    // container bytes, written back unchanged.
    const std::vector<uint8_t>& getKeptLayouts() const { return keptLayouts_; }
    void setKeptLayouts(std::vector<uint8_t> bytes) { keptLayouts_ = std::move(bytes); }
    // The project's own window layout read from its file (the window layer's object), or
    // none; set takes over the caller's reference.
    CmObject* getStoredLayout() const { return storedLayout_; }
    void setStoredLayout(CmObject* layout);

    // MRootOwner.
    void rootActivated(MRoot* root) override;
    void rootDeactivated(MRoot* root) override;
    void rootLengthChanged(MRoot* root) override;
    FNPath* getDocumentPath() override { return getPath(); }
    const char* getDocumentName() const override { return getName().text(); }
    void setDocumentName(const char* name) override { setName(name); }
    void documentRenamed() override {}

private:
    void refreshSetupFromTransport();
    // Takes over one reference to each; the previous content is released.
    void adoptRoot(MRoot* root, PArrangeSetup* setup);
    static void alert(const char* message);

    CmStr author_;
    CmStr company_;
    CmStr defaultTitle_;
    MRoot* root_ = nullptr;           // one reference
    PArrangeSetup* setup_ = nullptr;  // one reference
    std::vector<uint8_t> keptLayouts_;
    CmObject* storedLayout_ = nullptr; // one reference
    bool activating_ = false;
    float refusedRate_ = 0.0f;
};

void registerArrangementClasses();

} // namespace lumetra
