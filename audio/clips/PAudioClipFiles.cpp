// Turning a clip's audio into plain files: writing it out, flattening its edits into
// one file and minimizing its file to the ranges the project uses.

#include "audio/clips/PAudioClip.h"

namespace lumetra {

bool PAudioClip::flatten(int32_t, FNPath*, ProgressForwarder*) { return false; }

AudioCluster* PAudioClip::writeToFile(FNPath*, bool, ProgressForwarder*, int64_t, int64_t, CmBuffer*) { return nullptr; }

bool PAudioClip::minimizeFile(bool, ProgressForwarder*, FNPath*, FNPath*) { return false; }

void PAudioClip::resetFileQuestionsForTesting() {}

} // namespace lumetra
