#pragma once
// What every child process the programs start (a printer command, the PDF converter) is given.

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace qvlox {

// Spawn attributes that put the signals the programs handle (SIGPIPE, SIGINT, SIGTERM,
// SIGHUP) back at their defaults and block none, so that the child ends on them as any program
// does; with `own_group`, in a process group of its own. The caller destroys them.
inline void init_child_attributes(posix_spawnattr_t& attributes, bool own_group) {
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
}

// The argument vector of `arguments` for a spawn, ending in a null pointer; it points into
// `arguments`, which must outlive it.
inline std::vector<char*> spawn_arguments(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace qvlox
