#pragma once

// "Add Template Settings" / "Modify Template Settings": the name of a column
// template and which of the six columns the administrators' alert report
// shows. OK writes the template file of the active domain and ends only once
// it is written.

#include "OstrikKestrana/settings/SettingsDialog.h"

class QLineEdit;
class QPushButton;

namespace ok::console {

class CGenericListCtrl;

class CTemplateAdd_Modify final : public SettingsDialog {
    Q_OBJECT
public:
    explicit CTemplateAdd_Modify(const ConsoleServices& services, QWidget* parent = nullptr);

    // Add mode ticks every column; modify mode shows the name disabled and
    // ticks the columns of m_strColumnLine.
    int DoModal() override;

    bool m_bModify = false;
    QString m_strTemplateName;
    QString m_strColumnLine;

    // Ticks the rows whose keys LINE selects; other rows stay as they are.
    void ParseColumnLine(QString line);
    void OnSaveTemplate();

    CGenericListCtrl* List() const { return m_listColumns; }

private:
    QLineEdit* m_editTemplateName;
    CGenericListCtrl* m_listColumns;
    QPushButton* m_ok;
};

}  // namespace ok::console
