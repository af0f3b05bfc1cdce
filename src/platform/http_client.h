#pragma once
// Web requests as the game sees them: an asynchronous GET whose reply body is read as text.
// A request returns at once; its reply reaches the callback on the main thread, from
// Update, on a frame after the one that asked, so the caller always hears back exactly once
// (a refused address or a failed transfer is a reply with ok false).
//
// Every transfer runs on the client's one worker thread, which drives them all together
// through libcurl's multi interface (started with the first request), and each is bounded: a timeout over the whole
// exchange, a cap on the body (a larger reply is a failure, never a truncated success),
// no redirects, and for https the server's certificate and host name are always verified.
// Web addresses must be https, except plain http to this machine (localhost, 127.x.x.x,
// [::1]), which local tests use; any other address is refused without touching the network.
//
// One HttpClient serves one engine, attached like the gallery; the application calls Update
// once per frame after the engine's step (an unattached client counts its Update calls as
// frames). The destructor aborts the transfers still running and waits for the worker;
// their callbacks are never called.

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lb {

class Engine;

struct HttpReply {
  bool ok = false;        // a complete body arrived with a 2xx status
  long status = 0;        // the HTTP status, 0 when no response came
  std::string body;       // the body (empty unless ok)
  std::string error;      // why it failed, for the log
};

using HttpCallback = std::function<void(const HttpReply& reply)>;

struct HttpClientOptions {
  int timeoutMilliseconds = 10000;          // the whole exchange, connection included
  std::size_t maxReplyBytes = 64 * 1024;    // a longer body fails the request
};

// Whether the client may ask this address: https anywhere, http only to this machine, and
// the host an address, or a name of letters, digits, hyphens and dots, as a URL can name it.
bool IsAllowedWebAddress(std::string_view url);

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One client per engine; attaching another replaces it. The destructor detaches.
  void Attach(Engine& engine);
  void Detach();
  static HttpClient* Of(const Engine& engine);

  // Starts a GET with no query, body or extra headers. The callback may be empty.
  void Get(std::string url, HttpCallback callback);

  // Once per frame: hands every finished reply that is due to its callback (callbacks may
  // start new requests; those are answered on a later frame).
  void Update();

  // Blocks until every request asked so far has its reply (each is bounded by the timeout);
  // Update still hands them out. A headless run, whose game time runs ahead of the clock,
  // calls this between frames, so a reply comes on the same frame of the run however long
  // the server took.
  void WaitForReplies();

  int requestCount() const { return requests; }
  // Requests asked and not yet handed back.
  int openCount() const;

 private:
  struct Transfer;

  std::int64_t Frame() const;
  // The worker: adds what was asked, drives every transfer, hands results back.
  void Work();
  void Finish(Transfer& transfer, HttpReply reply);
  // The body as it arrives; a body over the cap stops the transfer.
  static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user);

  HttpClientOptions options;
  Engine* attachedTo = nullptr;
  mutable std::mutex mutex;  // guards the lists below and the transfers' results
  std::condition_variable finished;  // the worker has written a result
  std::condition_variable asked;     // a request waits for the worker, or it should stop
  std::vector<std::shared_ptr<Transfer>> transfers;  // asked and not yet handed back
  std::vector<std::shared_ptr<Transfer>> queued;     // asked, not yet taken by the worker
  std::vector<std::shared_ptr<Transfer>> due;        // Update's list, kept for its room
  void* multi = nullptr;  // the worker's CURLM
  bool stopping = false;
  std::thread worker;
  int requests = 0;
  std::int64_t updates = 0;
};

}  // namespace lb
