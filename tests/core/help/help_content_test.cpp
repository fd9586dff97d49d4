/*
 * Checks the built-in help: its size, the form of its topics, how a search query finds a topic,
 * and a phrase no answer may contain. The tests walk all sections and their topics, and pick
 * single topics by their exact question, so rewording such a question here or in the help breaks
 * the lookup.
 */
#include "core/help/help_content.h"

#include <gtest/gtest.h>

namespace help_content_test {

namespace {

int topicCount()
{
    int n = 0;
    for (const HelpSection &s : helpSections())
        n += int(s.topics.size());
    return n;
}

// The reference points into what helpSections() returns, so that must outlive the call. An unknown
// question throws, which fails the calling test.
const HelpTopic &topic(const QString &question)
{
    for (const HelpSection &s : helpSections())
        for (const HelpTopic &t : s.topics)
            if (t.question == question)
                return t;
    throw std::out_of_range(question.toStdString());
}

} // namespace

// The counts are exact: adding or removing a section or topic means changing them here.
TEST(HelpContent, FourteenSectionsOfSeventyOneTopicsWithLowerCaseKeywords)
{
    ASSERT_EQ(helpSections().size(), 14u);
    EXPECT_EQ(topicCount(), 71);
    EXPECT_EQ(helpSections().front().title, "Getting started");
    EXPECT_EQ(helpSections().back().iconKey, "send");
    for (const HelpSection &s : helpSections())
        for (const HelpTopic &t : s.topics) {
            EXPECT_FALSE(t.answer.isEmpty()) << t.question.toStdString();
            for (const QString &k : t.keywords)
                EXPECT_EQ(k, k.toLower());
        }
}

TEST(HelpContent, MatchesByQuestionAnswerAndKeywordEitherWay)
{
    const HelpTopic &igst = topic("Why is my invoice showing IGST instead of CGST and SGST?");
    const HelpTopic &first = topic("What should I set up first?");
    const HelpTopic &safe = topic("How do I keep my data safe?");
    struct Case
    {
        const HelpTopic &topic;
        QString query;
        bool matches;
    };
    // A match can run either way: the query may stand in the topic's text, or a keyword of the
    // topic may stand inside a longer query.
    const Case cases[] = {
        {igst, "IGST", true},                        // case is ignored
        {first, "igst", true},                       // through its answer
        {safe, "how to take a backup", true},        // a keyword inside a longer query
        {safe, "   ", true},                         // spaces match everything
        {safe, "", true},
        {topic("The GST rate I need is not in the list on the item screen"), "gst", true},
        {topic("Where do I enter the supplier's invoice number?"), "gstr2b", true},
        {safe, "zebra crossing", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.topic.matches(c.query), c.matches) << c.query.toStdString();
}

TEST(HelpContent, NoAnswerOffersARestoreFromAFileElsewhere)
{
    for (const HelpSection &s : helpSections())
        for (const HelpTopic &t : s.topics)
            EXPECT_FALSE(t.answer.contains("Restore from a file")) << t.question.toStdString();
}

} // namespace help_content_test
