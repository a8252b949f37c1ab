// SPDX-License-Identifier: GPL-3.0-or-later
#include "account/http.h"
#include "local_server.h"
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace rz {
namespace {

struct EscapeCase
{
    const char* Input;
    const char* Expected;
};

TEST(EscapeAddressTest, EscapesIllegalCharactersAndKeepsReservedOnes)
{
    const EscapeCase cases[] = {
        // The title search of the mirror: blanks escaped, quote marks and the query's syntax kept.
        {"https://graph.microsoft.com/v1.0/me/onenote/pages?top=100&filter=contains(title, '!')",
         "https://graph.microsoft.com/v1.0/me/onenote/pages?top=100&filter=contains(title,%20'!')"},
        {"http://h/a/b?$top=100", "http://h/a/b?$top=100"},
        {"http://h/x?a=b;c,d:e@f+g*h", "http://h/x?a=b;c,d:e@f+g*h"},
        {"http://h/"
         "notebooks?expand=sections,sectionGroups(expand=sections,sectionGroups(levels=max;expand=sections))",
         "http://h/"
         "notebooks?expand=sections,sectionGroups(expand=sections,sectionGroups(levels=max;expand=sections)"
         ")"},
        {"http://h/sections/0-ABC!123/pages", "http://h/sections/0-ABC!123/pages"},
        {"http://h/q?t=\"quoted\"", "http://h/q?t=%22quoted%22"},
        {"http://h/p?x=<{|}>\\^`", "http://h/p?x=%3C%7B%7C%7D%3E%5C%5E%60"},
        {"http://h/p?x=100%", "http://h/p?x=100%25"},
        {"http://h/caf\xC3\xA9 \xE2\x82\xAC", "http://h/caf%C3%A9%20%E2%82%AC"},
        {"http://h/a[1]", "http://h/a%5B1%5D"},
        // The authority stays whole, IPv6 brackets and port included.
        {"http://[::1]:8080/v1.0/me", "http://[::1]:8080/v1.0/me"},
        {"http://user@host:1", "http://user@host:1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeAddress(c.Input), c.Expected) << c.Input;
    }
}

TEST(FormEncodeTest, EncodesEverythingButUnreservedCharacters)
{
    const EscapeCase cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a+b&c=d%e", "a%2Bb%26c%3Dd%25e"},
        {"M.R3_BAY.-CZ!x*y'z", "M.R3_BAY.-CZ%21x%2Ay%27z"},
        {"two words/slash?", "two%20words%2Fslash%3F"},
        {"https://login.live.com/oauth20_desktop.srf", "https%3A%2F%2Flogin.live.com%2Foauth20_desktop.srf"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormEncode(c.Input), c.Expected) << c.Input;
    }
    EXPECT_EQ(FormBody({{"grant_type", "refresh_token"}, {"refresh_token", "r+1&x=%"}}),
              "grant_type=refresh_token&refresh_token=r%2B1%26x%3D%25");
}

TEST(PercentDecodeTest, DecodesEscapesAndLeavesTheRest)
{
    const EscapeCase cases[] = {
        {"a%2Bb%26c%3Dd%25e", "a+b&c=d%e"},
        {"%c3%A9", "\xC3\xA9"},
        {"a+b", "a+b"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%41", "%zzA"},
        {"%2525", "%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentDecode(c.Input), c.Expected) << c.Input;
    }
    const std::string raw = "q+&=%\xE2\x82\xAC!";
    EXPECT_EQ(PercentDecode(FormEncode(raw)), raw);
}

// Records what the server saw, across the server's thread and the test's.
struct Seen
{
    std::mutex Mutex;
    std::string Method, ContentType, ContentLength, Authorization, Body, Expect, Path, RawQuery;
};

class HttpSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& s = m_Server.Server();
        s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_Seen.Mutex);
                m_Seen.Method = req.method;
                m_Seen.ContentType = req.get_header_value("Content-Type");
                m_Seen.ContentLength = req.get_header_value("Content-Length");
                m_Seen.Expect = req.get_header_value("Expect");
                m_Seen.Body = req.body;
            }
            res.set_content("{\"ok\":\"yes\"}", "application/json");
        });
        s.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("{\"error\":{\"code\":\"x\",\"message\":\"m\"}}", "application/json");
        });
        s.Get("/redirect/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_redirect(left > 0 ? "/redirect/" + std::to_string(left - 1) : "/page", 301);
        });
        s.Get("/page", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_Seen.Mutex);
                m_Seen.Authorization = req.get_header_value("Authorization");
                m_Seen.Path = req.path;
            }
            res.set_content("<html><body>caf\xC3\xA9</body></html>", "text/html; charset=utf-8");
        });
        s.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("ab\xC3\x28", 4), "text/plain");
        });
        s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_Seen.Mutex);
                m_Seen.Path = req.path;
                m_Seen.RawQuery = req.get_param_value("filter");
            }
            res.set_content("ok", "text/plain");
        });
        s.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header("Retry-After", "7");
            res.set_content("{\"error\":{\"code\":\"20166\",\"message\":\"m\"}}", "application/json");
        });
        s.Get("/to-localhost", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:" + std::to_string(m_Server.Port()) + "/page", 302);
        });
        s.Post("/to-localhost", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:" + std::to_string(m_Server.Port()) + "/form", 307);
        });
        s.Get("/to-mapped", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://[::ffff:127.0.0.1]:" + std::to_string(m_Server.Port()) + "/page", 302);
        });
        s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(64 * 1024, 'x');
                m_Streamed += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        m_Server.Start();
    }

    HttpResponse Get(const std::string& path, double timeout = 5.0)
    {
        HttpRequest request;
        request.Url = m_Server.Root() + path;
        request.TimeoutSeconds = timeout;
        return HttpSend(request);
    }

    test::LocalServer m_Server;
    Seen m_Seen;
    std::atomic<std::size_t> m_Streamed{0};
};

TEST_F(HttpSendTest, PostSendsTheGivenHeadersAndBody)
{
    HttpRequest request;
    request.Method = "POST";
    request.Url = m_Server.Root() + "/form";
    request.Body = "a=1&b=%2B";
    // A wrong hand-set length is not sent; the transfer counts the body itself.
    request.Headers = {{"Content-Length", "999"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    const HttpResponse response = HttpSend(request);
    ASSERT_FALSE(response.IsHttpError());
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, "{\"ok\":\"yes\"}");
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Method, "POST");
    EXPECT_EQ(m_Seen.ContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(m_Seen.ContentLength, "9");
    EXPECT_EQ(m_Seen.Expect, "");
    EXPECT_EQ(m_Seen.Body, "a=1&b=%2B");
}

TEST_F(HttpSendTest, OnlyStatus401IsAnHttpLayerError)
{
    const HttpResponse unauthorized = Get("/status/401");
    EXPECT_TRUE(unauthorized.IsHttpError());
    EXPECT_EQ(unauthorized.Failure, HttpFailure::Unauthorized);
    EXPECT_EQ(unauthorized.Status, 401);
    EXPECT_EQ(unauthorized.Body, "");

    // Every other status delivers its body, so error objects are judged by their text.
    for (const int status : {400, 403, 404, 429, 500, 503}) {
        const HttpResponse response = Get("/status/" + std::to_string(status));
        EXPECT_FALSE(response.IsHttpError()) << status;
        EXPECT_EQ(response.Status, status);
        EXPECT_EQ(response.Body, "{\"error\":{\"code\":\"x\",\"message\":\"m\"}}") << status;
    }
}

TEST_F(HttpSendTest, FollowsAtMostFiveRedirects)
{
    const HttpResponse five = Get("/redirect/4"); // 5 redirects in all
    ASSERT_FALSE(five.IsHttpError());
    EXPECT_EQ(five.Status, 200);
    EXPECT_EQ(five.Body, "<html><body>caf\xC3\xA9</body></html>");
    EXPECT_EQ(five.FinalUrl, m_Server.Root() + "/page");

    const HttpResponse six = Get("/redirect/5");
    EXPECT_TRUE(six.IsHttpError());
    EXPECT_EQ(six.Failure, HttpFailure::TooManyRedirects);
    EXPECT_EQ(six.Body, "");
}

TEST_F(HttpSendTest, BearerHeaderFollowsARedirectOnTheSameHost)
{
    HttpRequest request;
    request.Url = m_Server.Root() + "/redirect/0";
    request.Headers = {{"Authorization", "Bearer abc"}};
    ASSERT_FALSE(HttpSend(request).IsHttpError());
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Path, "/page");
    EXPECT_EQ(m_Seen.Authorization, "Bearer abc");
}

TEST_F(HttpSendTest, BodyThatIsNotUtf8GivesTheEmptyText)
{
    const HttpResponse response = Get("/bad-utf8");
    EXPECT_FALSE(response.IsHttpError());
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, "");
}

TEST_F(HttpSendTest, EscapedAddressReachesTheServerAsMeant)
{
    HttpRequest request;
    request.Url = EscapeAddress(m_Server.Root() + "/echo?top=100&filter=contains(title, '!')");
    ASSERT_FALSE(HttpSend(request).IsHttpError());
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Path, "/echo");
    EXPECT_EQ(m_Seen.RawQuery, "contains(title, '!')");
}

TEST_F(HttpSendTest, HeaderWithALineBreakIsRefusedUnsent)
{
    HttpRequest request;
    request.Url = m_Server.Root() + "/page";
    request.Headers = {{"Authorization", "Bearer abc\r\nX-Injected: 1"}};
    const HttpResponse response = HttpSend(request);
    EXPECT_EQ(response.Failure, HttpFailure::Transport);
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Path, "");
}

TEST_F(HttpSendTest, SlowAnswerEndsAsTimeoutNearTheTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response = Get("/slow", 0.5);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(response.IsHttpError());
    EXPECT_EQ(response.Failure, HttpFailure::Timeout);
    EXPECT_LT(seconds, 0.5 + 1.0);
}

TEST_F(HttpSendTest, RaisedCancelFlagEndsASlowAnswerEarly)
{
    std::atomic<bool> cancel{false};
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    HttpResponse response;
    {
        const ScopedHttpCancel scope(cancel);
        response = Get("/slow", 10.0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    raiser.join();
    EXPECT_EQ(response.Failure, HttpFailure::Cancelled);
    EXPECT_LT(seconds, 1.0) << seconds; // the answer would take 1.5 s
    // Outside the scope the flag no longer applies.
    EXPECT_EQ(Get("/page", 5.0).Failure, HttpFailure::None);
}

TEST_F(HttpSendTest, RetryAfterOfARefusalIsReported)
{
    const HttpResponse busy = Get("/busy", 5.0);
    EXPECT_FALSE(busy.IsHttpError());
    EXPECT_EQ(busy.Status, 429);
    EXPECT_EQ(busy.RetryAfterSeconds, 7);
    EXPECT_EQ(Get("/page", 5.0).RetryAfterSeconds, 0);
}

TEST_F(HttpSendTest, RedirectToAnotherHostCarriesNoBearerAndNoBody)
{
    HttpRequest request;
    request.Url = m_Server.Root() + "/to-localhost";
    request.Headers = {{"Authorization", "Bearer abc"}};
    ASSERT_FALSE(HttpSend(request).IsHttpError());
    {
        std::lock_guard lock(m_Seen.Mutex);
        EXPECT_EQ(m_Seen.Path, "/page");
        EXPECT_EQ(m_Seen.Authorization, "");
    }
    request.Method = "POST";
    request.Body = "refresh_token=secret";
    EXPECT_EQ(HttpSend(request).Failure, HttpFailure::Transport);
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Body, "");
}

// The address is this computer's, but not in a form the rules accept: the connection check stops
// the redirect before anything is sent, and says so instead of reporting a cancel.
TEST_F(HttpSendTest, RefusedConnectionIsATransportFailureWithItsCause)
{
    HttpRequest request;
    request.Url = m_Server.Root() + "/to-mapped";
    request.Headers = {{"Authorization", "Bearer abc"}};
    const HttpResponse response = HttpSend(request);
    EXPECT_EQ(response.Failure, HttpFailure::Transport);
    EXPECT_NE(response.Message.find("refused"), std::string::npos) << response.Message;
    std::lock_guard lock(m_Seen.Mutex);
    EXPECT_EQ(m_Seen.Path, "");
}

TEST_F(HttpSendTest, PlainHttpNeverGoesThroughAProxy)
{
    const std::string proxy = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
    const test::ScopedEnv http("http_proxy", proxy.c_str());
    const test::ScopedEnv all("all_proxy", proxy.c_str());
    const test::ScopedEnv none("no_proxy", nullptr);
    const test::ScopedEnv noneUpper("NO_PROXY", nullptr);
    EXPECT_EQ(Get("/page").Status, 200);
}

// curl quotes a proxy setting it cannot read, password and all; the message goes to files and logs.
TEST(HttpSendFailureTest, MessageNeverCarriesTheProxysPassword)
{
    const test::ScopedEnv none("no_proxy", nullptr);
    const test::ScopedEnv noneUpper("NO_PROXY", nullptr);
    for (const char* proxy : {"http://user:s3cret@exa mple:8080", "http://user:s3cret@[::1",
                              "user:s3cret@proxy:99999", "http://user:s3 'cret@x@exa mple"}) {
        const test::ScopedEnv https("https_proxy", proxy);
        HttpRequest request;
        request.Url = "https://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/";
        request.TimeoutSeconds = 5;
        const HttpResponse answer = HttpSend(request);
        EXPECT_EQ(answer.Failure, HttpFailure::Transport) << proxy;
        EXPECT_NE(answer.Message, "") << proxy;
        EXPECT_EQ(answer.Message.find("s3"), std::string::npos) << answer.Message;
    }
}

TEST_F(HttpSendTest, OverLimitAnswerEndsWithAnErrorInBoundedMemory)
{
    HttpRequest request;
    request.Url = m_Server.Root() + "/endless";
    request.MaxBodyBytes = std::size_t{1} << 20;
    request.TimeoutSeconds = 20;
    EXPECT_EQ(HttpSend(request).Failure, HttpFailure::Transport);
    // Cut at the limit rather than read on until the time-out: the server, which writes on until
    // the connection closes (socket buffers included), sent a bounded amount.
    EXPECT_LT(m_Streamed.load(), std::size_t{64} << 20);
}

TEST(PermittedAddressTest, HttpsAnywhereAndPlainHttpOnlyToThisComputer)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://graph.microsoft.com/v1.0/me", true},
        {"http://127.8.9.10:4001/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:4001/", true},
        {"http://graph.microsoft.com/v1.0/me", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example.org/", false},
        {"ftp://127.0.0.1/", false},
        {"graph.microsoft.com", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://evil.example#@127.0.0.1/", false},
        {"http://localhost./", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"http://127.1/", true},
    };
    for (const auto& [address, permitted] : cases) {
        EXPECT_EQ(IsPermittedAddress(address), permitted) << address;
    }
}

// A self-signed https server on loopback; its certificate and key are made for the test alone.
TEST(TlsServerTest, SelfSignedServerIsRefusedUntilItsCaIsTrusted)
{
    test::TempDir folder;
    const std::string cert = folder.File("cert.pem");
    const std::string key = folder.File("key.pem");
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                "-days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    httplib::SSLServer server(cert.c_str(), key.c_str());
    std::atomic<int> bodies{0};
    server.Post("/form", [&bodies](const httplib::Request& req, httplib::Response& res) {
        bodies += req.body.empty() ? 0 : 1;
        res.set_content("ok", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    HttpRequest request;
    request.Method = "POST";
    request.Url = "https://127.0.0.1:" + std::to_string(port) + "/form";
    request.Body = "code=secret";

    EXPECT_EQ(HttpSend(request).Failure, HttpFailure::Transport);
    EXPECT_EQ(bodies.load(), 0);
    SetHttpTestCaFile(cert);
    EXPECT_EQ(HttpSend(request).Body, "ok");
    EXPECT_EQ(bodies.load(), 1);
    SetHttpTestCaFile({});
    server.stop();
    serving.join();
}

TEST(HttpSendFailureTest, ClosedPortAndBadAddressAreTransportFailures)
{
    const int port = test::ClosedLoopbackPort();
    HttpRequest request;
    request.Url = "http://127.0.0.1:" + std::to_string(port) + "/";
    request.TimeoutSeconds = 5;
    const HttpResponse refused = HttpSend(request);
    EXPECT_EQ(refused.Failure, HttpFailure::Transport);
    EXPECT_EQ(refused.Status, 0);

    request.Url = "file:///etc/passwd";
    EXPECT_EQ(HttpSend(request).Failure, HttpFailure::Transport);
    request.Url = "not an address";
    EXPECT_EQ(HttpSend(request).Failure, HttpFailure::Transport);
}

} // namespace
} // namespace rz
