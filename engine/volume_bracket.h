#pragma once

#include "engine/pressure_volume.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

// The two ends of every careful volume solve, the isothermal one and the one at temperature:
// the march from the zero-pressure volume that brackets the root (or finds that no volume has
// the pressure), and the closing of a bracket to the nearest doubles. Each solve brings its own
// pressure difference f(V) = P(V) - P and its own fast way to a bracket.
namespace isoberg::volume_bracket {

// Boost.Math reports a failed solve through the return value here, never by an exception: the
// brackets handed to it always hold a sign change, and a NaN on the way is caught before.
using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

inline constexpr double noVolume = std::numeric_limits<double>::quiet_NaN();

// The march takes steps in ln V that double from the first, at most this long (a factor e in
// volume) so that it cannot jump over the peak of a soft form, and stops when the volume leaves
// the doubles.
inline constexpr double firstLogStep = 1.0 / 64.0;
inline constexpr double longestLogStep = 1.0;
inline constexpr int maxMarchSteps = 2000;
// Brent's search for the peak gives the volume to half the digits of a double; the pressure
// there is then good to all of them, since P is flat at its peak.
inline constexpr int peakBits = std::numeric_limits<double>::digits / 2;
inline constexpr std::uintmax_t maxPeakIterations = 200;
inline constexpr std::uintmax_t maxRootIterations = 200;
// The final bracket is at most this many units of the volume's last place wide (TOMS 748
// usually ends far inside it, where f changes sign between neighbouring doubles).
inline constexpr double bracketUlps = 2.0;
// ln(V0/V) beyond which x^(7/3) overflows: guesses stay below it.
inline constexpr double maxLogCompression = 300.0;

// A sign change of f between a and b.
struct Bracket {
    double a;
    double b;
    double fa;
    double fb;
};

// f(V) = P(V) - P for a pressure function, counting the evaluations and keeping the last few,
// so that the ends of a bracket need no evaluation of their own.
template <typename PressureAt> class PressureDifference {
  public:
    PressureDifference(PressureAt pressure, double target)
        : pressure_(std::move(pressure)), target_(target) {}

    double operator()(double V) {
        const double f = pressure(V) - target_;
        last_[next_] = {V, f};
        next_ = (next_ + 1) % last_.size();
        return f;
    }
    // The pressure itself (not kept: the peak search's points are no root candidates).
    double pressure(double V) {
        ++count_;
        return pressure_(V);
    }
    // f at V, from the last evaluations where it is among them.
    double recall(double V) {
        for (const Sample& s : last_) {
            if (s.V == V) {
                return s.f;
            }
        }
        return (*this)(V);
    }
    // An evaluation made apart from f (a pressure with its slope), counted with the others.
    void countOne() { ++count_; }
    const PressureAt& pressureAt() const { return pressure_; }
    double target() const { return target_; }
    int count() const { return count_; }

  private:
    struct Sample {
        double V = noVolume;
        double f = noVolume;
    };
    PressureAt pressure_;
    double target_;
    std::array<Sample, 8> last_{};
    std::size_t next_ = 0;
    int count_ = 0;
};

/// The careful way to a bracket: march from V0 (where f is f0) towards the target in doubling
/// steps of ln V. A pressure that stops rising (or, in tension, falling) before the target is
/// reached has passed its extremum: Brent's method finds it, and either the root lies between
/// V0's side and the extremum or no volume has the pressure. `found` says whether `bracket`
/// holds one; if not, the solution says why.
template <typename Difference>
VolumeSolution marchFromZeroPressure(Difference& f, double V0, double f0, Bracket& bracket,
                                     bool& found) {
    found = false;
    const double direction = f0 < 0.0 ? -1.0 : 1.0; // below the target: compress
    const NoVolumeReason beyond =
        f0 < 0.0 ? NoVolumeReason::AboveHighestPressure : NoVolumeReason::TensionBeyondReach;
    // sign * f rises towards the target on the physical branch.
    const double sign = f0 < 0.0 ? 1.0 : -1.0;
    double Vback = V0; // two points back
    double Vprev = V0;
    double fprev = f0;
    double h = firstLogStep;
    for (int n = 0; n < maxMarchSteps; ++n) {
        const double V = Vprev * std::exp(direction * h);
        if (!(V > 0.0) || !std::isfinite(V) || V == Vprev) {
            return {noVolume, f.count(), beyond};
        }
        const double fV = f(V);
        if (std::isnan(fV)) {
            return {noVolume, f.count(), NoVolumeReason::NotANumber};
        }
        if (sign * fV >= 0.0) {
            bracket = {V, Vprev, fV, fprev};
            found = true;
            return {};
        }
        if (!(sign * fV > sign * fprev)) {
            // Past the extremum: it lies between V and the point two steps back. Search in
            // ln V, where the peak of a soft form is well shaped at every compression.
            const double lo = std::log(std::min(V, Vback));
            const double hi = std::log(std::max(V, Vback));
            std::uintmax_t iterations = maxPeakIterations;
            const auto peak = boost::math::tools::brent_find_minima(
                [&](double u) { return -sign * f.pressure(std::exp(u)); }, lo, hi, peakBits,
                iterations);
            const double Vpeak = std::exp(peak.first);
            const double fpeak = f(Vpeak);
            if (std::isnan(fpeak)) {
                return {noVolume, f.count(), NoVolumeReason::NotANumber};
            }
            if (!(sign * fpeak >= 0.0)) {
                return {noVolume, f.count(), beyond};
            }
            // The nearer of the two earlier points on V0's side of the peak.
            const bool prevOnV0Side = direction < 0.0 ? Vprev > Vpeak : Vprev < Vpeak;
            const double Vstart = prevOnV0Side ? Vprev : Vback;
            bracket = {Vpeak, Vstart, fpeak, f.recall(Vstart)};
            found = true;
            return {};
        }
        Vback = Vprev;
        Vprev = V;
        fprev = fV;
        h = std::min(2.0 * h, longestLogStep);
    }
    return {noVolume, f.count(), beyond};
}

/// The root in a bracket, closed by TOMS 748 to bracketUlps: the end with the smaller
/// |P(V) - P|, or an end where f is 0.
template <typename Difference> VolumeSolution closeBracket(Difference& f, const Bracket& bracket) {
    if (bracket.fa == 0.0) {
        return {bracket.a, f.count(), NoVolumeReason::None};
    }
    if (bracket.fb == 0.0) {
        return {bracket.b, f.count(), NoVolumeReason::None};
    }
    const bool aLower = bracket.a < bracket.b;
    std::uintmax_t iterations = maxRootIterations;
    const auto closeEnough = [](double lo, double hi) {
        return hi - lo <= bracketUlps * std::numeric_limits<double>::epsilon() * lo;
    };
    const auto [a, b] = boost::math::tools::toms748_solve(
        [&](double V) { return f(V); }, aLower ? bracket.a : bracket.b,
        aLower ? bracket.b : bracket.a, aLower ? bracket.fa : bracket.fb,
        aLower ? bracket.fb : bracket.fa, closeEnough, iterations, QuietPolicy());
    // Both ends are usually among the last evaluations.
    const double V = std::abs(f.recall(a)) <= std::abs(f.recall(b)) ? a : b;
    // An infinite pressure at an end (a form that overflows on the way) leaves no root to close.
    if (std::isnan(V)) {
        return {noVolume, f.count(), NoVolumeReason::NotANumber};
    }
    return {V, f.count(), NoVolumeReason::None};
}

} // namespace isoberg::volume_bracket
