#pragma once

// The daily alert run of one domain, called by the timer cycle once the
// domain's alert is due. Its work (user query, reminders, administrators'
// reports) lives behind this interface.

#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/NotificationFile.h"

#include <QString>

namespace ok::tollwick {

class RunContext;

// The run could not do its work (directory query failed or cut short): the
// run is to be retried at the next visit.
inline constexpr int kAlertRunFailed = -1;
// Mails were due and not one of them was accepted by the server (none went
// out earlier today either): the run is to be retried after a pause that
// grows with every such run of the day.
inline constexpr int kAlertRunNoMailAccepted = -2;
// The run did its work (whatever the mails' results were).
inline constexpr int kAlertRunDone = 1;

// What the visit hands the run: the domain's folder name under info/, its
// connection settings as read and tested by the visit, and its notification
// settings as read.
struct DomainAlert {
    QString domainFolder;
    DomainConnectionSettings account;
    NotificationFile settings;
};

class AlertRun {
public:
    virtual ~AlertRun() = default;
    // Runs on the timer thread. The visit records the run once this returns
    // kAlertRunDone; after kAlertRunFailed or kAlertRunNoMailAccepted the
    // domain is not counted as alerted and a later visit tries again.
    virtual int RunAlert(RunContext& context, const DomainAlert& alert) = 0;
};

}  // namespace ok::tollwick
