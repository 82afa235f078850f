#include "common/settingsfiles/EmailAddressRule.h"

#include "common/mail/MailMessage.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

struct AddressCase {
    QString address;
    bool valid;
    const char* why;
};

TEST(EmailAddressRule, AcceptedAndRefusedAddresses)
{
    const QString local64(64, QChar(u'a'));
    const QString label61(61, QChar(u'b'));  // a 62-character label cannot fit a 63-character domain
    const AddressCase cases[] = {
        {"john.smith@mail.example.com", true, "dotted local part, three labels"},
        {"first+tag_x@example.org", true, "+ and _ in the local part"},
        {"o'brien@example.org", true, "apostrophe"},
        {"  padded@example.org\t", true, "trimmed first"},
        {QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de"), true, "letters outside ASCII"},
        {local64 + "@example.org", true, "local part of 64"},
        {"a@" + label61 + ".c", true, "label of 61 in a domain of 63"},
        {"a@b-c.org", true, "hyphen inside a label"},
        {"", false, "empty"},
        {"no-at-sign.example.org", false, "no at-sign"},
        {"a@b@example.org", false, "two at-signs"},
        {"a b@example.org", false, "blank inside"},
        {local64 + "a@example.org", false, "local part of 65"},
        {"a@" + QString(60, QChar(u'c')) + ".org", false, "domain of 64"},
        {"a@localhost", false, "domain without ."},
        {"a@" + QString(63, QChar(u'b')) + ".org", false, "label of 63"},
        {"a@-b.org", false, "label begins with -"},
        {"a@b-.org", false, "label ends with -"},
        {"a@b--c.org", false, "label holds --"},
        {"a@example.c0m", false, "last label with a digit"},
        {"a@192.168.1.1", false, "numeric domain"},
        {".a@example.org", false, "local part begins with ."},
        {"a.@example.org", false, "local part ends with ."},
        {"a..b@example.org", false, "local part holds .."},
        {"a@.example.org", false, "domain begins with ."},
        {"a@example.org.", false, "domain ends with ."},
        {"a@example..org", false, "domain holds .."},
        {"a;b@example.org", false, "; in the local part"},
        {"a@ex,ample.org", false, ", in a label"},
        {"@example.org", false, "empty local part"},
        {"a@", false, "empty domain"},
        {"a\r\nBcc: x@example.org", false, "line break"},
        {QString::fromUtf16(u"a\u0000b@example.org", 15), false, "NUL"},
        {"a\tb@example.org", false, "TAB inside"},
        {"<a@example.org>", false, "angle brackets"},
        // What quotes, comments, groups or escapes in a header would make a reader see another mailbox.
        {"\"a\"@example.org", false, "quotes"},
        {"a\"b@example.org", false, "a quote inside"},
        {"a(b)@example.org", false, "parentheses"},
        {"a)b@example.org", false, "closing parenthesis"},
        {"a:b@example.org", false, "colon"},
        {"a[b]@example.org", false, "brackets"},
        {"a\\b@example.org", false, "backslash"},
        {"a@exam(ple).org", false, "parentheses in the domain"},
        // What the wire cannot carry is refused; what it can, accepted.
        {QString::fromUtf16(u"a\u0085b@example.org"), false, "C1 next line"},
        {QString::fromUtf16(u"a\u009Bb@example.org"), false, "C1 control sequence introducer"},
        {QString::fromUtf16(u"a\u007Fb@example.org"), false, "DEL"},
        {QString::fromUtf16(u"a\u2028b@example.org"), false, "line separator"},
        {QString::fromUtf16(u"a@exam\u2029ple.org"), false, "paragraph separator"},
        {"a>b@example.org", false, "closing angle bracket"},
        {QString::fromUtf16(u"a\uFFFDb@example.org"), true, "replacement character"},
        {QString::fromUtf16(u"\u200Ea@example.org"), true, "left-to-right mark"},
        {QString::fromUtf16(u"a\u202E@example.org"), true, "right-to-left override"},
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(CEmailAddressRecipient::IsValidEmailAddress(c.address), c.valid) << c.why;
}

// Two rules for two jobs: what is mailed is refused only where the wire
// cannot carry it; what an administrator types passes the console's rule,
// which adds that guard. Internationalised domains in their ASCII form, other
// top-level domains and long domains go out, though the console would not take
// them typed.
TEST(EmailAddressRule, TheWireGuardAndTheConsoleRule)
{
    struct Case {
        QString address;
        bool wire;
        bool console;
    };
    const QString longLabel(70, QChar(u'b'));
    const QString label30(30, QChar(u'c'));
    const Case cases[] = {
        {"john.smith@mail.example.com", true, true},
        {"gus@xn--mnchen-3ya.de", true, false},
        {"iva@example.xn--p1ai", true, false},
        {"lo@" + longLabel + ".example.org", true, false},
        {"x@" + label30 + "." + label30 + ".org", true, false},
        {"a@localhost", true, false},
        // No address: no "@" with text on both sides, a route, a domain no header holds.
        {"postmaster", false, false},
        {"m15", false, false},
        {"@example.org", false, false},
        {"a@", false, false},
        {"@relay.example.org:a@example.org", false, false},
        {"a@example..org", false, false},
        {"a@.example.org", false, false},
        {"a@exam(ple).org", false, false},
        {"a@exam:ple.org", false, false},
        {"a@[192.0.2.1]", true, false},
        {"a@example.c0m", true, false},
        // Local parts the header must quote go out; the console does not take them typed.
        {"a..b@example.org", true, false},
        {"a(b)@example.org", true, false},
        {"x:y@example.org", true, false},
        {"a\"b@example.org", true, false},
        {"\"a(b)\"@example.org", true, false},
        {"\"a@b\"@example.org", true, false},
        // A plain blank goes out inside quotes only, as the quotes stand.
        {"\"a x\"@example.org", true, false},
        {"\"a x@b\"@example.org", true, false},
        {"\"a\" x@example.org", false, false},
        {"\"a\tx\"@example.org", false, false},
        {QString::fromUtf16(u"\"a\u00A0x\"@example.org"), false, false},
        {"\"a x\"@exam ple.org", false, false},
        {"\"a x;y\"@example.org", false, false},
        {".a@example.org", true, false},
        // "%" and "!" are ordinary characters of a local part.
        {"a%relay.lan@example.org", true, true},
        {"relay.lan!a@example.org", true, true},
        // An "@" outside quotes before the last: two addresses run together, none to mail.
        {"a@b@example.org", false, false},
        {"a@relay.lan@example.org", false, false},
        {"\"a\"@b@example.org", false, false},
        {"a@\"b\"@example.org", false, false},
        {QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de"), true, true},
        {QString::fromUtf16(u"a\uFFFDb@example.org"), true, true},
        {QString::fromUtf16(u"\u200Ea@example.org"), true, true},
        // Sending trims nothing: a blank or line break at either end fails there.
        {" a@example.org", false, true},
        {"a@example.org\n", false, true},
        {"a@example.org\t", false, true},
        {"", false, false},
        {"a b@example.org", false, false},
        {QString::fromUtf16(u"a\u00A0b@example.org"), false, false},
        {QString::fromUtf16(u"a\u3000b@example.org"), false, false},
        {"a\tb@example.org", false, false},
        {"a@example.org\r\nBcc: x@evil.example", false, false},
        {QString::fromUtf16(u"a\u0000b@example.org", 15), false, false},
        {QString("a@example.org") + QChar(0x07), false, false},
        {QString::fromUtf16(u"a\u007Fb@example.org"), false, false},
        {QString::fromUtf16(u"a\u0085b@example.org"), false, false},
        {QString::fromUtf16(u"a\u009Bb@example.org"), false, false},
        {QString::fromUtf16(u"a\u2028b@example.org"), false, false},
        {QString::fromUtf16(u"a@exam\u2029ple.org"), false, false},
        {"<a@example.org>", false, false},
        {"a<b@example.org", false, false},
        {"a>b@example.org", false, false},
        {"a@example.org,b@example.org", false, false},
        {"a@example.org;b@example.org", false, false},
        {"a,b@example.org", false, false},
        {"a@ex;ample.org", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWireSafeAddress(c.address), c.wire) << c.address.toStdString();
        EXPECT_EQ(CEmailAddressRecipient::IsValidEmailAddress(c.address), c.console) << c.address.toStdString();
    }
    // The mail layer's own checks apply the guard: what it refuses is named.
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(mail::CheckAddresses({c.address}, &error), c.wire) << c.address.toStdString();
        EXPECT_EQ(error.isEmpty(), c.wire) << c.address.toStdString();
    }
    QString error;
    EXPECT_FALSE(mail::CheckAddresses({"m15"}, &error));
    EXPECT_EQ(error, "The mail address \"m15\" is no mail address (a name, \"@\" and a domain) and is not used.");
}

TEST(RecipientList, SplittingOnCommaSemicolonAndLineBreaks)
{
    struct Case {
        QString text;
        QString stored;
        bool valid;
    };
    const Case cases[] = {
        {"a@x.com, b@x.com", "a@x.com; b@x.com", true},
        {"a@x.com;b@x.com;", "a@x.com;b@x.com;", true},
        {"a@x.com,", "a@x.com;", true},
        {"a@x.com;;b@x.com", "a@x.com;;b@x.com", false},
        {"a@x.com\r\nb@x.com", "a@x.com;b@x.com", true},
        {"a@x.com;\n\n  b@x.com  \r", "a@x.com;b@x.com", true},
        {"a@x.com,\nb@x.com", "a@x.com;b@x.com", true},
        {"", "", false},
        {"bad", "bad", false},
        // The whole text is trimmed first, as the dialogs do before checking.
        {"a@x.com; ", "a@x.com;", true},
        {"  a@x.com , b@x.com ;\t", "a@x.com ; b@x.com ;", true},
        {" ; ", ";", false},
        {"a@x.com; ;", "a@x.com; ;", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseRecipientList(c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(IsValidRecipientList(c.text), c.valid) << c.text.toStdString();
    }
    EXPECT_EQ(SplitRecipientList("a@x.com, b@x.com"), QStringList({"a@x.com", "b@x.com"}));
    EXPECT_EQ(SplitRecipientList(" a@x.com; "), QStringList({"a@x.com"}));
    EXPECT_EQ(JoinRecipientLines("a@x.com,b@x.com"), QStringLiteral("a@x.com,b@x.com"));
}

}  // namespace
}  // namespace ok
