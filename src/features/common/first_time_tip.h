#pragma once

#include "core/platform/watch_handle.h"
#include "features/common/icons.h"

#include <QFrame>
#include <QString>

class AppDatabase;

// A dismissible hint card at the top of a screen: an icon, a text and a close button ("Got it"). It shows
// once the company's settings have been read, while the setting "tip_seen_<id>" does not hold "1"; closing it
// stores "1" there, so the hint stays away for everyone on this company.
class FirstTimeTip : public QFrame
{
    Q_OBJECT
public:
    FirstTimeTip(AppDatabase &db, const QString &id, const QString &text, Glyph glyph, QWidget *parent = nullptr);
    ~FirstTimeTip() override;

private:
    void dismiss();

    AppDatabase &m_db;
    QString m_key;
    sql::WatchHandle m_watch;
};
