#pragma once

#include <QString>

#include <functional>

class QWidget;

// A page around `content` that is no page kind of its own (a refusal's sentence): the title row ("pageTitle")
// with the back arrow ("pageBackButton"), which calls `back` with the page, and the content under it, which
// the page takes. The focus goes to the field the content had given it, else to the content.
QWidget *framedPage(const QString &title, QWidget *content, std::function<void(QWidget *page)> back);
