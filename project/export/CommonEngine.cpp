/*
 * Writes a rendered mixdown to audio files, one interleaved file or one mono file per channel,
 * through the handler each AudioFile carries. prepare() checks the settings and creates every file
 * under a temporary name, encode() appends blocks to the file picked by channel index, and close()
 * finishes the headers and then commits or discards the whole set. files_ and open_ carry the
 * state between these calls, and encode() refuses blocks unless prepare() has succeeded. The rest
 * translates option menu items to settings and back, and gives derived engines helpers for 16-bit
 * formats, tags and menu values.
 */
#include "project/export/CommonEngine.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "project/export/TemporaryOutput.h"
#include "ui/controls/UValue.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace lumetra {

namespace {
// A write of a megabyte costs the system a third of what the same bytes cost in 16-KB
// pieces (its page cache takes them in larger pages).
constexpr int64_t kStreamedWriteBuffer = int64_t(1) << 20;
} // namespace

// One file being written, with its temporary name and the data bytes it has taken so far. The
// destructor body runs before the members are destroyed, so the file is closed while `temporary`
// still exists. close() nulls `file` after releasing it, which keeps this destructor from
// releasing it twice.
struct CommonEngine::Output {
    TemporaryOutput temporary;
    AudioFile* file = nullptr;
    int64_t bytes = 0;

    ~Output()
    {
        if (file) {
            file->close();
            file->release();
        }
    }
};

CommonEngine::CommonEngine() = default;

// A copy takes the settings; files belong to one export and are not copied.
CommonEngine::CommonEngine(const CommonEngine& other) : CoderEngine(other) {}

CommonEngine::~CommonEngine()
{
    // An export that was never finished leaves nothing behind.
    if (open_)
        close(false);
    // close(false) has already cleared open_, so shutdown() does not reach finish() here. In the
    // other order an unfinished export would be committed.
    shutdown();
}

void CommonEngine::update(CmObject* sender, int32_t hint)
{
    CoderEngine::update(sender, hint);
    if (auto* value = dynamic_cast<UValue*>(sender))
        applyMenu(value->getTag(), value->getValue());
}

// Items outside a menu's table change nothing, which matters because rateItem() can answer one
// past the end. Resolution is stored in bytes: item 2 is 24 bits, so sampleSize_ becomes 3.
void CommonEngine::applyMenu(int32_t tag, int32_t item)
{
    switch (tag) {
    case kRateTag:
        if (item >= 0 && item < int32_t(std::size(kRates)))
            sampleRate_ = kRates[item];
        break;
    case kResolutionTag:
        if (item >= 0 && item < int32_t(std::size(kResolutions)))
            sampleSize_ = kResolutions[item] / 8;
        break;
    case kChannelsTag:
        switch (item) {
        case 0: split_ = false, numChannels_ = 1; break;
        case 1: split_ = true, numChannels_ = 2; break;
        case 2: split_ = false, numChannels_ = 2; break;
        case 3: split_ = true, numChannels_ = maxChannels_; break;
        case 4: split_ = false, numChannels_ = maxChannels_; break;
        default: break;
        }
        break;
    default: break;
    }
}

// Mono is tested first, so a single channel shows item 0 even when split_ is set. Any count other
// than 1 or 2 shows as the "all channels" item: 6 channels give 3 when split and 4 when
// interleaved.
int32_t CommonEngine::channelsItem() const
{
    if (numChannels_ == 1)
        return 0;
    if (split_)
        return numChannels_ == 2 ? 1 : 3;
    return numChannels_ == 2 ? 2 : 4;
}

int32_t CommonEngine::resolutionItem() const
{
    for (int32_t i = 0; i < int32_t(std::size(kResolutions)); ++i)
        if (kResolutions[i] == sampleSize_ * 8)
            return i;
    return 0;
}

int32_t CommonEngine::rateItem() const
{
    for (int32_t i = 0; i < int32_t(std::size(kRates)); ++i)
        if (kRates[i] == sampleRate_)
            return i;
    return int32_t(std::size(kRates));
}

CmObject* CommonEngine::createOptionsView(bool withIncludeAndImport)
{
    CoderEngineViews* views = coderEngineViews();
    return views ? views->makeOptionsView(*this, withIncludeAndImport) : nullptr;
}

bool CommonEngine::initDefaults()
{
    // A maxChannels_ of 0 means no limit has been set, and the count is then kept. Otherwise a
    // stored 6 with a maximum of 8 becomes 8, while mono and stereo stay as they are.
    if (maxChannels_ != 0 && numChannels_ >= 3)
        numChannels_ = maxChannels_;
    return true;
}

// Unlike the destructor, this commits an export that is still open, with whatever has been encoded
// so far.
bool CommonEngine::shutdown()
{
    if (open_)
        finish();
    return true;
}

// For "Song.wav", index 0 gives "SongL.wav" with two channels (the letter goes through
// translation) and "Song1.wav" with six.
std::string CommonEngine::splitName(const FNPath& path, int32_t index, int32_t channels)
{
    CmStr extension, base;
    path.getExtension(extension);
    path.getBaseName(base);
    std::string name = base.text();
    if (channels == 2)
        name += tr(index == 0 ? "L." : "R.");
    else
        name += std::to_string(index + 1) + ".";
    name += extension.text();
    return name;
}

// The pointer is not retained for the caller, and close() releases the file, so it must not be
// kept beyond the export.
AudioFile* CommonEngine::getFile(int32_t index) const
{
    return index >= 0 && size_t(index) < files_.size() ? files_[size_t(index)]->file : nullptr;
}

bool CommonEngine::prepareFile(AudioFile&) { return true; }

FDefaults* CommonEngine::loadCodedSettings(const char* name, ID3v1Tag* tag)
{
    // Remembered before loading, because loadSettings() may overwrite it. When the section holds
    // no count of 1 or 2, mono stays mono and everything else becomes stereo.
    const int32_t channels = numChannels_;
    // The qualified call bypasses virtual dispatch, so an override of loadSettings() can use this
    // helper without calling itself.
    CommonEngine::loadSettings(name);
    // A stored size of another engine's choosing never reaches a 16-bit file.
    sampleSize_ = 2;
    if (tag)
        tag->loadSettings();
    FDefaults* section = FDefaultPool::getSection(name, 0, true);
    int32_t stored = 0;
    if (!section || !section->lookupInt("NbChannels", stored) || (stored != 1 && stored != 2))
        numChannels_ = channels == 1 ? 1 : 2;
    return section;
}

bool CommonEngine::isFileSelectorOk(FMessage* message)
{
    if (!message || !message->is("FileSelector"))
        return false;
    const auto* type = dynamic_cast<const CmString*>(message->getObject("Type"));
    return type && CmStr(type->text()).compare("OkClicked") == 0;
}

bool CommonEngine::applyTagsTo(ID3v1Tag& tag, const std::vector<std::pair<std::string, std::string>>& tags,
                               std::string& error)
{
    // Everything is cleared first, so fields from an earlier job cannot leak into this one. An
    // empty list leaves `insert` false, and prepareCodedFile() then attaches no tag.
    tag.title = tag.artist = tag.album = tag.comment = CmStr();
    tag.year = 0;
    tag.genre = 255; // none
    tag.track = 0;
    tag.insert = !tags.empty();
    for (const auto& [key, value] : tags) {
        const CmStr text(value.c_str(), int32_t(value.size()));
        if (key == "title")
            tag.title = text;
        else if (key == "artist")
            tag.artist = text;
        else if (key == "album")
            tag.album = text;
        else if (key == "comment")
            tag.comment = text;
        else if (key == "year") {
            int32_t year = 0;
            const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), year);
            // The parse must consume the whole value: "1999" passes, while "1999a" and an empty
            // string are refused.
            if (code != std::errc() || end != value.data() + value.size() || year < 1 || year > 9999) {
                error = "the year \"" + value + "\" is not a year from 1 to 9999";
                return false;
            }
            tag.year = year;
        } else {
            error = "there is no tag \"" + key + "\"; the tags are title, artist, album, year and comment";
            return false;
        }
    }
    return true;
}

bool CommonEngine::menuItemOf(const std::string& name, double value, int32_t items, int32_t& item,
                              std::string& error)
{
    // With three items, 0, 1 and 2 pass while 1.5 and 3 fail. NaN fails the first comparison, so
    // the cast below only sees whole numbers in range. `item` is untouched on failure.
    if (value != std::floor(value) || value < 0.0 || value > double(items - 1)) {
        error = "\"" + name + "\" takes a menu item from 0 to " + std::to_string(items - 1);
        return false;
    }
    item = int32_t(value);
    return true;
}

void CommonEngine::prepareCodedFile(AudioFile& file, ID3v1Tag* tag)
{
    file.setBitsPerSample(16);
    file.setSampleType(kSampleSigned);
    file.setNumChannels(numChannels_);
    // The render's samples come in the engine's byte order.
    file.setBigEndian(littleEndian_ ? 0 : 1);
    if (tag && tag->insert) {
        tag->retain();
        file.setObjectAttribute("ID3v1Tag", tag);
    }
}

bool CommonEngine::prepare(const FNPath& path)
{
    // CoderEngine's getFileType() answers null, so an engine that does not override it always
    // fails here.
    const FFileType* type = getFileType();
    const std::string given = path.nativePath();
    if (!type || numChannels_ < 1 || numChannels_ > kMaxChannels || sampleSize_ < 1 || sampleSize_ > 4 ||
        sampleRate_ < kMinSampleRate || sampleRate_ > kMaxSampleRate || given.empty() || given.back() == '/' ||
        std::filesystem::is_directory(given))
        return false;
    const int32_t count = split_ ? numChannels_ : 1;
    // Paths from earlier exports stay in the list; a failure cuts it back only to this length.
    const size_t firstPath = exportedPaths_.size();
    for (int32_t i = 0; i < count; ++i) {
        FNPath target(path);
        target.setFileType(*type);
        if (split_) {
            // Split names are derived from the given one, so each is made unique. A single file
            // keeps the given name as its target.
            target.setName(splitName(path, i, numChannels_).c_str());
            target.makeUniqueName();
        }
        auto output = std::make_unique<Output>();
        bool ok = output->temporary.reserve(target.nativePath());
        if (ok) {
            auto* temporaryPath = new FNPath(output->temporary.temporaryPath().c_str(), kPathFile);
            temporaryPath->setFileType(*type);
            output->file = new AudioFile(temporaryPath);
            temporaryPath->release();
            AudioFile& file = *output->file;
            file.setSampleRate(double(sampleRate_));
            file.setBitsPerSample(sampleSize_ * 8);
            file.setNumChannels(split_ ? 1 : numChannels_);
            // Written once from start to end: few large writes, and on the disk by the
            // commit's sync as far as the disk keeps up meanwhile.
            file.setStreamedWriteBuffer(kStreamedWriteBuffer);
            ok = prepareFile(file) && file.create();
        }
        // Stored even when creation failed, so that close(false) also releases this file and
        // discards its temporary. The order matters too: encode() uses the channel number as the
        // index into files_.
        files_.push_back(std::move(output));
        if (!ok) {
            // Nothing of a failed export stays: neither the files made so far nor their
            // paths.
            close(false);
            exportedPaths_.resize(firstPath);
            return false;
        }
        AudioFile& file = *files_.back()->file;
        // Read back from the file, since prepareFile() may have chosen another sample type than
        // the engine's settings suggest.
        unsigned8_ = file.getSampleType() == kSampleUnsigned && file.getBitsPerSample() == 8;
        float_ = file.getSampleType() == kSampleFloat;
        addExportedPath(target);
    }
    open_ = true;
    return true;
}

int32_t CommonEngine::encode(int16_t channel, int32_t byteCount, void* data)
{
    if (!open_ || channel < 0 || size_t(channel) >= files_.size() || byteCount < 0 || (!data && byteCount > 0))
        return -1;
    Output& out = *files_[size_t(channel)];
    AudioFile& file = *out.file;
    // A mono 24-bit file has 3-byte frames, a stereo 16-bit one 4-byte frames.
    const int32_t frameSize = file.getBitsPerSample() * file.getNumChannels() / 8;
    if (frameSize <= 0)
        return -1;
    // Only whole frames are written: 10 bytes at 4 per frame give 2 frames and an answer of 8. The
    // remainder is not kept for the next call.
    const int64_t frames = byteCount / frameSize;
    // A file whose sizes would overflow their 32-bit fields is refused, not written wrong.
    if (out.bytes + frames * frameSize > kMaxDataBytes)
        return -1;
    const int64_t written = frames > 0 ? file.writeFrames(frames, data) : 0;
    if (written < 0)
        return -1;
    const int32_t bytes = int32_t(written * frameSize);
    if (bytes > 0) {
        out.bytes += bytes;
        bytesWritten_ += bytes;
    }
    return bytes;
}

bool CommonEngine::close(bool commit)
{
    open_ = false;
    // `ok` carries the first failure forward: later files are still closed and released, but their
    // headers are not updated and every temporary is discarded.
    bool ok = commit;
    for (auto& output : files_) {
        AudioFile* file = output->file;
        // No file exists when reserving the temporary name failed in prepare().
        if (!file)
            continue;
        if (ok) {
            AudioFileHandler* handler = file->getHandler();
            ok = handler && handler->updateHeader(true);
        }
        // The close writes what the buffer held: a refusal then fails the export too.
        ok = file->close() && ok;
        file->release();
        output->file = nullptr;
    }
    // Every file is finished before any takes its target's place.
    for (auto& output : files_)
        if (ok)
            ok = output->temporary.commit();
        else
            output->temporary.discard();
    files_.clear();
    // Discarding on request counts as success; only a failed commit answers false.
    return commit ? ok : true;
}

void registerCommonEngineClasses()
{
    // This registers the class alone. Being listed as a "Coder Engine" component takes
    // registerEngine(), which is not called here.
    registerClass<CommonEngine>(CoderEngine::classRecord(), &createDefaultInstance<CommonEngine>);
}

} // namespace lumetra
