/*
 * Declares the one service object behind FTranslatorInterface, reached through instance() because
 * the constructor is private; FHostService supplies the uncounted addRef and release, so no
 * component call can destroy it.
 */
#pragma once
// The translator of user-interface texts for components through FTranslatorInterface.

#include "persistence/host/FHostObject.h"

namespace lumetra {

class FHostTranslator final : public FHostService<FTranslatorInterface> {
public:
    static FHostTranslator& instance();

    int32_t addTranslations(const char* data, int32_t length, int32_t* out) override;
    int32_t reserved() override { return kCmResultOk; }
    int32_t getLanguage(char* buffer) override;
    int32_t translate(const char* english, char* buffer, int32_t bufferSize) override;

private:
    FHostTranslator() = default;
};

} // namespace lumetra
