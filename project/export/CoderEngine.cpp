/*
 * Holds the settings shared by the export coders: the sample format, what the mixdown includes and
 * whether the result is imported. The settings change through dialog controls that report to
 * update, through an archive, or through a named defaults section. The base class writes no audio
 * itself; its prepare, close and encode answer failure until a coder overrides them. Anything
 * visible comes from the installed CoderEngineViews, and without one the view makers give null and
 * the options dialog does not run.
 */
#include "project/export/CoderEngine.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

// Not owned, and null until views are installed, so every use checks it first.
CoderEngineViews* gViews = nullptr;

// A stored int; the fallback when it is missing.
int32_t storedInt(const FDefaults& section, const char* key, int32_t fallback)
{
    int32_t value = 0;
    return section.lookupInt(key, value) ? value : fallback;
}

} // namespace

// Starts at stereo, 2 bytes per sample and 44100 Hz.
CoderEngine::CoderEngine()
{
    setNumChannels(2);
    setSampleSize(2);
    setSampleRate(44100);
}

// Controls and the open dialog are not in this list: they belong to the views of one engine, and a
// copy that shared the control pointers would release references it never took.
CoderEngine::CoderEngine(const CoderEngine& other)
    : FShared(other), split_(other.split_), littleEndian_(other.littleEndian_), unsigned8_(other.unsigned8_),
      float_(other.float_), includeAutomation_(other.includeAutomation_), includeEffects_(other.includeEffects_),
      includeMasterEffects_(other.includeMasterEffects_), importToPool_(other.importToPool_),
      importToTrack_(other.importToTrack_), maxChannels_(other.maxChannels_), numChannels_(other.numChannels_),
      sampleRate_(other.sampleRate_), sampleSize_(other.sampleSize_), compressionRatio_(other.compressionRatio_),
      bytesWritten_(other.bytesWritten_), exportedPaths_(other.exportedPaths_)
{
}

void installCoderEngineViews(CoderEngineViews* views) { gViews = views; }
CoderEngineViews* coderEngineViews() { return gViews; }

// Clearing each slot drops the engine's reference and detaches the value, so a view that still
// shows it cannot report to a destroyed engine.
CoderEngine::~CoderEngine()
{
    for (int32_t i = 0; i < kControlCount; ++i)
        setControlValue(Control(i), nullptr);
}

// Keeps one reference per slot. The value's owner is not set here, so the caller must make the
// engine its owner if changes are to arrive in update.
void CoderEngine::setControlValue(Control control, UValue* value)
{
    if (control < 0 || control >= kControlCount)
        return;
    UValue*& slot = controls_[control];
    if (slot == value)
        return;
    // The new value is retained before the old one is released, so that releasing the old one
    // cannot take the new one with it.
    if (value)
        value->retain();
    if (slot) {
        // A value that outlives the engine in a view no longer reports to it.
        if (slot->getOwner() == this)
            slot->setOwner(nullptr, slot->getTag());
        slot->release();
    }
    slot = value;
}

UValue* CoderEngine::getControlValue(Control control) const
{
    return control >= 0 && control < kControlCount ? controls_[control] : nullptr;
}

void CoderEngine::update(CmObject* sender, int32_t hint)
{
    if (auto* value = dynamic_cast<UValue*>(sender)) {
        const int32_t tag = value->getTag();
        // The flags are settled before the other box is touched. Clearing the pool box while track
        // import is on clears both flags, then sets the track box to 0; if that box reports back
        // here, its flag already matches and the exchange ends.
        applyControl(tag, value->getValue());
        // The other box of the import pair shows the coupling.
        if (tag == kPoolTag && !importToPool_ && controls_[kTrackBox])
            controls_[kTrackBox]->setValue(0);
        if (tag == kTrackTag && importToTrack_ && controls_[kPoolBox])
            controls_[kPoolBox]->setValue(1);
        return;
    }
    FShared::update(sender, hint);
}

void CoderEngine::applyControl(int32_t tag, int32_t value)
{
    switch (tag) {
    case kAutomationTag: includeAutomation_ = value != 0; break;
    case kEffectsTag: includeEffects_ = value != 0; break;
    case kMasterEffectsTag: includeMasterEffects_ = value != 0; break;
    case kPoolTag:
        // No track import without the pool.
        importToPool_ = value != 0;
        if (!importToPool_)
            importToTrack_ = false;
        break;
    case kTrackTag:
        importToTrack_ = value != 0;
        if (importToTrack_)
            importToPool_ = true;
        break;
    default: break;
    }
}

// The order is the stored format: three 32-bit numbers, then six flags. read takes them in the
// same order, so a change here needs the same change there. The chain stops at the first write
// that fails.
bool CoderEngine::write(FArchive& archive)
{
    FByteStream* out = archive.getStream();
    return out && out->writeUInt32(uint32_t(sampleRate_)) && out->writeUInt32(uint32_t(sampleSize_)) &&
           out->writeUInt32(uint32_t(numChannels_)) && out->writeBool(split_) && out->writeBool(includeAutomation_) &&
           out->writeBool(includeEffects_) && out->writeBool(includeMasterEffects_) && out->writeBool(importToPool_) &&
           out->writeBool(importToTrack_);
}

bool CoderEngine::read(FArchive& archive)
{
    FByteStream* in = archive.getStream();
    uint32_t rate = 0, size = 0, channels = 0;
    // Everything is read into locals first, so a stream that ends early leaves the engine's
    // settings as they were.
    bool flags[6] = {};
    if (!in || !in->readUInt32(rate) || !in->readUInt32(size) || !in->readUInt32(channels))
        return false;
    for (bool& flag : flags)
        if (!in->readBool(flag))
            return false;
    sampleRate_ = int32_t(rate);
    sampleSize_ = int32_t(size);
    numChannels_ = int32_t(channels);
    split_ = flags[0];
    includeAutomation_ = flags[1];
    includeEffects_ = flags[2];
    includeMasterEffects_ = flags[3];
    importToPool_ = flags[4];
    importToTrack_ = flags[5];
    return true;
}

bool CoderEngine::handleMessage(FMessage* message)
{
    if (message && message->is("FileSelector")) {
        // A message without a "Type" text matches none of the three names and is answered false;
        // selector messages are not passed on to the base class.
        const auto* type = dynamic_cast<const CmString*>(message->getObject("Type"));
        const CmStr text(type ? type->text() : "");
        if (text.compare("NewFileType") == 0 || text.compare("OkClicked") == 0 ||
            text.compare("CancelClicked") == 0) {
            if (optionDialog_ && gViews)
                gViews->closeOptionDialog(optionDialog_);
            return true;
        }
        return false;
    }
    return FShared::handleMessage(message);
}

// Without a name the shared section kSection is used. Missing keys leave automation and effects
// on, and the master effects, split and both imports off.
void CoderEngine::loadSettings(const char* name)
{
    FDefaults* section = FDefaultPool::getSection(name ? name : kSection, 0, true);
    if (!section)
        return;
    // Values no file can take (a damaged or foreign store) load as the defaults.
    const int32_t size = storedInt(*section, "Sample Size In Bytes", 2);
    // Only 1 to 4 bytes are accepted; a stored 5 loads as 2.
    sampleSize_ = size >= 1 && size <= 4 ? size : 2;
    double rate = 0.0;
    section->lookupDouble("Sample Rate", rate);
    // A rate outside the two limits becomes 44100; one inside loses any fraction.
    sampleRate_ = rate >= kMinSampleRate && rate <= kMaxSampleRate ? int32_t(rate) : 44100;
    const int32_t channels = storedInt(*section, "NbChannels", kDefaultChannels);
    numChannels_ = channels >= 1 && channels <= kMaxChannels ? channels : kDefaultChannels;
    split_ = storedInt(*section, "Split", 0) != 0;
    // The test here and for the effects is "greater than 0", so a stored negative number loads as
    // off, while in the other switches it loads as on.
    includeAutomation_ = storedInt(*section, "Automation", 1) > 0;
    includeEffects_ = storedInt(*section, "Effects", 1) > 0;
    includeMasterEffects_ = storedInt(*section, "Master Effects", 0) != 0;
    importToPool_ = storedInt(*section, "Import To Pool", 0) != 0;
    importToTrack_ = storedInt(*section, "Import To Track", 0) != 0;
}

// The keys must stay the same as in loadSettings. The rate is stored as a double because it is
// looked up as one there.
void CoderEngine::saveSettings(const char* name)
{
    FDefaults* section = FDefaultPool::getSection(name ? name : kSection, 0, true);
    if (!section)
        return;
    section->setInt("Sample Size In Bytes", sampleSize_);
    section->setDouble("Sample Rate", double(sampleRate_));
    section->setInt("NbChannels", numChannels_);
    section->setInt("Split", split_ ? 1 : 0);
    section->setInt("Automation", includeAutomation_ ? 1 : 0);
    section->setInt("Effects", includeEffects_ ? 1 : 0);
    section->setInt("Master Effects", includeMasterEffects_ ? 1 : 0);
    section->setInt("Import To Pool", importToPool_ ? 1 : 0);
    section->setInt("Import To Track", importToTrack_ ? 1 : 0);
}

bool CoderEngine::prepare(const FNPath&) { return false; }

bool CoderEngine::close(bool) { return false; }

int32_t CoderEngine::encode(int16_t, int32_t, void*) { return 0; }

CmObject* CoderEngine::createOptionsView(bool) { return nullptr; }

// The base knows no options, so every name is refused, with the file type's description in the
// message, or "export" when there is no type.
bool CoderEngine::applySetting(const std::string& name, double, std::string& error)
{
    const FFileType* type = getFileType();
    error = "the " + std::string(type ? type->getDescription() : "export") + " format has no option \"" + name + "\"";
    return false;
}

bool CoderEngine::applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error)
{
    // Having no tags to write succeeds even for a format that cannot hold any.
    if (tags.empty())
        return true;
    const FFileType* type = getFileType();
    error = "the " + std::string(type ? type->getDescription() : "export") + " format holds no tags";
    return false;
}

// The pointer leads into exportedPaths_ and is good only until that list changes; an index out of
// range gives null.
const FNPath* CoderEngine::getExportedPath(int32_t index) const
{
    return index >= 0 && size_t(index) < exportedPaths_.size() ? &exportedPaths_[size_t(index)] : nullptr;
}

void CoderEngine::registerEngine(const char* className, CmObject* (*factory)(CmObject*))
{
    FComponentManager::registerComponent(kCategory, className, FComponent::kAnyNumber, factory);
}

CmObject* CoderEngine::makeIncludeFrame(int32_t x, int32_t y)
{
    return gViews ? gViews->makeIncludeFrame(*this, x, y) : nullptr;
}

CmObject* CoderEngine::makeImportFrame(int32_t x, int32_t y)
{
    return gViews ? gViews->makeImportFrame(*this, x, y) : nullptr;
}

CmObject* CoderEngine::makeOptionsButton(int32_t x, int32_t y)
{
    return gViews ? gViews->makeOptionsButton(*this, x, y) : nullptr;
}

bool CoderEngine::runOptionsDialog()
{
    CmObject* view = createOptionDialogView();
    if (!view)
        return false;
    if (!gViews) {
        // The view was made for the dialog; with nobody to show it, its reference is given back
        // here.
        view->release();
        return false;
    }
    // One dialog at a time: the button that opens it waits.
    retain();
    if (UValue* button = controls_[kOptionsButton])
        button->setEnabled(false);
    const bool ok = gViews->runOptionDialog(*this, view);
    optionDialog_ = nullptr;
    // The slot is read again because the button may have been replaced or removed while the dialog
    // was open.
    if (UValue* button = controls_[kOptionsButton])
        button->setEnabled(true);
    // This may be the last reference, so the result sits in a local and no member is touched after
    // it.
    release();
    return ok;
}

void registerCoderEngineClasses()
{
    registerClass<CoderEngine>(FShared::classRecord(), &createDefaultInstance<CoderEngine>);
}

} // namespace lumetra
