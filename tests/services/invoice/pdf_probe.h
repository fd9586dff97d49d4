#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

// Reads what a PDF shows through poppler's command-line tools (pdftotext, pdfinfo, pdftoppm), the way a
// reader's viewer would see it, and its text through MuPDF's and Ghostscript's. A missing tool fails the test
// loudly.
namespace testsupport {

class PdfProbe
{
public:
    explicit PdfProbe(const QByteArray &bytes)
    {
        m_path = m_dir.filePath(QStringLiteral("document.pdf"));
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("could not write the PDF for probing");
    }

    // The text of one page (1-based) or of every page (0), laid out as on the page.
    QString text(int page = 0) const
    {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << m_path << QStringLiteral("-");
        return QString::fromUtf8(_run(QStringLiteral("pdftotext"), args));
    }

    // The text with runs of spaces made one, for matching phrases whatever the column positions.
    QString flatText(int page = 0) const
    {
        static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
        return text(page).replace(spaces, QStringLiteral(" "));
    }

    // The text as readers that take it from the fonts' ToUnicode maps alone (no ActualText) extract it: MuPDF's
    // and Ghostscript's.
    QString mutoolText() const
    {
        return QString::fromUtf8(_run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"),
                                                                  QStringLiteral("-F"), QStringLiteral("txt"),
                                                                  QStringLiteral("-o"), QStringLiteral("-"), m_path}));
    }
    QString ghostscriptText() const
    {
        return QString::fromUtf8(_run(QStringLiteral("gs"),
                                      {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                       QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=txtwrite"),
                                       QStringLiteral("-sOutputFile=-"), m_path}));
    }

    int pages() const { return _info(QStringLiteral("Pages")).toInt(); }

    // The first page's size in points.
    QSizeF pageSize() const
    {
        static const QRegularExpression size(QStringLiteral("([0-9.]+) x ([0-9.]+) pts"));
        const auto match = size.match(_info(QStringLiteral("Page size")));
        return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
    }

    // One page drawn in grey at the given resolution.
    QImage render(int page, int dpi) const
    {
        const QString stem = m_dir.filePath(QStringLiteral("page"));
        _run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
                                          QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                          m_path, stem});
        return QImage(stem + QStringLiteral(".png"));
    }

    const QString &path() const { return m_path; }

private:
    QString _info(const QString &key) const
    {
        const QString info = QString::fromUtf8(_run(QStringLiteral("pdfinfo"), {m_path}));
        for (const QString &line : info.split(QLatin1Char('\n'))) {
            if (line.startsWith(key + QLatin1Char(':')))
                return line.mid(key.size() + 1).trimmed();
        }
        return {};
    }

    static QByteArray _run(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error((program + QStringLiteral(" failed: ") +
                                      QString::fromUtf8(process.readAllStandardError()))
                                         .toStdString());
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace testsupport
