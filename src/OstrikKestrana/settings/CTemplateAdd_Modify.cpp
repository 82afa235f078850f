/*
 * Adds or modifies a column template: a name and the set of ticked columns, stored as a file in
 * the active domain's template folder. The constructor makes one row per entry of AlertColumns,
 * DoModal sets the ticks for the mode given by m_bModify, and OnSaveTemplate turns them back into
 * a column line and writes it. Rows and column keys are matched by position, so the list must keep
 * the order of AlertColumns.
 */
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "OstrikKestrana/settings/TemplateChecks.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "platform/CaseInsensitivePath.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ok::console {

namespace {
constexpr int kNameTypedLimit = 50;
constexpr int kColumnWidth = 390;
constexpr int kNoColumnSorts = 255;
}  // namespace

CTemplateAdd_Modify::CTemplateAdd_Modify(const ConsoleServices& services, QWidget* parent)
    : SettingsDialog(services, parent)
{
    setObjectName(QStringLiteral("templateDialog"));

    m_editTemplateName = NamedLineEdit(QStringLiteral("editTemplateName"), this);
    auto* form = new QFormLayout;
    AddBuddyRow(form, QStringLiteral("Template Name :"), m_editTemplateName);

    m_listColumns = new CGenericListCtrl(this);
    m_listColumns->setObjectName(QStringLiteral("listColumns"));
    m_listColumns->setColumnCount(1);
    m_listColumns->setHeaderLabels({QStringLiteral("Select Column Name")});
    m_listColumns->setColumnWidth(0, kColumnWidth);
    m_listColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listColumns->m_nLockedColumn = kNoColumnSorts;
    for (const AlertColumn& column : AlertColumns()) {
        auto* row = new QTreeWidgetItem(QStringList{column.displayName});
        row->setCheckState(0, Qt::Unchecked);
        m_listColumns->addTopLevelItem(row);
    }
    auto* note = new QLabel(QStringLiteral("*check columns in list for show in send notification users list."), this);

    auto [ok, cancel] = MakeOkCancel(this);
    m_ok = ok;
    connect(ok, &QPushButton::clicked, this, &CTemplateAdd_Modify::OnSaveTemplate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_listColumns, 1);
    layout->addWidget(note);
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(440, 340);
}

int CTemplateAdd_Modify::DoModal()
{
    m_editTemplateName->setText(m_strTemplateName);
    if (m_bModify) {
        setWindowTitle(QStringLiteral("Modify Template Settings"));
        m_ok->setText(QStringLiteral("Modify"));
        m_editTemplateName->setEnabled(false);
        // ParseColumnLine only sets ticks and clears none, so the rows are emptied first;
        // otherwise ticks of an earlier run would remain.
        for (int i = 0; i < m_listColumns->topLevelItemCount(); ++i)
            m_listColumns->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        ParseColumnLine(m_strColumnLine);
    } else {
        setWindowTitle(QStringLiteral("Add Template Settings"));
        // The limit applies to adding only. In modify mode a longer existing name is shown whole,
        // as it must still lead to its file.
        m_editTemplateName->setMaxLength(kNameTypedLimit);
        for (int i = 0; i < m_listColumns->topLevelItemCount(); ++i)
            m_listColumns->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    m_listColumns->setAccessibleName(windowTitle());
    return SettingsDialog::DoModal();
}

// The numeric value of a key is used as its row index, so a key of value 3 ticks the fourth row.
// topLevelItem returns null for an index outside the list, and such a key is skipped.
void CTemplateAdd_Modify::ParseColumnLine(QString line)
{
    for (const ColumnLineKey& key : ok::ParseColumnLine(line)) {
        if (QTreeWidgetItem* row = m_listColumns->topLevelItem(static_cast<int>(key.key)))
            row->setCheckState(0, Qt::Checked);
    }
}

void CTemplateAdd_Modify::OnSaveTemplate()
{
    // In modify mode the name is the caller's (the edit is disabled).
    const QString name = (m_bModify ? m_strTemplateName : m_editTemplateName->text()).trimmed();
    // Row i stands for AlertColumns()[i], so the keys are gathered in list order: ticks on the
    // first and third rows give the keys of entries 0 and 2.
    QList<AlertColumnKey> chosen;
    for (int i = 0; i < m_listColumns->topLevelItemCount(); ++i) {
        if (m_listColumns->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen << AlertColumns()[static_cast<size_t>(i)].key;
    }
    const QString folder = ActiveDomainFolder();
    // The names already in the folder matter only for a new template; when modifying, the
    // template's own file is expected there, so an empty list is passed.
    const QStringList existing =
        m_bModify || folder.isEmpty() ? QStringList() : ListEntriesSorted(TemplateFolderPath(folder), EntryKind::Files);
    const TemplateSaveCheck check = CheckTemplateSave(name, !chosen.isEmpty(), m_bModify, existing);
    if (!check.Passed()) {
        if (m_services.messages != nullptr) m_services.messages->Show(this, check.kind, check.message);
        if (check.focusName) m_editTemplateName->setFocus();
        return;
    }
    const QString columnLine = BuildColumnLine(chosen);
    const QString path = folder.isEmpty() ? QString() : TemplateFilePath(folder, name);
    QString error;
    // Without an active domain folder the path is empty and the save ends here with the message,
    // before anything is written.
    if (path.isEmpty() || !WriteTemplateSettingFile(path, {name, columnLine}, &error)) {
        ShowError(kTemplateFileErrorMessage);
        return;
    }
    // The members change only after the file was written, so a failed save leaves the caller's
    // name and column line as they were.
    m_strTemplateName = name;
    m_strColumnLine = columnLine;
    accept();
}

}  // namespace ok::console
