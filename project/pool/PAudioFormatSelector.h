#pragma once
// PAudioFormatSelector: the form with the pop-up menus that choose a target audio format:
// sample rate, sample width, channels and, when the caller offers file types, the file
// format. Item 0 of every menu is "Keep": the property stays as it is.

#include "persistence/files/FFileType.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmLinkedList;
class UOptionMenu;

class PAudioFormatSelector : public UView {
    LUMETRA_DECLARE_CLASS(PAudioFormatSelector, UView)
public:
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 120;
    static constexpr int32_t kRowWidth = 230;
    static constexpr int32_t kLabelWidth = 130;
    static constexpr uint32_t kMenuStyle = 0x2001;
    static constexpr int16_t kMenuSizeMode = 0x600;
    // The rates by item; item 0 keeps the rate.
    static constexpr double kRates[] = {-1.0, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
    static constexpr int32_t kDefaultRateItem = 6;

    // At (0, 0): stereo, 16 bits, 44100 Hz, no file types.
    PAudioFormatSelector() : PAudioFormatSelector(0, 0, 0, 2, 16, 0, nullptr, -1, 44100.0) {}
    // The frame format and `unused` do not change the form. File types come from a list of
    // FFileType (copied); a negative index keeps the file format.
    PAudioFormatSelector(int32_t x, int32_t y, int32_t frameFormat, int32_t channels, int32_t sampleWidth,
                         int32_t unused, const CmLinkedList* fileTypes, int16_t fileTypeIndex, double sampleRate);
    // A view is not copied: a copy would share its children.
    CmObject* clone() const override { return nullptr; }

    // A rate the table lacks (44100 among them) selects "44.100 kHz"; -1 selects "Keep".
    void selectSampleRate(double rate);
    // -1 keeps; 1 mono, 2 otherwise.
    int32_t getChannels() const;
    // -1 keeps; 16 or 24.
    int32_t getSampleWidth() const;
    // -1.0 keeps.
    double getSampleRate() const;
    // None without a format menu or on "Keep".
    const FFileType* getFileType() const;
    // -1 without a format menu or on "Keep".
    int16_t getFileTypeIndex() const;
    bool isChannelsChosen() const { return getChannels() != -1; }
    bool isSampleWidthChosen() const { return getSampleWidth() != -1; }
    bool isSampleRateChosen() const { return getSampleRate() != -1.0; }
    bool isFrameFormatChosen() const { return true; }
    bool isAnyChosen() const;

    UOptionMenu* getRateMenu() const { return rateMenu_; }
    UOptionMenu* getWidthMenu() const { return widthMenu_; }
    UOptionMenu* getChannelsMenu() const { return channelsMenu_; }
    UOptionMenu* getFormatMenu() const { return formatMenu_; }
    // The chosen item of a menu (0 "Keep"); -1 without the menu.
    static int32_t chosenItem(const UOptionMenu* menu);
    static void choose(UOptionMenu* menu, int32_t item);

private:
    // Children of the view.
    UOptionMenu* widthMenu_ = nullptr;
    UOptionMenu* rateMenu_ = nullptr;
    UOptionMenu* channelsMenu_ = nullptr;
    UOptionMenu* formatMenu_ = nullptr;
    std::vector<FFileType> fileTypes_;
};

void registerAudioFormatSelectorClasses();

} // namespace lumetra
