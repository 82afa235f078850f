#pragma once
// What the domain area's widget tests share: a directory double that answers
// the account test and the domain search as told and records each call, and
// a data root with domain folders written through the shared tree code.

#include "OstrikKestrana/domains/AccountDirectory.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScopedConfigHome.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ok::console {
class CMainFrame;
class COstrikKestranaView;
}  // namespace ok::console

namespace ok::test {

class FakeAccountDirectory final : public ok::console::AccountDirectory {
public:
    struct Call {
        QString domain, user, password, server;
    };
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override;
    bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                         QString* server, QString* errorText, ok::BindFailure* failure) override;

    // The account test passes unless the password is not this one (empty: always passes).
    QString goodPassword;
    // What a failed account test gives: the error text and the cause (its
    // server is the one tested).
    QString checkError = QStringLiteral(" Invalid credential !");
    ok::BindFailureKind checkCause = ok::BindFailureKind::RefusedCredentials;
    // What the domain search finds; an empty error text means it succeeds.
    QString connectError;
    ok::BindFailureKind connectCause = ok::BindFailureKind::Unreachable;
    QString foundNetbios = QStringLiteral("SALES");
    QString foundServer = QStringLiteral("dc1.sales.example.com");

    QList<Call> checks;
    QList<Call> connects;
};

// A data root in a temporary folder, the user's settings in another, and the
// console's services pointing at the doubles.
class DomainTestBed {
public:
    DomainTestBed();
    ok::console::ConsoleServices& Services() { return services.Services(); }
    QString DataRoot() const { return data.Path(); }
    // Creates info/<DOMAIN> with its tree, as adding the domain does.
    bool AddDomain(const QString& domain, const QString& user = QStringLiteral("SALES\\admin"),
                   const QString& password = QStringLiteral("Secret1!"),
                   const QString& server = QStringLiteral("dc1.sales.example.com"));
    QString AdsSettingFile(const QString& domainFolder) const;
    // A main frame with the main view in it, shown (1000 x 700) and settled.
    ok::console::COstrikKestranaView* OpenConsole(std::unique_ptr<ok::console::CMainFrame>& frame);

    ScopedConfigHome config;
    TempDir data;
    ConsoleTestServices services;
    FakeAccountDirectory directory;
};

}  // namespace ok::test
