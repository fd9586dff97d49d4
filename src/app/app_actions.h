#pragma once

#include "core/company/company_info.h"

#include <exception>
#include <functional>
#include <optional>

// The window-wide actions every screen of a company window can reach. One is made per launch.
struct AppActions {
    // Closes the current company and opens `next`, or runs the start-up choice again without one.
    std::function<void(const std::optional<CompanyInfo> &next)> switchCompany;
    // Closes the current company and shows the company picker (never reopening a company by itself).
    std::function<void()> showCompanies;
    // The company's books could not be opened or prepared: the window offers the ways out.
    std::function<void(std::exception_ptr error)> openingFailed;
};
