// The name the SMTP client greets the server with.
#include "common/mail/SmtpCore.h"

#include <gtest/gtest.h>

namespace ok::mail {
namespace {

// The host name wins only when it has a dot inside; otherwise the part of the sender behind the
// last "@" is used, if it can serve as a host name.
TEST(SmtpGreeting, FullyQualifiedHostNameElseTheSenderDomain)
{
    struct Case {
        const char* host;
        const char* sender;
        const char* greeting;
    };
    // A trailing dot is dropped, and "Bücher.example" is greeted in its ASCII form. An address
    // literal or a domain with an underscore falls back to "vm".
    const Case cases[] = {
        {"mail.corp.example", "ok@example.org", "mail.corp.example"},
        {"mail.corp.example.", "ok@example.org", "mail.corp.example"},
        {"vm", "ok@example.org", "example.org"},
        {"", "ok@example.org", "example.org"},
        {"vm", "ok@Bücher.example", "xn--bcher-kva.example"},
        {"vm", "odd@name@example.org", "example.org"},
        // Nothing better to offer: the bare host name.
        {"vm", "no-domain", "vm"},
        {"vm", "ok@[192.0.2.1]", "vm"},
        {"vm", "ok@exa_mple.org", "vm"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GreetingName(QString::fromUtf8(c.host), QString::fromUtf8(c.sender)), QString::fromUtf8(c.greeting))
            << c.host << " / " << c.sender;
    }
}

}  // namespace
}  // namespace ok::mail
