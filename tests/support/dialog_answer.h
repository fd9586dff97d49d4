#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>

namespace testsupport {

// Answers the next modal dialog with the button of that object name, and reports the dialog's heading.
struct DialogAnswer
{
    explicit DialogAnswer(const char *button)
    {
        QTimer::singleShot(0, [seen = m_heading, name = QString::fromLatin1(button)] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                if (label->property("role").toString() == QLatin1String("heading"))
                    *seen = label->text();
            if (auto *answer = dialog->findChild<QPushButton *>(name))
                answer->click();
        });
    }
    QString heading() const { return *m_heading; }

private:
    std::shared_ptr<QString> m_heading = std::make_shared<QString>();
};

} // namespace testsupport
