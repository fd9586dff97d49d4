#pragma once

#include <QDateTime>
#include <QString>

class AmountField;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces the journal entry and transfer forms share.

// A caption above a field, in the semi-bold of the account forms.
QLabel *makeFieldCaption(const QString &text, QWidget *parent);
// An amount field with "₹" in front of it and its message line under it; `field` receives the field itself.
QWidget *makeRupeeField(AmountField *&field, const QString &objectName, QWidget *parent);
// The date button: a calendar icon and the date as "dd MMM yyyy".
QPushButton *makeDateButton(const QString &objectName, QWidget *parent);
void showDateOn(QPushButton *button, const QDateTime &date);
