#include "platform/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/engine.h"
#include "platform/engine_slot.h"

namespace lb {

namespace {

// curl's parser takes a host it can pass on, and passes on characters no host name holds
// ("ex~ample.com", "ex%zzample.com"), so what it reads must also be a host a URL can name:
// an IPv4 or bracketed IPv6 address, or a name of letters, digits and hyphens, each label 1
// to 63 of them, neither starting nor ending with a hyphen.
bool IsWellFormedHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr address{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1;
  }
  std::string_view name = host;
  if (name.ends_with('.')) name.remove_suffix(1);  // the root's dot of a full name
  if (name.empty() || name.size() > 253) return false;
  std::string_view last;
  while (!name.empty()) {
    const size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; }))
      return false;
    last = label;
    name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  }
  // A name ending in a number is read as an IPv4 address, so it must be one.
  if (std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); })) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
  }
  return true;
}

// The address's authority, as written: "user@host:port" of "https://user@host:port/path".
std::string_view Authority(std::string_view url) {
  const size_t start = url.find("://");
  if (start == std::string_view::npos) return {};
  const std::string_view rest = url.substr(start + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

// The address as the transfer library itself reads it, so the check and the connection can
// never disagree about the host.
struct ParsedAddress {
  std::string scheme;
  std::string host;
  std::string url;  // normalised
};

std::optional<ParsedAddress> ParseAddress(std::string_view url) {
  if (url.empty() || std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
    return std::nullopt;
  // curl decodes escapes in a host ("ex%41mple.com"), which no host name needs; refusing
  // them keeps what is checked the very text that was written.
  if (Authority(url).find('%') != std::string_view::npos) return std::nullopt;
  CURLU* handle = curl_url();
  if (!handle) return std::nullopt;
  std::optional<ParsedAddress> parsed;
  const std::string text(url);
  if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* full = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &full, 0) == CURLUE_OK) {
      parsed = ParsedAddress{scheme, host, full};
      std::transform(parsed->scheme.begin(), parsed->scheme.end(), parsed->scheme.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::transform(parsed->host.begin(), parsed->host.end(), parsed->host.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(full);
  }
  curl_url_cleanup(handle);
  return parsed;
}

bool IsThisMachine(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

bool Allowed(const ParsedAddress& address) {
  if (!IsWellFormedHost(address.host)) return false;
  if (address.scheme == "https") return true;
  return address.scheme == "http" && IsThisMachine(address.host);
}

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpClient::Transfer {
  std::string url;
  HttpCallback callback;
  std::int64_t askedFrame = 0;
  bool done = false;  // guarded by the client's mutex
  HttpReply reply;    // written by the worker before done, read after
  // The worker's alone while the transfer runs.
  CURL* easy = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  std::string received;
  std::size_t limit = 0;
  bool tooLarge = false;
};

bool IsAllowedWebAddress(std::string_view url) {
  const std::optional<ParsedAddress> address = ParseAddress(url);
  return address && Allowed(*address);
}

HttpClient::HttpClient(HttpClientOptions options) : options(options) { InitLibraryOnce(); }

HttpClient::~HttpClient() {
  Detach();
  if (worker.joinable()) {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    asked.notify_all();
    curl_multi_wakeup(static_cast<CURLM*>(multi));
    worker.join();
  }
  if (multi) curl_multi_cleanup(static_cast<CURLM*>(multi));
}

void HttpClient::Attach(Engine& engine) {
  Detach();
  if (HttpClient* previous = Of(engine)) previous->Detach();
  EngineSlot<HttpClient>::Put(engine, *this);
  attachedTo = &engine;
}

void HttpClient::Detach() {
  if (!attachedTo) return;
  EngineSlot<HttpClient>::Remove(*this);
  attachedTo = nullptr;
}

HttpClient* HttpClient::Of(const Engine& engine) { return EngineSlot<HttpClient>::Of(engine); }

std::int64_t HttpClient::Frame() const { return attachedTo ? attachedTo->time().frameCount : updates; }

int HttpClient::openCount() const {
  std::lock_guard lock(mutex);
  return static_cast<int>(transfers.size());
}

void HttpClient::Get(std::string url, HttpCallback callback) {
  ++requests;
  auto transfer = std::make_shared<Transfer>();
  transfer->callback = std::move(callback);
  transfer->askedFrame = Frame();
  transfer->limit = options.maxReplyBytes;
  const std::optional<ParsedAddress> address = ParseAddress(url);
  if (!address || !Allowed(*address)) {
    transfer->reply.error = "refused address: " + url;
    transfer->done = true;
    std::lock_guard lock(mutex);
    transfers.push_back(std::move(transfer));
    return;
  }
  transfer->url = address->url;
  if (!multi) multi = curl_multi_init();
  if (!multi) {
    transfer->reply.error = "no transfer handle";
    transfer->done = true;
    std::lock_guard lock(mutex);
    transfers.push_back(std::move(transfer));
    return;
  }
  {
    std::lock_guard lock(mutex);
    transfers.push_back(transfer);
    queued.push_back(std::move(transfer));
  }
  if (!worker.joinable()) worker = std::thread(&HttpClient::Work, this);
  asked.notify_one();
  curl_multi_wakeup(static_cast<CURLM*>(multi));  // the worker may be waiting on the network
}

void HttpClient::Finish(Transfer& transfer, HttpReply reply) {
  std::lock_guard lock(mutex);
  transfer.reply = std::move(reply);
  transfer.done = true;
  finished.notify_all();
}

void HttpClient::Work() {
  auto* m = static_cast<CURLM*>(multi);
  std::vector<std::shared_ptr<Transfer>> running, taken;
  while (true) {
    {
      std::unique_lock lock(mutex);
      if (running.empty()) asked.wait(lock, [this] { return stopping || !queued.empty(); });
      if (stopping) break;
      taken.swap(queued);
    }
    for (const std::shared_ptr<Transfer>& transfer : taken) {
      CURL* curl = curl_easy_init();
      if (!curl) {
        Finish(*transfer, HttpReply{false, 0, {}, "no transfer handle"});
        continue;
      }
      transfer->easy = curl;
      curl_easy_setopt(curl, CURLOPT_URL, transfer->url.c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a worker thread must not take signals
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could leave https
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutMilliseconds));
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeoutMilliseconds));
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxReplyBytes));
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->errorText);
      if (transfer->url.rfind("http://", 0) == 0) curl_easy_setopt(curl, CURLOPT_PROXY, "");  // this machine only
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
      curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer.get());
      curl_multi_add_handle(m, curl);
      running.push_back(transfer);
    }
    taken.clear();

    int stillRunning = 0;
    curl_multi_perform(m, &stillRunning);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* curl = message->easy_handle;
      const CURLcode code = message->data.result;
      auto found = std::find_if(running.begin(), running.end(),
                                [curl](const std::shared_ptr<Transfer>& t) { return t->easy == curl; });
      curl_multi_remove_handle(m, curl);
      if (found == running.end()) {
        curl_easy_cleanup(curl);
        continue;
      }
      const std::shared_ptr<Transfer> transfer = *found;
      running.erase(found);
      HttpReply reply;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
      if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        reply.error = "reply larger than " + std::to_string(options.maxReplyBytes) + " bytes";
      } else if (code != CURLE_OK) {
        reply.error = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code);
      } else if (reply.status < 200 || reply.status >= 300) {
        reply.error = "status " + std::to_string(reply.status);
      } else {
        reply.ok = true;
        reply.body = std::move(transfer->received);
      }
      curl_easy_cleanup(curl);
      transfer->easy = nullptr;
      Finish(*transfer, std::move(reply));
    }
    // Woken by the network, by a new request (curl_multi_wakeup) or to stop.
    if (!running.empty()) curl_multi_poll(m, nullptr, 0, 100, nullptr);
  }
  // Stopping: what still runs is dropped; its callbacks are never called.
  for (const std::shared_ptr<Transfer>& transfer : running) {
    curl_multi_remove_handle(m, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
  }
}

size_t HttpClient::Receive(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (t->received.size() + bytes > t->limit) {
    t->tooLarge = true;
    return 0;  // stops the transfer
  }
  t->received.append(data, bytes);
  return bytes;
}

void HttpClient::WaitForReplies() {
  std::unique_lock lock(mutex);
  finished.wait(lock, [this] {
    return std::all_of(transfers.begin(), transfers.end(), [](const std::shared_ptr<Transfer>& t) { return t->done; });
  });
}

void HttpClient::Update() {
  ++updates;
  const std::int64_t now = Frame();
  // Every frame: the list keeps its room, so a frame with nothing to hand over allocates nothing.
  std::vector<std::shared_ptr<Transfer>> handing;
  handing.swap(due);
  {
    std::lock_guard lock(mutex);
    auto ready = [now](const std::shared_ptr<Transfer>& t) { return t->done && t->askedFrame < now; };
    std::copy_if(transfers.begin(), transfers.end(), std::back_inserter(handing), ready);
    std::erase_if(transfers, ready);
  }
  for (const auto& transfer : handing)
    if (transfer->callback) transfer->callback(transfer->reply);
  handing.clear();
  due.swap(handing);
}

}  // namespace lb
