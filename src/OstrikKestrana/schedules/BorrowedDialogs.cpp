/*
 * Runs two dialogs of the settings area for the schedules: inputs are set on the dialog object
 * before DoModal, and the picker's results are read from its members after OK.
 */
#include "OstrikKestrana/schedules/BorrowedDialogs.h"

#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"

namespace ok::console {

std::optional<OuPickerResult> RunOuPicker(const ConsoleServices& services, QWidget* parent, const QString& currentOUs,
                                          const QStringList& selectedDNs)
{
    CEnumOUs picker(services, parent);
    picker.m_strCurrentOUs = currentOUs;
    // With "All" the picker gets no names to tick, even when selectedDNs holds some.
    if (currentOUs != QLatin1String("All")) picker.m_arrSelectedDNs = selectedDNs;
    // Cancel gives none, so a caller can tell it from OK with empty lists.
    if (picker.DoModal() != QDialog::Accepted) return std::nullopt;
    return OuPickerResult{picker.m_arrSelectedNames, picker.m_arrSelectedDNs, picker.m_arrUnselectedNames};
}

bool RunEmailAccountEditor(const ConsoleServices& services, QWidget* parent)
{
    CEmailSetting_Add_Modify editor(services, parent);
    // No account yet: the editor starts from the defaults (port 25, authentication on).
    editor.PresetFrom(EmailAccountValues::FromStored(EmailSettingFile{}));
    return editor.DoModal() == QDialog::Accepted;
}

}  // namespace ok::console
