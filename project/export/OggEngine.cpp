/*
 * Sets up and configures the export engine for Ogg Vorbis files. Quality comes from the stored
 * settings, a named setting or the options view, and ends up in the quality_ field that
 * prepareFile hands to the encoder. The ID3v1Tag is owned by each engine and follows its own path:
 * it is loaded and saved with the engine's settings, filled by applyTags and given to the file on
 * preparation. registerOggEngineClasses must run for the class and its startup hook to be known.
 */
#include "project/export/OggEngine.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/OggCoderStreams.h"
#include "audio/files/codecs/OggFileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "ui/controls/UValue.h"

#include <iterator>

namespace lumetra {

namespace {

OggEngine::ViewMaker gViewMaker = nullptr;

CmObject* makeOggEngine(CmObject*) { return new OggEngine(); }

} // namespace

void installOggEngineViewMaker(OggEngine::ViewMaker maker) { gViewMaker = maker; }

OggEngine::OggEngine() : tag_(new ID3v1Tag())
{
    numChannels_ = 2;
    quality_ = 1.0f;
    OggEngine::loadSettings();
    // Set after loading, so stored settings cannot change them: samples stay at 2 bytes and both
    // import options start off.
    sampleSize_ = 2;
    importToPool_ = false;
    importToTrack_ = false;
}

// The tag is cloned, not shared, because each engine's destructor releases its own.
OggEngine::OggEngine(const OggEngine& other)
    : CommonEngine(other), quality_(other.quality_), tag_(static_cast<ID3v1Tag*>(other.tag_->clone()))
{
}

OggEngine::~OggEngine()
{
    if (tag_)
        tag_->release();
}

bool OggEngine::startUp()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    // Only an empty section gets the default, so a quality the user stored survives every start.
    if (section && section->isEmpty())
        section->setDouble(kQualityKey, 1.0);
    CoderEngine::registerEngine("OggEngine", &makeOggEngine);
    return true;
}

void OggEngine::loadSettings(const char*)
{
    FDefaults* section = loadCodedSettings(kSection, tag_);
    double quality = 0.0;
    // Accepts the range of Vorbis quality, -0.1 to 1.0. A missing or outlying value leaves
    // quality_ as it was.
    if (section && section->lookupDouble(kQualityKey, quality) && quality >= -0.1 && quality <= 1.0)
        quality_ = float(quality);
}

void OggEngine::saveSettings(const char*)
{
    CommonEngine::saveSettings(kSection);
    if (tag_)
        tag_->saveSettings();
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true))
        section->setDouble(kQualityKey, double(quality_));
}

const FFileType* OggEngine::getFileType() const { return OggFileHandler::getFileType(0); }

bool OggEngine::prepareFile(AudioFile& file)
{
    prepareCodedFile(file, tag_);
    // The quality is copied into the attribute here, so a later change does not reach a file
    // already prepared.
    auto* settings = new OggEncoderAttribute();
    settings->quality = quality_;
    file.setObjectAttribute(OggEncoderAttribute::kName, settings);
    return true;
}

bool OggEngine::applySetting(const std::string& name, double value, std::string& error)
{
    if (name == "Quality") {
        // menuItemOf turns the value into one of 3 items or fills in the error; on failure the
        // quality is unchanged.
        int32_t item = 0;
        if (!menuItemOf(name, value, 3, item, error))
            return false;
        // As the menu sets it.
        quality_ = item == 0 ? 0.2f : item == 1 ? 0.5f : 1.0f;
        return true;
    }
    return CommonEngine::applySetting(name, value, error);
}

bool OggEngine::applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error)
{
    return tag_ && applyTagsTo(*tag_, tags, error);
}

int32_t OggEngine::qualityItem() const
{
    // A stored quality need not be a menu value: 0.4 shows as item 1 and 0.7 as item 2.
    if (quality_ <= 0.3f)
        return 0;
    return quality_ <= 0.5f ? 1 : 2;
}

int32_t OggEngine::rateMenuItem() const
{
    for (int32_t i = 0; i < int32_t(std::size(kRates)); ++i)
        if (kRates[i] == sampleRate_)
            return i;
    return 0;
}

void OggEngine::applyOggControl(int32_t tag, int32_t value)
{
    switch (tag) {
    case kRateMenuTag:
        // An index outside the table is ignored and the rate kept.
        if (value >= 0 && value < int32_t(std::size(kRates)))
            sampleRate_ = kRates[value];
        break;
    // A radio button set back by its group changes nothing.
    case kMonoTag:
        if (value != 0)
            numChannels_ = 1;
        break;
    case kStereoTag:
        if (value != 0)
            numChannels_ = 2;
        break;
    case kQualityTag: quality_ = value == 0 ? 0.2f : value == 1 ? 0.5f : 1.0f; break;
    case kOptionsTag:
        if (tag_ && value != 0) {
            // Reloading first makes the dialog open with the stored fields, not with edits that
            // were never confirmed.
            tag_->loadSettings();
            runOptionsDialog();
        }
        break;
    case kTagDialogOkTag:
        if (tag_ && value != 0)
            tag_->saveSettings();
        break;
    default: break;
    }
}

void OggEngine::update(CmObject* sender, int32_t hint)
{
    // The shared handling sees every sender; only a UValue goes on to the Ogg controls.
    CoderEngine::update(sender, hint);
    if (auto* value = dynamic_cast<UValue*>(sender))
        applyOggControl(value->getTag(), value->getValue());
}

bool OggEngine::handleMessage(FMessage* message)
{
    return isFileSelectorOk(message) || CommonEngine::handleMessage(message);
}

CmObject* OggEngine::createOptionsView(bool) { return gViewMaker ? gViewMaker(*this) : nullptr; }

CmObject* OggEngine::createTagOptionsView() { return tag_ ? tag_->createView() : nullptr; }

void registerOggEngineClasses()
{
    registerClass<OggEngine>(CommonEngine::classRecord(), &createDefaultInstance<OggEngine>);
    // As a function-local static, the hook is created once, however often this function is called.
    static FInitializer hook(&OggEngine::startUp, "OggEngine");
}

} // namespace lumetra
