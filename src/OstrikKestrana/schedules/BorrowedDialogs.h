#pragma once

// The settings area's dialogs that the schedules borrow: the OU picker and the
// e-mail account editor, each run through the dialog runner.

#include "OstrikKestrana/schedules/ScheduleWizardRules.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <optional>

class QWidget;

namespace ok::console {

// Runs the OU picker with the current OU text and the distinguished names to
// show ticked; the picker's lists after OK, none after Cancel.
std::optional<OuPickerResult> RunOuPicker(const ConsoleServices& services, QWidget* parent, const QString& currentOUs,
                                          const QStringList& selectedDNs);

// Runs the e-mail account editor of the active domain; true when it ended with OK.
bool RunEmailAccountEditor(const ConsoleServices& services, QWidget* parent);

}  // namespace ok::console
