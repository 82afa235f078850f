#pragma once

// The "Schedule Reports" page of a domain: lists the domain's scheduled
// reports, shows the chosen one read-only, and adds, modifies and removes
// them through the scheduled-report wizard.

#include "OstrikKestrana/controls/PageWheel.h"
#include "OstrikKestrana/core/ConsoleServices.h"
#include "common/settingsfiles/ScheduleSettingFile.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

namespace ok::console {

class CScheduledReportSheet;

class CDomainSchedule final : public QWidget {
    Q_OBJECT
public:
    explicit CDomainSchedule(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CDomainSchedule() override;

    // What the page container calls each time the page is shown.
    bool Load(const QString& domain) { return LoadDomainSchedules(domain); }
    // A wheel turn from outside the page: one line per notch.
    void OnMouseWheel(int angleDelta);

    // Empties the list and re-reads every schedule file of DOMAIN; the last
    // file read is shown. A domain without a folder changes nothing (false).
    bool LoadDomainSchedules(const QString& domain);

    void OnScheduleSelChange();
    void OnAddSchedule();
    void OnModifySchedule();
    void OnRemoveSchedule();
    // Takes the record of NAME out of the list (the only record, whatever its name).
    void RemoveScheduleRecord(const QString& name);

    const std::vector<ScheduleAccountStruct>& Records() const { return m_listSchedules; }

private:
    void ShowRecord(const ScheduleAccountStruct& record);
    void ShowTexts(const QString& name, const QString& description, const QString& ous, const QString& times,
                   const QString& formats, const QString& reports, const QString& recipients, const QString& subject);

    const ConsoleServices& m_services;
    std::vector<ScheduleAccountStruct> m_listSchedules;
    QString m_strSelectedSchedule;
    QScrollArea* m_pScroll = nullptr;
    WheelLineScroller m_wheel;
    QComboBox* m_comboSchedules = nullptr;
    QToolButton* m_btnAddSchedule = nullptr;
    QToolButton* m_btnModifySchedule = nullptr;
    QToolButton* m_btnRemoveSchedule = nullptr;
    QLabel* m_pName = nullptr;
    QLabel* m_pDescription = nullptr;
    QLineEdit* m_pOUs = nullptr;
    QPlainTextEdit* m_pTimes = nullptr;
    QPlainTextEdit* m_pReports = nullptr;
    QLabel* m_pFormats = nullptr;
    QPlainTextEdit* m_pRecipients = nullptr;
    QLabel* m_pSubject = nullptr;
};

}  // namespace ok::console
