#include "engine/precise_volume.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace isoberg {

namespace {

constexpr double noVolume = std::numeric_limits<double>::quiet_NaN();

// Boost.Math reports a failed solve through the return value here, never by an exception: the
// brackets handed to it always hold a sign change, and a NaN on the way is caught before.
using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

// The march away from V0 takes steps in ln V that double from the first, at most this long (a
// factor e in volume) so that it cannot jump over the peak of a soft form, and stops when the
// volume leaves the doubles.
constexpr double firstLogStep = 1.0 / 64.0;
constexpr double longestLogStep = 1.0;
constexpr int maxMarchSteps = 2000;
// Brent's search for the peak gives the volume to half the digits of a double; the pressure
// there is then good to all of them, since P is flat at its peak.
constexpr int peakBits = std::numeric_limits<double>::digits / 2;
constexpr std::uintmax_t maxPeakIterations = 200;
constexpr std::uintmax_t maxRootIterations = 200;
// The final bracket is at most this many units of the volume's last place wide (TOMS 748
// usually ends far inside it, where f changes sign between neighbouring doubles).
constexpr double bracketUlps = 2.0;

// f(V) = P(V) - P at fixed V0(T) and K0(T), counting the evaluations and keeping the last few
// so that the end of the bracket nearer the root is known without evaluating it again.
class PressureDifference {
  public:
    PressureDifference(const EosModel& model, double P, double T)
        : model_(model), target_(P), V0_(zeroPressureVolumeAt(model, T)),
          K0_(zeroPressureBulkModulusAt(model, T)) {}

    double operator()(double V) {
        const double f = pressureAtCompression(model_, V0_ / V, K0_) - target_;
        last_[static_cast<std::size_t>(count_) % last_.size()] = {V, f};
        ++count_;
        return f;
    }
    // The pressure itself, for the peak search (not kept: it is not a root candidate).
    double pressure(double V) {
        ++count_;
        return pressureAtCompression(model_, V0_ / V, K0_);
    }
    // The difference at V if it was among the last evaluations.
    bool recall(double V, double& f) const {
        for (const Sample& s : last_) {
            if (s.V == V) {
                f = s.f;
                return true;
            }
        }
        return false;
    }
    double V0() const { return V0_; }
    double K0() const { return K0_; }
    int count() const { return count_; }

  private:
    struct Sample {
        double V = noVolume;
        double f = noVolume;
    };
    const EosModel& model_;
    double target_;
    double V0_;
    double K0_;
    std::array<Sample, 8> last_{};
    int count_ = 0;
};

// A sign change of f between a and b.
struct Bracket {
    double a;
    double b;
    double fa;
    double fb;
};

// Whether P rises without a peak all the way from V0 into compression: then any sign change
// found there is the root of the physical branch, and the solve may start from a guess.
bool risesWithoutPeak(const EosModel& model, double K0) {
    const EosParameters& p = model.parameters;
    switch (model.eosType) {
    case EosType::BirchMurnaghan: {
        const double a = model.eosOrder > 2 ? p.Kp0 - 4.0 : 0.0;
        const double b =
            model.eosOrder == 4 ? K0 * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) + 35.0 / 9.0 : 0.0;
        return a >= 0.0 && b >= 0.0;
    }
    case EosType::Vinet:
        return p.Kp0 >= 1.0;
    case EosType::NaturalStrain: {
        const double a = model.eosOrder > 2 ? p.Kp0 - 2.0 : 0.0;
        const double b = model.eosOrder == 4
                             ? (p.Kp0 - 2.0) + (K0 * p.Kpp0 + 1.0) + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)
                             : 0.0;
        return a >= 0.0 && b >= 0.0;
    }
    default:
        // Murnaghan's x^K'0 is monotonic for every K'0.
        return true;
    }
}

// The typical solve: from Murnaghan's closed form as a guess, a Newton step with Murnaghan's
// K = K0 + K'0 P gives the side and the size of the correction; steps of twice that size,
// doubling, bracket the root within two or three evaluations. Only on a branch that rises
// without a peak, where the first sign change is the root. False when no bracket is found.
bool bracketFromGuess(PressureDifference& f, double P, double Kp0, Bracket& bracket) {
    const double V0 = f.V0();
    const double K0 = f.K0();
    double V = V0 * std::pow(Kp0 * P / K0 + 1.0, -1.0 / Kp0);
    if (!(V > 0.0 && V < V0) || !std::isfinite(V)) {
        return false;
    }
    double fV = f(V);
    if (std::isnan(fV)) {
        return false;
    }
    double step = 2.0 * fV * V / (K0 + Kp0 * (fV + P));
    if (!std::isfinite(step) || step == 0.0) {
        step = V * 0x1p-20;
    }
    for (int n = 0; n < 64; ++n) {
        double W = V + step;
        double fW = 0.0;
        if (W >= V0) {
            W = V0;
            fW = -P;
        } else {
            // A step to zero or beyond halves the way to zero.
            if (W <= 0.0) {
                W = V / 2.0;
            }
            fW = f(W);
        }
        if (std::isnan(fW)) {
            return false;
        }
        if ((fV <= 0.0) != (fW <= 0.0) || fW == 0.0) {
            bracket = {V, W, fV, fW};
            return true;
        }
        if (W == V0) {
            return false;
        }
        V = W;
        fV = fW;
        step *= 2.0;
    }
    return false;
}

// The careful solve: march from V0 towards the root in doubling steps of ln V. A pressure that
// stops rising (or, in tension, falling) before the target is reached has passed its extremum:
// Brent's method finds it, and either the root lies between V0's side and the extremum or no
// volume has the pressure.
VolumeSolution marchFromZeroPressure(PressureDifference& f, double P, Bracket& bracket,
                                     bool& found) {
    found = false;
    const double V0 = f.V0();
    const double direction = P > 0.0 ? -1.0 : 1.0; // compression shrinks V
    const NoVolumeReason beyond =
        P > 0.0 ? NoVolumeReason::AboveHighestPressure : NoVolumeReason::TensionBeyondReach;
    // g = sign-adjusted pressure, rising towards the target on the physical branch.
    const double sign = P > 0.0 ? 1.0 : -1.0;
    double Vback = V0; // two points back
    double Vprev = V0;
    double fprev = f(V0);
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
            double fstart = 0.0;
            if (!f.recall(Vstart, fstart)) {
                fstart = f(Vstart);
            }
            bracket = {Vpeak, Vstart, fpeak, fstart};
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

} // namespace

VolumeSolution solveVolumePrecisely(const EosModel& model, double P, double T) {
    PressureDifference f(model, P, T);
    if (std::isnan(P)) {
        return {noVolume, 0, NoVolumeReason::NotANumber};
    }
    if (std::isinf(P)) {
        return {noVolume, 0, unreachableReason(P)};
    }
    if (P == 0.0) {
        return {f.V0(), 0, std::isnan(f.V0()) ? NoVolumeReason::NotANumber : NoVolumeReason::None};
    }

    Bracket bracket{};
    bool found = P > 0.0 && risesWithoutPeak(model, f.K0()) &&
                 bracketFromGuess(f, P, model.parameters.Kp0, bracket);
    if (!found) {
        const VolumeSolution failed = marchFromZeroPressure(f, P, bracket, found);
        if (!found) {
            return failed;
        }
    }
    if (bracket.fa == 0.0) {
        return {bracket.a, f.count(), NoVolumeReason::None};
    }
    if (bracket.fb == 0.0) {
        return {bracket.b, f.count(), NoVolumeReason::None};
    }

    double a = std::min(bracket.a, bracket.b);
    double b = std::max(bracket.a, bracket.b);
    const double fa = a == bracket.a ? bracket.fa : bracket.fb;
    const double fb = a == bracket.a ? bracket.fb : bracket.fa;
    std::uintmax_t iterations = maxRootIterations;
    const auto closeEnough = [](double lo, double hi) {
        return hi - lo <= bracketUlps * std::numeric_limits<double>::epsilon() * lo;
    };
    const auto root = boost::math::tools::toms748_solve([&](double V) { return f(V); }, a, b, fa,
                                                        fb, closeEnough, iterations, QuietPolicy());
    a = root.first;
    b = root.second;
    // The end with the smaller |P(V) - P|; both are usually among the last evaluations.
    double fa2 = 0.0;
    double fb2 = 0.0;
    double V = a + (b - a) / 2.0;
    if (f.recall(a, fa2) && f.recall(b, fb2)) {
        V = std::abs(fa2) <= std::abs(fb2) ? a : b;
    }
    return {V, f.count(), NoVolumeReason::None};
}

double preciseVolumeAtPressure(const EosModel& model, double P, double T) {
    return solveVolumePrecisely(model, P, T).volume;
}

} // namespace isoberg
