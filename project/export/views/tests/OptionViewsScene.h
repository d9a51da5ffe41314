#pragma once
// The option views as the window server shows them: the PCM engines' options view (with or
// without the Include and Import to frames) in a modal dialog of its size, and the ID3 tag's
// view in the option dialog, each in a modal session until the scene goes.

#include <cstdint>

#include "project/export/DolbyDigitalEngine.h"
#include "project/export/MP3ProEngine.h"
#include "project/export/OggEngine.h"
#include "project/export/WaveEngine.h"
#include "audio/files/codecs/ID3v1Tag.h"

namespace lumetra {
class UModalDialog;
class POptionDialog;
} // namespace lumetra

namespace lumetra::testing {

// The settings both scenes show.
inline constexpr int32_t kSceneMaxChannels = 6;
inline constexpr int32_t kSceneSampleSize = 3;
inline constexpr int32_t kSceneRate = 48000;
inline constexpr const char* kSceneTitle = "Night Drive";
inline constexpr const char* kSceneArtist = "The Lumens";
inline constexpr int32_t kSceneYear = 1999;
inline constexpr int32_t kSceneGenre = 31; // "Trance"

// Test-font mode and the program's schemes; undone when it goes.
class SceneSchemes {
public:
    SceneSchemes();
    ~SceneSchemes();
};

class PcmOptionsScene {
public:
    explicit PcmOptionsScene(bool withIncludeAndImport);
    ~PcmOptionsScene();
    lumetra::UModalDialog* dialog() const { return dialog_; }
    WaveEngine& engine() { return *engine_; }

private:
    WaveEngine* engine_;
    lumetra::UModalDialog* dialog_;
};

// The MP3 engine's options view at 44.1 kHz stereo, the sixth format (128 kbit/s), quality
// "Medium", automation on and effects off, in a modal dialog of its size.
class MP3OptionsScene {
public:
    MP3OptionsScene();
    ~MP3OptionsScene();
    lumetra::UModalDialog* dialog() const { return dialog_; }
    MP3ProEngine& engine() { return *engine_; }

private:
    MP3ProEngine* engine_;
    lumetra::UModalDialog* dialog_;
};

// The Ogg Vorbis engine's options view at quality 0.5, mono, 22.05 kHz, automation on and
// effects off, in a modal dialog of its size.
class OggOptionsScene {
public:
    OggOptionsScene();
    ~OggOptionsScene();
    lumetra::UModalDialog* dialog() const { return dialog_; }
    OggEngine& engine() { return *engine_; }

private:
    OggEngine* engine_;
    lumetra::UModalDialog* dialog_;
};

// The AC-3 engine's options view with its Include frame at 48 kHz, the Wave switch on,
// automation on and effects off, in a modal dialog of its size.
class AC3OptionsScene {
public:
    AC3OptionsScene();
    ~AC3OptionsScene();
    lumetra::UModalDialog* dialog() const { return dialog_; }
    DolbyDigitalEngine& engine() { return *engine_; }

private:
    DolbyDigitalEngine* engine_;
    lumetra::UModalDialog* dialog_;
};

// The AC-3 encoder's view at 192 kbit/s, "Associated Service: Commentary" and -24 dB in
// PAC3OptionDialog.
class AC3DialogScene {
public:
    AC3DialogScene();
    ~AC3DialogScene();
    POptionDialog* dialog() const { return dialog_; }

private:
    DolbyDigitalEngine* engine_;
    POptionDialog* dialog_;
    bool result_ = false;
};

class ID3DialogScene {
public:
    ID3DialogScene();
    ~ID3DialogScene();
    POptionDialog* dialog() const { return dialog_; }
    ID3v1Tag& tag() { return tag_; }

private:
    ID3v1Tag tag_;
    WaveEngine* engine_;
    POptionDialog* dialog_;
    bool result_ = false;
};

// Lets the controller draw what the scenes show.
void settleScene();

} // namespace lumetra::testing
