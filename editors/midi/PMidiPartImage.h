#pragma once
// What a MIDI part holds, drawn inside its box in the project window: notes as lines, as
// small note heads or as drum diamonds, and the other MIDI events as vertical bars of their
// value. Two program-wide preferences choose the style and whether the bars show.

#include "editors/eventframework/MEventImage.h"

#include <cstdint>

namespace lumetra {

class UValue;

class PMidiPartImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(PMidiPartImage, MEventImage)
public:
    // Content styles.
    enum DataStyle : int32_t { kNoData = 0, kLines = 1, kScores = 2, kDrums = 3 };
    // Preference tags.
    static constexpr int32_t kDataStyleTag = 123;
    static constexpr int32_t kShowControllersTag = 124;
    static constexpr int32_t kEditAsDrumsTag = 125;
    static constexpr const char* kPreferenceSection = "PMidiPartImage";
    // During a quick zoom, parts of more events than this are left empty.
    static constexpr int32_t kQuickZoomEventLimit = 60;
    // The colour of muted parts, of parts drawn as background and of the drum diamonds.
    static constexpr int32_t kPlainColour = 7;
    static constexpr int32_t kBackgroundColour = 9;
    static constexpr int32_t kDiamondColour = 11;
    // The viewer flag of a view that draws its parent track's events behind its own.
    static constexpr uint32_t kBackgroundDrawing = 0x4000;
    // An event this close before the part's start still belongs to it (seconds).
    static constexpr double kStartTolerance = 0.0001;
    // A score or drum note this close before the window's start is still drawn.
    static constexpr double kWindowTolerance = 0.1;

    explicit PMidiPartImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    CmObject* clone() const override { return new PMidiPartImage(*this); }

    void drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& rect,
                     const URect& drawRect, const URect& visibleRect) override;
    // The contents in a style other than 0, in the context the part lies in. Answers the
    // number of events read from the part (what the window let the walk visit).
    int32_t drawPartData(int32_t style, MEvent* part, MEditContext* context, UDrawDevice& port, const URect& rect,
                         const URect& drawRect);

    // The track list's vertical zoom the rows are drawn at, 1.0 to 15.0; 1.0 outside one.
    double getContentZoom() const;

    // The program-wide display settings.
    static int32_t getPartDataStyle();
    static void setPartDataStyle(int32_t style);
    static bool isShowPartControllers();
    static void setShowPartControllers(bool on);
    static bool isEditAsDrums();
    static void setEditAsDrums(bool on);
    // Back to the initial settings (tests).
    static void resetSettings();

    // The change hook of the preferences: direction 0 fills the value with the setting,
    // 1 takes the value over and redraws every editor window.
    static void preferenceChanged(UValue* value, int32_t direction);
    // The start-up hook "PMidiPartImage": the two preferences, when a manager exists.
    static bool registerPreferences();
};

void registerMidiPartImageClasses();

} // namespace lumetra
