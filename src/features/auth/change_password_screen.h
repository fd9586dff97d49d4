#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class CompanyContext;

// Lets the signed-in user change their own password, the current one being required. On success the
// window's message bar says so and the screen closes through `close`.
class ChangePasswordScreen : public QWidget
{
    Q_OBJECT
public:
    ChangePasswordScreen(CompanyContext &context, std::function<void()> close, QWidget *parent = nullptr);
    ~ChangePasswordScreen() override;

private:
    void _save();

    struct Parts;
    std::unique_ptr<Parts> m;
};
