#pragma once
// What the domain area's widget tests share: the scripted directory in the
// services, and a data root with domain folders written through the shared tree code.

#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScriptedDirectory.h"
#include "support/gui/ScopedConfigHome.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ok::console {
class CMainFrame;
class COstrikKestranaView;
}  // namespace ok::console

namespace ok::test {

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
    ScriptedDirectory directory;
};

}  // namespace ok::test
