#include "OstrikKestrana/schedules/BorrowedDialogs.h"

namespace ok::console {

// The settings area's dialogs are wired here once they exist.
std::optional<OuPickerResult> RunOuPicker(const ConsoleServices&, QWidget*, const QString&, const QStringList&) {
    return std::nullopt;
}

bool RunEmailAccountEditor(const ConsoleServices&, QWidget*) { return false; }

}  // namespace ok::console
