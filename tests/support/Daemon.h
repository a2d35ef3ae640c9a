// Helpers for the fixtures that run a real server process: a temp folder, a child started with its output in a
// file, a wait for a loopback port, and the stop.
#pragma once

#include <string>
#include <vector>

namespace morva::test {

// A fresh folder under /tmp named after prefix; empty on failure.
std::string makeTempDir(const std::string& prefix);
// Removes the folder and everything in it.
void removeTree(const std::string& dir);
// Starts argv[0] with the arguments, stdout and stderr going to logFile; returns the child's pid or -1. With a
// runAsUid of 0 or more the child switches to that user (and its group of the same number) first. The child may
// not dump core.
int spawnDaemon(const std::vector<std::string>& argv, const std::string& logFile, int runAsUid = -1);
// The user a daemon that will not run as root runs as when the tests do: nobody's id, or -1 when not root.
int unprivilegedUid();
// Hands the folder and everything in it to uid (its group of the same number).
void chownTree(const std::string& dir, int uid);
// SIGTERM, then SIGKILL when the child has not ended within waitMs; reaps it and sets pid to -1.
void stopDaemon(int& pid, int waitMs = 2000);
// True while the child has not ended.
bool daemonRunning(int pid);
// True when a connect to 127.0.0.1:port succeeds.
bool portAccepting(int port);
// The last maxChars characters of a file, for the message of a failed set-up.
std::string fileTail(const std::string& path, std::size_t maxChars = 1500);
// Writes text to path; false on failure.
bool writeFile(const std::string& path, const std::string& text);

} // namespace morva::test
