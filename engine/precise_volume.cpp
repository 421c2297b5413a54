#include "engine/precise_volume.h"

#include "engine/single_precision.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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
// ln(V0/V) beyond which x^(7/3) overflows: the guesses stay below it.
constexpr double maxLogCompression = 300.0;

// f(V) = P(V) - P at fixed V0(T) and K0(T), counting the evaluations and keeping the last few
// so that the end of the bracket nearer the root is known without evaluating it again.
class PressureDifference {
  public:
    PressureDifference(const EosModel& model, double P, double T)
        : model_(model), target_(P), V0_(zeroPressureVolumeAt(model, T)),
          K0_(zeroPressureBulkModulusAt(model, T)) {}

    double operator()(double V) {
        const double f = pressureAtCompression(model_, V0_ / V, K0_) - target_;
        last_[next_] = {V, f};
        next_ = (next_ + 1) % last_.size();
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
    std::size_t next_ = 0;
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
        const double b = model.eosOrder == 4 ? K0 * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) +
                                                   single_precision::thirtyFiveNinths
                                             : 0.0;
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

// Steps from V that double from `step` until P(V) - P changes sign: on a branch that rises
// without a peak, where the first sign change is the root. False when none is found.
bool bracketFromGuess(PressureDifference& f, double P, double V, double fV, double step,
                      Bracket& bracket) {
    const double V0 = f.V0();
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

// u = ln(V0/V) of Murnaghan's closed form, the first guess of every form.
double murnaghanLogCompression(double P, double K0, double Kp0) {
    return std::log1p(Kp0 * P / K0) / Kp0;
}

// The pressure of a form and its derivative in u = ln(V0/V), with the engine's single-precision
// exponents, each power x^c written exp(c u): Newton's method on it costs one to three
// exponentials a step where the engine's P(V) costs powers, and its root lies within a few ulps
// of the engine's. The constants a and b are the engine's for each form.
struct PressureInLogs {
    EosType type;
    double K;
    double a = 0.0;
    double b = 0.0;

    PressureInLogs(const EosModel& model, double K0) : type(model.eosType), K(K0) {
        const EosParameters& p = model.parameters;
        const bool third = model.eosOrder > 2;
        const bool fourth = model.eosOrder == 4;
        if (type == EosType::BirchMurnaghan) {
            a = third ? 0.75 * (p.Kp0 - 4.0) : 0.0;
            b = fourth ? 0.375 * (K * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) +
                                  single_precision::thirtyFiveNinths)
                       : 0.0;
        } else if (type == EosType::NaturalStrain) {
            a = third ? 0.5 * (p.Kp0 - 2.0) : 0.0;
            b = fourth ? ((p.Kp0 - 2.0) + (K * p.Kpp0 + 1.0) + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / 6.0
                       : 0.0;
        } else if (type == EosType::Vinet) {
            a = (p.Kp0 - 1.0) * 1.5;
        }
    }

    bool applies() const {
        return type == EosType::BirchMurnaghan || type == EosType::Vinet ||
               type == EosType::NaturalStrain;
    }

    std::pair<double, double> operator()(double u) const {
        using namespace single_precision;
        switch (type) {
        case EosType::BirchMurnaghan: {
            const double x2 = std::exp(twoThirds * u);
            const double x5 = std::exp(fiveThirds * u);
            const double x7 = std::exp(sevenThirds * u);
            const double e = x2 - 1.0;
            const double poly = (a * e + 1.0) + b * e * e;
            const double terms = 1.5 * K * (x7 - x5);
            const double slope = 1.5 * K * (sevenThirds * x7 - fiveThirds * x5) * poly +
                                 terms * (a + 2.0 * b * e) * (twoThirds * x2);
            return {terms * poly, slope};
        }
        case EosType::Vinet: {
            // P = 3K w E / y^2 with y = x^(-1/3), w = 1 - y, E = exp(a w); dw/du = y/3.
            const double y = std::exp(-oneThird * u);
            const double w = 1.0 - y;
            const double scaled = 3.0 * K * std::exp(a * w) / (y * y);
            const double slope = scaled * oneThird * (y + 2.0 * w + a * w * y);
            return {scaled * w, slope};
        }
        default: {
            // Natural strain: P = x K (u + a u^2 + b u^3).
            const double xK = std::exp(u) * K;
            const double series = (a * u * u + u) + b * u * u * u;
            return {xK * series, xK * (series + 1.0 + 2.0 * a * u + 3.0 * b * u * u)};
        }
        }
    }
};

// The typical solve, on a compression branch that rises without a peak: the root of the form's
// pressure in logarithms by Boost's Newton-Raphson from Murnaghan's closed form, then steps of
// one or two ulps, doubling, bracket the engine's root, usually in two evaluations of P(V) (from
// Murnaghan's guess alone, seven). Murnaghan's own closed form is the guess.
bool bracketTypical(const EosModel& model, PressureDifference& f, double P, Bracket& bracket) {
    const double V0 = f.V0();
    const double K0 = f.K0();
    double u = murnaghanLogCompression(P, K0, model.parameters.Kp0);
    const PressureInLogs pressure(model, K0);
    if (pressure.applies() && u > 0.0 && u < maxLogCompression) {
        std::uintmax_t iterations = maxRootIterations;
        u = boost::math::tools::newton_raphson_iterate(
            [&](double w) {
                const auto [value, slope] = pressure(w);
                return std::make_pair(value - P, slope);
            },
            u, 0.0, maxLogCompression, std::numeric_limits<double>::digits, iterations);
    }
    const double V = V0 / std::exp(u);
    if (!(V > 0.0 && V < V0) || !std::isfinite(V)) {
        return false;
    }
    const double fV = f(V);
    if (std::isnan(fV)) {
        return false;
    }
    if (fV == 0.0) {
        bracket = {V, V, fV, fV};
        return true;
    }
    // P falls as V grows: a pressure above the target puts the root at larger volumes.
    const double step = std::copysign(std::numeric_limits<double>::epsilon() * V, fV);
    return bracketFromGuess(f, P, V, fV, step, bracket);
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
    bool found = P > 0.0 && model.parameters.Kp0 > 0.0 && risesWithoutPeak(model, f.K0()) &&
                 bracketTypical(model, f, P, bracket);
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
