#pragma once

#include <QWidget>

class CompanyScope;

// The company window's first page until the books are prepared by the gate: the company's name and where
// its books live, with the way to the other companies.
class CompanyHomePage : public QWidget
{
    Q_OBJECT
public:
    CompanyHomePage(CompanyScope &scope, QWidget *parent = nullptr);

signals:
    void companiesRequested();
};
