#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_options.hpp"
#include "board/board_program.hpp"
#include "board/viewer_addresses.hpp"
#include "platform/app.hpp"

int main(int argc, char** argv) {
  using namespace qvlox;
  const Program program = Program::board;
  const std::string name = invoked_name(argc, argv, program);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const OptionsResult<BoardOptions> parsed =
      parse_board_options(args, [](const char* variable) { return std::getenv(variable); });
  ReadOptions read;
  read.error = parsed.error;
  read.try_help = parsed.try_help;
  read.usage = board_usage(name);
  if (parsed.options) read.options = &*parsed.options;
  if (const std::optional<int> status = start_up(program, name, read)) return *status;
  const BoardOptions& options = *parsed.options;

  // The signals that end the board are taken by this thread alone, from every thread started
  // below; a client that goes away is a failed write, never SIGPIPE.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // Each reading of the club's log makes and lets go of blocks of megabytes, one a station;
  // taken from the system and given back to it each time, they do not stay in the heap
  // between readings and add up there (the library would otherwise raise its threshold for
  // that to each block's size once it had been let go).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The connections' threads each make an event or a page's copy at a time, not enough to
  // need a heap each: without a bound the library gives up to eight a core, each keeping
  // what it once held.
  mallopt(M_ARENA_MAX, 4);

  try {
    static board::ClubSource source(options);
    static board::BoardServer server;
    std::string error;
    if (!server.bind(options.listen_host, options.listen_port, error)) {
      print_message(name, error);
      return 1;
    }
    std::string serving = "serving " + board::board_url(options.listen_host, server.port()) + "\n";
    const std::vector<std::string> viewers =
        board::viewer_lines(options.listen_host, server.port(), board::interface_addresses());
    if (!viewers.empty()) serving += "viewers open it at:\n";
    for (const std::string& line : viewers) serving += line + "\n";
    std::fputs(serving.c_str(), stdout);
    std::fflush(stdout);
    std::thread([tv = options.tv] { board::follow_folders(source, server, tv); }).detach();
    std::thread([] { server.serve(); }).detach();

    int signal = 0;
    sigwait(&ending, &signal);
    // Nothing is written anywhere: the board ends at once, open connections with it, and
    // says by its status which signal ended it, as the other programs do.
    server.stop();
    std::_Exit(128 + signal);
  } catch (const std::exception& error) {
    print_message(name, error.what());
    return 1;
  }
}
