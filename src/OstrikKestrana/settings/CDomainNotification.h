#pragma once

// "Alert Configuration": the daily password-expiry alert of a domain (time
// of day, the administrators' report, the users' reminders and their text,
// the OUs) and the notifier switch. Apply checks and writes the alert
// settings and the switch; the column templates are added, changed and
// removed here.

#include "OstrikKestrana/settings/AlertSettingsRules.h"
#include "OstrikKestrana/settings/OuChoice.h"
#include "OstrikKestrana/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ok::console {

class CDomainNotification final : public SettingsPage {
    Q_OBJECT
public:
    explicit CDomainNotification(const ConsoleServices& services, QWidget* parent = nullptr);

    // Loads DOMAIN's settings. When the page holds changes that were not
    // applied, asks first and keeps them on No.
    bool Load(const QString& domain) override { return LoadDomainSettings(domain); }
    bool LoadDomainSettings(const QString& domain);

    void OnApply();
    void OnSelectOUs();
    void OnAddTemplate();
    void OnModifyTemplate();
    void OnRemoveTemplate();
    void FillTemplateList(const QString& domain);

    // What the controls hold now.
    AlertPageValues Values() const;
    bool IsApplyEnabled() const;
    AlertEnables Enables() const;

private:
    void Show(const AlertPageValues& values);
    void ApplyEnableRules();
    void SelectStartingWith(QComboBox* combo, const QString& text);
    void SyncDaysField();
    void MarkChanged();
    void SetApplyEnabled(bool on);
    void FocusField(AlertField field);
    // False after a message when the switch could not be written.
    bool WriteNotifierSwitch(const QString& domainFolder, bool on);
    QString TemplateFolder() const;

    QCheckBox* m_checkSwitch;
    QLineEdit* m_editOUs;
    QPushButton* m_buttonSelectOUs;
    QComboBox* m_comboHour;
    QComboBox* m_comboMinute;
    QCheckBox* m_checkNotifyAdmin;
    QComboBox* m_comboDays;
    QLineEdit* m_editCustomDays;
    QPlainTextEdit* m_editAdminAddresses;
    QComboBox* m_comboTemplate;
    QToolButton* m_buttonAddTemplate;
    QToolButton* m_buttonModifyTemplate;
    QToolButton* m_buttonRemoveTemplate;
    QCheckBox* m_checkNotifyUsers;
    QRadioButton* m_radioEveryDay;
    QRadioButton* m_radioThreeTimes;
    QRadioButton* m_radioOnlyWhen;
    QLineEdit* m_editEveryDay;
    QLineEdit* m_editFirst;
    QLineEdit* m_editSecond;
    QLineEdit* m_editLast;
    QLineEdit* m_editOnlyWhen;
    QPlainTextEdit* m_editUserText;
    QPushButton* m_buttonApply;

    // Not shown in a control: the typed custom count, the chosen OUs.
    QString m_strCustomDays = QStringLiteral("7");
    QString m_strOUs = QStringLiteral("All");
    QStringList m_arrOUNames;
    QStringList m_arrOUDNs;
    // Set by the administrator's own edits, cleared by a load or an apply.
    bool m_bEdited = false;
    bool m_bLoading = false;
};

}  // namespace ok::console
