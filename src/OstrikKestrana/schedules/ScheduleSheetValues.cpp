/*
 * Moves a schedule between the wizard's flat members and the stored file's form. Chosen and
 * DayText map a report kind to its member, so FillFromFile and ToFile can loop over the kinds
 * instead of naming each one. FillFromFile loads a stored schedule before editing, ToFile builds
 * what gets written, and ToAccount goes through ToFile to make the list page's record.
 */
#include "OstrikKestrana/schedules/ScheduleSheetValues.h"

#include "common/settingsfiles/ScheduleEntry.h"

namespace ok::console {

// Returns a reference, so callers can set the flag through it. ChangeAtNextLogon leaves the switch
// and is served by the last return, which gives every path a result.
bool& ScheduleSheetValues::Chosen(ReportKind kind)
{
    switch (kind) {
        case ReportKind::RecentLogonFailures: return m_bRecentLogonFailures;
        case ReportKind::PasswordChanged: return m_bPasswordChanged;
        case ReportKind::NeverExpires: return m_bNeverExpires;
        case ReportKind::Expired: return m_bExpired;
        case ReportKind::SoonToExpire: return m_bSoonToExpire;
        case ReportKind::ChangeAtNextLogon: break;
    }
    return m_bChangeAtNextLogon;
}

bool ScheduleSheetValues::IsChosen(ReportKind kind) const
{
    // The cast is harmless because Chosen only picks a member and writes nothing; the same holds
    // for the const DayText.
    return const_cast<ScheduleSheetValues*>(this)->Chosen(kind);
}

QString* ScheduleSheetValues::DayText(ReportKind kind)
{
    switch (kind) {
        case ReportKind::RecentLogonFailures: return &m_strRecentLogonFailuresDays;
        case ReportKind::PasswordChanged: return &m_strPasswordChangedDays;
        case ReportKind::Expired: return &m_strExpiredDays;
        case ReportKind::SoonToExpire: return &m_strSoonToExpireDays;
        case ReportKind::NeverExpires:
        case ReportKind::ChangeAtNextLogon: break;
    }
    // Null tells callers that the kind has no day window, so they must test the pointer before
    // using it.
    return nullptr;
}

const QString* ScheduleSheetValues::DayText(ReportKind kind) const
{
    return const_cast<ScheduleSheetValues*>(this)->DayText(kind);
}

// Flags are only switched on here and the day texts of unchosen kinds are left alone, so start
// from fresh values; a flag that was already true would survive.
void ScheduleSheetValues::FillFromFile(const ScheduleSettingFile& file)
{
    m_strScheduleName = file.m_strScheduleName;
    m_strDescription = file.m_strDescription;
    for (const ReportKindInfo& info : ReportKindsInFileOrder()) {
        if (!file.IsChosen(info.kind)) continue;
        Chosen(info.kind) = true;
        if (QString* days = DayText(info.kind)) *days = file.Report(info.kind).m_strDays;
    }
    m_bCSV = file.m_bCSV;
    m_bPDF = file.m_bPDF;
    m_bHTML = file.m_bHTML;
    m_strSubject = file.m_strSubject;
    m_strRecipients = file.m_strRecipients;
    m_arrEntries = file.m_arrEntries;
    m_strOUs = file.m_ouScope.OuText();
    // With the "All" scope there are no single OUs to take over, and the two lists stay as they
    // are.
    if (file.m_ouScope.m_bSelected) {
        m_arrOUNames = file.m_ouScope.m_arrOUNames;
        m_arrOUDNs = file.m_ouScope.m_arrOUDNs;
    }
}

ScheduleSettingFile ScheduleSheetValues::ToFile() const
{
    ScheduleSettingFile file;
    file.m_strScheduleName = m_strScheduleName;
    file.m_strDescription = m_strDescription;
    for (const ReportKindInfo& info : ReportKindsInFileOrder()) {
        if (!IsChosen(info.kind)) continue;
        const QString* days = DayText(info.kind);
        // A kind without a day window is still chosen, with an empty day text.
        file.Choose(info.kind, days != nullptr ? *days : QString());
    }
    file.m_bCSV = m_bCSV;
    file.m_bPDF = m_bPDF;
    file.m_bHTML = m_bHTML;
    file.m_strSubject = m_strSubject;
    file.m_strRecipients = m_strRecipients;
    file.m_arrEntries = m_arrEntries;
    // The OU lists are parallel; a pair missing its partner is never written.
    const qsizetype ous = std::min(m_arrOUNames.size(), m_arrOUDNs.size());
    // Only the exact text "All" selects the whole scope; other text, even empty, is stored as a
    // selection. With three names and two DNs, ous is 2 and the third name is dropped.
    file.m_ouScope = m_strOUs == QLatin1String("All")
                         ? OuScope::All()
                         : OuScope::Selected(m_arrOUNames.mid(0, ous), m_arrOUDNs.mid(0, ous));
    return file;
}

ScheduleAccountStruct ScheduleSheetValues::ToAccount() const
{
    ScheduleAccountStruct account = ScheduleAccountStruct::FromFile(ToFile());
    // The page shows the OU text the wizard ended with, not the one the
    // file's tail would give back.
    account.m_strOUs = m_strOUs;
    return account;
}

}  // namespace ok::console
