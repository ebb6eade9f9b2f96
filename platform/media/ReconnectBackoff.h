#pragma once
// How long the player waits before it reaches again for a stream that dropped
// or could not be reached, while the play request stands.
//
// The waits grow with each failure in a row, 4, 8, 16 s, then at most 30 s,
// and each is drawn at random between a quarter of its step and the whole
// step. One listener's schedule keeps its shape (never a wait beyond its step);
// a station's whole audience, which loses the stream in the same instant when
// its server restarts, spreads out instead of knocking all at once, again and
// again. The first step is long enough for that spread: an audience reaching
// again within half a second would still come in a handful of 100 ms.
//
// A server that answered "later" (503 or 429 with Retry-After) is asked no
// sooner than it said, at most MaxLaterMs, spread over a further quarter of
// its time for the same reason.
//
// It holds no timer: it only says how long. The random source is the
// caller's to give (tests and the simulation in bench/ give their own).
#include <array>
#include <functional>

class ReconnectBackoff {
public:
    // A number in [0, 1], drawn anew for each wait.
    using Random = std::function<double()>;

    static constexpr std::array<int, 4> StepsMs{4000, 8000, 16000, 30000};
    // The shortest wait, as a part of its step.
    static constexpr double LeastPart = 0.25;
    // The longest a server's "later" is honoured.
    static constexpr int MaxLaterMs = 5 * 60 * 1000;

    // Draws from the system's random source.
    ReconnectBackoff();
    explicit ReconnectBackoff(Random random);

    // The step after `failures` failures in a row: the longest wait then.
    static int stepMs(int failures);

    // One more attempt failed: the wait before the next. laterMs: how long the
    // server asked the player to stay away (0: it did not ask).
    int failed(int laterMs = 0);
    // The connection played long enough, or the user asked anew: the next
    // failure counts from the first step again.
    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    Random m_random;
    int m_failures = 0;
};
