#pragma once

namespace kestrelwave::clapbridge
{
// JUCE queues window requests (map, unmap) on its X connection without sending them; they would
// reach the server only with the next paint or incoming event, which a hidden window may never
// get. This sends everything queued and waits until the server has handled it. Message thread,
// or while holding the message manager lock.
void sendPendingWindowRequests();
} // namespace kestrelwave::clapbridge
