/*
 * Builds the labels, cards, margins and boxes that report pages are put together from. Apart from
 * the lines and segments added to a given card or row, the widgets come back without a parent, so
 * the caller owns them until a layout or parent takes them. Cards are written through valueLine
 * and read back by valueCardLines, which finds the labels by object name; the names set here
 * therefore have to match on both sides.
 */
#include "features/reports/report_parts.h"

#include "features/common/labels.h"
#include "features/common/segment_button.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace reportparts {

QWidget *section(const QString &title, const QString &note)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("gstSection"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 20, 16, 4);
    auto *left = plainLabel(QStringLiteral("sectionTitle"), row, "section");
    left->setText(title);
    auto *right = plainLabel(QStringLiteral("sectionNote"), row, "secondary");
    right->setText(note);
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}

QLabel *note(const QString &text, const QString &objectName)
{
    auto *label = plainLabel(objectName, nullptr, "secondary");
    label->setText(text);
    label->setContentsMargins(16, 4, 16, 4);
    return label;
}

QWidget *gap(int height)
{
    auto *gap = new QWidget;
    gap->setObjectName(QStringLiteral("endGap"));
    gap->setFixedHeight(height);
    return gap;
}

namespace {

// The layout makes `inner` a child of the box. The box's name is taken from `inner` at this
// moment, so `inner` must be named beforehand: "valueCard" gives "valueCardBox".
QWidget *_framed(QWidget *inner, const QMargins &margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(inner);
    box->setObjectName(inner->objectName() + QStringLiteral("Box"));
    return box;
}

} // namespace

QWidget *padded(QWidget *inner)
{
    return _framed(inner, {12, 4, 12, 4});
}

QWidget *topCard(QWidget *card)
{
    return _framed(card, {12, 12, 12, 0});
}

QFrame *valueCard(const QList<ValueLine> &lines, const char *tint)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("valueCard"));
    card->setProperty("card", true);
    if (tint)
        card->setProperty(tint, true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    for (const auto &[label, value, bold] : lines) {
        // A rule adds no label, so valueCardLines skips it and the label and value lists stay
        // equally long.
        if (label == QStringLiteral("---")) {
            auto *line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            line->setForegroundRole(QPalette::Mid);
            layout->addWidget(line);
            continue;
        }
        valueLine(card, layout, {QStringLiteral("valueLabel"), label}, QStringLiteral("valueText"), bold)
            ->setText(value);
    }
    return card;
}

QLabel *valueLine(QWidget *card, QBoxLayout *column, const std::pair<QString, QString> &label, const QString &valueName,
                  bool bold)
{
    auto *row = new QHBoxLayout;
    auto *l = plainLabel(label.first, card);
    l->setText(label.second);
    auto *v = plainLabel(valueName, card);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value takes over the label's font as well as its weight, so both sides of a bold line
    // look alike.
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        v->setFont(f);
    }
    row->addWidget(l, 1);
    row->addWidget(v);
    column->addLayout(row);
    return v;
}

QPushButton *segment(const QString &text, const QString &objectName, QButtonGroup *group, QBoxLayout *row,
                     QWidget *parent)
{
    auto *b = new SegmentButton(text, parent);
    b->setObjectName(objectName);
    if (group)
        group->addButton(b);
    row->addWidget(b);
    return b;
}

QStringList valueCardLines(const QWidget *card)
{
    QStringList out;
    if (!card)
        return out;
    // Labels and values pair up by position, which holds because valueLine creates one of each per
    // line. The lines ("Taxable", "₹100"), ("---", ""), ("Total", "") come back as "Taxable |
    // ₹100" and "Total".
    const auto labels = card->findChildren<QLabel *>(QStringLiteral("valueLabel"));
    const auto values = card->findChildren<QLabel *>(QStringLiteral("valueText"));
    for (int i = 0; i < labels.size() && i < values.size(); ++i)
        out << (values[i]->text().isEmpty() ? labels[i]->text()
                                            : labels[i]->text() + QStringLiteral(" | ") + values[i]->text());
    return out;
}

namespace {

// Keeps a single item by emptying itself before each add. This relies on QLayout::addWidget, which
// goes through the virtual addItem; QBoxLayout::addWidget inserts directly and would replace
// nothing. Callers of replacingBox get a plain QWidget, whose layout() is a QLayout pointer, and
// so take the right path.
class ReplacingLayout : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    void addItem(QLayoutItem *item) override
    {
        // The old widget is deleted at once, so pointers to it must not be used after the add.
        while (QLayoutItem *old = takeAt(0)) {
            delete old->widget();
            delete old;
        }
        QVBoxLayout::addItem(item);
    }
};

} // namespace

QWidget *replacingBox(const QString &objectName)
{
    auto *box = new QWidget;
    box->setObjectName(objectName);
    auto *layout = new ReplacingLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

void fitInPage(QListView *list)
{
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    // The height is computed once, from the first row: 10 rows of 48 pixels with a frame of 1 give
    // 482. Call this again when the row count changes. An empty or missing model leaves just the
    // frame.
    const int rows = list->model() ? list->model()->rowCount() : 0;
    list->setFixedHeight(rows * (rows > 0 ? list->sizeHintForRow(0) : 0) + 2 * list->frameWidth());
}

} // namespace reportparts
