#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace auth {
class AuthService;
}

// Creates the company's first owner login while the company has none. On success the owner is signed
// in and remembered, and the window moves on by itself. "Back to companies" (or Esc) leaves a company
// that was opened by mistake without creating anyone.
class FirstRunScreen : public QWidget
{
    Q_OBJECT
public:
    FirstRunScreen(auth::AuthService &auth, std::function<void()> backToCompanies, QWidget *parent = nullptr);
    ~FirstRunScreen() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Redraws the banner's icon in the new theme's colour.
    void changeEvent(QEvent *event) override;

private:
    void _create();
    void showFieldMessage(const QString &message);

    struct Parts;
    std::unique_ptr<Parts> m;
};
