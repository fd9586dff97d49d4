#pragma once

#include <QString>

class QFrame;
class QWidget;

// A card on the theme's alert tint ("errorCard"): a warning glyph, a bold title ("errorTitle") and the
// wrapped message under it ("errorMessage"). Texts are shown as plain text.
QFrame *makeAlertCard(const QString &title, const QString &message, QWidget *parent);
