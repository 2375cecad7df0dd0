/*
 * Sends JUCE's queued X window requests by calling jucex11::sync.
 */
#include "components/juceinternals/JuceX11.h"

#include "X11Sync.h"

namespace kestrelwave::clapbridge
{
void sendPendingWindowRequests()
{
    jucex11::sync();
}
} // namespace kestrelwave::clapbridge
