// Checks that the test SMTP server behaves as the other suites rely on.
#include "smoke/SmokeSupport.h"
#include "support/Fixtures.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace ok::test;

namespace {

struct UploadSource {
    const QByteArray* data;
    qsizetype offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* source = static_cast<UploadSource*>(userdata);
    const size_t left = static_cast<size_t>(source->data->size() - source->offset);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, source->data->constData() + source->offset, n);
    source->offset += static_cast<qsizetype>(n);
    return n;
}

struct SendResult {
    CURLcode code;
    long response;
};

// Sends one message with libcurl. With a user, STARTTLS is required (verified
// against caFile) and AUTH follows.
SendResult Send(int port, const QString& user, const QString& password, const QString& caFile, const QString& from,
                const QStringList& to, const QByteArray& message)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(SmtpFixture::Get().host).arg(port).toUtf8();
    const QByteArray fromBytes = QStringLiteral("<%1>").arg(from).toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray caBytes = caFile.toUtf8();
    curl_slist* recipients = nullptr;
    for (const QString& r : to)
        recipients = curl_slist_append(recipients, QStringLiteral("<%1>").arg(r).toUtf8().constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(recipients, &curl_slist_free_all);
    UploadSource source{&message};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, fromBytes.constData());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcptList.get());
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &source);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    if (!user.isEmpty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caBytes.constData());
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, userBytes.constData());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, passwordBytes.constData());
    }
    SendResult result{curl_easy_perform(curl.get()), 0};
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.response);
    return result;
}

QByteArray Message(const QString& to)
{
    return QStringLiteral(
               "From: sender@oktest.lan\r\nTo: %1\r\nSubject: Smoke\r\n\r\nline one\r\n.starts with a dot\r\n"
               "\xc3\xa9 eight bit\r\n")
        .arg(to)
        .toUtf8();
}

}  // namespace

TEST(SmtpSmoke, MailOverStartTlsWithAuthArrivesWholeWithItsEnvelope)
{
    const auto& smtp = SmtpFixture::Get();
    ASSERT_TRUE(smtp.IsUp());
    const QString to = Unique("tls") + QStringLiteral("@example.test");
    const QString cc = Unique("cc") + QStringLiteral("@example.test");
    const QByteArray message = Message(to);
    const SendResult sent = Send(smtp.starttlsPort, smtp.user, smtp.password, smtp.caFile,
                                 QStringLiteral("sender@oktest.lan"), {to, cc}, message);
    ASSERT_EQ(sent.code, CURLE_OK) << curl_easy_strerror(sent.code);

    const StoredMails mails = smtp.WaitForMessages(1, 10000, to);
    ASSERT_TRUE(mails);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].raw, message);
    EXPECT_EQ(mails[0].mailFrom, QStringLiteral("sender@oktest.lan"));
    EXPECT_EQ(mails[0].rcptTos, (QStringList{to, cc}));
    EXPECT_EQ(mails[0].authUser, smtp.user);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].listener, QStringLiteral("starttls"));
}

TEST(SmtpSmoke, SmtpRefusesWrongPasswordsUnrelatedCasAndTheRefusingPort)
{
    const auto& smtp = SmtpFixture::Get();
    ASSERT_TRUE(smtp.IsUp());
    const QString to = Unique("refused") + QStringLiteral("@example.test");
    const QString from = QStringLiteral("sender@oktest.lan");
    EXPECT_EQ(
        Send(smtp.starttlsPort, smtp.user, smtp.password + QStringLiteral("x"), smtp.caFile, from, {to}, Message(to))
            .code,
        CURLE_LOGIN_DENIED);
    EXPECT_NE(Send(smtp.starttlsPort, smtp.user, smtp.password, OtherCaFile(), from, {to}, Message(to)).code, CURLE_OK);
    // Without a login the STARTTLS port takes no mail.
    EXPECT_NE(Send(smtp.starttlsPort, {}, {}, {}, from, {to}, Message(to)).code, CURLE_OK);
    const SendResult refused = Send(smtp.refusingPort, {}, {}, {}, from, {to}, Message(to));
    EXPECT_NE(refused.code, CURLE_OK);
    EXPECT_EQ(refused.response, 550);
    EXPECT_TRUE(smtp.Messages(to).empty());

    // The plain port takes mail without TLS or login.
    ASSERT_EQ(Send(smtp.plainPort, {}, {}, {}, from, {to}, Message(to)).code, CURLE_OK);
    const StoredMails mails = smtp.WaitForMessages(1, 10000, to);
    ASSERT_TRUE(mails);
    EXPECT_FALSE(mails[0].tls);
    EXPECT_TRUE(mails[0].authUser.isEmpty());
    EXPECT_EQ(mails[0].listener, QStringLiteral("plain"));
}
