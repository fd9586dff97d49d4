#pragma once

#include "features/common/page.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

// "Help": the built-in questions and answers, grouped in sections and searched as the query is typed.
class HelpScreen : public Page
{
    Q_OBJECT
public:
    explicit HelpScreen(std::function<void()> close, QWidget *parent = nullptr);
    ~HelpScreen() override;

    void setQuery(const QString &query);
    QLineEdit *searchField() const;

private:
    QWidget *searchRow(QWidget *parent);
    QWidget *noResults(QWidget *parent);
    void rebuild();

    struct Parts;
    std::unique_ptr<Parts> m;
};
