#pragma once

// The dialogs of other console areas that a report page opens: the OU
// picker, the e-mail account editor, the recipient dialog and the
// scheduled-report wizard. Each runs through the dialog runner; the page
// hands over and gets back plain values only.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace ok::console {

struct OuPickerChoice {
    QStringList selectedNames;
    QStringList selectedDNs;
    QStringList unselectedNames;
};
// The picker's lists after OK; none after Cancel.
std::optional<OuPickerChoice> RunReportOuPicker(const ConsoleServices& services, QWidget* parent, const QString& domain,
                                                const QString& currentOUs, const QStringList& selectedDNs);

// The e-mail account editor of DOMAIN; true when it ended with OK.
bool RunReportEmailAccountEditor(const ConsoleServices& services, QWidget* parent, const QString& domain);

struct RecipientChoice {
    QString subject;
    QString recipients;
    QString format;  // "HTML", "PDF" or "CSV"
};
// "Send report to email" with the subject preset; none after Cancel.
std::optional<RecipientChoice> RunReportRecipientDialog(const ConsoleServices& services, QWidget* parent,
                                                        const QString& domain, const QString& presetSubject);

// What a report page presets in the scheduled-report wizard.
struct ScheduleRequest {
    int kindCode = 0;
    int presetDays = 0;   // the day choice's index (pages with one)
    QString customDays;   // the typed count when the index is "Custom"
    QString ous;          // the OU field's text
    QStringList ouNames;  // filled when the OU text is not exactly "All"
    QStringList ouDns;
};
// Runs the wizard preset for the page; true when it was finished (the
// schedule was written), false when cancelled.
bool RunReportScheduleWizard(const ConsoleServices& services, QWidget* parent, const ScheduleRequest& request);

}  // namespace ok::console
