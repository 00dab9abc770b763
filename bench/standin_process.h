// The stand-in service as a program of its own, for benches that measure the game's process
// (or the service's) alone: started on a free loopback port, its base URL read from its first
// line, stopped with SIGINT.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace zvbench {

struct StandinProcess {
  pid_t pid = -1;
  std::string baseUrl;  // "http://127.0.0.1:PORT", without a final slash; empty when it failed
  int port = 0;

  // Starts `exe --port 0 --quiet --db DB --data DATA` and waits for its "listening on" line.
  bool start(const std::string& exe, const std::string& db, const std::string& data) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    std::vector<std::string> args{exe, "--port", "0", "--quiet", "--db", db, "--data", data};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeFds[1]);
    if (rc != 0) {
      ::close(pipeFds[0]);
      pid = -1;
      std::fprintf(stderr, "cannot start %s\n", exe.c_str());
      return false;
    }
    FILE* out = ::fdopen(pipeFds[0], "r");
    char line[256] = {0};
    while (out && std::fgets(line, sizeof line, out)) {
      std::string l = line;
      if (l.rfind("listening on ", 0) != 0) continue;
      baseUrl = l.substr(13, l.find_first_of(" \r\n", 13) - 13);
      size_t colon = baseUrl.rfind(':');
      port = colon == std::string::npos ? 0 : std::atoi(baseUrl.c_str() + colon + 1);
      break;
    }
    if (port <= 0) {
      std::fprintf(stderr, "the stand-in did not start (%s)\n", exe.c_str());
      stop(SIGKILL);
      return false;
    }
    return true;
  }

  void stop(int sig = SIGINT) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

}  // namespace zvbench
