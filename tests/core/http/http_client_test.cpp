#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/http/client_test_helpers.h"
#include "core/http/http_client.h"
#include "support/http_test_server.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
using test::holdOpen;
using test::HttpTestServer;
using test::receive;
using test::send;
using test::sendForever;

using test::expectedRequest;
using test::guardedOptions;
using test::okWith;
using test::secondsSince;

TEST(HttpClient, SendsTheExactRequest)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", "/"},
        {"/dir/page.html?a=1&b=%41#top", "/dir/page.html?a=1&b=%41"},
        {"\\dir\\x.htm", "/dir/x.htm"},
    };
    for (const auto& [suffix, target] : rows) {
        HttpTestServer server({{receive(), send(okWith("x", "Connection: close\r\n"))}});
        HttpClient client(guardedOptions());
        const std::string url =
            "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + suffix;
        EXPECT_EQ(client.get(url).outcome, FetchOutcome::Success) << url;
        ASSERT_EQ(server.requests().size(), 1u) << url;
        EXPECT_EQ(server.requests()[0], expectedRequest(target, server.port())) << url;
    }
}

struct SortingRow {
    const char* name;
    std::string response;
    bool closeAfter;
    FetchOutcome outcome;
    int status;
    std::string body;
};

TEST(HttpClient, SortsAnswersAndReadsBodies)
{
    const SortingRow rows[] = {
        {"200", okWith("hello"), false, FetchOutcome::Success, 200, "hello"},
        {"302 without Location", "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nmoved", false,
         FetchOutcome::ProtocolError, 302, "moved"},
        {"300 with Location",
         "HTTP/1.1 300 Choices\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n",
         false, FetchOutcome::ProtocolError, 300, ""},
        {"200 with Location", okWith("page", "Location: /x\r\n"), false,
         FetchOutcome::ProtocolError, 200, "page"},
        {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n", false,
         FetchOutcome::ProtocolError, 304, ""},
        {"no status number", "HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n", false,
         FetchOutcome::ProtocolError, -1, ""},
        {"401",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: "
         "4\r\n\r\nauth",
         false, FetchOutcome::ProtocolError, 401, "auth"},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", false,
         FetchOutcome::ProtocolError, 404, "gone"},
        {"407", "HTTP/1.1 407 Proxy\r\nContent-Length: 5\r\n\r\nproxy", false,
         FetchOutcome::ProtocolError, 407, "proxy"},
        {"500", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", false,
         FetchOutcome::ProtocolError, 500, "oops"},
        {"interim 100s",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n" + okWith("ok"), false,
         FetchOutcome::Success, 200, "ok"},
        {"103 Early Hints", "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" + okWith("ok"),
         false, FetchOutcome::Success, 200, "ok"},
        {"204 waits for no body", "HTTP/1.1 204 No Content\r\n\r\n", false, FetchOutcome::Success,
         204, ""},
        {"length 0", okWith(""), false, FetchOutcome::Success, 200, ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5 "
         "x\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n",
         false, FetchOutcome::Success, 200, "hello0123456789"},
        {"chunked, lenient size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n\r\n", false,
         FetchOutcome::Success, 200, "abc"},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nuntil\r\nclose", true, FetchOutcome::Success, 200,
         "until\r\nclose"},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(5000, 'x'),
         true, FetchOutcome::OtherFailure, 200, ""},
        {"chunked wins over length",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0"
         "\r\n\r\n",
         false, FetchOutcome::Success, 200, "hello"},
        {"lengths that disagree",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabc", false,
         FetchOutcome::OtherFailure, 200, ""},
        {"chunked, closed inside", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
         true, FetchOutcome::OtherFailure, 200, ""},
        {"closed in a 2xx head", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", true,
         FetchOutcome::OtherFailure, 0, ""},
        {"closed before the status", "", true, FetchOutcome::OtherFailure, 0, ""},
        {"garbage status line", "\x01\x02garbage\r\n\r\n", true, FetchOutcome::ProtocolError, -1,
         ""},
        {"NUL bytes in the head",
         std::string("HTTP/1.1 200 OK\r\nX-\0: \0\0\r\n", 26) + okWith("ok").substr(17), false,
         FetchOutcome::Success, 200, "ok"},
    };
    for (const SortingRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::ConnectionScript script{receive(), send(row.response)};
        if (!row.closeAfter)
            script.push_back(holdOpen());
        HttpTestServer server({script});
        HttpClient client(guardedOptions());
        const FetchResult result = client.get(server.url("/p.html"));
        EXPECT_EQ(result.outcome, row.outcome) << describe(result.error);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.body, row.body);
        // None of these leads anywhere else.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST(HttpClient, LargeBodiesArriveWhole)
{
    std::string body(16 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 / 3);
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 1 << 20)
        chunked += "100000\r\n" + body.substr(at, 1 << 20) + "\r\n";
    chunked += "0\r\n\r\n";
    HttpTestServer server({{receive(), send(okWith(body)), receive(), send(chunked), holdOpen()}});
    HttpClient client(guardedOptions());
    EXPECT_TRUE(client.get(server.url()).body == body);
    EXPECT_TRUE(client.get(server.url()).body == body);
}

TEST(HttpClient, ChunkExtensionsAndTrailersKeepThePageAndTheConnection)
{
    const std::string links = "<a href=\"a.gif\">a</a>";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "15;name=value\r\n"
        + links + "\r\n0\r\nX-Checksum: 1\r\n\r\n";
    HttpTestServer server(
        {{receive(), send(chunked), receive(), send(okWith("second")), holdOpen()}});
    HttpClient client(guardedOptions());
    EXPECT_EQ(client.get(server.url("/one")).body, links);
    // The trailer was read to its end, so the next answer on the connection is whole.
    EXPECT_EQ(client.get(server.url("/two")).body, "second");
    EXPECT_EQ(server.accepted(), 1);
}

TEST(HttpClient, RefusedAnswerBodyWaitsTwoSecondsAtMost)
{
    HttpTestServer server(
        {{receive(), send("HTTP/1.1 404 Not Found\r\n\r\nsome of it"), holdOpen()}});
    HttpClientOptions options = guardedOptions();
    options.readTimeout = 120s;
    HttpClient client(options);
    const auto start = std::chrono::steady_clock::now();
    const FetchResult result = client.get(server.url());
    EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
    EXPECT_EQ(result.error, FetchError::ReadTimedOut);
    EXPECT_GE(secondsSince(start), 1.9);
    EXPECT_LT(secondsSince(start), 60.0);
}

TEST(HttpClient, GivesUpWaitingForData)
{
    HttpTestServer server(
        {{receive(), send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), holdOpen()}});
    HttpClientOptions options = guardedOptions();
    options.readTimeout = 1s;
    HttpClient client(options);
    const FetchResult result = client.get(server.url());
    EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
    EXPECT_EQ(result.error, FetchError::ReadTimedOut);
}

TEST(HttpClient, TooLongHeaderLineFails)
{
    const std::string line = "X-Long: " + std::string(16385 - 8, 'a') + "\r\n";
    HttpTestServer server(
        {{receive(), send("HTTP/1.1 200 OK\r\n" + line + "Content-Length: 0\r\n\r\n"),
          holdOpen()}});
    HttpClient client(guardedOptions());
    const FetchResult result = client.get(server.url());
    EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
    EXPECT_EQ(result.error, FetchError::LineTooLong);
}

TEST(HttpClient, HostileAnswersEndWithinTheCaps)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::tuple<const char*, test::ConnectionScript, FetchError> rows[] = {
        {"17-digit chunk size",
         {receive(), send(chunked + "10000000000000000\r\n"), holdOpen()},
         FetchError::ChunkSizeTooLarge},
        {"endless header stream",
         {receive(), send(ok), sendForever("X-Filler: 0123456789\r\n")},
         FetchError::HeadTooLarge},
        {"endless body",
         {receive(), send(ok + "\r\n"), sendForever(std::string(65536, 'b'))},
         FetchError::BodyTooLarge},
        {"endless chunks",
         {receive(), send(chunked), sendForever("1000\r\n" + std::string(4096, 'c') + "\r\n")},
         FetchError::BodyTooLarge},
        {"endless error body",
         {receive(), send("HTTP/1.1 500 Oops\r\n\r\n"), sendForever(std::string(65536, 'e'))},
         FetchError::BodyTooLarge},
    };
    for (const auto& [name, script, error] : rows) {
        SCOPED_TRACE(name);
        HttpTestServer server({script});
        HttpClientOptions options = guardedOptions();
        options.limits.maxBodyBytes = 4 << 20;
        HttpClient client(options);
        const FetchResult result = client.get(server.url());
        EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
        EXPECT_EQ(result.error, error);
        EXPECT_TRUE(result.body.empty());
    }
}

TEST(HttpClient, ReusesTheConnection)
{
    HttpTestServer server(
        {{receive(), send(okWith("one")), receive(), send(okWith("two")), holdOpen()}});
    HttpClient client(guardedOptions());
    EXPECT_EQ(client.get(server.url("/a")).body, "one");
    EXPECT_EQ(client.get(server.url("/b")).body, "two");
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{expectedRequest("/a", server.port()),
                                        expectedRequest("/b", server.port())}));
}

TEST(HttpClient, ClosesWhenTheAnswerSaysSo)
{
    for (const char* header :
         {"Connection: close\r\n", "Connection:  CLOSE \r\n", "Proxy-Connection: Close\r\n"}) {
        SCOPED_TRACE(header);
        // The first connection stays open on the server side: only the client
        // can close it, and must have done so once it is on the second.
        HttpTestServer server({{receive(), send(okWith("one", header)), holdOpen()},
                               {receive(), send(okWith("two")), holdOpen()}});
        HttpClient client(guardedOptions());
        EXPECT_EQ(client.get(server.url()).body, "one");
        EXPECT_EQ(client.get(server.url()).body, "two");
        EXPECT_EQ(server.accepted(), 2);
        EXPECT_TRUE(server.waitUntilClosed(1));
    }
}

TEST(HttpClient, ReplacesAKeptConnectionFoundClosed)
{
    {
        // Closed before the next request: seen before sending.
        HttpTestServer server(
            {{receive(), send(okWith("one"))}, {receive(), send(okWith("two")), holdOpen()}});
        HttpClient client(guardedOptions());
        EXPECT_EQ(client.get(server.url()).body, "one");
        ASSERT_TRUE(server.waitUntilClosed(1));
        EXPECT_EQ(client.get(server.url()).body, "two");
        EXPECT_EQ(server.accepted(), 2);
    }
    {
        // Closed with the request on it, unanswered: sent once more on a new one.
        HttpTestServer server({{receive(), send(okWith("one")), receive()},
                               {receive(), send(okWith("two")), holdOpen()}});
        HttpClient client(guardedOptions());
        EXPECT_EQ(client.get(server.url()).body, "one");
        EXPECT_EQ(client.get(server.url("/again")).body, "two");
        const std::string again = expectedRequest("/again", server.port());
        EXPECT_EQ(server.requests(),
                  (std::vector<std::string>{expectedRequest("/", server.port()), again, again}));
    }
    {
        // Only once: a new connection that closes unanswered is a failure.
        HttpTestServer server({{receive(), send(okWith("one")), receive()}, {receive()}});
        HttpClient client(guardedOptions());
        EXPECT_EQ(client.get(server.url()).body, "one");
        const FetchResult result = client.get(server.url());
        EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
        EXPECT_EQ(result.error, FetchError::ClosedBeforeStatus);
        EXPECT_EQ(server.accepted(), 2);
    }
}

TEST(HttpClient, ChangeOfHostOrPortConnectsAnew)
{
    HttpTestServer first({{receive(), send(okWith("a1")), holdOpen()},
                          {receive(), send(okWith("a2")), holdOpen()},
                          {receive(), send(okWith("a3")), holdOpen()}});
    HttpTestServer second({{receive(), send(okWith("b")), holdOpen()}});
    HttpClient client(guardedOptions());
    EXPECT_EQ(client.get(first.url()).body, "a1");
    EXPECT_EQ(client.get(second.url()).body, "b");
    EXPECT_EQ(client.get(first.url()).body, "a2");
    // Same address under another name is another host.
    const std::string port = std::to_string(first.port());
    EXPECT_EQ(client.get("http://LOCALHOST:" + port + "/").body, "a3");
    EXPECT_EQ(first.accepted(), 3);
    EXPECT_EQ(second.accepted(), 1);
    // Each connection left behind was closed, not leaked.
    EXPECT_TRUE(first.waitUntilClosed(2));
    EXPECT_NE(first.requests().back().find("\r\nHost: LOCALHOST:" + port + "\r\n"),
              std::string::npos);
}

TEST(HttpClient, CookiesGoBackToTheirHostAndPath)
{
    HttpTestServer server(
        {{receive(),
          send("HTTP/1.1 404 Not Found\r\nSet-Cookie: site=1; path=/\r\n"
               "Set-Cookie: here=2\r\nSet-Cookie: old=3; expires=Thu, 01-Jan-1970 00:00:00 GMT\r\n"
               "Set-Cookie: foreign=4; domain=.example.com\r\nSet-Cookie: near=6; path=/di\r\n"
               "Set-Cookie: secure=7; secure\r\nContent-Length: 0\r\n\r\n"),
          receive(), send(okWith("x", "Set-Cookie: here=5; path=/dir\r\n")), receive(),
          send(okWith("y")), holdOpen()}});
    HttpClient client(guardedOptions());
    EXPECT_EQ(client.get(server.url("/dir/page.html")).outcome, FetchOutcome::ProtocolError);
    EXPECT_EQ(client.get(server.url("/dir/sub/x.html")).outcome, FetchOutcome::Success);
    EXPECT_EQ(client.get(server.url("/other/y.html")).outcome, FetchOutcome::Success);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], expectedRequest("/dir/page.html", server.port()));
    EXPECT_EQ(requests[1], expectedRequest("/dir/sub/x.html", server.port(), "here=2; site=1"));
    EXPECT_EQ(requests[2], expectedRequest("/other/y.html", server.port(), "site=1"));
    // near=6 stays for /di and below; plain http sets no Secure cookie.
    EXPECT_EQ(client.cookies().cookies().size(), 3u);
    EXPECT_EQ(client.cookies().cookies()[1].value, "5");
}

TEST(HttpClient, FailsWithoutTrafficOnUrlsItCannotServe)
{
    HttpTestServer server;
    const std::string port = std::to_string(server.port());
    HttpClient client(guardedOptions());
    for (const std::string& url : {"ftp://127.0.0.1:" + port + "/", "127.0.0.1:" + port + "/",
                                   "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1"}) {
        const FetchResult result = client.get(url);
        EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure) << url;
    }
    EXPECT_EQ(server.accepted(), 0);
}

TEST(HttpClient, UnreachableHostsAreOtherFailures)
{
    HttpClient client(guardedOptions());
    FetchResult result = client.get("http://127.0.0.1:" + std::to_string(test::closedPort()) + "/");
    EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure);
    EXPECT_EQ(result.error, FetchError::ConnectFailed);

    // A 64-byte label is no valid DNS name: the resolver refuses it without asking.
    result = client.get("http://" + std::string(64, 'x') + ".invalid/");
    EXPECT_EQ(result.outcome, FetchOutcome::OtherFailure) << describe(result.error);
}

TEST(HttpClient, AbortEndsAStalledFetch)
{
    HttpTestServer server(
        {{receive(), holdOpen()}, {receive(), send(okWith("after")), holdOpen()}});
    HttpClient client(guardedOptions());
    FetchResult result;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { result = client.get(server.url()); });
    EXPECT_TRUE(server.waitForRequests(1));
    client.abort();
    worker.join();
    EXPECT_EQ(result.outcome, FetchOutcome::Aborted);
    EXPECT_LT(secondsSince(start), 15.0);

    // An abort holds until reset, so one that comes early is not lost.
    EXPECT_EQ(client.get(server.url()).outcome, FetchOutcome::Aborted);
    EXPECT_EQ(server.accepted(), 1);
    client.resetAbort();
    EXPECT_EQ(client.get(server.url()).body, "after");
    // The aborted connection was closed, not leaked.
    EXPECT_TRUE(server.waitUntilClosed(1));
}

}  // namespace
}  // namespace vel
