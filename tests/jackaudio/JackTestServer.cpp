/*
 * Starts a private jackd with the dummy driver under a generated name, sends its output to a log
 * file in the temp directory, and blocks until a JACK client can connect or five seconds pass. The
 * constructor forks and execs jackd, then polls through waitUntilAcceptingClients. On any failure
 * it fills failure and leaves serverPid at -1, so isRunning reports false. stop and the destructor
 * share serverPid: stop sends SIGTERM, escalates to SIGKILL after five seconds, reaps the child
 * and resets serverPid, so a second call does nothing. readLog supplies the server's output for
 * failure messages.
 */
#include "jackaudio/JackTestServer.h"

#include <jack/jack.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelwave::testsupport
{
namespace
{
constexpr auto startTimeout = std::chrono::seconds (5);
constexpr auto stopTimeout = std::chrono::seconds (5);
constexpr auto pollInterval = std::chrono::milliseconds (10);

std::string findOnPath (const std::string& program)
{
    const char* path = std::getenv ("PATH");
    // With PATH unset, the lookup falls back to "/usr/bin:/bin".
    std::stringstream folders (path != nullptr ? path : "/usr/bin:/bin");

    for (std::string folder; std::getline (folders, folder, ':');)
    {
        // An empty PATH entry stands for the current directory, as in a shell's lookup. The first
        // executable match in PATH order wins.
        const auto candidate = (std::filesystem::path (folder.empty() ? "." : folder) / program).string();

        if (access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    // The empty string means not found; the constructor tests for it.
    return {};
}

std::string makeUniqueName()
{
    std::random_device entropy;
    std::stringstream stream;
    // The process id plus two random words in hex keep names apart between parallel runs and
    // between several servers in one process.
    stream << "kestrelwave-test-" << getpid() << '-' << std::hex << entropy() << entropy();
    return stream.str();
}

// libjack prints every refused connection on stderr while the server comes up.
void ignoreJackMessage (const char*) {}

// Did the child end? Reaps it when it did.
bool hasEnded (pid_t pid)
{
    int status = 0;
    // WNOHANG makes the check non-blocking: a child still running gives 0 and so false. Once
    // reaped, the pid must not be waited on again, which is why callers then set serverPid to -1.
    return waitpid (pid, &status, WNOHANG) == pid;
}
} // namespace

JackTestServer::JackTestServer (Format format)
    : name (makeUniqueName()),
      logPath ((std::filesystem::temp_directory_path() / (name + ".log")).string())
{
    const auto jackd = findOnPath ("jackd");

    if (jackd.empty())
    {
        failure = "jackd is not installed (Debian package jackd2)";
        return;
    }

    // -r: no real-time scheduling, which a test machine usually does not grant.
    std::vector<std::string> arguments { jackd, "-n", name, "-r",
                                         "-d", "dummy",
                                         "-r", std::to_string (format.sampleRate),
                                         "-p", std::to_string (format.blockSize),
                                         "-C", std::to_string (format.channels),
                                         "-P", std::to_string (format.channels) };
    // execv wants a null-terminated array of mutable char pointers; they point into arguments,
    // which is not changed afterwards.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // O_CLOEXEC keeps the parent's copies out of other programs it execs; dup2 in the child makes
    // new descriptors without the flag, so stdin, stdout and stderr survive execv.
    const auto log = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto nothing = open ("/dev/null", O_RDONLY | O_CLOEXEC);

    if (log < 0 || nothing < 0)
    {
        failure = "cannot create the server's log " + logPath;
        if (log >= 0) close (log);
        if (nothing >= 0) close (nothing);
        return;
    }

    // Taken before fork so the child can tell whether its parent died before prctl took effect.
    const auto parent = getpid();
    const auto child = fork();

    if (child == 0)
    {
        // Only async-signal-safe calls from here to exec. The server ends with this process even
        // when the test crashes.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        // If the parent already ended between fork and prctl, no death signal would ever come, so
        // the child leaves instead of becoming an orphan server.
        if (getppid() != parent)
            _exit (127);

        dup2 (nothing, STDIN_FILENO);
        dup2 (log, STDOUT_FILENO);
        dup2 (log, STDERR_FILENO);
        execv (argv[0], argv.data());
        // Reached only when execv fails; waitUntilAcceptingClients then sees the child end and
        // reports the log.
        _exit (127);
    }

    // The parent's copies are closed in every case, including a failed fork.
    close (log);
    close (nothing);

    if (child < 0)
    {
        failure = "cannot start jackd: fork failed";
        return;
    }

    serverPid = child;

    // On timeout the server is killed; if it ended by itself, serverPid is already -1 and stop
    // returns at once.
    if (! waitUntilAcceptingClients())
        stop();
}

JackTestServer::~JackTestServer()
{
    stop();

    std::error_code ignored;
    // The error_code overload keeps a missing log file from throwing out of the destructor.
    std::filesystem::remove (logPath, ignored);
}

bool JackTestServer::waitUntilAcceptingClients()
{
    // These handlers are process-wide in libjack, not per client.
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);

    const auto deadline = std::chrono::steady_clock::now() + startTimeout;

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (hasEnded (serverPid))
        {
            serverPid = -1;
            failure = "jackd ended at start:\n" + readLog();
            return false;
        }

        jack_status_t status {};
        // JackNoStartServer stops libjack from launching a default server, and JackServerName
        // directs the attempt at this server's name. At a 10 ms interval the loop tries up to
        // about 500 times.
        const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName);

        if (auto* client = jack_client_open ("kestrelwave-test-ready", options, &status, name.c_str()))
        {
            jack_client_close (client);
            return true;
        }

        std::this_thread::sleep_for (pollInterval);
    }

    failure = "jackd accepted no client within 5 s:\n" + readLog();
    return false;
}

void JackTestServer::stop()
{
    // Covers a server that never started and one already stopped.
    if (serverPid <= 0)
        return;

    kill (serverPid, SIGTERM);

    const auto deadline = std::chrono::steady_clock::now() + stopTimeout;
    // Checked once before the first sleep, so a prompt exit costs no wait.
    auto ended = hasEnded (serverPid);

    while (! ended && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (pollInterval);
        ended = hasEnded (serverPid);
    }

    if (! ended)
    {
        kill (serverPid, SIGKILL);
        int status = 0;
        // The blocking wait reaps the killed child, leaving no zombie.
        waitpid (serverPid, &status, 0);
    }

    serverPid = -1;
}

std::string JackTestServer::readLog() const
{
    std::ifstream file (logPath);
    std::stringstream text;
    // Yields an empty string when the log cannot be opened.
    text << file.rdbuf();
    return text.str();
}
} // namespace kestrelwave::testsupport
