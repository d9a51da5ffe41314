/*
 * Runs a mixdown export from a range and a chosen coder engine to finished files. run, renderRange
 * and runHeadless all end in render, which checks the request, opens the file through the engine,
 * sets up converters and buffers, drives the transport and lets the deck render while the
 * callbacks of MixdownRender write. Afterwards it puts deck and transport back, closes the engine
 * and leaves the outcome in last_. Only one export can run at a time, because the callbacks reach
 * their state through a process-wide pointer.
 */
#include "project/export/PAudioExport.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "model/MControllerHooks.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"
#include "engine/offline/OfflineRender.h"
#include "engine/streaming/DiskIo.h"
#include "project/export/AudioExportDeck.h"
#include "project/export/CoderEngine.h"
#include "project/export/MixdownRender.h"
#include "project/export/TemporaryOutput.h"
#include "project/export/WaveEngine.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace lumetra {

namespace {

constexpr const char* kSection = "PAudioExport";
constexpr const char* kPathKey = "Export Path";
// In samples: at 44100 Hz, exports of up to about 2.3 seconds show no progress bar.
constexpr int64_t kProgressThreshold = 100000;

int64_t toSamples(const TTime& time, double rate)
{
    // Adding 0.5 before truncation rounds to the nearest sample: 0.3333 s at 44100 Hz is 14698.53
    // and becomes 14699.
    return int64_t(time.convertInto(TTimeDomain(kDomainSamples, rate)) + 0.5);
}

void runIdlePass()
{
    // One round of pending work, through the controller when there is a user interface and through
    // the hook when there is none.
    if (UController* controller = UController::getController())
        controller->idle();
    else
        MControllerIdleHook::instance().serveHeadlessPass();
}


// The format must take exactly one string. The first call only measures, the second writes; a
// format error gives an empty text. The extra byte passed as size is the string's own terminator.
std::string formatText(const char* format, const std::string& argument)
{
    const int n = std::snprintf(nullptr, 0, format, argument.c_str());
    std::string out(size_t(std::max(n, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, argument.c_str());
    return out;
}

std::string progressLine(const FFileType& type, uint32_t rate, int32_t bytes, int32_t channels, bool split)
{
    // Declared outside the branch because layout may point into it until the line is put together.
    char count[32];
    const char* layout = channels == 1 ? tr("Mono") : channels == 2 ? tr("Stereo") : nullptr;
    if (!layout) {
        std::snprintf(count, sizeof count, tr("%d channels"), channels);
        layout = count;
    }
    const char* mode = channels > 1 ? (split ? tr("Channel Split") : tr("Interleaved")) : "";
    char line[512];
    std::snprintf(line, sizeof line, "%s / %.3f kHz / %d bits / %s %s", type.getDescription(), double(rate) / 1000.0,
                  bytes * 8, layout, mode);
    return line;
}

// Puts the process-wide state back on every way out of a run.
class RunScope {
public:
    explicit RunScope(ExportRenderState* state)
    {
        // Starts from a cleared flag; the progress callback raises it during the render.
        setExportRenderRunning(false);
        setCurrentExportState(state);
    }
    ~RunScope()
    {
        setCurrentExportState(nullptr);
        setExportRenderRunning(false);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// The message is translated here, so callers pass the untranslated text. Null leaves it empty for
// callers that build their own.
MixdownExportResult failure(MixdownExportStatus status, const char* message)
{
    MixdownExportResult r;
    r.status = status;
    r.message = message ? tr(message) : "";
    return r;
}

} // namespace

// --- EngineInfo ---------------------------------------------------------------------------

EngineInfo::EngineInfo(CoderEngine* e, const FFileType* type) : engine(e), fileType(type), owns_(true)
{
    // Takes a reference of its own; the caller keeps the one it came with.
    if (engine)
        engine->retain();
}

EngineInfo::EngineInfo(const EngineInfo& other)
    : FShared(other), engine(other.engine), fileType(other.fileType), optionsView(other.optionsView)
{
}

EngineInfo::~EngineInfo()
{
    // A copy shares the entry's references and releases none of them.
    if (!owns_)
        return;
    if (optionsView)
        optionsView->release();
    if (engine)
        engine->release();
}

CmObject* EngineInfo::create(CmObject*) { return new EngineInfo(); }

// --- PAudioExport ---------------------------------------------------------------------------

PAudioExport::PAudioExport()
{
    // The list holds its own reference to each entry, which is why addEngine gives up its own
    // after adding.
    engines_.setOwnershipMode(CmContainer::kModeShared);
    loadExportPath();
}

PAudioExport::PAudioExport(const PAudioExport& other)
    : FShared(other), path_(other.path_), selected_(other.selected_), engines_(other.engines_)
{
}

PAudioExport::~PAudioExport() { engines_.removeAll(); }

CmObject* PAudioExport::create(CmObject*) { return new PAudioExport(); }

bool PAudioExport::write(FArchive& archive) { return archive.writeObject(&path_, false); }

bool PAudioExport::read(FArchive& archive)
{
    CmObject* object = archive.readObject("FNPath", false);
    auto* path = dynamic_cast<FNPath*>(object);
    if (path)
        path_ = *path;
    // The path was copied, so the archive's object can go, whatever its type. After this the
    // pointer only tells whether the read worked, and a failed read keeps the old path.
    if (object)
        object->release();
    return path != nullptr;
}

void PAudioExport::loadExportPath()
{
    if (auto* stored = dynamic_cast<FNPath*>(FDefaultPool::getObject(kSection, kPathKey, "FNPath", 0)))
        path_ = *stored;
}

bool initExportDefaults()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (section && section->isEmpty())
        section->setObject(kPathKey, new FNPath());
    return true;
}

EngineInfo* PAudioExport::getSelectedEngine()
{
    // Without an explicit choice the first engine added becomes the selection, and stays it.
    if (!selected_ && engines_.getCount() > 0)
        selected_ = dynamic_cast<EngineInfo*>(engines_.at(0));
    return selected_;
}

void PAudioExport::selectEngineByFileType(const FFileType& type)
{
    CmLinkedListIterator it(engines_);
    while (CmObject* object = it.next()) {
        auto* info = dynamic_cast<EngineInfo*>(object);
        // Types are compared by description text, not by address. Without a match the current
        // selection stays.
        if (info && info->fileType && std::string(info->fileType->getDescription()) == type.getDescription()) {
            selected_ = info;
            return;
        }
    }
}

// Takes over the caller's reference: the entry retains the engine, then the caller's reference is
// released. The returned entry is borrowed and lives as long as the list holds it.
EngineInfo* PAudioExport::addEngine(CoderEngine* engine)
{
    if (!engine)
        return nullptr;
    auto* info = new EngineInfo(engine, engine->getFileType());
    engine->release();
    engines_.addLast(info);
    info->release();
    return info;
}

bool PAudioExport::run()
{
    TGTransport& transport = TGTransport::instance();
    const double rate = double(transport.getSampleRate());
    const bool ok = render(toSamples(transport.getLeftLocator(), rate), toSamples(transport.getRightLocator(), rate),
                           true, nullptr);
    return ok;
}

// Renders without the extras of run: no idle passes, no import into the project, and a space check
// that ignores compression.
bool PAudioExport::renderRange(const TTime& start, const TTime& end)
{
    const double rate = double(TGTransport::instance().getSampleRate());
    return render(toSamples(start, rate), toSamples(end, rate), false, nullptr);
}

// False means a failure the caller should report from last_. True also covers a user's stop and a
// full disk announced by an alert, so last_.status, not the return value, tells whether files were
// written.
bool PAudioExport::render(int64_t start, int64_t end, bool withFiles, const std::atomic<bool>* externalAbort)
{
    last_ = MixdownExportResult{};
    // Must come before the RunScope below, which would replace the running export's state pointer
    // and clear it on leaving.
    if (currentExportState()) {
        last_ = failure(MixdownExportStatus::kBusy, "Another export is running.");
        return false;
    }
    AudioExportDeck& deck = audioExportDeck();
    auto state = std::make_unique<ExportRenderState>();
    // Declared after the state, so it is destroyed first and the global pointer never outlives
    // what it points to.
    RunScope scope(state.get());
    state->deck = &deck;
    state->externalAbort = externalAbort;

    TGTransport& transport = TGTransport::instance();
    const int32_t projectRate = int32_t(transport.getSampleRate());
    state->remaining = end - start;
    if (state->remaining <= 0 || projectRate <= 0) {
        last_ = failure(MixdownExportStatus::kEmptyRange, "The export range is empty.");
        return false;
    }
    EngineInfo* info = getSelectedEngine();
    CoderEngine* engine = info ? info->engine : nullptr;
    if (!engine) {
        last_ = failure(MixdownExportStatus::kUnknownFileType, "No export format is chosen.");
        return false;
    }
    // The tables of the render are checked before anything is opened.
    const int32_t engineChannels = engine->getNumChannels();
    uint32_t mask = 0;
    std::vector<int32_t> order;
    const int32_t speakers = deck.getSpeakerArrangement(mask, order);
    if (engineChannels < 1 || engineChannels > ExportRenderState::kConverters ||
        speakers > ExportRenderState::kBuffers) {
        last_ = failure(MixdownExportStatus::kTooManyChannels,
                        "The export supports at most 8 file channels and 16 speakers.");
        return false;
    }
    // -1 marks effects that are switched off; only a latency above 0 lengthens the render.
    const int32_t latency = engine->wantsEffects() ? deck.getMasterInsertLatency() : -1;
    const int64_t renderEnd = end + std::max(latency, 0);
    // The render request carries its positions in 32 bits, and the lengthened end must fit too. At
    // 48 kHz the limit is about 12.4 hours.
    if (start < 0 || renderEnd > std::numeric_limits<int32_t>::max()) {
        last_ = failure(MixdownExportStatus::kRangeTooLong, "The export range is too long.");
        return false;
    }

    // The transport goes back here on every way out below.
    // Where it is to be: a locate still queued is taken over by the render's own.
    const TTime position(gSecondsDomain, transport.getTargetSeconds());
    transport.stop();
    state->engine = engine;
    // Opens the output. From here on every way out has to close the engine, with false to discard
    // what was written.
    if (!engine->prepare(path_)) {
        last_ = failure(MixdownExportStatus::kOpenFailed, "The export file could not be created.");
        return false;
    }
    const int32_t bytes = engine->getSampleSize();
    const uint32_t engineRate = uint32_t(engine->getSampleRate());
    state->engineChannels = engineChannels;
    state->bytesPerSample = bytes;
    state->projectRate = projectRate;
    state->engineRate = engineRate;
    state->progressStart = start;
    state->progressEnd = end;
    const double deckRate = deck.getDeckSampleRate();
    state->deckRate = deckRate > 0.0 ? deckRate : double(projectRate);
    // Never more than the file has channels, nor more than the master delivers.
    state->outputChannels = 2;
    if (engineChannels > 2)
        state->outputChannels =
            std::min({speakers > 0 ? speakers : 2, engineChannels, std::max(2, deck.getMasterChannelCount())});

    const double ratio = withFiles ? engine->getCompressionRatio() : 1.0;
    // An estimate with 5% to spare. 441000 frames from 44100 to 48000 Hz, stereo at 2 bytes and
    // ratio 1, need 480000 * 4 * 1.05 = 2016000 bytes. A ratio of 0 or less counts as 1.
    const double needed = double(state->remaining) * double(engineRate) * double(bytes) * 1.05 *
                          double(engineChannels) / (double(projectRate) * (ratio > 0.0 ? ratio : 1.0));
    uint64_t freeBytes = 0;
    // If the volume cannot be queried, the export goes on without this check.
    if (fsmeta::volumeSpace(folderOfPath(path_.nativePath()).c_str(), freeBytes) && double(freeBytes) < needed) {
        dialogs::alertBackend().run({dialogs::AlertKind::note, tr("Not enough space on disk available for export!"),
                                     {tr("OK")}, ""});
        engine->close(false);
        transport.relocate(position);
        last_ = failure(MixdownExportStatus::kNotEnoughSpace, "Not enough space on disk available for export!");
        // The alert has already told the user, so this is not returned as a failure to report
        // again.
        return true;
    }

    MixdownRenderRequest request;
    request.progressCallback = &exportRenderProgress;
    request.startSample = int32_t(start);
    request.endSample = int32_t(end);
    request.projectSampleRate = projectRate;

    // One single-channel converter per file channel, from 32-bit float in native byte order at the
    // project's rate to the engine's sample format and rate.
    for (int32_t c = 0; c < engineChannels; ++c) {
        auto* converter = new AudioConverter(1);
        AudioSampleFormat source;
        source.sampleRate = float(projectRate);
        source.bytesPerFrame = 4;
        source.bitsPerSample = 32;
        source.sampleType = kSampleFloat;
        source.byteOrder = std::endian::native == std::endian::big ? 1 : 0;
        source.numChannels = 1;
        AudioSampleFormat target;
        target.sampleRate = float(engineRate);
        target.bytesPerFrame = int16_t(bytes);
        target.bitsPerSample = int16_t(8 * bytes);
        target.sampleType = engine->isUnsigned8() ? kSampleUnsigned : engine->isFloat() ? kSampleFloat : kSampleSigned;
        target.byteOrder = engine->isLittleEndian() ? 0 : 1;
        target.numChannels = 1;
        converter->setSourceFormat(source);
        converter->setTargetFormat(target);
        // The state owns the converter from here and releases it on every way out.
        state->converters[c] = converter;
    }
    // Comes after the engine, channel count, sample size and rates are in the state, because the
    // buffer sizes derive from them. A block size of 0 fails here.
    if (!state->allocate(deck.getBlockSize())) {
        engine->close(false);
        transport.relocate(position);
        last_ = failure(MixdownExportStatus::kRenderFailed, "The audio engine is not running.");
        return false;
    }

    dialogs::ProgressBackend* progress = nullptr;
    if (end - start > kProgressThreshold) {
        progress = &dialogs::progressBackend();
        const char* name = path_.getName();
        // begin needs a matching end, which follows after the render; there is no return in
        // between.
        progress->begin({formatText(tr("Export Audio: %s"), name ? name : ""), true, true, false});
        // A path not written yet has no type of its own: the engine's then.
        const FFileType& pathType = path_.getFileType();
        const FFileType* type = *pathType.getDescription() || !engine->getFileType() ? &pathType : engine->getFileType();
        progress->setText(progressLine(*type, engineRate, bytes, engineChannels, engine->isSplit()));
        progress->setFraction(0.0);
        state->progressDialog = progress;
    }

    // Whatever is switched off here is switched back on after the render under the same
    // conditions, so the two places must change together.
    if (!engine->wantsAutomation())
        deck.setAutomationRead(false);
    if (!engine->wantsEffects()) {
        deck.setGlobalEffectsEnabled(false);
        deck.setMasterInsertEffectsEnabled(false);
    } else if (latency > 0) {
        // The master arrives late by the latency, so the render runs that much longer and the same
        // amount is dropped at the start. The file keeps the length of the chosen range.
        request.endSample = int32_t(renderEnd);
        state->remaining += latency;
        // The latency is in project frames; the skipped bytes are the engine's.
        const int64_t engineFrames = int64_t(std::llround(double(latency) * double(engineRate) / double(projectRate)));
        // 1000 frames of latency from 44100 to 48000 Hz are 1088 engine frames. At 2 bytes that is
        // 4352 bytes for interleaved stereo, or 2176 per channel for split files, where the tap
        // applies the skip to each channel separately.
        state->skipBytes = engineFrames * bytes * (engine->isSplit() || engineChannels == 1 ? 1 : engineChannels);
    }
    // The list remembers which were armed, so that exactly these are armed again afterwards.
    const std::vector<int32_t> armed = deck.disarmRecording();

    // Set before the locate and the start, so that both already run under the export's control and
    // not the timer's.
    transport.setState(TTransport::kDrivenFromOutside);
    const TTime from(TTimeDomain(kDomainSamples, double(projectRate)), double(start));
    transport.relocate(from);
    if (withFiles)
        runIdlePass();
    transport.start();
    if (withFiles)
        runIdlePass();

    // Returns when the whole range is done or the render has stopped; the progress callback and
    // the tap are called meanwhile.
    int32_t result = deck.render(request);
    // A file that stopped reading (or did not open) was mixed as silence: the render failed.
    int32_t readError = 0;
    const std::string unread = result == kRenderReadFailed ? deck.unreadFile(&readError) : std::string();
    // Real-time processing is back while the master's tap stays on until further below: a
    // block the audio thread taps meanwhile writes nothing, whatever a failed render left
    // to go (the render's end signal said so already; this covers a deck that gives none).
    // The converters and the engine go only once the tap is off.
    state->finished.store(true, std::memory_order_relaxed);
    const bool aborted = state->abort.load() != 0;
    // A stop overrides whatever the render returned, so the close below discards the file.
    if (aborted)
        result = 0;

    deck.rearmRecording(armed);
    // Stopped and put back while still driven from here, so both run now: queued for the
    // timer, the transport would read as started until its next tick, and whatever looked
    // at it meanwhile (a channel change that cues again) would start it once more.
    transport.stop();
    transport.relocate(position);
    transport.setState(0);
    setExportRenderRunning(false);
    if (!engine->wantsAutomation())
        deck.setAutomationRead(true);
    if (!engine->wantsEffects()) {
        deck.setGlobalEffectsEnabled(true);
        deck.setMasterInsertEffectsEnabled(true);
    }
    deck.setMasterTap(false, nullptr, 0);
    if (progress)
        progress->end();

    // Only a whole render takes the targets' places; anything else leaves them as they were.
    const bool closeFailed = !engine->close(result > 0) && result > 0;
    if (closeFailed)
        result = -1;
    std::vector<FNPath> files;
    if (result > 0)
        for (int32_t i = 0; const FNPath* path = engine->getExportedPath(i); ++i) {
            files.push_back(*path);
            if (!engine->isSplit())
                break;
        }

    // Has to come before the tests of result, which is 0 after a stop and would be reported as an
    // engine that is not running.
    if (aborted) {
        last_ = failure(state->error ? MixdownExportStatus::kWriteFailed : MixdownExportStatus::kAborted,
                        state->error ? "The export file could not be written." : "The export was stopped.");
        // A user's stop shows no further message. A write error (a full disk) stopped the
        // export too, but the user must hear that no file was written.
        return state->error == 0;
    }
    if (result == kRenderReadFailed) {
        last_ = failure(MixdownExportStatus::kReadFailed, nullptr);
        // Room for the longest path plus the translated text around it; snprintf cuts anything
        // longer.
        char message[DiskIo::kMaxPath + 400];
        if (readError > 0)
            std::snprintf(message, sizeof message, tr("The audio file \"%s\" could not be read (%s): the mixdown was not written."),
                          unread.c_str(), std::strerror(readError));
        else
            std::snprintf(message, sizeof message, tr("The audio file \"%s\" could not be read: the mixdown was not written."),
                          unread.c_str());
        last_.message = message;
        return false;
    }
    if (result <= 0) {
        last_ = failure(closeFailed ? MixdownExportStatus::kWriteFailed : MixdownExportStatus::kRenderFailed,
                        closeFailed   ? "The export file could not be put in place."
                        : result == 0 ? "The audio engine is not running."
                                      : "The audio engine could not render the mixdown.");
        return false;
    }
    last_.status = MixdownExportStatus::kDone;
    // bytesWritten covers all channels, silent ones included: 1920000 bytes of 16-bit stereo are
    // 480000 frames. The lower limit of 1 rules out a division by zero.
    last_.frames = state->bytesWritten / std::max(1, bytes * engineChannels);
    last_.rate = int32_t(engine->getSampleRate());
    last_.bits = engine->getSampleSize() * 8;
    // Split files hold one channel each, whatever the engine's total.
    last_.channels = engine->isSplit() ? 1 : engine->getNumChannels();
    for (const FNPath& path : files)
        last_.files.push_back(path.nativePath());
    if (withFiles) {
        if (engine->importsToTrack()) {
            const TTime left = transport.getLeftLocator();
            insertAsNewTracks(files, &left);
        } else if (engine->importsToPool()) {
            importToPool(files);
        }
    }
    return true;
}

bool PAudioExport::insertAsNewTracks(const std::vector<FNPath>& files, const TTime*)
{
    MRoot* root = MProject::instance().getActiveRoot();
    if (!root || !root->getPool() || files.empty())
        return false;
    // The new tracks are made by the project window's "Insert" edit action; without a
    // project window (none exists headless) nothing is inserted.
    return false;
}

bool PAudioExport::importToPool(const std::vector<FNPath>& files)
{
    MRoot* root = MProject::instance().getActiveRoot();
    PPool* pool = root ? root->getPool() : nullptr;
    if (!pool)
        return false;
    bool ok = true;
    for (const FNPath& file : files) {
        auto* path = new FNPath(file);
        // A file the pool already uses is left alone and does not count as a failure.
        if (!pool->usesFile(path)) {
            auto* clip = new PAudioClip(path);
            clip->setMediaFlags(PMediaDescriptor::kCreated, true);
            // addMedia stands before ok, so the remaining files are still added after one has
            // failed.
            ok = pool->addMedia(clip) != nullptr && ok;
            clip->release();
        }
        path->release();
    }
    return ok;
}

// --- Headless ------------------------------------------------------------------------------

MixdownExportResult PAudioExport::runHeadless(const MixdownExportOptions& options)
{
    if (options.path.empty())
        return failure(MixdownExportStatus::kOpenFailed, "No export file is given.");
    auto* job = new PAudioExport();
    job->setPath(FNPath(options.path.c_str(), kPathFile));
    uint32_t mask = 0;
    std::vector<int32_t> order;
    int32_t speakers = audioExportDeck().getSpeakerArrangement(mask, order);
    // Without a known arrangement, stereo is assumed.
    if (speakers <= 0)
        speakers = 2;
    const int32_t n = FComponentManager::countComponents(CoderEngine::kCategory);
    for (int32_t i = 0; i < n; ++i) {
        const char* name = FComponentManager::getComponentName(CoderEngine::kCategory, i);
        auto* engine = dynamic_cast<CoderEngine*>(FComponentManager::createComponent(job, CoderEngine::kCategory, name));
        if (!engine)
            continue;
        engine->setMaxChannels(speakers);
        const FFileType* type = engine->getFileType();
        // Only the engine of the type asked for prepares itself: the others' codec modules
        // (and the libraries they bring) stay unloaded.
        if (!type || options.fileType != type->getDescription() || !engine->initDefaults()) {
            engine->release();
            continue;
        }
        // The options give the format over the stored settings, at the project's rate;
        // the export dialog's stored choices are not written.
        engine->setNumChannels(options.channels);
        engine->setSampleSize(options.sampleSize);
        engine->setSampleRate(int32_t(std::lround(TGTransport::instance().getSampleRate())));
        engine->setSplit(false);
        engine->setOriginTime(options.start.convertInto(gSecondsDomain));
        for (const auto& [name, value] : options.settings) {
            std::string why;
            // The first setting the engine refuses ends the job, with the engine's own reason as
            // the message.
            if (!engine->applySetting(name, value, why)) {
                engine->release();
                job->release();
                return failure(MixdownExportStatus::kBadSetting, why.c_str());
            }
        }
        // The job's tags, not the tag dialog's stored defaults: a field nobody gave is none.
        if (std::string why; !engine->applyTags(options.tags, why)) {
            engine->release();
            job->release();
            return failure(MixdownExportStatus::kBadSetting, why.c_str());
        }
        // The engines take 4-byte samples only as floating point.
        if (options.sampleSize == 4 && !options.floatSamples) {
            engine->release();
            job->release();
            return failure(MixdownExportStatus::kUnknownFileType, "32-bit samples are written only as floating point.");
        }
        // The cast alone would also accept classes derived from WaveEngine; the comparison of
        // names limits the speaker layout to that exact class.
        if (auto* wave = dynamic_cast<WaveEngine*>(engine); wave && std::strcmp(engine->getClassName(), "WaveEngine") == 0)
            wave->setChannelLayout(mask, order.data(), int32_t(order.size()));
        // The job owns the engine from here, so releasing the job is enough.
        job->setSelectedEngine(job->addEngine(engine));
        break;
    }
    MixdownExportResult result;
    if (!job->getSelectedEngine()) {
        result = failure(MixdownExportStatus::kUnknownFileType, nullptr);
        result.message = formatText(tr("No export format writes \"%s\"."), options.fileType);
    } else {
        const double rate = double(TGTransport::instance().getSampleRate());
        // The return value is not needed: last_ holds the status in every case and is copied
        // before the job is released.
        job->render(toSamples(options.start, rate), toSamples(options.end, rate), false, options.abort);
        result = job->getLastResult();
    }
    job->release();
    return result;
}

void registerAudioExportClasses()
{
    registerClass<EngineInfo>(FShared::classRecord(), &createDefaultInstance<EngineInfo>);
    registerClass<PAudioExport>(FShared::classRecord(), &createDefaultInstance<PAudioExport>);
    // Created once, on the first call; it registers the function that stores an empty default
    // path.
    static FInitializer defaults(&initExportDefaults, "PAudioExport");
}

} // namespace lumetra
