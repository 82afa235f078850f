#pragma once

// The wizard's last page: the mail subject and the recipients; Finish checks
// them and writes the schedule file.

#include "OstrikKestrana/schedules/CPropertyPageExGen.h"

class QLineEdit;
class QPlainTextEdit;

namespace ok::console {

class CScheduledReportSheet;

class CScheduledEmailSettings final : public CPropertyPageExGen {
    Q_OBJECT
public:
    explicit CScheduledEmailSettings(CScheduledReportSheet& sheet);

    QString m_strSubject;
    QString m_strRecipients;

    void initializePage() override;
    bool validatePage() override;  // Finish: the checks, then the file

private:
    CScheduledReportSheet& m_sheet;
    bool m_bInitialised = false;
    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pRecipients = nullptr;
};

}  // namespace ok::console
