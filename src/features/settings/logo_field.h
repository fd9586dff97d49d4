#pragma once

#include "core/files/picked_file.h"

#include <QByteArray>
#include <QFrame>

#include <functional>
#include <optional>

class AppDatabase;
class QLabel;
class QPushButton;

// The business's logo on its profile: the logo (an empty box when there is none, a broken image when it cannot be
// read), "Upload logo" or "Replace", and "Remove" while there is one. A logo is stored the moment it is chosen or
// removed: PNG or JPEG, under 1 MB.
class LogoField : public QFrame
{
    Q_OBJECT
public:
    // The image file the user names; none when cancelled.
    using Choose = std::function<std::optional<PickedFile>(QWidget *)>;

    LogoField(AppDatabase &db, Choose choose, QWidget *parent = nullptr);

    void upload();
    void remove();

private:
    void refresh();
    // Stores the logo (none removes it), then says `done`.
    void write(const std::optional<QByteArray> &bytes, const QString &done);

    AppDatabase &m_db;
    Choose m_choose;
    bool m_hasLogo = false;
    QLabel *m_box = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_remove = nullptr;
};
