#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

// A screen's title row: an optional back button, the title, and trailing actions on the right.
class TitleBar : public QWidget
{
public:
    explicit TitleBar(const QString &title, QWidget *parent = nullptr,
                      const QString &titleObjectName = QStringLiteral("titleLabel"));

    // Puts a back button before the title; it calls onBack when clicked.
    QToolButton *addBackButton(std::function<void()> onBack, const QString &objectName = QStringLiteral("backButton"));
    void addTrailing(QWidget *widget);
    QLabel *titleLabel() const { return m_title; }

private:
    QHBoxLayout *m_row;
    QLabel *m_title;
};
