#include "Tollwick/AlertRun.h"

namespace ok::tollwick {

QStringList AlertArguments::Texts() const
{
    return {strDomainFolder, strDays,        strOULine,      strTemplateName, strAdminAddresses,
            strUserText,     strNotifyUsers, strNotifyAdmin, strRule,         strEveryDayDays,
            strFirstDays,    strSecondDays,  strLastDays,    strOnlyWhenDays};
}

}  // namespace ok::tollwick
