#pragma once

// "Send report to email": the recipients, subject and file format of a report
// that a report page is about to mail. The caller presets m_strSubject and,
// after OK, reads the three texts: the recipients and the subject exactly as
// typed (the checks work on trimmed copies; the caller trims), the format
// "HTML", "PDF" or "CSV". Cancel leaves them as they were.

#include "OstrikKestrana/settings/SettingsDialog.h"
#include "common/settingsfiles/EmailAddressRule.h"

class QComboBox;
class QLineEdit;

namespace ok::console {

class CEmailAddressRecipient final : public SettingsDialog {
    Q_OBJECT
public:
    explicit CEmailAddressRecipient(const ConsoleServices& services, QWidget* parent = nullptr);

    int DoModal() override;

    // The console's address rule for what is typed (the mail layer applies only its wire guard).
    static bool IsValidEmailAddress(const QString& address)
    {
        return ok::CEmailAddressRecipient::IsValidEmailAddress(address);
    }

    QString m_strRecipients;
    QString m_strFormat;
    QString m_strSubject;

    void OnOK();

private:
    QLineEdit* m_editRecipients;
    QLineEdit* m_editSubject;
    QComboBox* m_comboFormat;
};

}  // namespace ok::console
