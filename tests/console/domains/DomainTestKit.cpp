/*
 * Prepares the data root, services and main window that the domain tests run on. The constructor
 * points the services at the temporary folder and the scripted directory; tests then add domains
 * on disk and call OpenConsole, which builds frame and view from those services.
 */
#include "DomainTestKit.h"

#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QCoreApplication>
#include "common/settingsfiles/AdsSettingFile.h"

namespace ok::test {

DomainTestBed::DomainTestBed()
{
    Services().dataRoot = data.Path();
    Services().directory = &directory;
}

bool DomainTestBed::AddDomain(const QString& domain, const QString& user, const QString& password,
                              const QString& server)
{
    return CreateDomainSettingsTree(data.Path(), {domain, user, password, server}).result ==
           CreateDomainResult::Created;
}

QString DomainTestBed::AdsSettingFile(const QString& domainFolder) const
{
    return AdsSettingFilePath(DomainSettingsFolder(data.Path(), domainFolder));
}

ok::console::COstrikKestranaView* DomainTestBed::OpenConsole(std::unique_ptr<ok::console::CMainFrame>& frame)
{
    // Without this, make_unique would build the new frame while the old one was still alive.
    frame.reset();
    frame = std::make_unique<ok::console::CMainFrame>(Services());
    auto* view = new ok::console::COstrikKestranaView(Services(), frame.get());
    frame->setCentralWidget(view);
    frame->resize(1000, 700);
    frame->show();
    QCoreApplication::processEvents();
    return view;
}

}  // namespace ok::test
