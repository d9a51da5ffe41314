#pragma once
// The inputs window: the driver's inputs in pairs, one row a pair, each switching its pair
// on or off and naming its two channels.

#include <cstdint>

#include "ui/controls/UBaseView.h"

namespace lumetra {

class UTextEdit;
class USwitch;
class UValue;

class SvInputRow : public UView {
    LUMETRA_DECLARE_CLASS(SvInputRow, UView)
public:
    static constexpr int32_t kHeight = 41;

    SvInputRow() = default;
    SvInputRow(const URect& frame, int32_t firstChannel);
    ~SvInputRow() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getFirstChannel() const { return channel_; }
    USwitch* getSwitch() const { return switch_; }
    UTextEdit* getNameEdit(int32_t n) const { return n == 0 ? first_ : second_; }
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

private:
    int32_t channel_ = 0;
    USwitch* switch_ = nullptr;
    UTextEdit* first_ = nullptr;
    UTextEdit* second_ = nullptr;
    UValue* values_[3] = {};
};

class SvInputWindow : public UBaseView {
    LUMETRA_DECLARE_CLASS(SvInputWindow, UBaseView)
public:
    static constexpr int32_t kWidth = 430;
    static constexpr int32_t kTitleHeight = 26;
    static constexpr uint32_t kWindowStyle = 275443;

    SvInputWindow();
    ~SvInputWindow() override;
    CmObject* clone() const override { return nullptr; }
    // The one open now (the mixer keeps at most one); null when none.
    static SvInputWindow* getOpen();
    // Rebuilds the rows from the driver's inputs (also when they change).
    void buildRows();
    int32_t getInputCount() const { return inputCount_; }
    int32_t getRowCount() const;
    SvInputRow* getRow(int32_t n) const;
    bool onKeyDown(const UKeyCode&) override { return false; }

private:
    int32_t inputCount_ = 0;
};

void registerSvInputWindow();

} // namespace lumetra
