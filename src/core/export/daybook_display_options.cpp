/*
 * Ties each day book switch to its setting key, its texts and the option field it controls.
 * Reading the settings walks this one table, so a new option needs only a field and a row here,
 * plus the larger array size.
 */
#include "core/export/daybook_display_options.h"

const std::array<DaybookDisplaySwitch, 4> kDaybookDisplaySwitches{{
    {"daybook_show_narration", "Narration", "The note typed on the voucher, if any", &DaybookDisplayOptions::narration},
    {"daybook_show_reference", "Voucher / reference number", "e.g. \"Sale #104\", \"Receipt #12\"",
     &DaybookDisplayOptions::reference},
    {"daybook_show_gst_amount", "GST amount", "", &DaybookDisplayOptions::gstAmount},
    {"daybook_show_payment_mode", "Payment mode", "Cash / bank account the voucher was settled through",
     &DaybookDisplayOptions::paymentMode},
}};

DaybookDisplayOptions DaybookDisplayOptions::fromSettings(const SettingsMap &settings)
{
    DaybookDisplayOptions options;
    // A missing setting gives an empty text, which is not "1", so the detail stays off.
    for (const DaybookDisplaySwitch &s : kDaybookDisplaySwitches)
        options.*(s.flag) = settings.value(QString::fromLatin1(s.key)) == QLatin1String("1");
    return options;
}
