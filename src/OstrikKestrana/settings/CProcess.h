#pragma once

// "Send Email": the recipient and subject of a test mail. The caller reads
// m_strRecipient (one valid address) and m_strSubject (may be empty) after OK.
// Neither button is the default one; Enter in a field runs OK with its checks.

#include "OstrikKestrana/settings/SettingsDialog.h"

class QLineEdit;
class QPushButton;

namespace ok::console {

class CProcess final : public SettingsDialog {
    Q_OBJECT
public:
    explicit CProcess(const ConsoleServices& services, QWidget* parent = nullptr);

    int DoModal() override;

    QString m_strSubject;
    QString m_strRecipient;

    void OnOK();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_editRecipient;
    QLineEdit* m_editSubject;
    QPushButton* m_btnOk;
};

}  // namespace ok::console
