/*
 * Exports a mixdown as an AC-3 stream through a codec plug-in, acting as one coder engine among
 * those the export offers. Bit rate, service type and dialog normalization live in the engine's
 * own fields and are pushed to the encoder when settings load or save and again when the output
 * file is set up. An export runs prepare, then encode for each block, then close; prepare must
 * come first because encode and close depend on the channel position it resets. The user interface
 * is reached only through three installed function pointers, so the engine also works without
 * views.
 */
#include "project/export/DolbyDigitalEngine.h"

#include "audio/files/codecs/AC3Encoder.h"
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "project/export/AC3PlugInDecoder.h"
#include "project/export/AC3PlugInEncoderUnit.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace lumetra {

namespace {

// The argument is ignored; the signature is the one registerEngine takes in startUp.
CmObject* makeDolbyDigitalEngine(CmObject*) { return new DolbyDigitalEngine(); }

// These stay null until installViews runs, and each use tests its pointer first, so an engine
// without a user interface gets no view instead of a crash.
DolbyDigitalEngine::OptionsViewMaker gOptionsView = nullptr;
DolbyDigitalEngine::EncoderViewMaker gEncoderView = nullptr;
DolbyDigitalEngine::DialogRunner gDialogRunner = nullptr;

} // namespace

void DolbyDigitalEngine::installViews(OptionsViewMaker options, EncoderViewMaker encoder, DialogRunner runner)
{
    gOptionsView = options;
    gEncoderView = encoder;
    gDialogRunner = runner;
}

DolbyDigitalEngine::DolbyDigitalEngine()
{
    // These values stand before loadSettings runs, so stored settings can still replace them.
    numChannels_ = 2;
    sampleRate_ = 48000;
    split_ = true;
    sampleSize_ = 4;
    // The render's samples come in the host's own order, which the encoder takes.
    littleEndian_ = std::endian::native == std::endian::little;
    // encoder_ is still null here, so only the plain keys are read; the plug-in's stored program
    // needs a later load, once an encoder exists.
    DolbyDigitalEngine::loadSettings();
}

// The encoder, the last error and the position within a block are not copied. The copy starts with
// a null encoder_ and makes its own in initDefaults or prepare, so two engines never share one
// encoder.
DolbyDigitalEngine::DolbyDigitalEngine(const DolbyDigitalEngine& other)
    : CommonEngine(other), bitRate_(other.bitRate_), serviceType_(other.serviceType_), dialogNorm_(other.dialogNorm_),
      saveAsWave_(other.saveAsWave_), previewMode_(other.previewMode_), previewPort_(other.previewPort_),
      originTime_(other.originTime_)
{
}

DolbyDigitalEngine::~DolbyDigitalEngine()
{
    // Closing comes before the release, while the encoder is still held by the engine. An export
    // left open is dropped, not committed.
    DolbyDigitalEngine::close(false);
    if (encoder_)
        encoder_->release();
}

bool DolbyDigitalEngine::startUp()
{
    CoderEngine::registerEngine("DolbyDigitalEngine", &makeDolbyDigitalEngine);
    // AC-3 files read through the decoder plug-in while the host lists it.
    AC3PlugInDecoder::installAsSource();
    return true;
}

bool DolbyDigitalEngine::initDefaults()
{
    // Runs once per engine: a second call keeps the encoder it has. Without an encoder the answer
    // is false, and collectEngines then leaves the engine out of the dialog.
    if (!encoder_) {
        encoder_ = AC3PlugInEncoderUnit::makeForExport();
        if (!encoder_)
            return false;
        // What was set on the engine since it was made stays; the encoder learns it.
        encoder_->setSampleRate(double(sampleRate_));
        // setOriginTime may have been called before there was an encoder, so the kept value is
        // handed over now.
        encoder_->setOriginTime(originTime_);
    }
    // maxChannels_ counts only when it is set. With a limit of 6 channels, a maxChannels_ of 8
    // gives 6, and 0 falls back to the present channel count.
    numChannels_ = std::clamp(maxChannels_ > 0 ? maxChannels_ : numChannels_, 1, AC3EncoderUnit::kMaxChannels);
    split_ = true;
    sampleSize_ = 4;
    littleEndian_ = std::endian::native == std::endian::little;
    return true;
}

void DolbyDigitalEngine::loadSettings(const char*)
{
    // The name passed in is ignored: this engine reads and writes kSection whatever the caller
    // gives.
    CoderEngine::loadSettings(kSection);
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!section)
        return;
    int32_t value = 0;
    // A modifier key held while the settings load leaves the encoder's program as it is.
    const UController* controller = UController::getController();
    const uint32_t held = controller ? controller->getLastModifiers() : 0;
    // Guards the three program values and the plug-in's program only; the Wave flag and the
    // preview port below load in either case.
    const bool keepProgram =
        (held & (UKeyCode::kShift | UKeyCode::kOption | UKeyCode::kCommand | UKeyCode::kControl)) != 0;
    if (!keepProgram && section->lookupInt(kBitRateKey, value))
        bitRate_ = value;
    if (!keepProgram && section->lookupInt(kServiceTypeKey, value))
        serviceType_ = value;
    if (!keepProgram && section->lookupInt(kDialogNormKey, value))
        dialogNorm_ = value;
    // The plug-in's own program, stored as the host writes it, wins over the keys above.
    auto* plugIn = dynamic_cast<AC3PlugInEncoderUnit*>(encoder_);
    // The order matters: the plain keys go to the plug-in first as a base, then the program number
    // is chosen, then the stored program is read over it. Only if that read succeeds are the
    // engine's three fields taken back from the plug-in; otherwise they keep the values of the
    // plain keys.
    if (!keepProgram && plugIn) {
        ANEffect* effect = plugIn->getEffect();
        plugIn->setProgram({bitRate_, serviceType_, dialogNorm_});
        plugIn->applyProgram();
        if (section->lookupInt(kProgramIndexKey, value))
            effect->setProgram(value);
        auto* stored = static_cast<FMemoryStream*>(section->getObject(kProgramKey, "FMemoryStream"));
        if (stored && AFxManager::get()) {
            // The stream belongs to the settings and may have been read before, so reading must
            // start again from its beginning.
            stored->rewind();
            if (AFxManager::get()->readProgram(*stored, effect) && plugIn->takeProgram()) {
                bitRate_ = plugIn->getProgram().bitRate;
                serviceType_ = plugIn->getProgram().serviceType;
                dialogNorm_ = plugIn->getProgram().dialogNormalization;
            }
        }
    }
    if (section->lookupInt(kSaveAsWaveKey, value))
        saveAsWave_ = value > 0;
    if (section->lookupInt(kPreviewPortKey, value))
        previewPort_ = value;
    // The base class may have loaded another rate, so the encoder is told last.
    if (encoder_)
        encoder_->setSampleRate(double(sampleRate_));
}

void DolbyDigitalEngine::saveSettings(const char*)
{
    CoderEngine::saveSettings(kSection);
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!section)
        return;
    section->setInt(kBitRateKey, bitRate_);
    section->setInt(kServiceTypeKey, serviceType_);
    section->setInt(kDialogNormKey, dialogNorm_);
    if (auto* plugIn = dynamic_cast<AC3PlugInEncoderUnit*>(encoder_); plugIn && AFxManager::get()) {
        // The engine's fields go to the plug-in before its program is written, so the stored
        // program and the plain keys above describe the same values. Otherwise the next load,
        // where the program wins, would bring back old ones.
        plugIn->setProgram({bitRate_, serviceType_, dialogNorm_});
        plugIn->applyProgram();
        section->setInt(kProgramIndexKey, plugIn->getEffect()->getProgram());
        // A stream with something in it is handed to the section; an empty one is released here,
        // and the entry already stored is left alone.
        auto* program = new FMemoryStream();
        if (AFxManager::get()->writeProgram(*program, plugIn->getEffect()) > 0)
            section->setObject(kProgramKey, program);
        else
            program->release();
    }
    section->setInt(kSaveAsWaveKey, saveAsWave_ ? 1 : 0);
    section->setInt(kPreviewPortKey, previewPort_);
}

void DolbyDigitalEngine::setSampleRate(int32_t rate)
{
    CommonEngine::setSampleRate(rate);
    if (encoder_)
        encoder_->setSampleRate(double(rate));
}

void DolbyDigitalEngine::setOriginTime(double seconds)
{
    // Kept in the engine as well, because initDefaults and prepare pass it to an encoder made
    // later.
    originTime_ = seconds;
    if (encoder_)
        encoder_->setOriginTime(seconds);
}

int32_t DolbyDigitalEngine::rateMenuItem() const
{
    // The index is both the menu item and the place in kRates: 44100 gives 1. A rate outside the
    // table, such as 96000, shows as item 0 while sampleRate_ itself stays unchanged.
    for (int32_t i = 0; i < 3; ++i)
        if (kRates[i] == sampleRate_)
            return i;
    return 0;
}

int32_t DolbyDigitalEngine::bitRateItem() const
{
    // The table is in kbit/s and bitRate_ in bit/s, so the entry 448 matches 448000.
    for (int32_t i = 0; i < AC3Encoder::kBitRateCount; ++i)
        if (AC3Encoder::kBitRates[i] * 1000 == bitRate_)
            return i;
    return 0;
}

void DolbyDigitalEngine::update(CmObject* sender, int32_t hint)
{
    // The shared controls only: this engine's rate menu is its own.
    CoderEngine::update(sender, hint);
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    // The Options button acts on a nonzero value only, and it never reaches applyControl.
    if (value->getTag() == kOptionsTag) {
        if (value->getValue() != 0)
            runOptionDialog();
        return;
    }
    applyControl(value->getTag(), value->getValue());
}

void DolbyDigitalEngine::applyControl(int32_t tag, int32_t value)
{
    switch (tag) {
    case kRateMenuTag:
        // Goes through setSampleRate and not straight to the field, so that the encoder hears of
        // the new rate.
        if (value >= 0 && value < 3)
            setSampleRate(kRates[value]);
        break;
    case kBitRateTag:
        if (value >= 0 && value < AC3Encoder::kBitRateCount)
            bitRate_ = AC3Encoder::kBitRates[value] * 1000;
        break;
    case kServiceTypeTag:
        if (value >= 0 && value <= 7)
            serviceType_ = value;
        break;
    case kDialogNormTag:
        // Items count downwards from -1 dB: item 0 is -1, item 26 is -27 and item 30 is -31.
        // dialogNormItem does the reverse.
        if (value >= 0 && value <= 30)
            dialogNorm_ = -1 - value;
        break;
    case kSaveAsWaveTag: saveAsWave_ = value > 0; break;
    default: break;
    }
}

bool DolbyDigitalEngine::applySetting(const std::string& name, double value, std::string& error)
{
    // Fractions, NaN and values of a million or more are not whole. The size test comes before the
    // conversion, which would be undefined for a double beyond the range of int32_t.
    const bool whole = value == std::floor(value) && std::fabs(value) < 1e6;
    const int32_t n = whole ? int32_t(value) : 0;
    // Fills the caller's error text and answers false, so each refusal is one return and the
    // setting keeps its old value.
    auto refuse = [&](const char* range) {
        error = "\"" + name + "\" takes " + range;
        return false;
    };
    if (name == kBitRateKey) {
        const int32_t* end = AC3Encoder::kBitRates + AC3Encoder::kBitRateCount;
        if (!whole || std::find(AC3Encoder::kBitRates, end, n) == end)
            return refuse("one of the AC-3 bit rates in kbit/s: 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, "
                          "256, 320, 384, 448, 512, 576 or 640");
        // The setting is given in kbit/s but kept in bit/s: 448 becomes 448000.
        bitRate_ = n * 1000;
        return true;
    }
    if (name == kServiceTypeKey) {
        if (!whole || n < 0 || n > 7)
            return refuse("a service type from 0 to 7");
        serviceType_ = n;
        return true;
    }
    if (name == kDialogNormKey) {
        if (!whole || n < -31 || n > -1)
            return refuse("a dialog normalization from -31 to -1 dB");
        dialogNorm_ = n;
        return true;
    }
    // The name a caller gives here is the text of the control, not kSaveAsWaveKey, under which the
    // flag is stored.
    if (name == "Save as Dolby Digital Wave File") {
        if (!whole || (n != 0 && n != 1))
            return refuse("0 or 1");
        saveAsWave_ = n == 1;
        return true;
    }
    return CommonEngine::applySetting(name, value, error);
}

bool DolbyDigitalEngine::handleMessage(FMessage* message)
{
    if (!message || !message->is("FileSelector"))
        return CommonEngine::handleMessage(message);
    const auto* type = dynamic_cast<const CmString*>(message->getObject("Type"));
    // The save dialog's cancel arrives as a message. The flag outlives the dialog, and
    // exportAudioMixdown asks isCancelled before it goes on.
    if (type && CmStr(type->text()).compare("CancelClicked") == 0) {
        cancelled_ = true;
        return true;
    }
    if (isFileSelectorOk(message)) {
        runOptionDialog();
        return true;
    }
    return CommonEngine::handleMessage(message);
}

CmObject* DolbyDigitalEngine::createOptionsView(bool withIncludeAndImport)
{
    // Asking for the options view means a real export, so preview mode ends even when no view can
    // be made.
    previewMode_ = false;
    return gOptionsView ? gOptionsView(*this, withIncludeAndImport) : nullptr;
}

CmObject* DolbyDigitalEngine::createOptionDialogView()
{
    return encoder_ && gEncoderView ? gEncoderView(*this) : nullptr;
}

bool DolbyDigitalEngine::runOptionDialog()
{
    // Without an installed runner the inherited options dialog is used instead.
    if (!gDialogRunner)
        return runOptionsDialog();
    CmObject* view = createOptionDialogView();
    if (!view)
        return false;
    // One dialog at a time: the button that opens it waits.
    retain();
    UValue* button = getControlValue(kOptionsButton);
    if (button)
        button->setEnabled(false);
    // Blocks until the dialog is answered. The retain above keeps the engine alive if its other
    // owners let go of it meanwhile.
    const bool ok = gDialogRunner(*this, view);
    setOptionDialog(nullptr);
    // The button is looked up again instead of reusing the earlier pointer, since the controls may
    // have changed while the dialog ran.
    if ((button = getControlValue(kOptionsButton)))
        button->setEnabled(true);
    release();
    return ok;
}

const FFileType* DolbyDigitalEngine::getFileType() const { return AC3FileHandler::getFileType(0); }

std::string DolbyDigitalEngine::targetFor(const std::string& path, bool asWave)
{
    if (!asWave)
        return path;
    // Only the last extension is replaced, so "Mix.v2.ac3" becomes "Mix.v2.wav".
    std::filesystem::path p(path);
    p.replace_extension(".wav");
    return p.string();
}

std::vector<uint8_t> DolbyDigitalEngine::burst(const uint8_t* frame, int32_t bytes)
{
    // The buffer always has the full burst size; a frame that cannot be wrapped gives an empty
    // vector, not a partly filled one.
    std::vector<uint8_t> out(static_cast<size_t>(AC3FileHandler::kBurstBytes));
    if (!AC3FileHandler::burst(frame, bytes, out.data()))
        out.clear();
    return out;
}

bool DolbyDigitalEngine::prepare(const FNPath& path)
{
    // An export still open from an earlier call is dropped without being committed.
    if (isOpen())
        close(false);
    lastError_.clear();
    // The encoder can be missing here when initDefaults was never called, as on a fresh copy of an
    // engine. It then needs the rate and origin time that were set before it existed.
    if (!encoder_ && (encoder_ = AC3PlugInEncoderUnit::makeForExport())) {
        encoder_->setSampleRate(double(sampleRate_));
        encoder_->setOriginTime(originTime_);
    }
    if (!encoder_) {
        lastError_ = "the AC-3 encoder module \"ac3encoder\" is not installed";
        return false;
    }
    if (sampleSize_ != 2 && sampleSize_ != 4) {
        lastError_ = "AC-3 export takes 16-bit or floating-point samples";
        return false;
    }
    // The settings are checked before the path is touched, so a refused combination creates no
    // file. An empty text means they are accepted.
    const AC3Encoder::Settings settings {sampleRate_, numChannels_, bitRate_, serviceType_, dialogNorm_};
    lastError_ = AC3Encoder::checkSettings(settings);
    if (!lastError_.empty())
        return false;
    FNPath target(path);
    if (previewMode_) {
        if (!target.setLocation(FNPath::kTemporaryFolder, nullptr, true)) {
            lastError_ = "no private temporary folder for the preview";
            return false;
        }
        target.setName(kPreviewName);
    } else {
        const std::string given = path.nativePath();
        // An empty path, a trailing slash or an existing folder names no file, and is refused
        // before the base class tries to open it.
        if (given.empty() || given.back() == '/' || std::filesystem::is_directory(given)) {
            lastError_ = "no file name to export to";
            return false;
        }
        if (saveAsWave_)
            target = FNPath(targetFor(given, true).c_str(), kPathFile);
    }
    // One file of one 32-bit float channel: each block carries one channel, the channel
    // count travels as "MaxChannel".
    const bool split = split_;
    // The base class must see one 4-byte channel while it opens the file, so the real format is
    // set aside and put back below. streamChannels_ carries the true count to prepareFile, because
    // numChannels_ reads 1 during the call.
    const int32_t channels = numChannels_;
    sourceSampleSize_ = sampleSize_;
    streamChannels_ = channels;
    split_ = false;
    numChannels_ = 1;
    sampleSize_ = 4;
    const bool ok = CommonEngine::prepare(target);
    // Restored before the result is tested, so a failed prepare does not leave the engine in mono.
    split_ = split;
    numChannels_ = channels;
    sampleSize_ = sourceSampleSize_;
    if (!ok) {
        // A more exact message set on the way is kept; next comes the encoder's own, and the
        // general text is the last resort.
        if (lastError_.empty())
            lastError_ = encoder_->getLastError().empty() ? "cannot write \"" + target.nativePath() + "\""
                                                          : encoder_->getLastError();
        return false;
    }
    unsigned8_ = false;
    float_ = sourceSampleSize_ == 4;
    // The next split block must begin with channel 0. The length -1 matches no block and is
    // replaced by the first channel's frame count.
    nextChannel_ = 0;
    blockFrames_ = -1;
    importToPool_ = false;
    importToTrack_ = false;
    return true;
}

bool DolbyDigitalEngine::prepareFile(AudioFile& file)
{
    if (!encoder_)
        return false;
    // Changes made through the setters or controls since the last load reach the encoder here,
    // before any audio does.
    encoder_->setProgram({bitRate_, serviceType_, dialogNorm_});
    file.setSampleType(kSampleFloat);
    file.setBitsPerSample(32);
    file.setNumChannels(1);
    file.setBigEndian(littleEndian_ ? 0 : 1);
    // The file's attribute gets a reference of its own; the engine's stays separate and is
    // released in the destructor.
    encoder_->retain();
    file.setObjectAttribute(AC3EncoderUnit::kAttribute, encoder_);
    // The render writes the engine's channels: the block is whole after the last of them.
    file.setIntAttribute("MaxChannel", std::min(streamChannels_, AC3FileHandler::kWriteChannels));
    if (!previewMode_)
        file.setIntAttribute("AddWaveHeader", saveAsWave_ ? 1 : 0);
    file.setIntAttribute("PreviewMode", previewMode_ ? 1 : 0);
    return true;
}

bool DolbyDigitalEngine::writeChannel(int32_t channel, const float* samples, int32_t count)
{
    AudioFile* file = getFile(0);
    if (!file)
        return false;
    // The channel must be set before the write, because the handler reads it to know whose samples
    // these are. A short write counts as failure.
    file->setIntAttribute("Channel", channel);
    return file->writeFrames(count, samples) == count;
}

int32_t DolbyDigitalEngine::encode(int16_t channel, int32_t byteCount, void* data)
{
    if (!isOpen() || !getFile(0) || byteCount < 0 || (!data && byteCount > 0))
        return -1;
    // An empty block has nothing to add (and an empty write would flush the encoder).
    if (byteCount == 0)
        return 0;
    // Bytes for one frame as the caller delivers them. Split 16-bit data has width 2, so 1024
    // bytes are 512 frames; six interleaved float channels have width 24, so 4800 bytes are 200
    // frames.
    const int32_t width = split_ ? sourceSampleSize_ : sourceSampleSize_ * numChannels_;
    // Interleaved data carries all channels at once and is accepted only as channel 0.
    if (split_ ? channel < 0 || channel >= numChannels_ : channel != 0)
        return -1;
    const int32_t frames = byteCount / width;
    // Split blocks come channel by channel in increasing order, all of one length.
    if (split_ && (channel != nextChannel_ || (channel > 0 && frames != blockFrames_)))
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Reads one sample by its index in the block, not by byte. The memcpy avoids any demand on the
    // alignment of the caller's buffer. 16-bit values are scaled to floats: 16384 gives 0.5 and
    // -32768 gives -1.0.
    auto sample = [&](int64_t index) {
        if (sourceSampleSize_ == 4) {
            float f;
            std::memcpy(&f, bytes + index * 4, 4);
            return f;
        }
        int16_t s;
        std::memcpy(&s, bytes + index * 2, 2);
        return float(s) / 32768.0f;
    };
    bool ok = true;
    // Split floats are already in the form the file takes and go through without a copy; the other
    // two cases build one channel at a time in scratch_.
    if (split_ && sourceSampleSize_ == 4) {
        ok = writeChannel(channel, static_cast<const float*>(data), frames);
    } else if (split_) {
        scratch_.resize(size_t(frames));
        for (int32_t i = 0; i < frames; ++i)
            scratch_[size_t(i)] = sample(i);
        ok = writeChannel(channel, scratch_.data(), frames);
    } else {
        scratch_.resize(size_t(frames));
        // Picks each channel out of the interleaved frames: with six channels, frame 3 of channel
        // 2 is sample 3 * 6 + 2 = 20. Channels go in increasing order, since the handler encodes
        // after the last one.
        for (int32_t c = 0; c < numChannels_ && ok; ++c) {
            for (int32_t i = 0; i < frames; ++i)
                scratch_[size_t(i)] = sample(int64_t(i) * numChannels_ + c);
            ok = writeChannel(c, scratch_.data(), frames);
        }
    }
    if (!ok) {
        lastError_ = "the AC-3 stream could not be encoded or written";
        return -1;
    }
    if (split_) {
        // The first channel's length becomes the rule for the rest of the block. After the last
        // channel the position returns to 0: with six channels it runs 1, 2, 3, 4, 5, 0.
        blockFrames_ = frames;
        nextChannel_ = channel + 1 < numChannels_ ? channel + 1 : 0;
    }
    // Counts whole frames in the caller's format, not the 32-bit floats that were written.
    const int32_t taken = frames * width;
    bytesWritten_ += taken;
    return taken;
}

bool DolbyDigitalEngine::close(bool commit)
{
    // Read before the base class closes the file, so that a close with nothing open reports no
    // error.
    const bool wasOpen = isOpen();
    // Nonzero means that a split block was begun but not completed. The file is then dropped,
    // because the handler never received the channel that triggers its encoding.
    if (commit && wasOpen && split_ && nextChannel_ != 0) {
        lastError_ = "the last block lacks channels";
        CommonEngine::close(false);
        return false;
    }
    const bool ok = CommonEngine::close(commit);
    if (wasOpen && commit && !ok && lastError_.empty())
        lastError_ = "the AC-3 file could not be finished";
    return ok;
}

void registerDolbyDigitalEngineClasses()
{
    registerClass<DolbyDigitalEngine>(CommonEngine::classRecord(), &createDefaultInstance<DolbyDigitalEngine>);
    // Being static, the hook is made once however often this function is called.
    static FInitializer hook(&DolbyDigitalEngine::startUp, "DolbyDigitalEngine");
}

} // namespace lumetra
