#pragma once

// What the schedule pages do with the domain's schedule files: read them all,
// read one for modifying, write the wizard's schedule, delete one. Plain
// code over the data root; the pages show the outcomes.

#include "OstrikKestrana/schedules/ScheduleSheetValues.h"
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"
#include "common/settingsfiles/ScheduleSettingFile.h"

#include <QString>

#include <optional>
#include <vector>

namespace ok::console {

struct ConsoleServices;

// The domain's folder under <data root>/info (the active tab's own, else
// found ignoring case); empty when there is none.
QString ExistingDomainFolder(const ConsoleServices& services, const QString& domain);

// One schedule file as the scheduled-reports page lists it.
struct ListedSchedule {
    QString fileName;
    ScheduleAccountStruct account;
};
// Every readable schedule file of the domain, sorted ignoring case; files
// that do not open are skipped.
std::vector<ListedSchedule> ReadScheduleFiles(const QString& domainFolder);

// The stored schedule whose file name equals NAME ignoring case (exact match
// first), with the file's real name; none when there is none or it does not open.
struct StoredSchedule {
    QString fileName;
    ScheduleSettingFile file;
};
std::optional<StoredSchedule> ReadStoredSchedule(const QString& domainFolder, const QString& name);

// The e-mail page's Finish: the checks in order, then the file written
// atomically. On success SHEET gets the recipients as written and the subject.
PageCheck FinishSchedule(const QString& domainFolder, const QString& subject, const QString& recipients,
                         ScheduleSheetValues& sheet);
extern const QString kScheduleFileWriteErrorMessage;  // "Schedule setting file creating error."

enum class RemoveOutcome { Removed, NotFound, Failed };
// Deletes the schedule file named exactly NAME (case-sensitive). A name that
// is not one safe path component is never looked up. On failure *ERROR
// names the file and the reason.
RemoveOutcome RemoveScheduleFile(const QString& domainFolder, const QString& name, QString* error);

}  // namespace ok::console
