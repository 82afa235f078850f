/*
 * Finds, reads, writes and deletes the schedule files in one domain's schedule folder, without any
 * state of its own. The page first gets the domain folder from ExistingDomainFolder and passes it
 * to the other functions, where an empty folder means there is nothing to read or delete and makes
 * a write fail. A name is turned into a path through ScheduleFilePath, whose empty result stops
 * the operation before any file is touched. Reading and modifying accept a name in another case,
 * while deleting wants the exact one.
 */
#include "OstrikKestrana/schedules/ScheduleCommands.h"

#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/ConsoleServices.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/SettingsNames.h"
#include "platform/CaseInsensitivePath.h"

#include <QDir>
#include <QFile>

namespace ok::console {

const QString kScheduleFileWriteErrorMessage = QStringLiteral("Schedule setting file creating error.");

QString ExistingDomainFolder(const ConsoleServices& services, const QString& domain)
{
    return ActiveDomainOf(services).ExistingDomainFolderOf(services.dataRoot, domain);
}

std::vector<ListedSchedule> ReadScheduleFiles(const QString& domainFolder)
{
    std::vector<ListedSchedule> schedules;
    if (domainFolder.isEmpty()) return schedules;
    const QString folder = ScheduleFolderPath(domainFolder);
    for (const QString& name : ListEntriesSorted(folder, EntryKind::Files)) {
        const auto file = ReadScheduleSettingFile(QDir(folder).filePath(name));
        if (!file) continue;
        // The name from the listing is kept beside the account because RemoveScheduleFile later
        // needs it in exactly this spelling.
        schedules.push_back({name, ScheduleAccountStruct::FromFile(*file)});
    }
    return schedules;
}

std::optional<StoredSchedule> ReadStoredSchedule(const QString& domainFolder, const QString& name)
{
    if (domainFolder.isEmpty() || ScheduleFilePath(domainFolder, name).isEmpty()) return std::nullopt;
    const QString folder = ScheduleFolderPath(domainFolder);
    // On a case-sensitive file system the given name may not open, so the real spelling is looked
    // up first and handed back with the contents for the later rewrite.
    const QString real = ResolveNameIgnoringCase(folder, name);
    if (real.isEmpty()) return std::nullopt;
    const auto file = ReadScheduleSettingFile(QDir(folder).filePath(real));
    if (!file) return std::nullopt;
    return StoredSchedule{real, *file};
}

PageCheck FinishSchedule(const QString& domainFolder, const QString& subject, const QString& recipients,
                         ScheduleSheetValues& sheet)
{
    const QString folder = domainFolder.isEmpty() ? QString() : ScheduleFolderPath(domainFolder);
    const QStringList existing = folder.isEmpty() ? QStringList() : ListEntriesSorted(folder, EntryKind::Files);
    // The subject stands above the recipients on the page, and is checked first.
    if (QString message = UnstorableTextMessage(QStringLiteral("Subject"), subject); !message.isEmpty())
        return {message, MessageKind::Error, QStringLiteral("subject")};
    QString stored;
    // The existing file names go along so that the name can be checked against them; the
    // recipients come back in the form to be stored.
    PageCheck check = CheckScheduleMail(recipients, sheet.m_strScheduleName, sheet.m_bModify, existing, &stored);
    if (!check.Passed()) return check;

    // The edits go into a copy, so a failed write leaves the caller's sheet as it was.
    ScheduleSheetValues written = sheet;
    written.m_strRecipients = stored;
    written.m_strSubject = SubjectLine(subject);
    // Modifying rewrites the file the schedule was read from, whatever its case.
    const QString fileName =
        sheet.m_bModify && !sheet.m_strStoredFileName.isEmpty() ? sheet.m_strStoredFileName : sheet.m_strScheduleName;
    // Without a domain folder the checks above still run, and the empty path then ends in the
    // write error.
    const QString path = folder.isEmpty() ? QString() : ScheduleFilePath(domainFolder, fileName);
    if (path.isEmpty() || !WriteScheduleSettingFile(path, written.ToFile()))
        return {kScheduleFileWriteErrorMessage, MessageKind::Error, {}};
    sheet.m_strRecipients = written.m_strRecipients;
    sheet.m_strSubject = written.m_strSubject;
    return {};
}

RemoveOutcome RemoveScheduleFile(const QString& domainFolder, const QString& name, QString* error)
{
    if (domainFolder.isEmpty() || ScheduleFilePath(domainFolder, name).isEmpty()) return RemoveOutcome::NotFound;
    const QString folder = ScheduleFolderPath(domainFolder);
    // The listing is compared by case, since a file system that ignores case would otherwise
    // delete "Daily" when asked for "daily".
    if (!ListEntriesSorted(folder, EntryKind::Files).contains(name)) return RemoveOutcome::NotFound;
    QFile file(QDir(folder).filePath(name));
    if (file.remove()) return RemoveOutcome::Removed;
    if (error != nullptr)
        *error = QStringLiteral("The file %1 could not be deleted: %2.")
                     .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    return RemoveOutcome::Failed;
}

}  // namespace ok::console
