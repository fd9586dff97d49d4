// Variants of the corpus's statements (tests/fixtures/statements/make_variants.py): lines whose narrations read like
// a summary or an opening, with and without the balance column (a); continuation rows of narration under lines (b);
// title lines above the heading holding as many commas, tabs, semicolons or pipes as the rows (c). Each must read as
// its statement does: the same lines with their amounts, directions and balances, every narration whole, and nothing
// said of the file that is not so. The quick sample checked in under variants/ is read in every run; every variant
// the script makes is read when VARNELO_STATEMENT_VARIANTS names the folder it filled (scripts/score-statement-variants).
#include "services/import/import_files.h"
#include "services/import/statement_scoring.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace statement_variants_test {

using namespace statement_scoring;

// A variant's departures from its statement under the rule it tries: lines missing, extra, in the wrong direction or
// with a wrong balance, lines lost without a word and words not so; and for continuation rows (b), narrations not
// whole on their lines.
// A gap of the reading named in the truth ("# known: 2 narrations …") is no departure, up to its count.
int violationsOf(const Tally &t, const QString &rule, int knownNarrations = 0)
{
    const int narrations = rule == u"b" ? std::max(0, t.wrongNarration + t.listedNarration - knownNarrations) : 0;
    return t.missing + t.extra + t.wrongDirection + t.wrongBalance + t.unsaid + t.untrue + narrations;
}

struct KindScore
{
    int files = 0;
    qsizetype lines = 0;
    int filesAstray = 0;
    int violations = 0;
    Tally tally;
};

// Every variant in the folder read and scored; the figures printed by rule, and the variants astray listed with
// what they lost. Returns the number of variants astray.
int scoreFolder(const QString &dir)
{
    const QStringList truths = QDir(dir).entryList({"*.truth"}, QDir::Files, QDir::Name);
    EXPECT_FALSE(truths.isEmpty()) << dir.toStdString();
    std::map<QString, KindScore> byKind;
    printHeading();
    for (const QString &truthName : truths) {
        const QString name = truthName.chopped(6);
        const Truth truth = readTruth(dir + u'/' + truthName);
        const StatementRead read = readStatementFile(PickedFile{dir + u'/' + name, name});
        const Tally t = tallyOf(truth, read, false);
        const QString rule = truth.variant.isEmpty() ? QStringLiteral("?") : truth.variant;
        KindScore &kind = byKind[rule];
        ++kind.files;
        kind.lines += truth.lines.size();
        add(kind.tally, t);
        const int violations = violationsOf(t, rule, truth.knownNarrations);
        kind.violations += violations;
        if (violations > 0) {
            ++kind.filesAstray;
            printRow(name, truth.lines.size(), t, saidOf(read));
            tallyOf(truth, read, true); // prints the narrations not as printed
        }
    }
    int astray = 0;
    std::printf("\n%-4s %6s %6s %7s %10s %5s %5s %5s %5s %5s %5s %6s %6s\n", "rule", "files", "lines", "astray",
                "violations", "miss", "extra", "dir", "bal", "narr", "guess", "unsaid", "untrue");
    for (const auto &[kind, s] : byKind) {
        const Tally &t = s.tally;
        std::printf("%-4s %6d %6lld %7d %10d %5d %5d %5d %5d %5d %5d %6d %6d\n", qPrintable(kind), s.files,
                    (long long)s.lines, s.filesAstray, s.violations, t.missing, t.extra, t.wrongDirection, t.wrongBalance,
                    t.wrongNarration + t.listedNarration, t.guessed, t.unsaid, t.untrue);
        astray += s.filesAstray;
    }
    std::fflush(stdout);
    return astray;
}

TEST(StatementVariants, SampleReadsAsItsStatements)
{
    EXPECT_EQ(scoreFolder(QStringLiteral(VARNELO_FIXTURES_DIR "/statements/variants")), 0)
        << "variants astray (listed above)";
}

TEST(StatementVariants, EveryVariantReadsAsItsStatement)
{
    const QString dir = qEnvironmentVariable("VARNELO_STATEMENT_VARIANTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "VARNELO_STATEMENT_VARIANTS names a folder make_variants.py filled";
    EXPECT_EQ(scoreFolder(dir), 0) << "variants astray (listed above)";
}

} // namespace statement_variants_test
