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
        {"\"a\"@example.org", false, "quotes"},
        {"a(b)@example.org", false, "parentheses"},
        {"a:b@example.org", false, "colon"},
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

// The mail layer sends only what the dialogs accept, and accepts all of it
// when nothing needs trimming.
TEST(EmailAddressRule, TheMailLayerAppliesTheSameRule)
{
    const QString addresses[] = {
        "john.smith@mail.example.com",
        QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de"),
        QString::fromUtf16(u"a\uFFFDb@example.org"),
        QString::fromUtf16(u"\u200Ea@example.org"),
        QString::fromUtf16(u"a\u202E@example.org"),
        QString::fromUtf16(u"a\u0085b@example.org"),
        QString::fromUtf16(u"a\u2028b@example.org"),
        "a<b@example.org",
        "a@localhost",
        "a@example.c0m",
        "a..b@example.org",
        "a(b)@example.org",
    };
    for (const QString& address : addresses)
        EXPECT_EQ(mail::IsSafeAddress(address), CEmailAddressRecipient::IsValidEmailAddress(address))
            << address.toStdString();
    // Sending trims nothing: a line break or blank at either end fails.
    for (const char* padded : {"a@example.org\n", " a@example.org", "a@example.org\t"}) {
        EXPECT_TRUE(CEmailAddressRecipient::IsValidEmailAddress(padded)) << padded;
        EXPECT_FALSE(mail::IsSafeAddress(padded)) << padded;
    }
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
