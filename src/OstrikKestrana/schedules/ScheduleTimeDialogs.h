#pragma once

// The small modal dialogs that compose one schedule entry: the start date and
// the time of day, and the week days (weekly), the days of the month and
// the months (monthly). They hand back texts in the entry lines' own forms.
//
// Use: construct, set the members to preset (m_bModify = true), call
// InitDialog(), run through the dialog runner; after Accepted read
// m_strHour, m_strMinute, m_dtStart, m_strDays, m_strMonths.

#include "OstrikKestrana/schedules/ScheduleWizardRules.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <QDate>
#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace ok::console {

// What the three entry dialogs share: the date picker, the hour and minute
// lists, OK (the default button) and Cancel; Esc does nothing in them (Cancel
// and the close box end them). The months dialog keeps Esc as Cancel.
class CScheduleTimeDialog : public QDialog {
    Q_OBJECT
public:
    QString m_strHour;
    QString m_strMinute;
    QString m_strStartDate;  // in: d/m/yyyy of the entry being modified
    QDate m_dtStart;         // out
    bool m_bModify = false;

    // Fills the lists and presets the controls from the members.
    virtual void InitDialog();
    // The OK button.
    virtual void OnBnClickedOk() = 0;

protected:
    CScheduleTimeDialog(const ConsoleServices& services, const QString& caption, const QString& objectName,
                        const QString& dateLabel, QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
    // The area between the time and the buttons, for the dialog's own controls.
    QVBoxLayout* ExtraArea() const { return m_extra; }
    // Tab follows the reading order: CONTROLS, the area's controls in the
    // order they read, come after the time and before OK and Cancel (which
    // were made before them).
    void TabThroughAreaAfterTime(const QList<QWidget*>& controls);
    void TakeTime();
    void Accept();

    const ConsoleServices& m_services;
    QDateEdit* m_pDate = nullptr;
    QComboBox* m_pHour = nullptr;
    QComboBox* m_pMinute = nullptr;

private:
    QVBoxLayout* m_extra = nullptr;
};

class CScheduleDaily final : public CScheduleTimeDialog {
    Q_OBJECT
public:
    explicit CScheduleDaily(const ConsoleServices& services, QWidget* parent = nullptr);
    void OnBnClickedOk() override;
};

class CScheduleWeekly final : public CScheduleTimeDialog {
    Q_OBJECT
public:
    explicit CScheduleWeekly(const ConsoleServices& services, QWidget* parent = nullptr);
    QString m_strDays;  // "Mon".."Sun" joined by ","
    void InitDialog() override;
    void OnBnClickedOk() override;

private:
    std::array<QCheckBox*, 7> m_days{};  // Monday first
};

class CScheduleMonthly final : public CScheduleTimeDialog {
    Q_OBJECT
public:
    explicit CScheduleMonthly(const ConsoleServices& services, QWidget* parent = nullptr);
    QString m_strDays;    // "1".."31" joined by ","
    QString m_strMonths;  // "every" or month names joined by ","
    bool m_bHas31DayMonth = false;
    bool m_bHas30DayMonth = false;
    bool m_bHasFebruary = false;
    void InitDialog() override;
    void OnBnClickedOk() override;
    void OnSelectMonths();

private:
    std::array<QCheckBox*, 31> m_days{};
};

class CSelectMonths final : public QDialog {
    Q_OBJECT
public:
    explicit CSelectMonths(const ConsoleServices& services, QWidget* parent = nullptr);
    bool m_bPreset = false;
    QString m_strMonths;
    bool m_bHas31DayMonth = false;
    bool m_bHas30DayMonth = false;
    bool m_bHasFebruary = false;
    void InitDialog();
    void OnBnClickedOk();
    void UpdateMonthBoxes();

private:
    const ConsoleServices& m_services;
    QRadioButton* m_pAll = nullptr;
    QRadioButton* m_pSelected = nullptr;
    std::array<QCheckBox*, 12> m_months{};
};

}  // namespace ok::console
