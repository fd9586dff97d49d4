#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One question of the help screen with its answer and the extra words a search may find it by (lower case).
struct HelpTopic
{
    QString question;
    QString answer;
    QStringList keywords;

    // True when the topic answers the query: the trimmed, lower-cased query is empty, or is contained in the
    // question, the answer or a keyword, or contains a keyword (a longer query finds a topic through a
    // keyword inside it).
    bool matches(const QString &query) const;
};

struct HelpSection
{
    QString title;
    QString iconKey;
    std::vector<HelpTopic> topics;
};

// The help screen's content, in the order it is shown. Built in; the same in every company.
const std::vector<HelpSection> &helpSections();
