/*
 * Lets the user tick reports, set a day window where a report has one and pick OUs, then stores
 * the choice in the sheet. ReportTypeFields stands between widgets and rules: ShowFields writes
 * one to the page, Fields reads one back, and the checks and the enabling of controls work from
 * that value. The rows are indexed by report code, as are the field values, so the numbering must
 * match. UpdateDayControls runs after the first fill and again when the user clicks a box or picks
 * a day choice.
 */
#include "OstrikKestrana/schedules/CSchedule_ReportType.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/schedules/BorrowedDialogs.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace ok::console {

CSchedule_ReportType::CSchedule_ReportType(CScheduledReportSheet& sheet) : CPropertyPageExGen(&sheet), m_sheet(sheet)
{
    setObjectName(QStringLiteral("CSchedule_ReportType"));
    m_strCaption = sheet.m_strTitle;

    Body()->addWidget(new QLabel(QStringLiteral("Select OUs to include in the report:"), this));
    auto* ouRow = new QHBoxLayout;
    auto* ouLabel = new QLabel(kSelectedOUsLabel, this);
    m_pOUs = new QLineEdit(QStringLiteral("All"), this);
    m_pOUs->setObjectName(QStringLiteral("selectedOUs"));
    // The field is locked, so its text changes only through ShowFields and OnSelectOUs, and the
    // latter can rely on comparing it with "All".
    m_pOUs->setEnabled(false);
    ouLabel->setBuddy(m_pOUs);
    m_pSelectOUs = new QPushButton(kSelectOUsText, this);
    m_pSelectOUs->setObjectName(QStringLiteral("selectOUs"));
    connect(m_pSelectOUs, &QPushButton::clicked, this, &CSchedule_ReportType::OnSelectOUs);
    ouRow->addWidget(ouLabel);
    ouRow->addWidget(m_pOUs, 1);
    ouRow->addWidget(m_pSelectOUs);
    Body()->addLayout(ouRow);

    auto* group = new QGroupBox(QStringLiteral("Select Report(s):"), this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(24, 8, 8, 8);
    AddKindRow(grid, 0, ReportKind::NeverExpires, QStringLiteral("Users whose password never expires."));
    AddKindRow(grid, 1, ReportKind::ChangeAtNextLogon, QStringLiteral("Users With Change Password At Next Logon ."));
    AddKindRow(grid, 2, ReportKind::RecentLogonFailures, QStringLiteral("Recently Bad Logged on User in last :"));
    AddKindRow(grid, 3, ReportKind::PasswordChanged, QStringLiteral("Users whose password has changed in last :"));
    AddKindRow(grid, 4, ReportKind::Expired, QStringLiteral("All expired users whose password expired in last :"));
    AddKindRow(grid, 5, ReportKind::SoonToExpire, QStringLiteral("All users whose password will expire in next :"));
    grid->setColumnStretch(4, 1);
    Body()->addWidget(group);
    Body()->addStretch(1);
}

void CSchedule_ReportType::AddKindRow(QGridLayout* grid, int row, ReportKind kind, const QString& text)
{
    const int code = static_cast<int>(kind);
    // The slot follows the report's code, while the row argument is only its place in the grid.
    // Every slot needs a row, because the loops over m_rows use its box without a null test.
    KindRow& r = m_rows[static_cast<std::size_t>(code)];
    r.box = new QCheckBox(text, this);
    r.box->setObjectName(QStringLiteral("kind%1").arg(code));
    grid->addWidget(r.box, row, 0);
    // clicked and activated fire for user actions only, so ShowFields can fill the widgets without
    // running UpdateDayControls on a half-filled page.
    connect(r.box, &QCheckBox::clicked, this, &CSchedule_ReportType::UpdateDayControls);
    // A report without a day window keeps null pointers for the other widgets; the loops test
    // r.days to skip them.
    if (!ReportKindInfoOf(kind).hasDayLine) return;
    r.days = new QComboBox(this);
    r.days->setObjectName(QStringLiteral("days%1").arg(code));
    r.days->addItems(DayChoiceItems());
    r.days->setCurrentIndex(1);
    r.days->setEnabled(false);
    connect(r.days, &QComboBox::activated, this, &CSchedule_ReportType::UpdateDayControls);
    r.custom = new QLineEdit(this);
    r.custom->setObjectName(QStringLiteral("customDays%1").arg(code));
    // The pattern keeps out everything but digits, yet it accepts an empty field and sets no upper
    // limit, so a blank or very large number can still reach CheckReportTypeFields.
    r.custom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), r.custom));
    r.custom->setMaximumWidth(70);
    r.custom->hide();
    r.customLabel = new QLabel(QStringLiteral("days"), this);
    r.customLabel->setObjectName(QStringLiteral("customLabel%1").arg(code));
    r.customLabel->setBuddy(r.custom);
    // Every row has a day choice and a "days" field: the row's report names them.
    NameAfter(r.days, text);
    NameAfter(r.custom, text);
    r.customLabel->hide();
    grid->addWidget(r.days, row, 1);
    grid->addWidget(r.custom, row, 2);
    grid->addWidget(r.customLabel, row, 3);
}

void CSchedule_ReportType::initializePage()
{
    // The page is initialised once; Back and Next keep what the user did.
    if (m_bInitialised) return;
    m_bInitialised = true;
    SetUpHeader(m_sheet.m_strTitle, ReportTypeSubtitle(m_sheet));

    // The mode and the field values must both be in place before UpdateDayControls, which derives
    // the state of the controls from them.
    m_mode = ReportTypeModeOf(m_sheet);
    ShowFields(InitialReportTypeFields(m_sheet));
    if (m_mode == ReportTypeMode::Preset) {
        // A code that matches no report marks no control, so no arrow is painted.
        if (const auto kind = ReportKindFromCode(m_sheet.m_nReportType))
            m_pMarkedControl = m_rows[static_cast<std::size_t>(*kind)].box;
    }
    UpdateDayControls();
}

void CSchedule_ReportType::ShowFields(const ReportTypeFields& fields)
{
    for (std::size_t code = 0; code < m_rows.size(); ++code) {
        const KindRow& r = m_rows[code];
        const ReportKindChoice& choice = fields.kinds[code];
        r.box->setChecked(choice.checked);
        if (r.days == nullptr) continue;
        r.days->setCurrentIndex(choice.dayIndex);
        r.custom->setText(choice.customDays);
    }
    m_pOUs->setText(fields.ous);
}

ReportTypeFields CSchedule_ReportType::Fields() const
{
    ReportTypeFields fields;
    for (std::size_t code = 0; code < m_rows.size(); ++code) {
        const KindRow& r = m_rows[code];
        ReportKindChoice& choice = fields.kinds[code];
        choice.checked = r.box->isChecked();
        // For a report without a day window the day index and custom days keep the defaults of
        // ReportKindChoice.
        if (r.days == nullptr) continue;
        choice.dayIndex = r.days->currentIndex();
        choice.customDays = r.custom->text();
    }
    fields.ous = m_pOUs->text();
    return fields;
}

void CSchedule_ReportType::UpdateDayControls()
{
    // The state is read from the widgets on each run, so there is no second copy to keep in step.
    const ReportTypeFields fields = Fields();
    for (std::size_t code = 0; code < m_rows.size(); ++code) {
        const KindRow& r = m_rows[code];
        const ReportKindControls controls = ReportKindControlsOf(m_mode, fields.kinds[code]);
        r.box->setEnabled(controls.boxEnabled);
        if (r.days == nullptr) continue;
        r.days->setEnabled(controls.listEnabled);
        // Visible and enabled are separate answers: a custom day count can be on show and still be
        // locked.
        r.custom->setVisible(controls.customVisible);
        r.customLabel->setVisible(controls.customVisible);
        r.custom->setEnabled(controls.customEnabled);
        r.customLabel->setEnabled(controls.customEnabled);
    }
}

bool CSchedule_ReportType::validatePage()
{
    const ReportTypeFields fields = Fields();
    // The same snapshot is checked and then applied, so the sheet receives exactly the values that
    // passed.
    const PageCheck check = CheckReportTypeFields(fields);
    if (!Passes(*m_sheet.Services().messages, check)) return false;
    ApplyReportTypeFields(fields, m_sheet);
    return true;
}

void CSchedule_ReportType::OnSelectOUs()
{
    const QString current = m_pOUs->text();
    QStringList preticked;
    // "All" means no restriction, so names and DNs left from an earlier choice are dropped before
    // the picker opens, and they stay dropped if it is cancelled. With any other text the stored
    // DNs are ticked in advance.
    if (current == QLatin1String("All")) {
        m_sheet.m_arrOUNames.clear();
        m_sheet.m_arrOUDNs.clear();
    } else {
        preticked = m_sheet.m_arrOUDNs;
    }
    // Without a result the field keeps its text.
    if (const auto result = RunOuPicker(m_sheet.Services(), this, current, preticked))
        m_pOUs->setText(ApplyOuPickerResult(current, *result, m_sheet));
    update();
}

}  // namespace ok::console
