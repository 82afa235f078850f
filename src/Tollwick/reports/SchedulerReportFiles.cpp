#include "Tollwick/reports/SchedulerReportFiles.h"

#include "platform/Folders.h"

#include <QFile>

namespace ok {

namespace {

QList<ReportColumn> Columns(std::initializer_list<std::pair<const char*, int>> list)
{
    QList<ReportColumn> columns;
    for (const auto& [title, width] : list)
        columns.append(ReportColumn{QString::fromLatin1(title), width});
    return columns;
}

const std::array<ScheduledReportKindInfo, kScheduledReportKindCount>& KindTable()
{
    static const QString fiveDaysSince = QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET \n");
    static const QString fiveExpiry = QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tPASSWORD EXPIRY DATE \n");
    static const QList<ReportColumn> neverColumns =
        Columns({{"Name", 100}, {"OU Name", 100}, {"Email Address", 100}, {"Password Last Set", 100},
                 {"Days Since Password Set", 100}});
    static const QList<ReportColumn> expiredColumns =
        Columns({{"Name", 100}, {"OU Name", 100}, {"Email Address", 100}, {"Password Last Set", 100},
                 {"Password Expiry Date", 100}});
    static const std::array<ScheduledReportKindInfo, kScheduledReportKindCount> table = {{
        {QStringLiteral("Password Never Expire Users Report"), false, fiveDaysSince,
         QStringLiteral("Password Never Expire Users Report"), neverColumns},
        {QStringLiteral("Password Change At Next Logon Users Report"), false, fiveDaysSince,
         QStringLiteral("Password Change At Next Logon Users Report"), neverColumns},
        {QStringLiteral("Password Expired Users Report"), true, fiveExpiry,
         QStringLiteral("Password Expired Users Report"), expiredColumns},
        {QStringLiteral("Soon To Expire Users Report"), true, fiveExpiry,
         QStringLiteral("Soon To Expire Users Report"), expiredColumns},
        {QStringLiteral("Recent Logon Failures Report"), true,
         QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tBAD PASSWORD TIME\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET\tPASSWORD EXPIRY DATE \n"),
         QStringLiteral("Recent Logon Failures Report"),
         Columns({{"Name", 100}, {"OU Name", 100}, {"Email Address", 100}, {"Bad Password Time", 100},
                  {"Password Last Set", 100}, {"Days Since Password Set", 100}, {"Password Expiry Date", 200}})},
        {QStringLiteral("Password Changed Users Report"), true,
         QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET\tPASSWORD EXPIRY DATE \n"),
         QStringLiteral("Password Change Users Report"),
         Columns({{"Name", 100}, {"OU Name", 100}, {"Email Address", 100}, {"Password Last Set", 100},
                  {"Days Since Password Set", 100}, {"Password Expiry Date", 200}})},
    }};
    return table;
}

void SetError(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
}

}  // namespace

QStringList ScheduledReportKindInfo::PdfColumns() const
{
    QStringList names;
    for (const ReportColumn& column : gridColumns)
        names.append(column.title);
    return names;
}

const ScheduledReportKindInfo& ScheduledReportKindInfoOf(ScheduledReportKind kind)
{
    return KindTable()[static_cast<size_t>(kind)];
}

std::optional<ScheduledReportKind> ScheduledReportKindOfTitle(const QString& title)
{
    const auto& table = KindTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].title == title)
            return static_cast<ScheduledReportKind>(i);
    }
    return std::nullopt;
}

SchedulerReportGrids::SchedulerReportGrids()
{
    for (int i = 0; i < kScheduledReportKindCount; ++i) {
        const auto kind = static_cast<ScheduledReportKind>(i);
        Grid(kind).SetColumns(ScheduledReportKindInfoOf(kind).gridColumns);
    }
}

QString ComposeScheduledCsv(ScheduledReportKind kind, const ReportHeaderValues& header, const ReportTable& grid)
{
    return ComposeCsvReport(header, ScheduledReportKindInfoOf(kind).csvColumnLine, grid, true);
}

QString ComposeScheduledHtml(ScheduledReportKind kind, const ReportHeaderValues& header, const ReportTable& grid)
{
    Q_UNUSED(kind);
    return ComposeHtmlReport(header, grid, true);
}

std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, QString* error)
{
    return WriteReportFile(grids, dayRange, reportTitle, domain, ouText, dayText, format,
                           QDateTime::currentDateTime(), error);
}

std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& /*dayRange*/,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, const QDateTime& now,
                                       QString* error)
{
    const QString timeStamp = FormatReportTime(now);
    const std::optional<ScheduledReportKind> kind = ScheduledReportKindOfTitle(reportTitle);
    if (!kind) {
        SetError(error, QStringLiteral("\"%1\" is not a report kind.").arg(reportTitle));
        return std::nullopt;
    }
    if (format != QLatin1String("CSV") && format != QLatin1String("HTML") && format != QLatin1String("PDF")) {
        SetError(error, QStringLiteral("\"%1\" is not a report format.").arg(format));
        return std::nullopt;
    }
    // The domain becomes a folder name: it must stay one component under test/.
    if (!IsSafePathComponent(domain)) {
        SetError(error, QStringLiteral("\"%1\" cannot be used as a folder name.").arg(domain));
        return std::nullopt;
    }
    const QString folder = JoinPath({DataRoot(), QStringLiteral("test"), format, domain});
    if (!MakeOwnerOnlyFolder(folder)) {
        SetError(error, QStringLiteral("The folder \"%1\" cannot be created.").arg(folder));
        return std::nullopt;
    }
    const QString path = JoinPath(folder, reportTitle + QLatin1Char('.') + format);

    const ScheduledReportKindInfo& info = ScheduledReportKindInfoOf(*kind);
    const ReportTable& grid = grids.Grid(*kind);
    ReportHeaderValues header{reportTitle, timeStamp, domain, ouText, std::nullopt};
    if (info.hasDayLine)
        header.selectedDays = dayText;

    bool written = false;
    if (format == QLatin1String("HTML")) {
        written = WriteUtf16ReportFile(path, ComposeScheduledHtml(*kind, header, grid), error);
    } else if (format == QLatin1String("CSV")) {
        written = WriteUtf16ReportFile(path, ComposeScheduledCsv(*kind, header, grid), error);
    } else {
        header.reportName = info.pdfTitle;
        written = WritePdfReport(path, header, info.PdfColumns(), grid, true, error);
    }
    if (!written)
        return std::nullopt;
    return path;
}

}  // namespace ok
