/*
 * Checks that each daybook switch is turned on by the exact text "1" and by nothing else tried
 * here; without settings the options equal the defaults.
 */
#include "core/export/daybook_display_options.h"

#include <gtest/gtest.h>

namespace daybook_display_options_test {

namespace {

TEST(DaybookDisplayOptions, OnlyExactlyOneIsOn)
{
    EXPECT_EQ(DaybookDisplayOptions::fromSettings({}), DaybookDisplayOptions{});
    // Three near misses sit beside one true "1": neither "true" nor " 1" with its leading blank
    // counts.
    const SettingsMap settings{{"daybook_show_narration", "1"},
                               {"daybook_show_reference", "true"},
                               {"daybook_show_gst_amount", " 1"},
                               {"daybook_show_payment_mode", "0"}};
    EXPECT_EQ(DaybookDisplayOptions::fromSettings(settings), (DaybookDisplayOptions{true, false, false, false}));
    const SettingsMap all{{"daybook_show_narration", "1"},
                          {"daybook_show_reference", "1"},
                          {"daybook_show_gst_amount", "1"},
                          {"daybook_show_payment_mode", "1"}};
    EXPECT_EQ(DaybookDisplayOptions::fromSettings(all), (DaybookDisplayOptions{true, true, true, true}));
}

} // namespace

} // namespace daybook_display_options_test
