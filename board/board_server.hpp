#pragma once
// The board's web server: GET and HEAD on its fixed paths only, every request bounded in size
// and time, a bounded number of connections and of event streams. What it serves is made by
// the folder reading, never by a request: a request takes the latest board as it stands.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace qvlox::board {

// One reading of the club's log as served.
struct Served {
  std::uint64_t version = 0;
  std::string page;
  std::string board;  // the piece the page replaces on an update
  std::string json;
};

struct ServerLimits {
  int threads = 256;                  // connections served at once
  int queued = 64;                    // accepted connections that may wait for a thread
  int event_streams = 200;            // of the threads, at most this many hold an event stream
  std::size_t request_bytes = 16384;  // 16 KiB: request line and headers
  int headers = 64;
  int request_seconds = 10;  // to read one request whole
  int write_seconds = 5;     // a client that takes no byte for this long is dropped
  int keep_alive_seconds = 5;
  int keep_alive_requests = 100;
  int heartbeat_seconds = 15;  // an event stream hears at least this often
};

class BoardServer {
 public:
  explicit BoardServer(ServerLimits limits = {});
  ~BoardServer();

  // Binds; false with `error` set when the address cannot be had.
  bool bind(const std::string& host, int port, std::string& error);
  int port() const { return port_; }
  // Serves until stop(); call after bind.
  void serve();
  void stop();

  // A new board for every request from now on, and every event stream is told.
  void publish(std::shared_ptr<const Served> served);

 private:
  // The board now; until the folders were read once, it waits for that reading, as long as a
  // request may take, and may still give the empty board (version 0).
  std::shared_ptr<const Served> current();
  // current() for a request: false, with a 503 set, when no reading came in time.
  bool serve_current(httplib::Response& response, std::shared_ptr<const Served>& served);
  void install_routes();

  ServerLimits limits_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  int listening_ = -1;
  static constexpr int kListenBacklog = 512;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<const Served> served_;
  std::shared_ptr<const std::string> event_;  // served_'s board as an event stream's event
  std::atomic<int> streams_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace qvlox::board
