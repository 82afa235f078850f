/*
 * Lets the administrator tick OUs of the active domain, which are read from the directory on a
 * worker thread. DoModal starts the read and runs the dialog; the worker's result comes back as a
 * queued OnLoaded, which fills the list or, for a refused account, ends the dialog. OnBnClickedOk
 * splits the rows into ticked and unticked ones for the caller. m_bLoaded tells that a result has
 * arrived, m_bRunning that the dialog is still there to show it.
 */
#include "OstrikKestrana/settings/CEnumOUs.h"

#include "OstrikKestrana/core/ActiveDomain.h"

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/settings/HeaderCheckBoxClicks.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ok::console {

namespace {
constexpr int kNameColumnWidth = 250;
constexpr int kDnColumnWidth = 392;
constexpr int kNoColumnSorts = 255;
}  // namespace

CEnumOUs::CEnumOUs(const ConsoleServices& services, QWidget* parent) : SettingsDialog(services, parent)
{
    setObjectName(QStringLiteral("ouPickerDialog"));
    setWindowTitle(QStringLiteral("Active Directory OUs List"));

    auto* banner = HeadingLabel(QStringLiteral("Select the OUs of the domain"), QStringLiteral("staticBanner"),
                                QStringLiteral("Verdana"), 16, this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("staticStatus"));

    m_listOUs = new CGenericListCtrl(this);
    m_listOUs->setObjectName(QStringLiteral("listOUs"));
    m_listOUs->setAccessibleName(windowTitle());
    m_listOUs->setColumnCount(2);
    m_listOUs->setHeaderLabels({QStringLiteral("OU Name"), QStringLiteral("OU DN")});
    m_listOUs->setColumnWidth(0, kNameColumnWidth);
    m_listOUs->setColumnWidth(1, kDnColumnWidth);
    m_listOUs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listOUs->m_nLockedColumn = kNoColumnSorts;
    m_listOUs->InitCheckAllHeader();
    new HeaderCheckBoxClicks(m_listOUs);

    auto [ok, cancel] = MakeOkCancel(this);
    connect(ok, &QPushButton::clicked, this, &CEnumOUs::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(Separator(this));
    layout->addWidget(m_status);
    layout->addWidget(m_listOUs, 1);
    layout->addWidget(Separator(this));
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(700, 530);
}

CEnumOUs::~CEnumOUs()
{
    // The worker posts back to this dialog: it must be done before the dialog goes.
    if (m_worker.joinable()) m_worker.join();
}

int CEnumOUs::DoModal()
{
    m_bConnectionFailed = false;
    StartLoading();
    // Setting this after StartLoading is early enough: OnLoaded is queued to this thread and
    // cannot run before the event loop inside SettingsDialog::DoModal does.
    m_bRunning = true;
    const int result = SettingsDialog::DoModal();
    m_bRunning = false;
    if (!m_bConnectionFailed) return result;

    // The stored account was refused: say why, let the administrator correct
    // it, and hand back OK with nothing chosen.
    ShowConnectionFailure(m_services, this, MessageKind::Error, m_account.domain, m_loadResult.errorText,
                          m_loadResult.failure);
    if (m_services.editConnectionSettings)
        m_services.editConnectionSettings(this, m_account.domain, m_account.user, m_account.password);
    // Only the name arrays are emptied. m_arrSelectedDNs is left alone, so after this path a
    // caller must go by the names or by m_bConnectionFailed.
    m_arrSelectedNames.clear();
    m_arrUnselectedNames.clear();
    return QDialog::Accepted;
}

// Resets the list and the account before reading again, so nothing of an earlier run remains.
// Without an active domain the account stays empty, and the load is started with it all the same.
void CEnumOUs::StartLoading()
{
    m_bLoaded = false;
    m_listOUs->clear();
    m_listOUs->SyncCheckAllHeader();
    m_account = {};
    const QString domain = ActiveDomain();
    if (!domain.isEmpty()) {
        ActiveDomainOf(m_services)
            .ReadDomainSettingsOf(m_services.dataRoot, domain, &m_account.domain, &m_account.user, &m_account.password,
                                  &m_account.server);
    }
    m_status->setText(QStringLiteral("Reading the OUs of %1 ...").arg(m_account.domain));
    if (m_worker.joinable()) m_worker.join();
    // The worker gets the directory and a copy of the account, never the dialog's members.
    m_worker = std::jthread([this, &directory = DirectoryOf(m_services), account = m_account] {
        const OuLoadResult result = LoadDomainOUs(directory, account);
        QMetaObject::invokeMethod(
            this, [this, result] { OnLoaded(result); }, Qt::QueuedConnection);
    });
}

// The loop has to process events, because m_bLoaded is set by the queued OnLoaded on this same
// thread; merely sleeping would wait until the deadline. The return value is false when the time
// ran out first.
bool CEnumOUs::WaitForOUs(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_bLoaded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m_bLoaded;
}

// Runs on the dialog's thread. The result is kept and m_bLoaded set even if the dialog was closed
// meanwhile, but then the list is not filled.
void CEnumOUs::OnLoaded(const OuLoadResult& result)
{
    m_loadResult = result;
    m_bLoaded = true;
    m_status->clear();
    if (!m_bRunning) return;
    if (!result.accountAccepted) {
        // The flag must be set before done ends the dialog, since DoModal reads it afterwards to
        // show the failure instead of returning the plain result.
        m_bConnectionFailed = true;
        done(QDialog::Accepted);
        return;
    }
    QStringList dns;
    for (const CDomainOUsData& ou : result.ous) {
        auto* item = new QTreeWidgetItem(QStringList{ou.m_strName, ou.m_strDN});
        item->setCheckState(0, Qt::Checked);
        m_listOUs->addTopLevelItem(item);
        dns << ou.m_strDN;
    }
    // All rows were added ticked, which is already right for "All". Otherwise each row takes the
    // answer at its own index, so dns must keep the row order: answers of true, false, true untick
    // only the second row. value(i) gives false for an index without an answer.
    if (m_strCurrentOUs != QLatin1String("All")) {
        const QList<bool> ticked = PrecheckedRows(dns, m_strCurrentOUs, m_arrSelectedDNs);
        for (int i = 0; i < m_listOUs->topLevelItemCount(); ++i)
            m_listOUs->topLevelItem(i)->setCheckState(0, ticked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_listOUs->SyncCheckAllHeader();
}

QList<CDomainOUsData> CEnumOUs::Rows() const
{
    QList<CDomainOUsData> rows;
    for (int i = 0; i < m_listOUs->topLevelItemCount(); ++i)
        rows.append({m_listOUs->topLevelItem(i)->text(0), m_listOUs->topLevelItem(i)->text(1)});
    return rows;
}

void CEnumOUs::OnBnClickedOk()
{
    QList<bool> ticked;
    for (int i = 0; i < m_listOUs->topLevelItemCount(); ++i)
        ticked << (m_listOUs->topLevelItem(i)->checkState(0) == Qt::Checked);
    // Rows and ticked are read from the same list in the same order, so index i means the same OU
    // in both. No choice means the selection was refused; the dialog then stays open and the
    // caller's arrays keep their content.
    const std::optional<OuChoice> choice = CollectOuChoice(Rows(), ticked);
    if (!choice) {
        ShowError(kSelectOneOuMessage);
        return;
    }
    m_arrSelectedNames = choice->selectedNames;
    m_arrSelectedDNs = choice->selectedDNs;
    m_arrUnselectedNames = choice->unselectedNames;
    accept();
}

}  // namespace ok::console
