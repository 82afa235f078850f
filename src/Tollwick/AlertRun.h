#pragma once

// The daily alert run of one domain, called by the timer cycle once the
// domain's alert is due. Its work (user query, reminders, administrators'
// reports) lives behind this interface.

#include <QString>
#include <QStringList>

namespace ok::tollwick {

class CTollwickDlg;

// The fourteen texts of a run, in the order the run takes them, as read from
// the domain's NotificationFile, plus the chosen OUs of a "[SELECTED]" OU line.
struct AlertArguments {
    QString strDomainFolder;    // F, the domain's folder name under info/
    QString strDays;            // line 5: the administrators' report day range
    QString strOULine;          // "All" or "[SELECTED]" (the line as read)
    QString strTemplateName;    // line 8
    QString strAdminAddresses;  // line 6
    QString strUserText;        // line 7 in its stored form ("<br>" line breaks)
    QString strNotifyUsers;     // line 9: "Yes" or "No"
    QString strNotifyAdmin;     // line 3: "Yes" or "No"
    QString strRule;            // line 10: "0", "1" or "2"
    QString strEveryDayDays;    // N of rule "0", else empty
    QString strFirstDays;       // first day count of rule "1", else empty
    QString strSecondDays;      // second day count of rule "1", else empty
    QString strLastDays;        // last day count of rule "1", else empty
    QString strOnlyWhenDays;    // N of rule "2", else empty
    // The OUs of a "[SELECTED]" line, in file order (empty otherwise); the
    // same lists the scheduler keeps as m_arrAlertOUNames / m_arrAlertOUDNs.
    QStringList arrOUNames;
    QStringList arrOUDNs;

    // The fourteen texts in the run's order.
    QStringList Texts() const;
    bool operator==(const AlertArguments&) const = default;
};

// The run could not do its work (account refused, directory query failed or
// cut short): the run is to be retried at the next visit.
inline constexpr int kAlertRunFailed = -1;
// Mails were due and not one of them was accepted by the server (none went
// out earlier today either): the run is to be retried after a pause that
// grows with every such run of the day.
inline constexpr int kAlertRunNoMailAccepted = -2;
// The run did its work (whatever the mails' results were).
inline constexpr int kAlertRunDone = 1;

class AlertRun {
public:
    virtual ~AlertRun() = default;
    // Runs on the timer thread. The visit records the run once this returns
    // kAlertRunDone; after kAlertRunFailed or kAlertRunNoMailAccepted the
    // domain is not counted as alerted and a later visit tries again.
    virtual int RunAlert(CTollwickDlg& dlg, const AlertArguments& args) = 0;
};

}  // namespace ok::tollwick
