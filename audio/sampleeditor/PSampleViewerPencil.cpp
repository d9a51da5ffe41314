// The pencil draws samples into a working copy of the clip's audio while the button is held;
// the release writes the drawn frames into a new file of the project's edits folder, which
// one undoable "Drawing" puts in the clip's place. The clip itself is not touched before.

#include "audio/sampleeditor/PSampleViewer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/editing/PAudioReplaceCommand.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioManipStream.h"
#include "audio/images/AudioImage.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GManipulator.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

const char* const PSampleViewer::kDrawingNotKept =
    "The drawing was not kept: only the audio of a clip in a project's pool can be drawn.";

const char* const PSampleViewer::kDrawingNotWritten = "Could not create edit file!";

namespace {

// The scheme's brush behind the freshly drawn columns.
constexpr int32_t kStrokeBackground = 18;

} // namespace

struct PSampleViewer::PencilStroke {
    AudioManipStream* copy = nullptr; // counted
    PAudioImage* image = nullptr;     // counted
    AudioAccessor* samples = nullptr; // counted; interleaved 32-bit floats of the copy
    int32_t channels = 1;
    int32_t channel = 0;
    int32_t laneHeight = 0;
    double offset = 0.0;
    int64_t previous = 0;
    float previousLevel = 0.0f;
    int64_t first = -1;
    int64_t last = -1;
    std::vector<float> frames;

    ~PencilStroke()
    {
        // The accessor closes the copy's opening of the clip's audio.
        if (samples)
            samples->release();
        if (image)
            image->release();
        if (copy)
            copy->release();
    }
};

float PSampleViewer::pencilLevel(int32_t y, int32_t laneHeight, double offset, double verticalScale)
{
    if (laneHeight <= 0 || verticalScale <= 0.0)
        return 0.0f;
    const int32_t inside = std::clamp(y, 0, laneHeight);
    const int32_t k = laneHeight - inside;
    const double level = 2.0 * (double(k) / double(laneHeight) - 0.5 + offset) / verticalScale;
    return float(std::clamp(level, -1.0, 1.0));
}

void PSampleViewer::drawPencilLine(float* frames, int64_t first, int64_t count, int32_t channels, int32_t channel,
                                   int64_t from, float fromLevel, int64_t to, float toLevel)
{
    const double slope = (double(toLevel) - double(fromLevel)) / double(to - from);
    for (int64_t i = 0; i < count; ++i)
        frames[i * channels + channel] = float(double(fromLevel) + slope * double(first + i - from));
}

PAudioImage* PSampleViewer::strokeImage() const { return pencil_ ? pencil_->image : nullptr; }

int64_t PSampleViewer::getDrawnFirst() const { return pencil_ ? pencil_->first : -1; }
int64_t PSampleViewer::getDrawnLast() const { return pencil_ ? pencil_->last : -1; }

void PSampleViewer::dropPencil()
{
    delete pencil_;
    pencil_ = nullptr;
}

bool PSampleViewer::beginPencil(const UPoint& where)
{
    dropPencil();
    PAudioClip* clip = getClip();
    AudioCluster* audio = clip ? clip->getAudio() : nullptr;
    const int32_t lanes = channels();
    // Without a lane height there is no level to draw.
    const int32_t laneHeight = lanes > 0 ? getHeight() / lanes : 0;
    if (!audio || laneHeight <= 0 || clip->getLength() <= 0 || !audio->openInMode(kAudioOpenRead))
        return false;
    auto* stroke = new PencilStroke();
    stroke->copy = new AudioManipStream(audio);
    // The accessor adopts the opening made above and closes it at the stroke's end.
    stroke->samples = new AudioAccessor(stroke->copy, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
    if (!stroke->samples->isOpen()) {
        delete stroke;
        return false;
    }
    PAudioWork::setFloatFormat(*stroke->samples);
    stroke->image = new PAudioImage(stroke->copy);
    stroke->channels = lanes;
    stroke->laneHeight = laneHeight;
    // The bottom pixel would name a lane past the last.
    stroke->channel = std::clamp(where.y / laneHeight, 0, lanes - 1);
    stroke->offset = -double(controller_ ? controller_->getVerticalScrollOffset() : 0) / double(laneHeight);
    stroke->previous = frameAtX(where.x);
    pencil_ = stroke;
    setViewFlag(kPencilStroke, true);
    invalidate(getBounds());
    return true;
}

void PSampleViewer::pencilStep(const UPoint& where)
{
    PencilStroke& stroke = *pencil_;
    const int64_t length = getClip()->getLength();
    const float level = pencilLevel(where.y - stroke.channel * stroke.laneHeight, stroke.laneHeight, stroke.offset,
                                    verticalScale_);
    const int64_t frame = frameAtX(where.x);
    const int64_t previous = stroke.previous;
    const float previousLevel = stroke.previousLevel;
    stroke.previous = frame;
    stroke.previousLevel = level;
    // Only the clip's own frames are drawn; the line goes on where the mouse left them.
    const int64_t first = std::max<int64_t>(std::min(frame, previous), 0);
    const int64_t last = std::min(std::max(frame, previous), length - 1);
    if (first > last)
        return;
    const int64_t count = last - first + 1;
    const int64_t span = std::max(frame, previous) - std::min(frame, previous) + 1;
    AudioAccessor& samples = *stroke.samples;
    if (stroke.channels == 1 && span <= 2) {
        // One frame of one channel: nothing to keep around it.
        if (frame < 0 || frame >= length)
            return;
        stroke.frames.assign(1, level);
        if (samples.setPosition(frame) < 0 || samples.writeFrames(1, stroke.frames.data(), false) != 1)
            return;
        stroke.first = stroke.first < 0 ? frame : std::min(stroke.first, frame);
        stroke.last = std::max(stroke.last, frame);
        drawPencilColumns(frame, frame);
        return;
    }
    stroke.frames.resize(size_t(count * stroke.channels));
    if (samples.setPosition(first) < 0 || samples.readFrames(count, stroke.frames.data()) != count)
        return;
    if (span == 1) {
        stroke.frames[size_t(stroke.channel)] = level;
    } else {
        // The line runs from the level the channel holds where the last step left it (the
        // level drawn there when that lies outside the clip).
        const float from = previous >= first && previous <= last
                               ? stroke.frames[size_t((previous - first) * stroke.channels + stroke.channel)]
                               : previousLevel;
        drawPencilLine(stroke.frames.data(), first, count, stroke.channels, stroke.channel, previous, from, frame,
                       level);
    }
    if (samples.setPosition(first) < 0 || samples.writeFrames(count, stroke.frames.data(), false) != count)
        return;
    stroke.first = stroke.first < 0 ? first : std::min(stroke.first, first);
    stroke.last = std::max(stroke.last, last);
    drawPencilColumns(first, last);
}

void PSampleViewer::drawPencilColumns(int64_t first, int64_t last)
{
    URect columns(std::max(0, xOfFrame(first)), 0, std::min(getWidth(), xOfFrame(last + 1) + 1), getHeight());
    if (columns.right <= columns.left || !isShown())
        return;
    UDrawPort port(this, new UOffscreen(this, columns), &columns, 0);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        port.setBrush(scheme->getBrush(kStrokeBackground));
    port.fillRect(columns);
    PAudioImageStyle style(styleFlags(), verticalScale_);
    fillImageStyle(style);
    const URect wave(columns.left, 0, columns.right - 1, getHeight());
    pencil_->image->draw(port, wave, double(firstColumn_ + wave.left), samplesPerPixel_, style);
}

AudioCluster* PSampleViewer::writeDrawnFrames(int64_t first, int64_t count)
{
    PAudioClip* clip = getClip();
    PPool* pool = clip->getOwner();
    FNPath* folder = pool->getProjectFolder();
    FNPath* edits = PAudioProcess::getEditsFolder(folder);
    // The folder that cannot be made has said so.
    if (folder && !edits)
        return nullptr;
    FReleasedPtr<FNPath> editsHeld(edits);
    AudioCluster* result = clip->getAudio()->createNumberedSibling(edits);
    if (!result) {
        showNote(kDrawingNotWritten);
        return nullptr;
    }
    bool written = false;
    {
        // The new file is open for writing already: the accessor adopts that opening.
        FReleasedPtr<AudioAccessor> writer(new AudioAccessor(result, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0));
        if (writer->isOpen()) {
            PAudioWork::setFloatFormat(*writer);
            std::vector<float> frames(size_t(count * pencil_->channels));
            AudioAccessor& samples = *pencil_->samples;
            written = samples.setPosition(first) >= 0 && samples.readFrames(count, frames.data()) == count &&
                      writer->writeFrames(count, frames.data(), true) == count;
        }
    }
    if (!written || result->getLength() != count) {
        // A file that holds less than the drawing goes with it.
        FReleasedPtr<FPath> path(result->getPath() ? static_cast<FPath*>(result->getPath()->clone()) : nullptr);
        result->close();
        result->release();
        if (path)
            FNFileSystem::getNativeFileSystem().removeFile(path.get());
        showNote(kDrawingNotWritten);
        return nullptr;
    }
    return result;
}

void PSampleViewer::endPencil()
{
    PAudioClip* clip = getClip();
    const int64_t first = pencil_->first, last = pencil_->last;
    if (first >= 0 && clip) {
        const int64_t count = last - first + 1;
        if (!clip->getOwner()) {
            showNote(kDrawingNotKept);
        } else if (count <= INT32_MAX && last <= INT32_MAX) {
            if (AudioCluster* drawn = writeDrawnFrames(first, count)) {
                auto* command = new PAudioReplaceCommand(clip, int32_t(first), int32_t(count), int32_t(count), drawn);
                command->setName(tr("Drawing"));
                performElementCommand(command, "Drawing");
            }
        }
    }
    dropPencil();
    setViewFlag(kPencilStroke, false);
    invalidate(getBounds());
}

} // namespace lumetra
