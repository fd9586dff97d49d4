/*
 * Checks that ledger switches default to on: a missing key leaves a switch on, while a present one
 * must read exactly "1".
 */
#include "core/export/ledger_display_options.h"

#include <gtest/gtest.h>

namespace ledger_display_options_test {

namespace {

TEST(LedgerDisplayOptions, OnWhenMissingOrExactlyOne)
{
    const std::pair<const char *, bool> cases[] = {
        {nullptr, true}, {"1", true}, {"0", false}, {"true", false}, {"yes", false}, {"", false}, {" 1", false},
    };
    // Each switch pairs a settings key with a pointer to member, so the same cases run against
    // each flag in turn, and comparing the whole options shows that no other flag moved.
    for (const LedgerDisplaySwitch &s : kLedgerDisplaySwitches) {
        for (const auto &[value, on] : cases) {
            SCOPED_TRACE(std::string(s.key) + " = " + (value ? value : "(missing)"));
            SettingsMap settings;
            if (value)
                settings.insert(QString::fromLatin1(s.key), QString::fromLatin1(value));
            const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(settings);
            EXPECT_EQ(options.*(s.flag), on);
            // The other three stay on: their keys are missing.
            LedgerDisplayOptions expected;
            expected.*(s.flag) = on;
            EXPECT_EQ(options, expected);
        }
    }
}

} // namespace

} // namespace ledger_display_options_test
