#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

// "Help": the built-in questions and answers, grouped in sections and searched as the query is typed.
class HelpScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HelpScreen(std::function<void()> close, QWidget *parent = nullptr);
    ~HelpScreen() override;

    void setQuery(const QString &query);
    QLineEdit *searchField() const;

private:
    void rebuild();

    std::function<void()> m_close;
    struct Parts;
    std::unique_ptr<Parts> m;
};
