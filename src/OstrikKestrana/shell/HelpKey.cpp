#include "OstrikKestrana/shell/HelpKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace ok::console {
namespace {

// The parts of the window that have a topic of their own, by object name.
// Dialogs used from several pages (recipients, OUs) have none: their
// opener's topic is theirs.
constexpr std::pair<const char*, int> kTopicOfPart[] = {
    {"firstRunPage", kHelpTopicAddDomain},
    {"taskPane", kHelpTopicDomainPages},
    {"pageDashboard", kHelpTopicDashboard},
    {"pageActiveUsers", kHelpTopicReports},
    {"pageNeverExpire", kHelpTopicReports},
    {"pageChangeAtNextLogon", kHelpTopicReports},
    {"pageAllExpired", kHelpTopicReports},
    {"pageBadPassLogon", kHelpTopicReports},
    {"pagePasswordChanged", kHelpTopicReports},
    {"pageNotification", kHelpTopicAlertConfiguration},
    {"templateDialog", kHelpTopicAlertConfiguration},
    {"pageEMailSettings", kHelpTopicEmailConfiguration},
    {"emailSettingsDialog", kHelpTopicEmailConfiguration},
    {"testMailDialog", kHelpTopicEmailConfiguration},
    {"pageSchedule", kHelpTopicScheduledReport},
    {"CScheduledReportSheet", kHelpTopicScheduledReport},
    {"pageADSSettings", kHelpTopicDomainConfiguration},
    {"domainADSSettings", kHelpTopicDomainConfiguration},
    {"mainFrame", kHelpTopicMainWindow},
    {"CAnimation", kNoHelpTopic},
    {"helpWindow", kNoHelpTopic},  // already the help: F1 opens no second window
};

}  // namespace

int HelpTopicOf(const QWidget* widget)
{
    if (widget == nullptr) return kHelpContents;
    for (const QWidget* part = widget; part != nullptr; part = part->parentWidget()) {
        // A widget whose topic depends on its use says so itself.
        const QVariant own = part->property(kHelpTopicProperty);
        if (own.isValid()) return own.toInt();
        for (const auto& [name, topic] : kTopicOfPart) {
            if (part->objectName() == QLatin1String(name)) return topic;
        }
    }
    return kHelpTopicMainWindow;
}

HelpKey::HelpKey(const ConsoleServices& services, QObject* parent) : QObject(parent), m_services(services)
{
    QApplication::instance()->installEventFilter(this);
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_services.help == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) focus = qobject_cast<QWidget*>(watched);
    const int topic = HelpTopicOf(focus);
    if (topic == kNoHelpTopic) return false;
    m_services.help->ShowHelp(topic);
    return true;
}

}  // namespace ok::console
