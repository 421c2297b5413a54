#pragma once

// Constants that published EoS tables were computed with: fractions and decimals rounded to
// single precision and then used as 64-bit values. Exact fractions in their place move results
// in the seventh or eighth significant digit, so each is written as its exact widened value.
namespace isoberg::single_precision {

// 35/9, the constant term of the fourth-order Birch-Murnaghan coefficient.
inline constexpr double thirtyFiveNinths = 3.8888888359069824;
// 19/36, the constant of the Vinet rule for the implied K''0.
inline constexpr double nineteenThirtySixths = 0.5277777910232544;
// 7/3, 5/3 and 2/3: the exponents of x = V0/V in the Birch-Murnaghan pressure and strain.
inline constexpr double sevenThirds = 2.3333332538604736;
inline constexpr double fiveThirds = 1.6666666269302368;
inline constexpr double twoThirds = 0.6666666865348816;
// 1/3: the exponent of the Vinet length ratio.
inline constexpr double oneThird = 0.3333333432674408;
// 0.95 and 0.01: where the calculator's volume search starts and how far it steps, as
// fractions of V0.
inline constexpr double searchStartFactor = 0.949999988079071;
inline constexpr double searchStepFactor = 0.009999999776482582;
// 1e-4: the relative step of the numerical derivatives, and the smallest linear F-f
// coefficient that strainFromNormalisedPressure inverts.
inline constexpr double oneInTenThousand = 9.999999747378752e-05;
// 1e-5: the calculator search's relative pressure tolerance, and the smallest quadratic F-f
// coefficient that strainFromNormalisedPressure treats as a parabola.
inline constexpr double oneInHundredThousand = 9.999999747378752e-06;
// 0.001: the smallest V0, K0 and |K'0| the calculator accepts; the engine divides by them.
inline constexpr double parameterFloor = 0.0010000000474974513;

} // namespace isoberg::single_precision
