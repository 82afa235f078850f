/*
 * Builds the three-page wizard and holds the schedule data that its pages share through a
 * reference to it. QWizard moves between the pages, and each change of page sets the window title
 * from the new page's caption. A preset report must be set through PresetReportType before the
 * wizard is shown, because the first page reads it just once.
 */
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"

#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/schedules/CScheduleAdd_Modify.h"
#include "OstrikKestrana/schedules/CSchedule_ReportType.h"
#include "OstrikKestrana/schedules/CScheduledEmailSettings.h"
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace ok::console {

CScheduledReportSheet::CScheduledReportSheet(const ConsoleServices& services, QWidget* parent)
    : QWizard(parent), m_services(services)
{
    setObjectName(QStringLiteral("CScheduledReportSheet"));
    setWizardStyle(QWizard::ClassicStyle);
    // Each page is set up once; Back keeps what the user did.
    setOptions(QWizard::IndependentPages | QWizard::HaveHelpButton | QWizard::NoBackButtonOnStartPage);
    // Each page takes the sheet as both its parent and its data, and copies m_strTitle as its
    // caption while it is built.
    m_pageReportType = new CSchedule_ReportType(*this);
    m_pageEntries = new CScheduleAdd_Modify(*this);
    m_pageEmail = new CScheduledEmailSettings(*this);
    setPage(ReportTypePage, m_pageReportType);
    setPage(EntriesPage, m_pageEntries);
    setPage(EmailPage, m_pageEmail);
    setStartId(ReportTypePage);
    setWindowTitle(m_strTitle);
    resize(620, 640);
    connect(this, &QWizard::helpRequested, this, &CScheduledReportSheet::OnHelp);
    connect(this, &QWizard::currentIdChanged, this, &CScheduledReportSheet::ShowPageCaption);
}

CScheduledReportSheet::~CScheduledReportSheet() = default;

void CScheduledReportSheet::PresetReportType(int code)
{
    m_nReportType = code;
    m_bPreset = true;
    m_pageReportType->m_nReportType = code;
    m_pageReportType->m_bPreset = true;
    // The day count is copied here, so m_nPresetDays must be set before this call.
    m_pageReportType->m_nPresetDays = m_nPresetDays;
    // A code without titles of its own leaves the captions as they were.
    if (const auto titles = PresetPageTitles(code)) {
        m_pageReportType->m_strCaption = titles->reportType;
        m_pageEntries->m_strCaption = titles->entries;
        m_pageEmail->m_strCaption = titles->email;
        // Changing a caption sends no page change signal, so the window title has to be refreshed
        // by hand.
        ShowPageCaption(currentId());
    }
}

void CScheduledReportSheet::OnHelp()
{
    if (m_services.help != nullptr) m_services.help->ShowHelp(kHelpTopicScheduledReport);
}

void CScheduledReportSheet::ShowPageCaption(int id)
{
    // Before the wizard has started, the current id is -1; the start page's caption is used then.
    const auto* current = qobject_cast<const CPropertyPageExGen*>(page(id < 0 ? startId() : id));
    if (current != nullptr) setWindowTitle(current->m_strCaption);
}

void CScheduledReportSheet::keyPressEvent(QKeyEvent* event)
{
    // Esc on any page leaves the wizard open; its Cancel button ends it.
    if (SwallowEscape(event)) return;
    QWizard::keyPressEvent(event);
}

void CScheduledReportSheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not move the focus away from where the user left it.
    if (event->spontaneous() || currentPage() == nullptr) return;
    // The wizard opens with the focus in its page's first field. A page whose
    // fields are all fixed (a preset report) keeps it on Next, so Enter goes on.
    for (QWidget* w = currentPage()->nextInFocusChain(); w != currentPage(); w = w->nextInFocusChain()) {
        const bool button = qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QToolButton*>(w) != nullptr;
        // The focus chain runs through the whole window, so widgets outside the page, such as the
        // wizard's own buttons, are skipped. On the first page the locked OU field and its button
        // are passed over, and the focus goes to the first enabled check box.
        if (!button && currentPage()->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace ok::console
