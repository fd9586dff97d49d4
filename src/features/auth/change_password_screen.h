#pragma once

#include "features/common/form_page.h"

#include <functional>
#include <memory>

class CompanyContext;

// Lets the signed-in user change their own password, the current one being required. On success the
// window's message bar says so and the screen closes through `close`.
class ChangePasswordScreen : public FormPage
{
    Q_OBJECT
public:
    ChangePasswordScreen(CompanyContext &context, std::function<void()> close, QWidget *parent = nullptr);
    ~ChangePasswordScreen() override;

    void submit() override { _save(); }

private:
    void _save();

    struct Parts;
    std::unique_ptr<Parts> m;
};
