/*
 * Exercises HttpClient against small servers on this machine, and checks IsAllowedWebAddress with
 * tables of good and bad addresses. A callback never runs inside Get; replies are handed over by
 * Update, so a test that wants one must keep calling Update, through Fetch or a loop of its own.
 * The callbacks write to plain locals without a lock, which works because they run on the thread
 * that calls Update. Later tests cover failures, the size cap, destroying a client with open
 * requests, and the number of threads used.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include "common/local_http_server.h"


#include <atomic>
#include <filesystem>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lb {
namespace {

using testing::ClosedLocalPort;
using testing::LocalHttpServer;

// Asks once and runs frames until the reply is handed over. The wall-clock bound only
// keeps a broken client from hanging the suite.
std::optional<HttpReply> Fetch(HttpClient& client, const std::string& url) {
  // Stays empty until the callback runs, so a caller can tell no reply at all from a reply that
  // reports failure.
  std::optional<HttpReply> answer;
  int calls = 0;
  client.Get(url, [&](const HttpReply& reply) {
    answer = reply;
    ++calls;
  });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!answer && std::chrono::steady_clock::now() < giveUp) {
    client.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // These extra frames give a reply that was wrongly kept in the queue the chance to arrive a
  // second time.
  for (int i = 0; i < 3; ++i) client.Update();
  // At most one rather than exactly one: when the time runs out the count is 0, and the caller's
  // check of the returned optional reports that.
  EXPECT_LE(calls, 1) << "a reply is handed over once";
  EXPECT_EQ(client.openCount(), 0);
  return answer;
}

TEST(HttpClientAddress, HttpsAnywherePlainHttpOnlyToThisMachine) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://games.example/MobileGames/time.php", true},
      {"HTTPS://games.example", true},
      {"http://127.0.0.1:8080/MobileGames/time.php", true},
      {"http://127.3.4.5/", true},
      {"http://localhost/x", true},
      {"http://LOCALHOST:99/x", true},
      {"http://[::1]:8080/x", true},
      {"http://games.example/MobileGames/time.php", false},
      {"http://10.0.0.1/", false},
      {"http://127.0.0.1.games.example/", false},
      {"http://127.0.0.1@games.example/", false},
      {"http://localhost.games.example/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"games.example/time.php", false},
      {"https://", false},
      {"", false},
      {"https://games.example/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllowedWebAddress(c.url), c.allowed) << c.url;
}

TEST(HttpClientAddress, TheHostMustBeOneAUrlCanName) {
  // Percent escapes in a host are refused, not decoded: local%68ost would decode to localhost and
  // still fails. Other rows break one rule each, such as a hyphen at the edge of a label, an empty
  // label between two dots, 999 in an IPv4 address where 255 is the largest part, or a label
  // longer than 63 letters.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://games.example:8443/MobileGames", true},
      {"https://GAMES-01.example./x", true},
      {"https://203.0.113.7/x", true},
      {"https://[2001:db8::7]:8443/x", true},
      {"https://ex~ample.com/", false},
      {"https://ex%zzample.com/", false},
      {"https://ex%41mple.com/", false},
      {"http://local%68ost/", false},
      {"https://[fe80::1%25eth0]/", false},
      {"https://-games.example/", false},
      {"https://games-.example/", false},
      {"https://games..example/", false},
      {"https://1.2.3.999/", false},
      {"https://[::g]/", false},
      {"https://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example/", false},  // a 64-letter label
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllowedWebAddress(c.url), c.allowed) << c.url;
}

TEST(HttpClient, RefusedAddressAnswersLaterWithoutTouchingTheNetwork) {
  HttpClient client;
  bool called = false;
  HttpReply got;
  client.Get("http://games.example/MobileGames/time.php", [&](const HttpReply& reply) {
    called = true;
    got = reply;
  });
  EXPECT_FALSE(called) << "never answered from inside the request";
  // One Update without any waiting must be enough, so the refusal has to be ready by the time Get
  // returns.
  client.Update();
  ASSERT_TRUE(called);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.error.find("refused"), std::string::npos) << got.error;
}

TEST(HttpClient, GetsTheBodyAsTextWithAPlainRequest) {
  LocalHttpServer server;
  // The fields are the status, the body, whether a length is sent with it, and whether the server
  // holds the connection without finishing.
  server.Set({200, "2026-12-23 10:11:12", true, false});
  HttpClient client;
  const std::optional<HttpReply> reply = Fetch(client, server.Url());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "2026-12-23 10:11:12");
  const std::string request = server.lastRequest();
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix:
  // the same text further in would give npos.
  EXPECT_EQ(request.rfind("GET /MobileGames/time.php HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_EQ(request.find("Content-Length"), std::string::npos) << "no body";
}

TEST(HttpClient, AnswerArrivesOnAFrameAfterTheRequest) {
  LocalHttpServer server;
  server.Set({200, "ok", true, false});
  HttpClient client;
  bool called = false;
  client.Get(server.Url(), [&](const HttpReply&) { called = true; });
  // Let the transfer finish on its thread before the first Update of this frame.
  while (server.hits() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A hit shows that the request reached the server, not that the client has read the answer,
  // hence the short pause. If the transfer takes longer still, the loop below picks the reply up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!called && std::chrono::steady_clock::now() < giveUp) {
    client.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(called);
}

// After WaitForReplies every request asked so far, answered or failed, is handed over by
// the next Update, however long its server took.
TEST(HttpClient, WaitForRepliesLetsTheNextFrameHandEveryReplyOver) {
  LocalHttpServer slow;
  slow.Set({200, "late", true, false});
  LocalHttpServer hanging;
  hanging.Set({200, "never", true, true});
  HttpClientOptions options;
  // Bounds the wait below: the hanging server never completes its answer, so only this timeout
  // turns its request into a reply.
  options.timeoutMilliseconds = 300;
  HttpClient client(options);
  std::vector<std::string> replies;
  client.Get(slow.Url(), [&](const HttpReply& reply) { replies.push_back(reply.ok ? reply.body : "failed"); });
  client.Get(hanging.Url(), [&](const HttpReply& reply) { replies.push_back(reply.ok ? reply.body : "failed"); });
  client.Get("http://example.com/", [&](const HttpReply& reply) { replies.push_back(reply.ok ? reply.body : "failed"); });
  client.WaitForReplies();
  EXPECT_TRUE(replies.empty()) << "replies are handed over by Update only";
  client.Update();
  // Replies come in the order of asking. The refused address needs no server, yet it must not
  // overtake the two requests made before it.
  EXPECT_EQ(replies, (std::vector<std::string>{"late", "failed", "failed"}));
  EXPECT_EQ(client.openCount(), 0);
  client.WaitForReplies();  // nothing open: returns at once
}

// Every way a request can fail ends in one reply with ok false and no body.
TEST(HttpClient, FailuresAreRepliesNotCrashes) {
  HttpClientOptions options;
  options.timeoutMilliseconds = 300;
  options.maxReplyBytes = 1024;
  const std::string big(4096, 'x');
  // The server error row sends a body, which must still not reach the caller. The two oversized
  // rows send 4096 bytes against a cap of 1024: with a length the excess can be known from the
  // header, without one only by counting what arrives.
  const struct {
    const char* name;
    LocalHttpServer::Reply reply;
    const char* errorHas;
  } cases[] = {
      {"server error", {500, "2026-12-23 10:11:12", true, false}, "status 500"},
      {"not found", {404, "", true, false}, "status 404"},
      {"slow server hits the timeout", {200, "", true, true}, "timed out"},
      {"oversized reply with a length", {200, big, true, false}, "larger than 1024"},
      {"oversized reply without a length", {200, big, false, false}, "larger than 1024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server;
    server.Set(c.reply);
    HttpClient client(options);
    const std::optional<HttpReply> reply = Fetch(client, server.Url());
    // A failed ASSERT leaves the whole test, so the remaining rows are then skipped; the EXPECT
    // checks let them run.
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_TRUE(reply->body.empty());
    EXPECT_NE(reply->error.find(c.errorHas), std::string::npos) << reply->error;
  }
}

TEST(HttpClient, ReplyAtTheCapStillArrives) {
  HttpClientOptions options;
  options.maxReplyBytes = 1024;
  LocalHttpServer server;
  // Exactly 1024 bytes and no length header: the cap is inclusive, so counting may give up only at
  // byte 1025.
  server.Set({200, std::string(1024, 'y'), false, false});
  HttpClient client(options);
  const std::optional<HttpReply> reply = Fetch(client, server.Url());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(reply->body.size(), 1024u);
}

TEST(HttpClient, ConnectionRefusedIsAFailedReply) {
  HttpClient client;
  const std::optional<HttpReply> reply =
      Fetch(client, "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/MobileGames/time.php");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  // No HTTP response ever arrived, so there is no status to report and the error text alone tells
  // what happened.
  EXPECT_EQ(reply->status, 0);
  EXPECT_FALSE(reply->error.empty());
}

TEST(HttpClient, DestroyingTheClientAbortsOpenTransfersWithoutCallingBack) {
  LocalHttpServer server;
  server.Set({200, "", true, true});
  // Declared outside the inner scope because the callback refers to it and it has to outlive the
  // client.
  bool called = false;
  {
    HttpClient client;  // the default timeout is far longer than this test
    client.Get(server.Url(), [&](const HttpReply&) { called = true; });
    while (server.hits() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(called);
}

// This process's threads, as the kernel lists them.
int ThreadCount() {
  int count = 0;
  // Linux keeps one directory entry here for each thread of the process.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Requests open at the same time are driven by one worker, whatever their number: a thread
// per request once made a game without a connection start thousands of threads a level.
TEST(HttpClient, OpenRequestsShareOneWorkerThread) {
  LocalHttpServer server;
  server.Set({200, "", true, true});  // holds the first connection; the others wait their turn
  bool called = false;
  {
    HttpClient client;
    // Taken once the server and client exist, so threads they have already started are in both
    // counts. The difference is then at most 1 for a worker started by Get, where a thread per
    // request would give 6.
    const int before = ThreadCount();
    for (int i = 0; i < 6; ++i) client.Get(server.Url(), [&](const HttpReply&) { called = true; });
    while (server.hits() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Update has not been called, so all six still count as open, including those the server has
    // not reached.
    EXPECT_EQ(client.openCount(), 6);
    EXPECT_LE(ThreadCount() - before, 1);
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lb
