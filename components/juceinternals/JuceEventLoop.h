#pragma once

#include <functional>
#include <memory>
#include <vector>

// JUCE's Linux event loop, driven from outside it: a plug-in whose host runs the loop hands JUCE
// what is ready, and code that read from a connection of JUCE's hands the rest over. JUCE 7.0.5
// offers this only internally (see JuceEventLoop.cpp for what it relies on).
//
// Call these on JUCE's message thread.
namespace kestrelwave::juceloop
{
// The file descriptors JUCE waits on: its message queue's, the X connection's, and any that
// juce::LinuxEventLoop::registerFdCallback added.
std::vector<int> registeredFds();

// Runs JUCE's callback for the descriptor now, as JUCE's loop does when it is readable.
void dispatchFd (int fd);

// One turn of JUCE's loop without waiting: handles whatever is ready on its descriptors (posted
// messages among them). Returns false when nothing was.
bool dispatchNextPending();

// Calls back, on whichever thread changed it, whenever a descriptor is added to JUCE's set or
// removed from it, for as long as it lives.
class FdSetWatch
{
public:
    explicit FdSetWatch (std::function<void()> onChange);
    ~FdSetWatch();

    FdSetWatch (const FdSetWatch&) = delete;
    FdSetWatch& operator= (const FdSetWatch&) = delete;

private:
    struct Listener;
    std::unique_ptr<Listener> listener;
};
} // namespace kestrelwave::juceloop
