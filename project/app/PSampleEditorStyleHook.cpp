// The sample editor's waveform takes its wave image style from the audio event display's
// preference, which lies in a layer the sample editor does not link.

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/sampleeditor/PSampleViewer.h"

namespace lumetra {

void registerSampleEditorStyleHook()
{
    PSampleViewer::setWaveImageStyle(PAudioEventImage::getWaveImageStyle());
    PAudioEventImage::setSampleEditorWaveStyleHook(&PSampleViewer::setWaveImageStyle);
}

} // namespace lumetra
