/*
 * Runs one report page: the user chooses OUs and days, a generation reads the users from the
 * directory into the grid, and two links save or mail what the grid holds. The page's description
 * decides texts, columns, filter and whether day controls are built. Directory work and grid
 * filling stay on the window thread, with QueryRuns() keeping handlers from starting over each
 * other; file writing and mailing run in a worker through m_wait. The m_strReport fields keep the
 * choices the rows were generated with, so later changes in the controls do not reach a saved or
 * mailed report.
 */
#include "OstrikKestrana/reports/CReportPage.h"

#include "OstrikKestrana/controls/PageLook.h"

#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/controls/CellFocus.h"
#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/reports/ReportPageDialogs.h"
#include "OstrikKestrana/reports/WindowThreadQuery.h"
#include "OstrikKestrana/resources/KestranaResources.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/SharedFrame.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "platform/Clock.h"
#include "platform/SafeFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitReportsQrc() { Q_INIT_RESOURCE(reports); }

namespace ok::console {

namespace {

// Called for each page built, while the reports resource is registered once. It must run before
// BuildControls(), which loads :/reports/report.png.
void EnsureReportResources()
{
    static std::once_flag once;
    std::call_once(once, InitReportsQrc);
    EnsureKestranaResources();
}

// Dialog units of the page's 8-point dialog font in pixels.
int DuX(int x) { return x * 3 / 2; }
// Integer division rounds down: DuY(337) is 4381 / 8 = 547 and DuX(598) is 897, which is the
// page's starting size in pixels.
int DuY(int y) { return y * 13 / 8; }

// Both the text shown and the mark for "no OU limit". It is compared exactly, and a generation
// that finds it passes a null DN list instead of m_arrOUDNs.
const QString kAll = QStringLiteral("All");

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; a copy of
    // this object would restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The domain's users for as long as a generation runs.
struct UsersOfOneGeneration {
    // Freed by the destructor, so that each return from OnGenerateReport() releases the list, also
    // after a refused account or a broken query.
    stDomainUsersResult result;
    ~UsersOfOneGeneration() { FreeDomainUsersList(&result); }
};

const ok::Clock& ClockOf(const ConsoleServices& services)
{
    // Static, because a reference to it is handed out whenever the services bring no clock of
    // their own.
    static const ok::SystemClock system;
    return services.clock != nullptr ? *services.clock : system;
}

// How often a generation adds its rows to the grid while it fills it.
constexpr qint64 kGridBlockMs = 100;

const QString kReportNotWritten = QStringLiteral("The report file could not be written.");

}  // namespace

CReportPage::CReportPage(const ReportPageDescription& desc, const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_desc(desc), m_services(services), m_directory(DirectoryOf(services))
{
    setObjectName(QString::fromLatin1(desc.className));
    MakeWhite(this);
    EnsureReportResources();
    // The controls must exist before resize() below: its event leads to resizeEvent() and
    // PlaceControls(), which use them without a null test.
    BuildControls();
    // Made before m_wait, which takes the dialog by reference.
    m_dlgWait = new CAnimation(m_services.programFolder, this);
    m_wait = new WorkerWait(*m_dlgWait, *m_services.dialogs, this);
    resize(DuX(598), DuY(337));
}

CReportPage::~CReportPage() = default;

void CReportPage::BuildControls()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    const int sx = m_desc.templateShiftX;
    const int sy = m_desc.templateShiftY;
    // The template shifts move a control but leave its size alone.
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(DuX(x + sx), DuY(y + sy), DuX(w), DuY(h));
    };
    // Labels are never narrower than their text (the stand-in fonts are wider).
    auto placeLabel = [&](QLabel* label, int x, int y, int w, int h) {
        place(label, x, y, w, h);
        label->resize(std::max(label->width(), label->sizeHint().width()),
                      std::max(label->height(), label->sizeHint().height()));
    };

    auto* picture = new QLabel(m_content);
    picture->setObjectName(QStringLiteral("stcPicture"));
    picture->setPixmap(QPixmap(QStringLiteral(":/reports/report.png")));
    picture->setGeometry(DuX(13 + sx), DuY(7 + sy), 42, 42);

    m_stcDescription = new QLabel(m_desc.description, m_content);
    m_stcDescription->setObjectName(QStringLiteral("stcDescription"));
    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(16);
    title.setBold(true);
    m_stcDescription->setFont(title);
    m_stcDescription->move(DuX(56 + sx), DuY(12 + sy));
    m_stcDescription->resize(m_stcDescription->sizeHint().width(), DuY(12));

    auto* ouLabel = new QLabel(kSelectedOUsLabel, m_content);
    placeLabel(ouLabel, 32, 53, 51, 12);
    m_editOUs = new QLineEdit(m_strOUs, m_content);
    m_editOUs->setObjectName(QStringLiteral("editOUs"));
    m_editOUs->setReadOnly(true);
    place(m_editOUs, 135, 50, 221, 16);
    ouLabel->setBuddy(m_editOUs);
    m_btnSelectOUs = new QPushButton(kSelectOUsText, m_content);
    m_btnSelectOUs->setObjectName(QStringLiteral("btnSelectOUs"));
    m_btnSelectOUs->setToolTip(kSelectOUsText);
    place(m_btnSelectOUs, 359, 50, 55, 14);
    connect(m_btnSelectOUs, &QPushButton::clicked, this, &CReportPage::OnSelectOUs);

    if (m_desc.hasDays) {
        auto* daysLabel = new QLabel(m_desc.daysLabel, m_content);
        placeLabel(daysLabel, 32, 79, 56, 8);
        m_cmbDays = new QComboBox(m_content);
        m_cmbDays->setObjectName(QStringLiteral("cmbDays"));
        m_cmbDays->addItems(DayChoiceItems());
        // Set before the signal is connected, so OnSelchangeDays() does not run while the custom
        // day field is still missing. ShowCustomDays(false) at the end of this block sets the
        // first state.
        m_cmbDays->setCurrentIndex(kDefaultDaysIndex);
        place(m_cmbDays, 135, 77, 67, 14);
        daysLabel->setBuddy(m_cmbDays);
        connect(m_cmbDays, &QComboBox::currentIndexChanged, this, &CReportPage::OnSelchangeDays);
        m_editCustomDays = new QLineEdit(m_content);
        m_editCustomDays->setObjectName(QStringLiteral("editCustomDays"));
        // The pattern accepts digits but also an empty text, so that case is left to the handlers:
        // OnGenerateReport() asks CheckDayChoice() and OnScheduleReport() tests for it itself.
        m_editCustomDays->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editCustomDays));
        place(m_editCustomDays, 135, 95, 56, 14);
        m_stcDaysLabel = new QLabel(QStringLiteral("days"), m_content);
        m_stcDaysLabel->setObjectName(QStringLiteral("stcDaysLabel"));
        m_stcDaysLabel->setBuddy(m_editCustomDays);
        placeLabel(m_stcDaysLabel, 197, 97, 16, 8);
        ShowCustomDays(false);
    }

    m_btnGenerate = new QPushButton(QStringLiteral("Generate Report"), m_content);
    m_btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    m_btnGenerate->setToolTip(QStringLiteral("Generate report"));
    // The page is a plain QWidget and not a QDialog, so the default mark does not make Enter work;
    // keyPressEvent() does the pressing.
    m_btnGenerate->setDefault(true);
    place(m_btnGenerate, 261, 90, 76, 14);
    connect(m_btnGenerate, &QPushButton::clicked, this, &CReportPage::OnGenerateReport);
    m_btnSchedule = new QPushButton(kScheduleReportText, m_content);
    m_btnSchedule->setObjectName(QStringLiteral("btnSchedule"));
    m_btnSchedule->setToolTip(QStringLiteral("Schedule report"));
    place(m_btnSchedule, 340, 90, 76, 14);
    connect(m_btnSchedule, &QPushButton::clicked, this, &CReportPage::OnScheduleReport);

    // The count line has its own shift and ignores the two template shifts.
    const int cy = m_desc.countLineShift;
    auto* countLabel = new QLabel(m_desc.countLabel, m_content);
    countLabel->setObjectName(QStringLiteral("stcCountLabel"));
    countLabel->setGeometry(DuX(3), DuY(113 + cy), DuX(68), DuY(8));
    countLabel->resize(std::max(countLabel->width(), countLabel->sizeHint().width()), countLabel->sizeHint().height());
    m_stcCount = new QLabel(m_content);
    m_stcCount->setObjectName(QStringLiteral("stcCount"));
    // Starts at DuX(74) = 111 pixels or 6 pixels after the label's right edge, whichever is
    // further right. A label ending at 130 puts the number at 136, so a long label does not run
    // into it.
    m_stcCount->setGeometry(std::max(DuX(74), countLabel->geometry().right() + 6), countLabel->y(), DuX(72),
                            countLabel->height());

    // The links and the grid are children of the page, not of m_content, so they stay in place
    // when OnHScroll() moves the content sideways.
    m_lnkSave = new CGenLinkButtons(kSaveLinkId, QString(), this);
    m_lnkSave->setObjectName(QStringLiteral("lnkSave"));
    m_lnkSave->setToolTip(QStringLiteral("Save Report"));
    m_lnkSave->setAccessibleName(QStringLiteral("Save Report"));
    m_lnkEmail = new CGenLinkButtons(kEmailLinkId, QString(), this);
    m_lnkEmail->setObjectName(QStringLiteral("lnkEmail"));
    m_lnkEmail->setToolTip(QStringLiteral("EMail Report"));
    m_lnkEmail->setAccessibleName(QStringLiteral("EMail Report"));
    m_lnkSave->SetLinkBitmap(QStringLiteral(":/kestrana/savereport.png"));
    m_lnkEmail->SetLinkBitmap(QStringLiteral(":/kestrana/sendreport.png"));
    for (CGenLinkButtons* link : {m_lnkSave, m_lnkEmail}) {
        link->SetFaceColor(Qt::white);
        // Makes the page the receiver of the link's clicks; they arrive in event() as a
        // LinkClickedEvent.
        link->m_pNotifyWnd = this;
    }

    m_model = new ReportTableModel(this);
    m_model->SetColumns(m_desc.Columns());
    m_wndGrid = new QTableView(this);
    m_wndGrid->setObjectName(QStringLiteral("wndGrid"));
    m_wndGrid->setModel(m_model);
    m_wndGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndGrid->horizontalHeader()->setSectionsMovable(false);
    m_wndGrid->horizontalHeader()->setHighlightSections(false);
    m_wndGrid->verticalHeader()->setVisible(false);
    m_wndGrid->verticalHeader()->setDefaultSectionSize(20);
    m_wndGrid->setWordWrap(false);
    // Tab and Shift+Tab leave the grid (the arrows move from cell to cell), so
    // a report with rows does not keep the keyboard in it.
    m_wndGrid->setTabKeyNavigation(false);
    CellFocusOnlyWhileViewFocused(m_wndGrid);
    for (int column = 0; column < m_desc.Columns().size(); ++column) {
        m_wndGrid->setColumnWidth(column, m_desc.Columns().at(column).width);
    }

    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("hScroll"));
    m_hScroll->hide();
    connect(m_hScroll, &QScrollBar::valueChanged, this, &CReportPage::OnHScroll);
}

int CReportPage::ClientHeight() const
{
    // isHidden() asks about the bar alone. isVisible() would also be false while the page itself
    // is not shown, and the bar's height would then be missed.
    return height() - (m_hScroll->isHidden() ? 0 : m_hScroll->sizeHint().height());
}

void CReportPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page without height does not count as narrow, whatever its width.
    const bool narrow = height() > 0 && width() < kNarrowWidth;
    if (narrow) {
        if (m_hScroll->isHidden()) {
            // The range 0 to 1 gives the bar just the two positions that OnHScroll() tells apart.
            m_hScroll->setRange(0, 1);
            m_hScroll->setPageStep(1);
            m_hScroll->show();
        }
    } else if (!m_hScroll->isHidden()) {
        // Scroll the content back before the bar goes.
        m_hScroll->setValue(0);
        m_hScroll->hide();
    }
    // Comes after the bar was shown or hidden, because ClientHeight(), and with it the grid's
    // height, depends on that.
    PlaceControls();
}

void CReportPage::PlaceControls()
{
    const int cw = width();
    const int ch = ClientHeight();
    // The content is widened by the same amount it is moved left, so its right edge stays put.
    // With a page width of 600 and an offset of 236 it starts at -236, is 897 + 236 = 1133 wide
    // and still ends at 897.
    m_content->setGeometry(-m_nScrollOffset, 0, std::max(cw, DuX(598)) + m_nScrollOffset, 200);
    // The upper 200 pixels belong to the controls and links. On a page lower than that the grid
    // gets height 0 instead of a negative one.
    m_wndGrid->setGeometry(0, 200, cw, std::max(0, ch - 200));
    m_lnkEmail->setGeometry(cw - 25, 175, 20, 20);
    m_lnkSave->setGeometry(cw - 50, 175, 20, 20);
    if (!m_hScroll->isHidden()) {
        m_hScroll->setGeometry(0, ch, cw, height() - ch);
    }
}

void CReportPage::OnHScroll(int position)
{
    // Two positions: at the right one the upper controls are moved left by
    // 350 pixels less the width of "Generate Report"; the grid and the links stay.
    const int span = std::max(0, 350 - m_btnGenerate->width());
    // The button is placed 76 units wide, which is 114 pixels, so the content moves by 350 - 114 =
    // 236.
    if (position > 0) {
        m_nScrollOffset = span;
        m_nScrollRemaining = 0;
    } else {
        m_nScrollOffset = 0;
        m_nScrollRemaining = m_hScroll->isHidden() ? 0 : span;
    }
    PlaceControls();
}

void CReportPage::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc never close or hide a page. "Generate Report" is the
    // default button: Enter in a field of the page (the day list, the days,
    // the OU field) presses it. (A focused button takes Enter itself; the
    // grid keeps it.)
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (IsPlainEnter(*event)) {
        QWidget* focus = QApplication::focusWidget();
        // Only a focus inside m_content counts. Enter that reaches the page from the grid or a
        // link is accepted below without starting a generation.
        if (focus != nullptr && m_content->isAncestorOf(focus) && m_btnGenerate->isEnabled()) {
            m_btnGenerate->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CReportPage::event(QEvent* event)
{
    // The type test is what makes the cast to LinkClickedEvent valid.
    if (event->type() == LinkClickedEvent::kType) {
        OnLinkClicked(static_cast<LinkClickedEvent*>(event)->ControlId());
        return true;
    }
    return QWidget::event(event);
}

void CReportPage::ShowCustomDays(bool show)
{
    // Pages without a day choice do not build these controls.
    if (m_editCustomDays == nullptr) return;
    m_editCustomDays->setVisible(show);
    m_stcDaysLabel->setVisible(show);
}

void CReportPage::OnSelchangeDays()
{
    ShowCustomDays(m_cmbDays != nullptr && m_cmbDays->currentIndex() == kCustomDaysIndex);
}

QString CReportPage::ActiveDomain() const { return ActiveDomainOf(m_services).Name(); }

// The handlers for generating, the links, the OU choice and scheduling ask this first. The window
// still handles events while a generation waits, so a click could otherwise start a second job in
// the middle of the first.
bool CReportPage::QueryRuns() const { return m_bGenerating || WindowQueryRuns(); }

void CReportPage::OnGenerateReport()
{
    if (QueryRuns()) return;
    if (m_desc.hasDays) {
        m_strOUs = m_editOUs->text();
        m_strDays = m_cmbDays->currentIndex() < 0 ? QString() : m_cmbDays->currentText();
        m_strCustomDays = m_editCustomDays->text();
        const QString refusal = CheckDayChoice(m_desc, DayChoice{m_strDays, m_strCustomDays});
        if (!refusal.isEmpty()) {
            m_services.messages->Error(this, refusal);
            return;
        }
    }
    // Comes after the day check, so a refused entry keeps the old rows, and before the directory
    // work, so a failed connection does not leave the previous report looking like the new one.
    m_model->RemoveAllRows();

    m_strDomain = ActiveDomain();
    QString domain;
    QString user;
    QString password;
    QString server;
    ActiveDomainOf(m_services)
        .ReadDomainSettingsOf(m_services.dataRoot, m_strDomain, &domain, &user, &password, &server);

    // The directory work stays on the window thread, which keeps painting
    // meanwhile, and so does the filling of the grid; every message comes
    // after both. Nothing re-enters the page, and closing, tab changes and
    // Remove Domain wait until the handler ends.
    const QScopedValueRollback<bool> generating(m_bGenerating, true);
    // Like m_bGenerating, released by its destructor when the handler returns. It thus covers the
    // messages at the end too, and no return path can forget it.
    const WindowQueryGate::Query gate(FrameQueryGate());
    // Held in an optional so that it can end before the handler does: it is reset ahead of each
    // message, as it should span only the directory work and the filling.
    std::optional<WindowThreadQuery> query(std::in_place);
    const ok::Clock& clock = ClockOf(m_services);
    // Empty until the callback fills it after the passed account test, so a refused account is
    // reported without a wait cursor.
    std::optional<WaitCursor> waitCursor;
    UsersOfOneGeneration users;
    // The account test and the query share one connection; the wait cursor
    // shows from the passed test on.
    const AccountUsersOutcome outcome =
        m_directory.CheckAndQueryUsers({domain, user, password, server, m_strOUs == kAll ? nullptr : &m_arrOUDNs,
                                        &clock, [&waitCursor] { waitCursor.emplace(); }},
                                       &users.result);
    if (!outcome.accepted) {
        query.reset();
        ShowConnectionFailure(m_services, this, MessageKind::Plain, domain, outcome.errorText, outcome.failure);
        return;
    }
    // Fixes the choices these rows belong to. MakeFileRequest() reads them from here and not from
    // the controls, which the user may have changed by then.
    m_strReportOUs = m_strOUs;
    if (m_desc.hasDays) m_strReportDays = m_strDays;

    // Users read before a query broke off are not shown: without outcome.queried FillRows() is
    // skipped and the count is 0.
    const int rows = outcome.queried ? FillRows(users.result.m_lstUsers, clock) : 0;
    query.reset();
    m_stcCount->setText(QString::number(rows));
    if (!outcome.queried) {
        // A failed or cut-short query must not look like an empty domain.
        m_services.messages->Error(
            this, QStringLiteral("The users could not be read from the directory, so no report was generated."));
        return;
    }
    if (m_model->rowCount() == 0) m_services.messages->Plain(this, QStringLiteral("No Data Found."));
}

// Turns the users that pass the filter into grid rows and returns how many were added. It uses up
// its input: each record is released on the way and the vector is empty at the end. The clock is
// asked anew for each user, so "now" moves on during a long fill.
int CReportPage::FillRows(std::vector<std::unique_ptr<CSelDomainUsersInfo>>& users, const ok::Clock& clock)
{
    const DayChoice choice{m_strDays, m_strCustomDays};
    // Without a day choice the filter gets an empty optional, not a 0 that could pass for a number
    // of days.
    const std::optional<int> dayCount = m_desc.hasDays ? DayCount(choice) : std::optional<int>();
    // For the custom choice the report carries the typed number instead of the list's text, for
    // example "45". With no users it keeps the list's text.
    if (m_desc.hasDays && m_strDays == kCustomDaysChoice && !users.empty()) m_strReportDays = m_strCustomDays;

    // A large result goes into the grid in steps, and the window works
    // between them as it did while the query waited. The rows go in by
    // blocks, a few times a second: the grid lays itself out and repaints
    // once a block, not once a step. Each user's record goes as soon as its
    // row is made.
    int rows = 0;
    QList<QList<ReportCell>> block;
    QElapsedTimer step;
    QElapsedTimer sinceBlock;
    step.start();
    sinceBlock.start();
    // Can run with an empty block, after the loop or when no user of the last stretch passed the
    // filter, so AddRows() has to accept an empty list.
    const auto addBlock = [&] {
        m_model->AddRows(block);
        rows += static_cast<int>(block.size());
        block.clear();
        m_stcCount->setText(QString::number(rows));
        sinceBlock.restart();
    };
    for (std::unique_ptr<CSelDomainUsersInfo>& record : users) {
        if (PassesReportFilter(m_desc.kind, *record, clock.Now(), dayCount))
            block.append(ReportRowCells(m_desc, *record));
        record.reset();
        // Two clocks run here. After each kStepMs the window gets a turn through Breathe(), but
        // rows are added only once kGridBlockMs has passed since the last block. If steps took 30
        // ms, those at 30, 60 and 90 would add nothing and the one at 120 would add all rows
        // gathered so far.
        if (step.elapsed() >= ok::LdapWaitScope::kStepMs) {
            if (sinceBlock.elapsed() >= kGridBlockMs) addBlock();
            ok::LdapWaitScope::Breathe();
            step.restart();
        }
    }
    // Adds what was gathered since the last block. A fill that ends within one step has added
    // nothing before this call.
    addBlock();
    users.clear();
    return rows;
}

// Copies the page's fields back into the controls, the reverse of what OnGenerateReport() does at
// its start. Days typed or chosen since the last generation are therefore replaced.
void CReportPage::UpdateDataToControls()
{
    m_editOUs->setText(m_strOUs);
    if (m_desc.hasDays) {
        // The first item that begins with the day text; an empty text (no
        // generation yet) leaves the choice as it is.
        if (!m_strDays.isEmpty()) {
            // The match is by prefix and the first hit wins, so the order of the items counts: an
            // earlier item that begins with the whole text of a later one would be taken in its
            // place.
            for (int i = 0; i < m_cmbDays->count(); ++i) {
                if (m_cmbDays->itemText(i).startsWith(m_strDays, Qt::CaseInsensitive)) {
                    m_cmbDays->setCurrentIndex(i);
                    break;
                }
            }
        }
        m_editCustomDays->setText(m_strCustomDays);
        // Called directly, because the combo box sends no signal when the index it is given is
        // already the current one.
        OnSelchangeDays();
    }
    update();
}

void CReportPage::OnLinkClicked(int controlId)
{
    if (QueryRuns()) return;
    // An empty grid gets a message here, so OnSaveReport() and OnEmailReport() are reached from
    // the links only with at least one row.
    if (m_model->rowCount() == 0) {
        if (controlId == kSaveLinkId) {
            m_services.messages->Exclamation(this, QStringLiteral("There is no data to save."));
        } else if (controlId == kEmailLinkId) {
            m_services.messages->Exclamation(this, QStringLiteral("There is no data to email."));
        }
    } else if (controlId == kSaveLinkId) {
        OnSaveReport();
    } else if (controlId == kEmailLinkId) {
        OnEmailReport();
    }
    // The focus goes back to the link that opened the messages and dialogs,
    // not to the page, so the keyboard user goes on from where they were.
    if (controlId == kSaveLinkId || controlId == kEmailLinkId) {
        (controlId == kSaveLinkId ? m_lnkSave : m_lnkEmail)->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus();
    }
}

ConsoleReportRequest CReportPage::MakeFileRequest(ReportFileUse use, ReportFileFormat format, const QString& path)
{
    // Read on the window thread, right before the worker starts.
    const QString domain = ActiveDomain();
    // With no active domain m_strDomain keeps its earlier value instead of being emptied.
    if (!domain.isEmpty()) m_strDomain = domain;
    ConsoleReportRequest request;
    request.kind = m_desc.kind;
    request.use = use;
    request.format = format;
    request.path = path;
    // The time is that of writing the file, not of the generation, while the OUs and days below
    // are those of the generation.
    request.timeStamp = FormatReportTime(ClockOf(m_services).Now());
    request.domain = m_strDomain;
    request.reportOUs = m_strReportOUs;
    request.reportDays = m_strReportDays;
    return request;
}

void CReportPage::OnSaveReport()
{
    QFileDialog dialog(window(), QString());
    dialog.setObjectName(QStringLiteral("saveReportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(SaveFilters());
    // A name typed without an extension takes the chosen type's.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The name "x" has no extension, so the suffix of the target comes from the chosen filter
    // alone. The dialog is also the connection's context, so the captured reference is not used
    // after its end.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const std::optional<SaveTarget> target = SaveTargetFor(QStringLiteral("x"), filter);
        if (target) dialog.setDefaultSuffix(QFileInfo(target->path).suffix());
    });
    if (m_services.dialogs->Run(dialog) != QDialog::Accepted) return;

    // value(0) gives an empty string when nothing was selected. A name and filter that yield no
    // target are refused before anything is written.
    const std::optional<SaveTarget> target =
        SaveTargetFor(dialog.selectedFiles().value(0), dialog.selectedNameFilter());
    if (!target) {
        m_services.messages->Error(this, QStringLiteral("Please choose a file name ending in .csv, .html or .pdf."));
        return;
    }
    m_strReportExt = QFileInfo(target->path).suffix();
    m_strReportPath = target->path;

    const ConsoleReportRequest request = MakeFileRequest(ReportFileUse::Saved, target->format, target->path);
    // A copy of the table taken on the window thread. The lambda below holds its own copies of
    // request and table, so the worker does not touch the model.
    const ReportTable grid = m_model->Table();
    const std::optional<bool> saved = m_wait->Run([request, grid] { return WriteConsoleReportFile(request, grid); });
    // No value means that no worker ran at all; false means that it ran and the write failed.
    if (!saved) {
        m_services.messages->Error(this, QStringLiteral("The report could not be saved: no worker could be started."));
    } else if (*saved) {
        m_services.messages->Exclamation(this, QStringLiteral("Report saved successfully."));
    } else {
        m_services.messages->Error(this, kReportNotWritten);
    }
}

void CReportPage::OnSelectOUs()
{
    if (QueryRuns()) return;
    const QString current = m_strOUs;
    // The stored names and DNs may stem from an earlier, narrower choice. They are dropped so that
    // they cannot come back as a preselection.
    if (current == kAll) {
        m_arrOUNames.clear();
        m_arrOUDNs.clear();
    }
    const std::optional<OuPickerChoice> choice =
        RunReportOuPicker(m_services, this, ActiveDomain(), current, current == kAll ? QStringList() : m_arrOUDNs);
    if (choice) {
        // Choosing nothing and choosing everything both become "All". With Sales and HR selected
        // and IT left out the text is "Sales;HR"; with nothing left out it is "All". A cancelled
        // picker gives no choice and changes nothing.
        if (choice->selectedNames.isEmpty()) {
            m_strOUs = kAll;
        } else {
            m_strOUs = choice->unselectedNames.isEmpty() ? kAll : choice->selectedNames.join(QLatin1Char(';'));
            m_btnGenerate->setEnabled(true);
            m_btnSchedule->setEnabled(true);
            m_arrOUNames = choice->selectedNames;
            m_arrOUDNs = choice->selectedDNs;
        }
    }
    // The controls show the OU choice and the day choice of the last generation.
    UpdateDataToControls();
}

void CReportPage::OnScheduleReport()
{
    if (QueryRuns()) return;
    const QString domain = ActiveDomain();
    const QString account =
        EmailSettingFilePath(ActiveDomainOf(m_services).DomainFolderOf(m_services.dataRoot, domain));
    // Without a regular account file the editor is offered, and the scheduling goes on only if the
    // editor reports success.
    if (!IsRegularFileNoFollow(account)) {
        m_services.messages->Error(this, kEmailNotConfiguredMessage);
        if (!RunReportEmailAccountEditor(m_services, this, domain)) return;
    }
    ScheduleRequest request;
    request.kindCode = m_desc.KindCode();
    if (m_desc.hasDays) {
        // A list without a selection has index -1 and is sent as the first item.
        request.presetDays = std::max(0, m_cmbDays->currentIndex());
        if (request.presetDays == kCustomDaysIndex) {
            request.customDays = m_editCustomDays->text();
            if (request.customDays.isEmpty()) {
                m_services.messages->Error(this, QStringLiteral("Plese enter the no. of days."));
                return;
            }
        }
    }
    // Scheduling takes the choices the controls show now. Saving and mailing use those of the last
    // generation.
    request.ous = m_editOUs->text();
    // For "All" both lists stay empty in the request, even if the page still holds names from
    // before.
    if (request.ous != kAll) {
        request.ouNames = m_arrOUNames;
        request.ouDns = m_arrOUDNs;
    }
    if (RunReportScheduleWizard(m_services, this, request)) {
        m_services.messages->Information(this, QStringLiteral("Schedule created successfully."));
    }
}

void CReportPage::OnEmailReport()
{
    const std::optional<RecipientChoice> recipients =
        RunReportRecipientDialog(m_services, this, ActiveDomain(), m_desc.Title());
    if (!recipients) return;
    // MailReport() reads the format from this field and does not get it as an argument, so it has
    // to be set before the call.
    m_strMailFormat = recipients->format;
    MailReport(recipients->subject, recipients->recipients);
}

void CReportPage::MailReport(const QString& subject, const QString& recipients)
{
    m_strDomain = ActiveDomain();
    // Without an active domain there is no account folder to look in, and the mailing ends without
    // a message.
    if (m_strDomain.isEmpty()) return;
    const QString account =
        EmailSettingFilePath(ActiveDomainOf(m_services).DomainFolderOf(m_services.dataRoot, m_strDomain));
    if (!IsRegularFileNoFollow(account)) {
        m_services.messages->Error(this, kEmailNotConfiguredMessage);
        if (!RunReportEmailAccountEditor(m_services, this, m_strDomain)) return;
    }
    // Read after the editor has closed, so an account just entered is used at once. A file that
    // cannot be read gives default settings.
    const EmailSettingFile settings = ReadEmailSettingFile(account).value_or(EmailSettingFile{});
    m_mailJob.m_strSmtpServer = settings.m_strSmtpServer;
    m_mailJob.m_nPort = settings.Port();
    m_mailJob.m_bAuthentication = settings.RequiresAuthentication() ? 1 : 0;
    m_mailJob.m_strUserName = settings.m_strUserName;
    m_mailJob.m_strPassword = settings.m_strPassword;
    m_mailJob.m_bSSL = settings.UsesSsl() ? 1 : 0;
    m_mailJob.m_strSender = settings.m_strSender;
    m_mailJob.m_strSubject = subject.isEmpty() ? m_desc.Title() : subject;
    m_mailJob.m_strRecipients = recipients;
    // The job is a member and is used again for each mailing. The path is emptied here and set by
    // the worker only after the file was written.
    m_mailJob.m_strAttachment.clear();
    // A failure of an earlier mailing must not stand for this one.
    m_mailJob.m_strLastError.clear();

    // The attachment is built in a folder only this user can read; the
    // folder goes with everything in it when the mailing ends.
    const QString root = m_scratchRoot.isEmpty() ? QDir::tempPath() : m_scratchRoot;
    // Lives until this method returns, which is after the worker has ended, so the folder outlasts
    // the whole send.
    const QTemporaryDir scratch(QDir(root).filePath(QStringLiteral("kestrana-report-XXXXXX")));
    m_mailJob.m_strAttachmentFolder = scratch.isValid() ? scratch.path() : QString();
    const std::optional<ReportFileFormat> format = MailFormatOf(m_strMailFormat);
    // Without a usable folder or a known format the path stays empty. The worker takes that as a
    // file that could not be written and does not try to send.
    const QString path = scratch.isValid() && format
                             ? scratch.filePath(m_desc.Title() + QLatin1Char('.') + FileExtension(*format))
                             : QString();
    // The Csv value only fills the field: when the format is unknown the path is empty too, and no
    // file is made.
    const ConsoleReportRequest request =
        MakeFileRequest(ReportFileUse::Mailed, format.value_or(ReportFileFormat::Csv), path);
    const ReportTable grid = m_model->Table();
    CChilyMailManager& job = m_mailJob;
    bool attached = false;  // written by the worker, read after it was joined
    // The worker reaches the job and the attached flag by reference, which holds because Run()
    // returns only after it was joined. The result is the reverse of the one for saving: true
    // means not sent, and attached then tells a failed file from a failed mail.
    const std::optional<bool> notSent = m_wait->Run([&job, &attached, request, grid] {
        if (request.path.isEmpty() || !WriteConsoleReportFile(request, grid)) return true;
        attached = true;
        job.m_strAttachment = request.path;
        return job.SendMail() != 0;
    });
    m_strMailAttachment = attached ? path : QString();

    if (!notSent) {
        m_services.messages->Error(this, QStringLiteral("The report could not be mailed: no worker could be started."));
    } else if (!*notSent) {
        m_services.messages->Exclamation(this, QStringLiteral("Report send successfully."));
    } else if (!attached) {
        m_services.messages->Error(this, kReportNotWritten);
    } else {
        const QString error = m_mailJob.m_strLastError;
        // The first way's own error text is shown as it is. Without one a general text appears, as
        // an error instead of an exclamation.
        m_services.messages->Show(this, error.isEmpty() ? MessageKind::Error : MessageKind::Exclamation,
                                  error.isEmpty() ? QStringLiteral("The report could not be mailed.") : error);
    }
    // The file goes now and its folder at the return. m_strMailAttachment still names the path,
    // though nothing lies there any more.
    if (attached) QFile::remove(path);
}

}  // namespace ok::console
