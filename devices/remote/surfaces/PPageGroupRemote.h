#pragma once
// A generic remote whose banks are page-group banks and whose surface has a text display of
// four rows shown on two lines. The remote keeps the rows, which row each line shows, the
// cells' widths and a copy of what the surface shows; a flush sends each line's changed span
// through sendDisplaySpan, the one operation a surface's remote gives the wire format of.

#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PUniRemote.h"

#include <array>
#include <cstdint>

namespace lumetra {

class PPageGroupRemote : public PUniRemote, public PPageGroupDisplay {
    LUMETRA_DECLARE_CLASS(PPageGroupRemote, PUniRemote)
public:
    static constexpr int32_t kRowWidth = 55;
    static constexpr int32_t kRowCount = 4;
    static constexpr int32_t kCellPitch = 7;
    static constexpr int32_t kNeverRestored = 0x7FFFFFFF;
    static constexpr const char* kPreparingText = "Preparing Connection...";
    static constexpr const char* kTerminatedText = "         Connection terminated...       ";
    static constexpr const char* kSwitchDisplayAction = "Switch Display";

    explicit PPageGroupRemote(const char* name = kDeviceClass);

    // The display model.
    void clearRow(int32_t row) override;
    // Up to `length` characters from `column`, cut at the row's end, reduced to 7-bit
    // printable characters, spaces after the text's end.
    void writeText(const char* text, int32_t row, int32_t column, int32_t length) override;
    void setRowShown(int32_t line, int32_t row) override;
    void setCellLayout(const uint8_t* layout) override;
    void setSavedRow(int32_t row) override { savedRow_ = row; }
    void setCurrentGroupName(const char* name) override { currentGroupName_ = name ? name : ""; }
    // Sends what differs between each line's row and the sent copy.
    virtual void flushDisplay();

    const char* getRow(int32_t row) const { return row >= 0 && row < kRowCount ? rows_[size_t(row)].data() : ""; }
    int32_t getLineRow(int32_t line) const { return line == 0 ? line0Row_ : line == 1 ? line1Row_ : -1; }
    int32_t getSavedRow() const { return savedRow_; }
    int32_t getLastDialTime() const { return lastDialTime_; }
    const uint8_t* getCellLayout() const { return cellLayout_; }
    const CmStr& getCurrentGroupName() const { return currentGroupName_; }
    bool isDisplayChanged() const { return changed_; }

    bool handleMessage(FMessage* message) override;
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    void resetBanks() override;
    void showValue(PUniRemoteControlEntry*, int32_t, UValue*) override {}

    // The greeting's second line: the program's name and version.
    static void applicationLine(CmStr& out);

protected:
    // One line's span of changed characters, from column `first`.
    virtual void sendDisplaySpan(int32_t, int32_t, const char*, int32_t) {}
    // The row line 0 shows while dials move; `now` the subclass's clock.
    void dialMoved(int32_t dial, int32_t now);
    // Restores the saved row once the time-out passed since the last dial movement.
    void restoreRowAfter(int32_t now, int32_t timeoutMs);
    // "Switch Display": false when the current group declines it.
    bool switchDisplay();
    void markSentUnknown();
    PPageGroupBank* pageGroupBank() const;

private:
    void showConnectionText(const char* first, const char* second);

    std::array<std::array<char, kRowWidth + 1>, kRowCount> rows_{};
    std::array<uint8_t, 2 * kRowWidth> sentCopy_{};
    int16_t line0Row_ = 0;
    int16_t line1Row_ = 1;
    int32_t savedRow_ = -1;
    int32_t lastDialTime_ = 0;
    const uint8_t* cellLayout_ = nullptr; // not owned
    bool changed_ = false;
    CmStr currentGroupName_;
};

void registerPageGroupRemoteClasses();

} // namespace lumetra
