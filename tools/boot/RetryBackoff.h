#pragma once
// How long the terminal front end leaves the retry dialog up before it confirms it by itself
// (no terminal, or --auto-retry): 1 s after the first error, twice as long after each further
// one, at most 30 s, so a server that is down is not asked every second for ten minutes.
// Progress since the last dialog (a bundle finished) starts over at 1 s.
namespace zorvan::tools {

class RetryBackoff {
public:
    static constexpr double FirstSeconds = 1;
    static constexpr double MaxSeconds = 30;

    // The wait for the dialog shown now; progress says whether the boot got further since the
    // dialog before.
    double Next(bool progress);

private:
    double current = 0;
};

}  // namespace zorvan::tools
