#pragma once
// The bar line kinds the user chose, kept on the project root under 'Meas' as a list sorted
// by bar, and the command that sets or clears the kind of one bar.

#include "foundation/object/CmObject.h"
#include "model/MEvent.h"
#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class CmLinkedList;
class MRoot;

class ScMeasureKind : public CmObject {
    LUMETRA_DECLARE_CLASS(ScMeasureKind, CmObject)
public:
    static constexpr uint32_t kAttributeId = eventAttributeId("Meas");
    // Bit 0 of the flags: draw the wings.
    static constexpr int16_t kWings = 0x1;

    ScMeasureKind() = default;
    ScMeasureKind(int16_t bar, int16_t kind, int16_t flags) : bar(bar), kind(kind), flags(flags) {}
    ScMeasureKind(const ScMeasureKind& other) = default;
    CmObject* clone() const override { return new ScMeasureKind(*this); }

    // bar, kind, flags: three int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // The root's list, made (owning) when missing and `make`.
    static CmLinkedList* listOf(MRoot* root, bool make);
    // The record of a bar, or none.
    static ScMeasureKind* find(MRoot* root, int16_t bar);

    // The bar as the project's signature track counts them, from 0.
    int16_t bar = 0;
    int16_t kind = 0;
    int16_t flags = 0;
};

// Sets the kind of the bar that holds `time` (0 clears it); running it again undoes it. Each
// run tells the open score views ("saved restored").
class EditMeasure : public MCommand {
    LUMETRA_DECLARE_CLASS(EditMeasure, MCommand)
public:
    EditMeasure() = default;
    EditMeasure(MRoot* root, int32_t time, int16_t kind, uint8_t wings);
    EditMeasure(const EditMeasure& other);
    ~EditMeasure() override;
    CmObject* clone() const override { return new EditMeasure(*this); }

    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override;
    void undo() override { execute(); }

    int16_t getKind() const { return kind_; }
    uint8_t getWings() const { return wings_; }

private:
    // False when the bar cannot be found (nothing changed).
    bool exchange();

    MRoot* root_ = nullptr;
    int32_t time_ = 0;
    int16_t kind_ = 0;
    uint8_t wings_ = 0;
};

void registerScoreMeasureKindClasses();

} // namespace lumetra
