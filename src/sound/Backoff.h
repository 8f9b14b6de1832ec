#pragma once
// How long to wait before the next try at something that keeps failing (opening the audio
// device while its server is away): short at first, as a restarted server is usually back
// within a second, then doubling up to a ceiling, so a machine without one pays little.

namespace sound {

class Backoff {
public:
    // Seconds before the first retry, and the longest wait.
    Backoff(double firstSeconds, double longestSeconds);

    // The wait before the next try; each call doubles the one after, up to the longest.
    double next();
    // After a success: the next failure starts again from the first wait.
    void reset() { next_ = first_; }

private:
    const double first_;
    const double longest_;
    double next_;
};

} // namespace sound
