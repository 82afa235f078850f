#pragma once

// The schedule being edited by the scheduled-report wizard, as plain values:
// what its callers fill before showing it and read after it closes, and what
// its three pages hand on to each other. No widgets here.

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "common/reportdocs/ReportKinds.h"
#include "common/settingsfiles/ScheduleSettingFile.h"

#include <QString>
#include <QStringList>

namespace ok::console {

struct ScheduleSheetValues {
    QString m_strTitle = kScheduleReportText;
    bool m_bPreset = false;
    int m_nReportType = -1;  // report kind code 0..5 once preset
    int m_nPresetDays = 0;   // day choice index to preselect (5 = "Custom")

    bool m_bRecentLogonFailures = false;
    bool m_bPasswordChanged = false;
    bool m_bNeverExpires = false;
    bool m_bExpired = false;
    bool m_bSoonToExpire = false;
    bool m_bChangeAtNextLogon = false;
    QString m_strRecentLogonFailuresDays;
    QString m_strPasswordChangedDays;
    QString m_strExpiredDays;
    QString m_strSoonToExpireDays;

    QString m_strOUs;  // "All" or the chosen OU names joined by ";"
    QString m_strPresetCustomDays;
    QStringList m_arrOUNames;
    QStringList m_arrOUDNs;

    bool m_bModify = false;
    QString m_strScheduleName;
    QString m_strDescription;
    QStringList m_arrEntries;  // entry lines
    bool m_bCSV = false;
    bool m_bPDF = false;
    bool m_bHTML = false;
    QString m_strRecipients;
    QString m_strSubject;

    // In modify mode: the name of the stored file the schedule was read from
    // (it may differ in case from the schedule's own name); Finish rewrites
    // that file and never creates a second one.
    QString m_strStoredFileName;

    bool& Chosen(ReportKind kind);
    bool IsChosen(ReportKind kind) const;
    // The day text of a kind with a day window; null for the others.
    QString* DayText(ReportKind kind);
    const QString* DayText(ReportKind kind) const;

    // Fills the schedule members from a stored file (modify mode).
    void FillFromFile(const ScheduleSettingFile& file);
    // The file the e-mail page writes.
    ScheduleSettingFile ToFile() const;
    // The scheduled-reports page's record of the schedule just finished.
    ScheduleAccountStruct ToAccount() const;
};

}  // namespace ok::console
