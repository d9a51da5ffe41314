#pragma once
// Scripted alerts for the deck's tests: every test starts with none and can list the texts
// the audio system showed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/Alerts.h"

namespace lumetra::testing {

class ScriptedAlertsScope {
public:
    ScriptedAlertsScope() { dialogs::setAlertBackend(&alerts); }
    ~ScriptedAlertsScope() { dialogs::setAlertBackend(nullptr); }
    ScriptedAlertsScope(const ScriptedAlertsScope&) = delete;
    ScriptedAlertsScope& operator=(const ScriptedAlertsScope&) = delete;

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& record : alerts.records()) {
            EXPECT_EQ(record.request.kind, dialogs::AlertKind::note);
            EXPECT_TRUE(record.request.buttons.empty());
            out.push_back(record.request.message);
        }
        return out;
    }

    dialogs::ScriptedAlerts alerts;
};

} // namespace lumetra::testing
