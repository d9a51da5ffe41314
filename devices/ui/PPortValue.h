#pragma once
// The value behind every control that picks what a port is connected to. Its rows are
// "Not Connected", then the candidate ports of the other direction grouped by device kind
// (synthesisers, MIDI parameter devices, MIDI interfaces, instruments and merged inputs,
// drum maps, link devices), each shown group behind a separator row "~-~". The value is
// the chosen row: 0 for none, -1 while the port is connected to a port that is not
// listed. It connects nothing: its users read getSelectedPort and connect; the value
// follows the port's real connection through the port's and the studio's notices.

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/controls/UValue.h"

namespace lumetra {

class PPort;
class PStudio;

class PPortValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PPortValue, UIntValue)
public:
    static constexpr const char* kSeparator = "~-~";
    // The group bits in row order.
    static constexpr int32_t kGroupOrder[6] = {16, 4, 2, 1, 8, 32};

    // Without a port (made by class name; filter 0).
    PPortValue();
    // Retains the port and depends on it, lists itself with the studio, then follows the
    // port's connection. Candidates must accept the event class (empty: no class name)
    // and belong to no device kind of the filter.
    PPortValue(PPort* port, const char* eventClass, int32_t filter);
    PPortValue(const PPortValue&) = delete;
    PPortValue& operator=(const PPortValue&) = delete;
    ~PPortValue() override;

    void setPort(PPort* port);
    PPort* getPort() const { return port_; }
    const CmStr& getEventClass() const { return eventClass_; }
    int32_t getFilter() const { return filter_; }

    // The port of the chosen row: the connected port for -1, null for row 0 and for
    // separators.
    PPort* getSelectedPort() const;
    // The candidate index (from 1) of a row, 0 for row 0 and separator rows; for -k the
    // row of candidate k. -1 when there is none.
    int32_t getPortIndex(int32_t row) const;
    // Finds the row of the port's present connection, without announcing it.
    void synchronize();
    // The maximum counted afresh, without the shared cache.
    int32_t computeMax() const;
    // Forgets the maximum shared by all port values (every port change does).
    static void clearMaxCache();

    // Muted (as getStringForValue does): unchanged; else into 0..maximum, announced when
    // it changes.
    void setValue(int32_t value) override;
    int32_t getValue() const override { return value_; }
    int32_t getMax() const override;
    // Steps over separator rows; a step that finds a row is always announced and tells
    // the owner.
    void decrement() override;
    void increment() override;
    // Muted: the text of the row (a port name, "~-~", or "Not Connected"). Otherwise the
    // name of the connected port, or "Not Connected".
    void getString(CmStr& text) const override;
    // From the own port or the studio: synchronize.
    void update(CmObject* sender, int32_t hint) override;

private:
    bool wantsInputs() const;
    // The candidates (index i at position i - 1) and the candidate index of every row.
    void buildRows(std::vector<PPort*>& candidates, std::vector<int32_t>& rows) const;
    PPort* candidateOfRow(int32_t row) const;
    void step(int32_t direction);
    void attach(PPort* port);
    void detach();

    PPort* port_ = nullptr; // counted; the value is its dependent
    CmStr eventClass_;
    int32_t filter_ = 0;
};

// The text of a port as the rows show it: its name and, for an input of a MIDI parameter
// device, " (" the name of what its paired output is connected to, or "Not Connected", ")".
void getPortRowText(const PPort* port, CmStr& text);

// What the port menu does on a mouse-down: when the control's value is a port value (or a
// proxy for one), it is synchronised before the option menu pops up and again after it,
// so that the row shown matches the connection its users made. Answers the menu's answer.
bool portMenuMouseDown(UValue* value, const std::function<bool()>& optionMenuMouseDown);

void registerPortValueClasses();

} // namespace lumetra
