#pragma once

#include "common/mail/MailAccount.h"
#include "common/reportdocs/ReportKinds.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace ok::tollwick {

// One mail of the scheduler, as its run made it.
struct OutgoingMail {
    mail::MailAccount account;
    QString to;  // the recipients as one text
    QString subject;
    QString body;  // HTML; ignored for a mail of report files (a fixed text goes out)
    // The HTML already as UTF-8 (a long report), in place of BODY: it goes
    // into the message as it is and is never held as UTF-16 text.
    QByteArray bodyUtf8;
    // The report files per kind, in the scheduler's order of the kinds (never
    // expires, change at next logon, expired, soon to expire, recent logon
    // failures, password changed): the order of the mail's attachments.
    std::array<QStringList, kReportKindCount> attachments;
    // The archive kind: "Notification", "Users" (never kept), "Users mail
    // Status" or a schedule's name.
    QString kind;
    // A scheduled report's mail: its content is its files, and the scratch
    // folder they were written to is removed after the send.
    bool carriesReportFiles = false;
    // False: a failure keeps no copy under Failed (one was kept earlier today).
    bool keepFailedCopy = true;
    // Called the moment the server has accepted the mail, before anything
    // else is done about it (its copy, the scratch folder): what must outlive
    // a kill right after the send is recorded here.
    std::function<void()> accepted;
    // Called once the copy of a mail that was not sent has been written
    // under Failed/; never when no copy was written.
    std::function<void()> failedCopyKept;
    // Called when the mail's copy was to be kept and was not (the mail itself
    // is not affected): WHY names the folder and what stands in its place or
    // why the file could not be written. Never for a mail that keeps no copy.
    std::function<void(const QString& why)> copyNotKept;
    // Not empty: the mail is not tried at all and fails for this reason, as
    // one the server did not take (its copy, its scratch folder alike).
    QString notTriedBecause;
    // Called when the mail failed every way because the server did not answer
    // in time (connect, greeting or a reply).
    std::function<void()> noAnswerInTime;

    QStringList& Attachments(ReportKind reportKind);
    const QStringList& Attachments(ReportKind reportKind) const;
    QStringList AllAttachments() const;  // in attaching order
    QString BodyText() const { return bodyUtf8.isNull() ? body : QString::fromUtf8(bodyUtf8); }
};

// Where a mail's files are.
struct MailPlaces {
    QString testBaseFolder;  // holds the scratch folder "test" of the report files
    QString archiveRoot;     // the domain's archive: copies go to Success/ or Failed/
    // The archive folders made for these places' mails: a mail that keeps no
    // copy (a reminder) does not make its folder again. A run's places are
    // made once, so the folders are made once a run.
    std::shared_ptr<QSet<QString>> foldersMade = std::make_shared<QSet<QString>>();
};

// Every mail of the scheduler goes out here: a mail job is filled and sent
// once, the scratch folder of the report files is removed after a report mail
// (sent or not), and a copy of the mail is kept as an .eml file in the
// archive root's Success or Failed folder (kind "Users" is never kept). True
// when the mail was sent; otherwise *ERROR (when given) says why (both ways'
// reasons, the mail program's own words included; never the password).
// MAIL is taken by value: a body moved in is let go of once the message holds it.
bool DispatchMail(OutgoingMail mail, const MailPlaces& places, QString* error = nullptr);

// The mail servers that did not answer in time to a mail of one run. Once a
// mail has failed every way for that, the run's other mails to that server
// are not tried: they fail at once, so a silent server holds the run up for
// one mail's tries, however many mails are due.
class SilentMailServers {
public:
    // Readies MAIL before it is handed to the sender: not to be tried when
    // its server has been silent in this run, else to mark the server so
    // should it fail every way by time-out (and then set *SILENCED, when given).
    void Prepare(OutgoingMail& mail, bool* silenced = nullptr);
    // The mails Prepare kept from being tried.
    int NotTried() const { return m_notTried; }
    // Whether a server of the run has been silent.
    bool Any() const { return !m_servers.isEmpty(); }

private:
    QSet<QString> m_servers;  // server (lower case) and port
    int m_notTried = 0;
};

// The way the runs send their mails, so they can be tested without a server.
class MailSender {
public:
    virtual ~MailSender() = default;
    // MAIL by value, so a run can move a long body in (see DispatchMail).
    virtual bool Send(OutgoingMail mail, const MailPlaces& places, QString* error) = 0;
};

// The real one: DispatchMail.
class DispatchingMailSender final : public MailSender {
public:
    bool Send(OutgoingMail mail, const MailPlaces& places, QString* error) override
    {
        return DispatchMail(std::move(mail), places, error);
    }
};

// The name of an archive copy: KIND, a blank, the local time as day-month-year,
// hour-minute-second-millisecond (no leading zeros, "-" between the fields),
// then ".eml". COPY above 1 adds "_<COPY>" so two mails never share a name.
QString ArchiveFileName(const QString& kind, const QDateTime& time, int copy = 1);

}  // namespace ok::tollwick
