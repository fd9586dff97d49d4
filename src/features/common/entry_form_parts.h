#pragma once

#include <QDateTime>
#include <QString>

#include "features/common/form_page.h"
#include "features/common/icons.h"

class AmountField;
class QFrame;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces the journal entry and transfer forms share.

// An amount field with "₹" in front of it and its message line under it; `field` receives the field itself.
QWidget *makeRupeeField(AmountField *&field, const QString &objectName, QWidget *parent);
// The date button: a calendar icon and the date as "dd MMM yyyy".
QPushButton *makeDateButton(const QString &objectName, QWidget *parent);
void showDateOn(QPushButton *button, const QDateTime &date);
// The date button on a row of its own at the left of `column`.
QPushButton *addDateRow(QVBoxLayout *column, const QString &objectName, QWidget *parent);
// A thin rule across the form between groups of fields.
QFrame *makeRule(QWidget *parent);
// A note in small secondary text under a field, wrapped.
QLabel *makeSmallNote(const QString &objectName, const QString &text, QWidget *parent);
// A wide button that shows what was picked (a party, an account) with its icon, text at the left.
QPushButton *makePickButton(const QString &objectName, Glyph glyph, QWidget *parent);
