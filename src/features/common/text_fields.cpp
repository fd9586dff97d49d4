/*
 * Raises the first letter of each word while the user types in a line edit.
 */
#include "features/common/text_fields.h"

#include <QLineEdit>

void capitaliseWordsAsTyped(QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        QString out = text;
        for (int i = 0; i < out.size(); ++i) {
            if (out[i].isLetter() && (i == 0 || out[i - 1].isSpace()))
                out[i] = out[i].toUpper();
        }
        if (out != text) {
            // setText() moves the cursor to the end, so its position is restored; it does not emit
            // textEdited, so this cannot recurse.
            const int cursor = field->cursorPosition();
            field->setText(out);
            field->setCursorPosition(cursor);
        }
    });
}
