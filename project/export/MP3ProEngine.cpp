/*
 * Keeps the MP3 export's choices and turns them into attributes on the file about to be written.
 * The chosen format is only a position in the list the codec offers for the current rate, channel
 * count and mp3PRO mode, so a change to one of these calls for a rebuilt list and a checked index.
 * Changes arrive either from the view, through update and applyMp3Control, or by name through
 * applySetting; prepareFile reads the result. Menus are optional, and the engine works without a
 * view.
 */
#include "project/export/MP3ProEngine.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "project/export/OggEngine.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace lumetra {

namespace {

// Null until the user interface installs a maker; createOptionsView then answers null.
MP3ProEngine::ViewMaker gViewMaker = nullptr;

CmObject* makeMP3ProEngine(CmObject*) { return new MP3ProEngine(); }

constexpr int32_t kRateCount = int32_t(std::size(OggEngine::kRates));

} // namespace

// The order must match `switches_`: prepareFile pairs the two by index, and kJointStereoSwitch (4)
// has to land on kJointStereo.
const int32_t MP3ProEngine::kSwitchFlags[kSwitchCount] = {
    MP3EncoderAttribute::kReservoir,   MP3EncoderAttribute::kAllRates,    MP3EncoderAttribute::kInfoTag,
    MP3EncoderAttribute::kShortBlocks, MP3EncoderAttribute::kJointStereo, MP3EncoderAttribute::kLowpass,
    MP3EncoderAttribute::kOriginal};

void installMP3ProEngineViewMaker(MP3ProEngine::ViewMaker maker) { gViewMaker = maker; }

// The tag is made in the initializer list because loadSettings already hands it on. Values set
// before the load are defaults it may replace; those set after it override whatever the load
// brought in.
MP3ProEngine::MP3ProEngine() : tag_(new ID3v1Tag())
{
    numChannels_ = 2;
    quality_ = 1.0f;
    MP3ProEngine::loadSettings();
    sampleSize_ = 2;
    importToPool_ = false;
    importToTrack_ = false;
}

// The copy gets its own clone of the tag, so each engine releases its own. The menus are not
// copied and stay null: they belong to the view of the other engine.
MP3ProEngine::MP3ProEngine(const MP3ProEngine& other)
    : CommonEngine(other), pro_(other.pro_), formatCount_(other.formatCount_), formatIndex_(other.formatIndex_),
      quality_(other.quality_), tag_(static_cast<ID3v1Tag*>(other.tag_->clone()))
{
    std::copy(std::begin(other.switches_), std::end(other.switches_), std::begin(switches_));
}

MP3ProEngine::~MP3ProEngine()
{
    // Passing null drops the reference that the setter took.
    setFormatMenu(nullptr);
    setRateMenu(nullptr);
    if (tag_)
        tag_->release();
}

bool MP3ProEngine::startUp()
{
    // Defaults are written only into an empty section, so stored choices survive later starts.
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (section && section->isEmpty()) {
        section->setInt(kFormatKey, 0);
        section->setInt(kQualityKey, 2);
        section->setInt(kProKey, 0);
    }
    CoderEngine::registerEngine("MP3ProEngine", &makeMP3ProEngine);
    return true;
}

void MP3ProEngine::loadSettings(const char*)
{
    FDefaults* section = loadCodedSettings(kSection, tag_);
    int32_t stored = 0;
    // Only the lower bound can be checked here, since the upper one depends on the list for the
    // rate and channels; buildFormatList applies it.
    if (section && section->lookupInt(kFormatKey, stored))
        formatIndex_ = std::max(stored, 0);
    // A stored value outside 0 to 2 is ignored and the present quality stays.
    if (section && section->lookupInt(kQualityKey, stored) && stored >= 0 && stored <= 2)
        quality_ = float(stored);
    // mp3PRO is never restored: each export chooses it anew.
    pro_ = false;
}

void MP3ProEngine::saveSettings(const char*)
{
    CommonEngine::saveSettings(kSection);
    if (tag_)
        tag_->saveSettings();
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        section->setInt(kFormatKey, formatIndex_);
        section->setInt(kQualityKey, int32_t(quality_));
        section->setInt(kProKey, pro_ ? 1 : 0);
    }
}

const FFileType* MP3ProEngine::getFileType() const { return MP3FileHandler::getFileType(0); }

int32_t MP3ProEngine::qualityItem() const { return std::clamp(int32_t(quality_), 0, 2); }

int32_t MP3ProEngine::rateMenuItem() const
{
    for (int32_t i = 0; i < kRateCount; ++i)
        if (OggEngine::kRates[i] == sampleRate_)
            return i;
    return 0;
}

bool MP3ProEngine::prepareFile(AudioFile& file)
{
    prepareCodedFile(file, tag_);
    // The index chosen for another rate or channel count stays within this export's list.
    buildFormatList();
    // The switches are merged into one flag word, and the quality item picks the encoder word from
    // kEncoderQualities: item 0 gives 7, item 2 gives 2.
    auto* settings = new MP3EncoderAttribute();
    for (int32_t i = 0; i < kSwitchCount; ++i)
        if (switches_[i])
            settings->flags |= kSwitchFlags[i];
    if (pro_)
        settings->flags |= MP3EncoderAttribute::kPro;
    // The quality menu reaches the encoder (left out, the menu did nothing).
    settings->word0 = kEncoderQualities[qualityItem()];
    file.setObjectAttribute(MP3EncoderAttribute::kName, settings);
    file.setObjectAttribute(MP3ProFormatListAttribute::kName, new MP3ProFormatListAttribute(formatIndex_));
    return true;
}

bool MP3ProEngine::applySetting(const std::string& name, double value, std::string& error)
{
    if (name == "Quality") {
        int32_t item = 0;
        if (!menuItemOf(name, value, 3, item, error))
            return false;
        quality_ = float(item);
        return true;
    }
    if (name == "Bit Rate") {
        // The "Attributes" menu's format of that bit rate at the export's rate and channels.
        const std::vector<MP3ProEncoder::Format> formats = MP3ProEncoder::listFormats(sampleRate_, numChannels_, pro_);
        std::string offered;
        for (size_t i = 0; i < formats.size(); ++i) {
            // Skipped entries still count in `i`, because formatIndex_ is a position in the whole
            // list, not among the matching formats.
            if (formats[i].rate != sampleRate_ || formats[i].channels != numChannels_)
                continue;
            // The setting is in kbit/s and the list in bit/s: 128 matches 128000. A value between
            // two formats is refused, not rounded.
            if (double(formats[i].bitRate) == value * 1000.0) {
                formatIndex_ = int32_t(i);
                return true;
            }
            offered += (offered.empty() ? "" : ", ") + std::to_string(formats[i].bitRate / 1000);
        }
        error = "\"Bit Rate\" takes one of the bit rates in kbit/s at " + std::to_string(sampleRate_) + " Hz: " +
                (offered.empty() ? std::string("none") : offered);
        return false;
    }
    if (name == "Mode") {
        // The floor test refuses fractions such as 1.5, and NaN too, since NaN is unequal to
        // itself.
        if (value != std::floor(value) || value < 0.0 || value > 2.0) {
            error = "\"Mode\" takes 0 (Stereo), 1 (Joint Stereo) or 2 (Mono)";
            return false;
        }
        const auto item = int32_t(value);
        // The bit rate chosen so far stays, where the new channel count offers it.
        const std::vector<MP3ProEncoder::Format> before = MP3ProEncoder::listFormats(sampleRate_, numChannels_, pro_);
        // The bit rate must be read before the channel count changes, as the index has meaning
        // only in the old list. An index outside that list gives 0 instead of a read past its end.
        const int32_t bitRate =
            formatIndex_ >= 0 && size_t(formatIndex_) < before.size() ? before[size_t(formatIndex_)].bitRate : 0;
        // Mode 0 gives two channels with joint stereo off, 1 two channels with it on, 2 one
        // channel with it off.
        numChannels_ = item == 2 ? 1 : 2;
        switches_[kJointStereoSwitch] = item == 1;
        const std::vector<MP3ProEncoder::Format> after = MP3ProEncoder::listFormats(sampleRate_, numChannels_, pro_);
        // The same bit rate can sit at another position in the new list, so it is searched for by
        // value and the index set anew.
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].bitRate == bitRate && after[i].rate == sampleRate_ && after[i].channels == numChannels_) {
                formatIndex_ = int32_t(i);
                return true;
            }
        error = "\"Mode\" " + std::to_string(item) + " has no bit rate of " + std::to_string(bitRate / 1000) +
                " kbit/s at " + std::to_string(sampleRate_) + " Hz";
        return false;
    }
    return CommonEngine::applySetting(name, value, error);
}

bool MP3ProEngine::applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error)
{
    return tag_ && applyTagsTo(*tag_, tags, error);
}

// Callers also rely on the side effects: the count and the clamped index. An entry reads like "128
// kBit/s; 44.100 kHz; Stereo".
std::vector<std::string> MP3ProEngine::buildFormatList()
{
    std::vector<std::string> texts;
    for (const MP3ProEncoder::Format& format : MP3ProEncoder::listFormats(sampleRate_, numChannels_, pro_)) {
        char text[96];
        std::snprintf(text, sizeof text, "%d kBit/s; %.3f kHz; %s", format.bitRate / 1000, double(format.rate) / 1000.0,
                      tr(format.channels < 2 ? "Mono" : "Stereo"));
        texts.emplace_back(text);
    }
    formatCount_ = int32_t(texts.size());
    // The inner max keeps the bounds in order for an empty list, where count - 1 would be -1; the
    // index is then 0. With 5 formats an index of 9 becomes 4.
    formatIndex_ = std::clamp(formatIndex_, 0, std::max(formatCount_ - 1, 0));
    return texts;
}

int32_t MP3ProEngine::fillFormatMenu()
{
    // 0 can thus mean no menu as well as no formats; a caller that must tell them apart tests
    // formatMenu_ itself.
    if (!formatMenu_)
        return 0;
    const std::vector<std::string> texts = buildFormatList();
    formatMenu_->removeAll();
    for (const std::string& text : texts)
        formatMenu_->appendString(text.c_str());
    formatMenu_->setOwner(this, kFormatTag);
    formatMenu_->setValue(formatIndex_ < int32_t(texts.size()) ? formatIndex_ : 0);
    return formatCount_;
}

void MP3ProEngine::setFormatMenu(UStringListValue* menu)
{
    // Retained before the old one is released, so that handing over the same menu again cannot
    // destroy it in between.
    if (menu)
        menu->retain();
    if (formatMenu_)
        formatMenu_->release();
    formatMenu_ = menu;
}

void MP3ProEngine::setRateMenu(UValue* menu)
{
    if (menu)
        menu->retain();
    if (rateMenu_)
        rateMenu_->release();
    rateMenu_ = menu;
}

void MP3ProEngine::stepRate(int32_t item)
{
    // One bit for each rate item, so the rate table must not outgrow the 32 bits of the mask.
    triedRates_ |= 1u << item;
    if (fillFormatMenu() > 0 || !rateMenu_)
        return;
    // Steps go upward, and from the last item one down. Starting at item 0 with no formats
    // anywhere, they climb to the last item and stop, as the one before it is already marked.
    const int32_t next = item == kRateCount - 1 ? item - 1 : item + 1;
    // Every rate at most once: where no neighbour has formats the stepping ends.
    if (next < 0 || (triedRates_ & (1u << next)))
        return;
    rateMenu_->changeValue(next);
}

void MP3ProEngine::applyMp3Control(int32_t tag, int32_t value, UValue* sender)
{
    switch (tag) {
    case kOptionsTag:
        // The tag is read back from its stored settings before the dialog runs; kTagDialogOkTag is
        // what writes them.
        if (tag_ && value != 0) {
            tag_->loadSettings();
            runOptionsDialog();
        }
        break;
    case kTagDialogOkTag:
        if (tag_ && value != 0)
            tag_->saveSettings();
        break;
    // A radio button set back by its group changes nothing.
    case kMonoTag:
        if (value == 0)
            break;
        // The list differs for another channel count, so the old position would name some other
        // format; the choice restarts at the first.
        formatIndex_ = 0;
        numChannels_ = 1;
        fillFormatMenu();
        break;
    case kStereoTag:
        if (value == 0)
            break;
        formatIndex_ = 0;
        numChannels_ = 2;
        // Where the rate has no stereo formats, the stereo button is set back and the engine
        // returns to mono. The formatMenu_ test keeps a missing menu, which also answers 0, from
        // forcing mono.
        if (fillFormatMenu() == 0 && formatMenu_) {
            if (sender)
                sender->setValue(0);
            numChannels_ = 1;
            fillFormatMenu();
        }
        break;
    case kFormatTag: formatIndex_ = std::clamp(value, 0, std::max(formatCount_ - 1, 0)); break;
    case kRateMenuTag: {
        if (value < 0 || value >= kRateCount)
            break;
        formatIndex_ = 0;
        sampleRate_ = OggEngine::kRates[value];
        // The user's choice starts a new round of stepping; the steps themselves continue it.
        const bool outer = !stepping_;
        // A step can re-enter this case through the rate menu. It then finds stepping_ set, leaves
        // the marks alone and lets the outermost call clear the flag.
        if (outer)
            triedRates_ = 0;
        stepping_ = true;
        stepRate(value);
        if (outer)
            stepping_ = false;
        break;
    }
    case kQualityTag:
        quality_ = float(std::clamp(value, 0, 2));
        fillFormatMenu();
        break;
    // Unlike a change of rate or channels, this keeps the index, and the refill clamps it to the
    // new list.
    case kProTag:
        pro_ = value != 0;
        fillFormatMenu();
        break;
    // Any other control may have changed what the list depends on, so the menu is refilled.
    default: fillFormatMenu(); break;
    }
}

void MP3ProEngine::update(CmObject* sender, int32_t hint)
{
    // The base goes first, so that applyMp3Control works on values the base has already taken
    // over.
    CoderEngine::update(sender, hint);
    if (auto* value = dynamic_cast<UValue*>(sender))
        applyMp3Control(value->getTag(), value->getValue(), value);
}

bool MP3ProEngine::handleMessage(FMessage* message)
{
    return isFileSelectorOk(message) || CommonEngine::handleMessage(message);
}

CmObject* MP3ProEngine::createOptionsView(bool)
{
    // The menu can be filled only after the maker has run, because the view hands it over through
    // setFormatMenu.
    CmObject* view = gViewMaker ? gViewMaker(*this) : nullptr;
    if (view)
        fillFormatMenu();
    return view;
}

CmObject* MP3ProEngine::createTagOptionsView() { return tag_ ? tag_->createView() : nullptr; }

void registerMP3ProEngineClasses()
{
    registerClass<MP3ProEngine>(CommonEngine::classRecord(), &createDefaultInstance<MP3ProEngine>);
    // A function-local static, so repeated calls still create the start-up hook once.
    static FInitializer hook(&MP3ProEngine::startUp, "MP3ProEngine");
}

} // namespace lumetra
