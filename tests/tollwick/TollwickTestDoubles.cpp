#include "TollwickTestDoubles.h"

#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"
#include "support/TestFiles.h"

#include <QDir>

namespace ok::test {

int RecordingAlertRun::RunAlert(ok::tollwick::CTollwickDlg& dlg, const ok::tollwick::AlertArguments& args) {
    runs.push_back({args, dlg.m_arrAlertOUNames, dlg.m_arrAlertOUDNs});
    return 1;
}

int GatedReportRun::RunScheduledReports(ok::tollwick::CTollwickDlg& dlg) {
    if (body) body(dlg);
    {
        std::lock_guard guard(m_lock);
        ++started;
    }
    m_changed.notify_all();
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_released; });
    return 1;
}

void GatedReportRun::WaitStarted(int count) {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return started >= count; });
}

void GatedReportRun::Release() {
    {
        std::lock_guard guard(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

void DomainFiles::WriteAccount(const QString& user, const QString& password, const QString& server) const {
    const QString name = QDir(folder).dirName();
    WriteFileBytes(JoinPath({folder, QStringLiteral("AdsSetting"), QStringLiteral("AdsSettingFile")}),
                   Utf16LeBytes(EncodeConnectionSettings({name, user, password, server})));
}

void DomainFiles::WriteSwitch(const QString& text, const QString& fileName) const {
    WriteFileBytes(JoinPath({folder, QStringLiteral("AdsCheckinfo"), fileName}), Utf16LeBytes(text));
}

void DomainFiles::WriteNotification(const QStringList& lines, bool finalLineFeed) const {
    WriteFileBytes(JoinPath({folder, QStringLiteral("AlertSetting"), QStringLiteral("NotificationFile")}),
                   Utf16LeBytes(Utf16LineFile::JoinLines(lines, finalLineFeed)));
}

DomainFiles MakeDomain(const QString& dataRoot, const QString& name) {
    DomainFiles files{JoinPath({dataRoot, QStringLiteral("info"), name})};
    QDir().mkpath(files.folder);
    return files;
}

QStringList SimpleNotification(const QString& hour, const QString& minute) {
    return {hour, minute, "Yes", "Customfalse", "30", "admin@example.com", "Hello<br>there", "SampleTemplate1",
            "Yes", "2", "5", "All"};
}

}  // namespace ok::test
