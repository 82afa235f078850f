#pragma once

// The About box: product name and version, the maker's addresses as links,
// "Software Homepage" and "License Agreement" (license.rtf from the program
// folder), both opened through the shell opener.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QDialog>

namespace ok::console {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const ConsoleServices& services, QWidget* parent = nullptr);

    void OnSoftwareHomepage();
    void OnLicenseAgreement();
    QString LicensePath() const;

private:
    void OpenLink(const QString& link);

    const ConsoleServices& m_services;
};

}  // namespace ok::console
