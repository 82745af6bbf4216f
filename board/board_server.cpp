#include "board/board_server.hpp"

#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "board/board_page.hpp"

namespace qvlox::board {
namespace {

using Clock = std::chrono::steady_clock;

// Never below 0, because poll takes a negative timeout as a wait without end: a deadline 5 ms past
// gives 0, which only looks at the socket once.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// A connection's socket as the library reads and writes it: a request is read whole within
// its deadline and its byte budget, and a write that the client does not take within the
// write timeout fails. A request past the budget is cut off there, which the library answers
// with 400. It counts the bytes it sent, so that a stream can tell whether the client still
// takes them while nothing is being written.
class BoundedStream : public httplib::Stream {
 public:
  BoundedStream(int socket, std::size_t budget, Clock::time_point deadline, int write_ms)
      : socket_(socket),
        budget_(budget),
        deadline_(deadline),
        write_ms_(write_ms),
        moved_at_(Clock::now()) {}

  // Whether bytes sent have waited in the socket's queue for `patience` with none of them
  // taken by the client.
  bool stalled(Clock::duration patience) {
    int queued = 0;
    if (::ioctl(socket_, SIOCOUTQ, &queued) != 0) return false;
    const std::uint64_t taken =
        sent_ - std::min<std::uint64_t>(sent_, static_cast<unsigned>(queued));
    const Clock::time_point now = Clock::now();
    if (queued == 0 || taken != acknowledged_) {
      acknowledged_ = taken;
      moved_at_ = now;
      return false;
    }
    return now - moved_at_ >= patience;
  }

  bool is_readable() const override { return wait(POLLIN, milliseconds_until(deadline_)); }
  bool is_writable() const override { return wait(POLLOUT, write_ms_); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (taken_ >= budget_) return -1;
    size = std::min(size, budget_ - taken_);
    if (!wait(POLLIN, milliseconds_until(deadline_))) return -1;
    const ssize_t n = ::recv(socket_, ptr, size, 0);
    if (n > 0) taken_ += static_cast<std::size_t>(n);
    return n;
  }
  ssize_t write(const char* ptr, std::size_t size) override {
    if (!wait(POLLOUT, write_ms_)) return -1;
    const ssize_t n = ::send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent_ += static_cast<std::uint64_t>(n);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getsockname, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  bool wait(short events, int ms) const {
    pollfd poll_fd{socket_, events, 0};
    int ready;
    do {
      ready = ::poll(&poll_fd, 1, ms);
    } while (ready < 0 && errno == EINTR);
    // A hang-up or an error counts as ready too, so that the recv or send that follows reports it
    // at once. A result of 0 is the timeout.
    return ready > 0 && (poll_fd.revents & (events | POLLHUP | POLLERR)) != 0;
  }
  template <typename Lookup>
  void address_of(Lookup lookup, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    if (lookup(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    // The numeric flags keep this from asking a name server, which could hold the thread up. If
    // either call fails, the address stays empty and the port 0.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(service);
    }
  }

  int socket_;
  std::size_t budget_;
  std::size_t taken_ = 0;
  Clock::time_point deadline_;
  int write_ms_;
  std::uint64_t sent_ = 0;
  std::uint64_t acknowledged_ = 0;
  Clock::time_point moved_at_;
};

// Set while the accepting thread itself runs a connection that found no room: it is answered
// 503 at once and closed.
thread_local bool no_room = false;
// The connection this thread serves, and whether its last answer said it closes it.
thread_local BoundedStream* serving = nullptr;
thread_local bool answer_closes = false;

// The library's server with the bounded connections above.
class BoundedHttpServer : public httplib::Server {
 public:
  explicit BoundedHttpServer(const ServerLimits& limits) : limits_(limits) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    if (no_room) {
      static constexpr std::string_view kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n"
          "Retry-After: 5\r\n\r\n";
      (void)::send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
      for (int served = 0; served < limits_.keep_alive_requests && is_running(); ++served) {
        pollfd poll_fd{sock, POLLIN, 0};
        if (::poll(&poll_fd, 1, limits_.keep_alive_seconds * 1000) <= 0) break;
        BoundedStream stream(sock, limits_.request_bytes,
                             Clock::now() + std::chrono::seconds(limits_.request_seconds),
                             limits_.write_seconds * 1000);
        bool closed = false;
        const bool last = served + 1 == limits_.keep_alive_requests;
        serving = &stream;
        answer_closes = false;
        const bool answered = process_request(stream, last, closed, {});
        serving = nullptr;
        // An answer that closes the connection leaves what follows unread: a refused body
        // or the rest of a request that could not be read is never taken as another request.
        if (!answered || closed || answer_closes) break;
      }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  ServerLimits limits_;
};

// A pool of threads with a bounded queue: a connection that finds the queue full is refused
// by the accepting thread instead of waiting without end.
class BoundedPool : public httplib::TaskQueue {
 public:
  // The threads start in the body and not in the initialiser list, because work() uses jobs_,
  // mutex_ and ready_, which are declared after threads_ and have to exist by then.
  BoundedPool(int threads, int queued) : queued_(static_cast<std::size_t>(queued)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      // Idle threads count as room, as each will take a job off the queue at once. With 4 idle
      // threads and a queue of 8, 12 jobs fit; with all threads busy, 8.
      if (jobs_.size() < queued_ + idle_) {
        jobs_.push_back(std::move(job));
        ready_.notify_one();
        return;
      }
    }
    // The job runs right here, outside the lock, and reaches process_and_close_socket on this same
    // thread, which sees the flag. Being thread_local, it does not touch connections on the pool's
    // threads, and it must be cleared again before the next job.
    no_room = true;
    job();
    no_room = false;
  }
  // Joins every thread, so it returns only when the connections still running or queued are done.
  // It has to run before the pool is destroyed, since destroying a thread that was not joined ends
  // the program.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        --idle_;
        // An empty queue after the wait means the pool is stopping; jobs still queued at that
        // point are run first.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::size_t queued_;
  std::size_t idle_ = 0;
  std::vector<std::thread> threads_;
  std::deque<std::function<void()>> jobs_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool stopping_ = false;
};

// The board's part of the page as one server-sent event.
std::string board_event(const Served& served) {
  // A line break ends a field of the event, so each line of the board gets its own data: prefix
  // and the browser joins them again; the empty line at the end closes the event. A last line
  // without a break makes find return npos, which min turns into the size, and the loop ends after
  // it.
  std::string event = "event: board\nid: " + std::to_string(served.version) + "\n";
  std::size_t start = 0;
  while (start <= served.board.size()) {
    const std::size_t end = std::min(served.board.find('\n', start), served.board.size());
    event += "data: " + served.board.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return event + "\n";
}

// The most of a board's event an event stream writes at once.
constexpr std::size_t kEventSlice = std::size_t{8} * 1024;

// The bytes an event stream's socket may hold for its client (the system doubles it): room for
// a few boards, while a client that stopped reading is found within the write timeout.
constexpr int kStreamQueueBytes = 64 * 1024;
constexpr std::chrono::seconds kStallCheck{1};

// The methods the library reads a request of; it refuses the request line of any other.
const std::set<std::string, std::less<>> kLibraryMethods = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};

bool is_token(std::string_view text) {
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           kMarks.find(c) != std::string_view::npos;
  });
}

// A request line the library refused only for its method: any other method is 405 here.
bool unknown_method(const httplib::Request& request) {
  return is_token(request.method) && !kLibraryMethods.contains(request.method) &&
         !request.target.empty() &&
         (request.version == "HTTP/1.1" || request.version == "HTTP/1.0");
}

void refuse_method(httplib::Response& response) {
  response.status = 405;
  response.set_header("Allow", "GET, HEAD");
  response.set_content("only GET and HEAD are served\n", "text/plain");
}

bool has_body(const httplib::Request& request) {
  const std::string length = request.get_header_value("Content-Length");
  return (!length.empty() && length != "0") || request.has_header("Transfer-Encoding");
}

// The header fields the client sent: the library adds four of its own before routing.
std::size_t client_header_count(const httplib::Request& request) {
  std::size_t count = request.headers.size();
  for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
    if (count > 0 && request.has_header(added)) --count;
  }
  return count;
}

// Whether the answer of `status` to `request` ends its connection: after it the connection
// holds bytes that are no request (a body left unread, a request not read to its end).
bool closes_connection(const httplib::Request& request, int status) {
  return status == 400 || status == 413 || status == 414 || status == 431 ||
         (status == 405 && (has_body(request) || unknown_method(request))) ||
         (status >= 400 && has_body(request));
}

// Everything is forbidden but what the page uses: its own /board.js, the style element written
// inline by page_html, and the connection to /events. A page that loads anything new needs an
// entry here, or the browser will block it.
constexpr const char* kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

BoardServer::BoardServer(ServerLimits limits)
    : limits_(limits),
      server_(std::make_unique<BoundedHttpServer>(limits_)),
      served_(std::make_shared<Served>()),
      event_(std::make_shared<const std::string>()) {
  const ServerLimits bounds = limits_;
  server_->new_task_queue = [bounds] { return new BoundedPool(bounds.threads, bounds.queued); };
  // The library listens with room for 5 connections not yet taken: too few for a site's
  // phones and screens coming back at once (a restart of the board, the network back), those
  // beyond it wait for the system's retries, seconds each. Its listening socket is listened
  // on again with room for more once bound; once taken, the limits above decide.
  server_->set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_ = socket;
  });
  server_->set_payload_max_length(1024);
  server_->set_read_timeout(limits_.request_seconds, 0);
  server_->set_write_timeout(limits_.write_seconds, 0);
  server_->set_keep_alive_timeout(limits_.keep_alive_seconds);
  server_->set_keep_alive_max_count(static_cast<std::size_t>(limits_.keep_alive_requests));
  server_->set_default_headers({{"Content-Security-Policy", kSecurityPolicy},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Cache-Control", "no-store"}});
  install_routes();
}

BoardServer::~BoardServer() = default;

void BoardServer::install_routes() {
  const int most_headers = limits_.headers;
  server_->set_pre_routing_handler(
      [most_headers](const httplib::Request& request, httplib::Response& response) {
        // Two lengths leave where the request ends in doubt.
        if (request.get_header_value_count("Content-Length") > 1) {
          response.status = 400;
          response.set_content("more than one Content-Length\n", "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method != "GET" && request.method != "HEAD") {
          refuse_method(response);
          return httplib::Server::HandlerResponse::Handled;
        }
        // Nothing here takes a request body; one is refused rather than read or left unread.
        if (has_body(request)) {
          response.status = 413;
          response.set_content("a request body is not taken\n", "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        if (client_header_count(request) > static_cast<std::size_t>(most_headers)) {
          response.status = 431;
          response.set_content("too many header fields\n", "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  // Every refusal passes here, the library's own (a request it could not read) too.
  server_->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    if (response.status == 400 && unknown_method(request)) refuse_method(response);
    if (response.body.empty()) {
      response.set_content(std::to_string(response.status) + "\n", "text/plain");
    }
    if (closes_connection(request, response.status)) response.set_header("Connection", "close");
  });
  server_->set_logger([](const httplib::Request&, const httplib::Response& response) {
    answer_closes = response.get_header_value("Connection") == "close";
  });
  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, const std::exception_ptr&) {
        response.status = 500;
        response.set_content("500\n", "text/plain");
      });

  server_->Get("/", [this](const httplib::Request&, httplib::Response& response) {
    std::shared_ptr<const Served> served;
    if (serve_current(response, served)) {
      response.set_content(served->page, "text/html; charset=utf-8");
    }
  });
  server_->Get("/summary.json", [this](const httplib::Request&, httplib::Response& response) {
    std::shared_ptr<const Served> served;
    if (serve_current(response, served)) response.set_content(served->json, "application/json");
  });
  server_->Get("/board.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kBoardScript, "text/javascript; charset=utf-8");
  });
  server_->Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) {
    static const std::string icon = favicon_ico();
    response.set_content(icon, "image/x-icon");
  });
  server_->Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "HEAD") {
      response.set_header("Content-Type", "text/event-stream");
      return;
    }
    if (streams_.fetch_add(1) >= limits_.event_streams) {
      streams_.fetch_sub(1);
      response.status = 503;
      response.set_header("Retry-After", "10");
      response.set_content("too many event streams\n", "text/plain");
      return;
    }
    // A stream is never a part of itself: a Range asked for is not answered as one.
    response.status = 200;
    response.set_header("X-Accel-Buffering", "no");
    // What waits for a client is bounded: the socket's queue, and a client that takes none of
    // it for the write timeout is dropped, whether a write waits or not.
    BoundedStream* stream = serving;
    if (stream != nullptr) {
      const int queue = kStreamQueueBytes;
      (void)::setsockopt(stream->socket(), SOL_SOCKET, SO_SNDBUF, &queue, sizeof queue);
    }
    // The stream starts with the board as it is, then one event per new board, and a comment
    // between them often enough that a dead connection is found.
    auto sent = std::make_shared<std::uint64_t>(0);
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, sent, stream](std::size_t, httplib::DataSink& sink) {
          std::uint64_t version = 0;
          std::shared_ptr<const std::string> event;
          {
            const auto heartbeat = Clock::now() + std::chrono::seconds(limits_.heartbeat_seconds);
            const auto stalled = std::chrono::seconds(limits_.write_seconds);
            std::unique_lock lock(mutex_);
            // Woken each second to see whether the client still takes what was sent.
            while (!changed_.wait_for(
                lock, kStallCheck, [&] { return stopping_.load() || served_->version != *sent; })) {
              if (stream != nullptr && stream->stalled(stalled)) return false;
              if (Clock::now() >= heartbeat) break;
            }
            if (stopping_) return false;
            version = served_->version;
            event = event_;
          }
          if (version == *sent) {
            static constexpr std::string_view kHeartbeat = ": still here\n\n";
            return sink.write(kHeartbeat.data(), kHeartbeat.size());
          }
          *sent = version;
          // The streams share the board's event; each writes it in slices, so that one whose
          // client takes nothing holds no copy of a whole board while its write waits.
          for (std::size_t at = 0; at < event->size(); at += kEventSlice) {
            if (!sink.write(event->data() + at, std::min(kEventSlice, event->size() - at))) {
              return false;
            }
          }
          return true;
        },
        [this](bool) { streams_.fetch_sub(1); });
  });
}

bool BoardServer::bind(const std::string& host, int port, std::string& error) {
  // Port 0: one the system picks.
  const int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  // Failure comes as -1 from either way of binding. On success port_ holds the real port, which
  // with port 0 is known only now.
  if (bound <= 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  port_ = bound;
  if (listening_ >= 0) ::listen(listening_, kListenBacklog);
  return true;
}

void BoardServer::serve() {
  server_->listen_after_bind();
}

// The flag and the wake-up come before the library's stop, because serve() returns only after the
// pool's threads are joined, and one waiting in an event stream would hold that up until its next
// heartbeat.
void BoardServer::stop() {
  stopping_ = true;
  changed_.notify_all();
  server_->stop();
}

void BoardServer::publish(std::shared_ptr<const Served> served) {
  auto event = std::make_shared<const std::string>(board_event(*served));
  {
    std::lock_guard lock(mutex_);
    served_ = std::move(served);
    event_ = std::move(event);
  }
  changed_.notify_all();
}

// Version 0 stands for nothing published yet, as follow_folders numbers its readings from 1. A
// request that comes early waits for the first reading up to the request time; later ones get the
// board without waiting.
std::shared_ptr<const Served> BoardServer::current() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(limits_.request_seconds),
                    [&] { return stopping_.load() || served_->version != 0; });
  return served_;
}

// Returns true with served set to a real reading, or false with the 503 already written, in which
// case the caller must leave the response alone.
bool BoardServer::serve_current(httplib::Response& response,
                                std::shared_ptr<const Served>& served) {
  served = current();
  if (served->version != 0) return true;
  response.status = 503;
  response.set_header("Retry-After", "2");
  response.set_content("the club's folders are still being read\n", "text/plain");
  return false;
}

}  // namespace qvlox::board
