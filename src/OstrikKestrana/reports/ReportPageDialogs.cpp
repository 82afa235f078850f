/*
 * Runs each dialog a report page needs as one blocking call: build it, preset its fields, run it,
 * then copy the answer out before the dialog is destroyed. The presets must be set before the run.
 * Cancelling gives an empty optional or false, so the page can keep its state as it was.
 */
#include "OstrikKestrana/reports/ReportPageDialogs.h"

#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"

#include "OstrikKestrana/schedules/CScheduledReportSheet.h"

namespace ok::console {

std::optional<OuPickerChoice> RunReportOuPicker(const ConsoleServices& services, QWidget* parent, const QString& domain,
                                                const QString& currentOUs, const QStringList& selectedDNs)
{
    CEnumOUs picker(services, parent);
    picker.SetDomain(domain);
    picker.m_strCurrentOUs = currentOUs;
    // With the text exactly "All" the earlier DNs are left out, so that the picker is not given a
    // selection that contradicts the text. The comparison is case-sensitive.
    if (currentOUs != QLatin1String("All")) picker.m_arrSelectedDNs = selectedDNs;
    if (picker.DoModal() != QDialog::Accepted) return std::nullopt;
    return OuPickerChoice{picker.m_arrSelectedNames, picker.m_arrSelectedDNs, picker.m_arrUnselectedNames};
}

bool RunReportEmailAccountEditor(const ConsoleServices& services, QWidget* parent, const QString& domain)
{
    CEmailSetting_Add_Modify editor(services, parent);
    editor.SetDomain(domain);
    // Nothing of the account is returned, so a caller that needs the new settings must read them
    // itself.
    return editor.DoModal() == QDialog::Accepted;
}

std::optional<RecipientChoice> RunReportRecipientDialog(const ConsoleServices& services, QWidget* parent,
                                                        const QString& domain, const QString& presetSubject)
{
    CEmailAddressRecipient dialog(services, parent);
    dialog.SetDomain(domain);
    dialog.m_strSubject = presetSubject;
    // None stands for a cancelled dialog only; fields accepted blank come back as empty strings.
    if (dialog.DoModal() != QDialog::Accepted) return std::nullopt;
    // The dialog hands back what was typed; a mailed report takes the subject
    // trimmed and the recipients trimmed with every "," made ";".
    return RecipientChoice{dialog.m_strSubject.trimmed(), ok::NormaliseRecipientList(dialog.m_strRecipients.trimmed()),
                           dialog.m_strFormat};
}

bool RunReportScheduleWizard(const ConsoleServices& services, QWidget* parent, const ScheduleRequest& request)
{
    CScheduledReportSheet sheet(services, parent);
    sheet.m_nPresetDays = request.presetDays;
    sheet.m_strPresetCustomDays = request.customDays;
    sheet.PresetReportType(request.kindCode);
    sheet.m_strOUs = request.ous;
    sheet.m_arrOUNames = request.ouNames;
    sheet.m_arrOUDNs = request.ouDns;
    // Any result but Rejected counts as finished here, whereas the dialogs above must end with
    // Accepted.
    return services.dialogs->Run(sheet) != QDialog::Rejected;
}

}  // namespace ok::console
