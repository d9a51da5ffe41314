/*
 * Holds the one PAudioMediaFactory of the process and makes clips through its function pointers,
 * answering nullptr for a null argument or an unset pointer.
 */
#include "model/PAudioMedia.h"

namespace lumetra {

namespace {

PAudioMediaFactory& factory()
{
    // Never deleted, so it stays usable while other statics are destroyed.
    static PAudioMediaFactory* installed = new PAudioMediaFactory;
    return *installed;
}

} // namespace

void registerAudioMediaFactory(const PAudioMediaFactory& made) { factory() = made; }

const PAudioMediaFactory& audioMediaFactory() { return factory(); }

PMediaDescriptor* createAudioMedia(FPath* path)
{
    return path && factory().fromPath ? factory().fromPath(path) : nullptr;
}

PMediaDescriptor* createAudioMedia(AudioFile* file)
{
    return file && factory().fromAudioFile ? factory().fromAudioFile(file) : nullptr;
}

} // namespace lumetra
