#pragma once

class QLineEdit;

// Words capitalised as typed: the first letter of each word upper-cased, the rest left alone.
void capitaliseWordsAsTyped(QLineEdit *field);
