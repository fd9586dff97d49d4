#pragma once

#include "services/vouchers/voucher_form_model.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

// What the search sheet lists: each entry's title, its second line (shown when not empty) and a second
// searched text (its code), in the order shown.
struct SearchSheetOptions
{
    QString hint;
    QStringList labels;
    QStringList subtitles{};
    // Or, for long lists, each entry's second line made only when its row is drawn.
    std::function<QString(int)> subtitleOf{};
    QStringList searchTexts{};
    std::optional<QString> noneLabel{};
    std::optional<QString> newNoun{};
};

// The entries that match the query, as rows of a list view: one model over all entries and the indexes kept
// by the filter, so a long list costs no widget per entry.
class SearchListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kEntryRole = Qt::UserRole + 2;

    explicit SearchListModel(const SearchSheetOptions &options, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setQuery(const QString &query);
    int entryAt(int row) const { return m_shown.at(size_t(row)); }
    int entryCount() const { return int(m_labels.size()); }

private:
    QStringList m_labels;
    QStringList m_subtitles;
    std::function<QString(int)> m_subtitleOf;
    std::vector<QString> m_foldedLabels;
    std::vector<QString> m_foldedSearch;
    std::vector<int> m_shown;
};

// The searchable list the invoice form picks items and parties from: a search field with the focus, an
// optional "none" entry, an optional add-new entry and the filtered list. It ends with its answer.
class SearchSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SearchSheet(const SearchSheetOptions &options, QWidget *parent = nullptr);
    SearchAnswer answer() const { return m_answer; }
    SearchListModel *model() const { return m_model; }

signals:
    // Once, when the sheet closes.
    void answered(const SearchAnswer &answer);

protected:
    void done(int result) override;

private:
    void filter(const QString &query);
    void finish(SearchAnswer answer);

    SearchSheetOptions m_options;
    SearchAnswer m_answer = SearchDismissed{};
    bool m_reported = false;
    QLineEdit *m_field;
    QPushButton *m_addNew = nullptr;
    QStackedWidget *m_body;
    QListView *m_list;
    QLabel *m_empty;
    SearchListModel *m_model;
};

// Opens the sheet over `over` without blocking and calls `done` once with its answer, while `over` exists.
void showSearchSheet(QWidget *over, const SearchSheetOptions &options, std::function<void(const SearchAnswer &)> done);
