#pragma once

// The report page: one design for the six password reports. A page shows its
// picture and description, the OU choice, on four pages the day choice, the
// "Generate Report" and "Schedule Report" buttons, the count of users found,
// the "Save Report" and "EMail Report" links and the report grid.
//
// Generation runs on the window thread with the wait cursor; while its
// directory work waits and while it fills the grid (in steps), the window
// keeps painting and takes no input (WindowThreadQuery), and the page's
// handlers are not re-entered. Saving
// and mailing run on a worker while the modal wait dialog shows; the worker
// gets copies of the grid and of the header values, never a widget.

#include "OstrikKestrana/mail/ConsoleMailManager.h"
#include "OstrikKestrana/reports/CAnimation.h"
#include "OstrikKestrana/reports/ReportPageDescriptions.h"
#include "OstrikKestrana/reports/ReportRules.h"
#include "OstrikKestrana/reports/ReportTableModel.h"
#include "OstrikKestrana/reports/WorkerWait.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;

namespace ok::console {

class CGenLinkButtons;

class CReportPage : public QWidget {
    Q_OBJECT
public:
    CReportPage(const ReportPageDescription& desc, const ConsoleServices& services, QWidget* parent = nullptr);
    ~CReportPage() override;

    const ReportPageDescription& Description() const { return m_desc; }
    // Where a mailed report's private scratch folder is made (the system's
    // temporary folder unless set).
    void SetScratchRoot(const QString& folder) { m_scratchRoot = folder; }

    // The page container's call before the domain goes or the program ends:
    // a save or mail worker still running is waited for.
    void StopWorkers() { m_wait->Join(); }

    // Handlers of the page's controls.
    void OnGenerateReport();
    void OnSelectOUs();
    void OnScheduleReport();
    void OnSelchangeDays();
    void OnLinkClicked(int controlId);
    void OnSaveReport();
    // The "EMail Report" link: the recipient dialog, then MailReport.
    void OnEmailReport();
    // The mailing path after the recipient dialog.
    void MailReport(const QString& subject, const QString& recipients);

    // Shows the members in the controls: the OU text, and on the day pages
    // the day choice and custom count of the last generation.
    void UpdateDataToControls();

    const ReportTable& Report() const { return m_model->Table(); }
    WorkerWait& Wait() { return *m_wait; }
    // True while a generation runs.
    bool Generating() const { return m_bGenerating; }

    static constexpr int kSaveLinkId = 1171;
    static constexpr int kEmailLinkId = 1172;
    static constexpr int kNarrowWidth = 650;

    // The page's state, named as the other report code refers to it.
    QString m_strOUs = QStringLiteral("All");
    QString m_strReportOUs;
    QString m_strReportDays;
    QString m_strDays;
    QString m_strCustomDays;
    QStringList m_arrOUNames;
    QStringList m_arrOUDNs;
    QString m_strDomain;
    QString m_strMailFormat;
    QString m_strMailAttachment;
    QString m_strReportExt;
    QString m_strReportPath;
    int m_nScrollOffset = 0;
    int m_nScrollRemaining = 0;
    CChilyMailManager m_mailJob;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    void OnHScroll(int position);
    void ShowCustomDays(bool show);
    // The domain the page reports on: the active tab's label (trimmed).
    QString ActiveDomain() const;
    // A generation (of this page or another) queries on the window thread:
    // the page's handlers do nothing meanwhile.
    bool QueryRuns() const;
    // The header values and the time stamp of a file written now.
    ConsoleReportRequest MakeFileRequest(ReportFileUse use, ReportFileFormat format, const QString& path);
    int ClientHeight() const;
    // Adds a row for every user that passes the page's filter; returns their number.
    int FillRows(std::vector<std::unique_ptr<CSelDomainUsersInfo>>& users, const ok::Clock& clock);

    const ReportPageDescription& m_desc;
    const ConsoleServices& m_services;
    Directory& m_directory;
    QString m_scratchRoot;
    bool m_bGenerating = false;

    QWidget* m_content = nullptr;  // the controls that scroll: everything above the grid but the links
    QLabel* m_stcDescription = nullptr;
    QLineEdit* m_editOUs = nullptr;
    QPushButton* m_btnSelectOUs = nullptr;
    QComboBox* m_cmbDays = nullptr;
    QLineEdit* m_editCustomDays = nullptr;
    QLabel* m_stcDaysLabel = nullptr;
    QPushButton* m_btnGenerate = nullptr;
    QPushButton* m_btnSchedule = nullptr;
    QLabel* m_stcCount = nullptr;
    CGenLinkButtons* m_lnkSave = nullptr;
    CGenLinkButtons* m_lnkEmail = nullptr;
    QTableView* m_wndGrid = nullptr;
    ReportTableModel* m_model = nullptr;
    QScrollBar* m_hScroll = nullptr;
    CAnimation* m_dlgWait = nullptr;
    WorkerWait* m_wait = nullptr;
};

}  // namespace ok::console
