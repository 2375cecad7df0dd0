#pragma once

// A private JACK server for tests: the dummy driver (no sound card), no real-time scheduling and
// a name of its own, so that parallel test runs and a user's own server are never touched.
#include <string>

#include <sys/types.h>

namespace kestrelwave::testsupport
{
class JackTestServer
{
public:
    struct Format
    {
        int sampleRate = 48000;
        int blockSize = 256;
        int channels = 2; // capture and playback ports of the "system" client
    };

    // Starts the server and waits until it accepts clients; see isRunning and getFailure.
    explicit JackTestServer (Format format);

    // Stops the server (SIGTERM, then SIGKILL if it does not end).
    ~JackTestServer();

    bool isRunning() const { return serverPid > 0; }

    // Why the server did not start, with what it printed.
    const std::string& getFailure() const { return failure; }

    const std::string& getName() const { return name; }

    JackTestServer (const JackTestServer&) = delete;
    JackTestServer& operator= (const JackTestServer&) = delete;

private:
    bool waitUntilAcceptingClients();
    void stop();
    std::string readLog() const;

    std::string name;
    std::string logPath;
    std::string failure;
    pid_t serverPid = -1;
};
} // namespace kestrelwave::testsupport
