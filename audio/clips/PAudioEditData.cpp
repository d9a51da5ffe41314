/*
 * Ties one counted command to a position in the clip's audio. The constructors, the destructor and
 * read keep that single reference balanced. The position begins as the command's start and is
 * shifted from outside by PAudioClip::updateEditPositions, which is why only the command is
 * written.
 */
#include "audio/clips/PAudioEditData.h"

#include "audio/clips/PAudioCommand.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

#include <cstring>

namespace lumetra {

PAudioEditData::PAudioEditData(PAudioCommand* command) : command_(command)
{
    if (command_) {
        command_->retain();
        position_ = int64_t(command_->getStart());
    }
}

// The copy shares the command, and keeps the shifted position instead of going back to the
// command's start.
PAudioEditData::PAudioEditData(const PAudioEditData& other)
    : FShared(other), label_(other.label_), position_(other.position_), command_(other.command_)
{
    if (command_)
        command_->retain();
}

PAudioEditData::~PAudioEditData()
{
    if (command_)
        command_->release();
}

bool PAudioEditData::isEqual(const CmObject* other) const
{
    // Null is ruled out first, otherwise an entry without a command would match it.
    return other && (other == this || other == command_);
}

bool PAudioEditData::write(FArchive& archive)
{
    return archive.writeObject(command_, true) && archive.getError() == kArchiveNoError;
}

bool PAudioEditData::read(FArchive& archive)
{
    if (command_)
        command_->release();
    command_ = nullptr;
    CmObject* command = archive.readObject("PAudioCommand", true);
    // The reference from readObject is kept as the entry's own, so there is no retain; an object
    // of another type is released and leaves the entry without a command.
    if (command && command->isA("PAudioCommand"))
        command_ = static_cast<PAudioCommand*>(command);
    else if (command)
        command->release();
    if (command_)
        position_ = int64_t(command_->getStart());
    return archive.getError() == kArchiveNoError;
}

int64_t PAudioEditData::getRangeLength(bool clampNegative) const
{
    if (!command_)
        return 0;
    const int64_t frames = command_->getFrames();
    const int64_t change = command_->getInsertedFrames();
    int64_t length = 0;
    // With 100 frames and a change of -30, a replace command gives -30 (0 when clamped) and any
    // other gives 70. With +30, replace gives 100 and the others 130. The exact class name
    // decides, so a derived class under another name takes the second branch.
    if (std::strcmp(command_->getClassName(), "PAudioReplaceCommand") == 0)
        length = change < 0 ? change : frames;
    else
        length = frames + change;
    return clampNegative && length < 0 ? 0 : length;
}

bool PAudioEditData::getTitle(int32_t variant, CmStr& text) const
{
    return command_ && command_->getTitle(variant, text);
}

void registerAudioEditDataClasses()
{
    registerClass<PAudioEditData>(FShared::classRecord(), &createDefaultInstance<PAudioEditData>, 0);
}

} // namespace lumetra
