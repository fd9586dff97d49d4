#pragma once

#include "features/reports/reports_screen.h"

class Navigator;
class QWidget;

// The content of one tab of the reports screen, wired to the window: one line per tab, every tab named.
QWidget *makeReportTab(ReportTab tab, Navigator &nav);
