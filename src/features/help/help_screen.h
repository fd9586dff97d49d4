#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QLabel;

// "Help": the built-in questions and answers, grouped in sections and searched as the query is typed.
class HelpScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HelpScreen(std::function<void()> close, QWidget *parent = nullptr);

    void setQuery(const QString &query);
    QLineEdit *searchField() const { return m_search; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();

    std::function<void()> m_close;
    QString m_query;
    // The open state the user chose for a section card, by its title, start-open flag and topic count.
    QHash<QString, bool> m_open;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QStackedLayout *m_pages;
    QWidget *m_listHost;
    QVBoxLayout *m_list;
    QLabel *m_noResultText;
};
