#pragma once

class QScrollArea;
class QString;
class QWidget;

// A frameless area that scrolls `content` up and down, never sideways, the content as wide as the area.
QScrollArea *scrolledColumn(QWidget *content, QWidget *parent, const QString &objectName);
