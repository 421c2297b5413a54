#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Pressure from an optical gauge in a diamond-anvil cell: the fluorescence R1 line of ruby
// (Cr3+:Al2O3) and 0-0 line of Sm2+:SrB4O7, read as wavelengths in nm, and the high-frequency edge
// of the first-order Raman band of the diamond anvils, read as a wavenumber in cm-1. Pressures
// are in GPa, temperatures in K. Every scale is a row of opticalScaleTable with its published
// constants and their source; the functions are pure and give the pressure with its analytic
// derivatives, from which esd's are propagated. A "line" is the reading in its sensor's unit.
namespace isoberg {

enum class OpticalScaleId {
    RubyMao1986,
    RubyDewaele2004,
    RubyDewaele2008,
    RubyShen2020,
    SmBorateDatchi1997,
    DiamondAkahama2006,
};

// The law a scale's constants c[0], c[1], c[2] enter:
enum class OpticalLaw {
    // P = (A/B) [(lambda/lambda0)^B - 1], A = c[0], B = c[1];
    PowerLaw,
    // P = A x (1 + m x), x = (lambda - lambda0)/lambda0, A = c[0], m = c[1];
    Quadratic,
    // P = a d (1 + b d) / (1 + c d), d = lambda - lambda0 in nm, a, b, c = c[0], c[1], c[2];
    Rational,
    // P = K0 x [1 + (K'0 - 1) x / 2], x = (nu - nu0)/nu0, K0 = c[0], K'0 = c[1]: the form of an
    // elastic body's equation of state, whose constants the published sigmas are of.
    Modulus,
};

enum class OpticalSensor { Ruby, SmBorate, Diamond };

// What a sensor's reading is, as messages, options and output name it.
struct OpticalSensorInfo {
    OpticalSensor sensor;
    std::string_view kind;     // "ruby", "sm-borate", "diamond": --list --json's kind
    std::string_view material; // "ruby": an "unknown ruby scale"
    std::string_view what;     // "ruby R1": the line a scale reads
    std::string_view quantity; // "wavelength" or "wavenumber": the reading
    std::string_view symbol;   // "lambda" or "nu"
    std::string_view unit;     // "nm" or "cm-1"
    OpticalScaleId defaultScale;
};

inline constexpr std::array<OpticalSensorInfo, 3> opticalSensorTable{{
    {OpticalSensor::Ruby, "ruby", "ruby", "ruby R1", "wavelength", "lambda", "nm",
     OpticalScaleId::RubyShen2020},
    {OpticalSensor::SmBorate, "sm-borate", "Sm2+:SrB4O7", "Sm2+:SrB4O7 0-0", "wavelength", "lambda",
     "nm", OpticalScaleId::SmBorateDatchi1997},
    {OpticalSensor::Diamond, "diamond", "diamond Raman", "diamond Raman edge", "wavenumber", "nu",
     "cm-1", OpticalScaleId::DiamondAkahama2006},
}};

const OpticalSensorInfo& opticalSensor(OpticalSensor sensor);

struct OpticalScale {
    OpticalScaleId id;
    std::string_view name; // as options and Python name it: "shen2020"
    OpticalSensor sensor;
    std::string_view citation;
    std::string_view doi;
    OpticalLaw law;
    std::array<double, 3> constants;
    // The published standard uncertainties of the constants; 0 where none is given.
    std::array<double, 3> sigmas;
    double line0; // the reading at ambient pressure and 296-298 K, in the sensor's unit
    // The highest pressure of the calibration, GPa; beyond it the value is an extrapolation.
    std::optional<double> highestPressure;
    // How far below line0 a reading may lie (in the sensor's unit): a little, for the scatter of
    // a reading at ambient pressure; further down the reading is not of a compressed gauge.
    double lowestShift;
};

inline constexpr std::size_t opticalScaleCount = 6;

// The scales. The constants are copied from the papers as published.
inline constexpr std::array<OpticalScale, opticalScaleCount> opticalScaleTable{{
    // Mao, Xu and Bell (1986), quasi-hydrostatic (argon medium) calibration against Cu and Ag
    // to 80 GPa: A = 1904 GPa, B = 7.665, lambda0 = 694.24 nm.
    {OpticalScaleId::RubyMao1986,
     "mao1986",
     OpticalSensor::Ruby,
     "Mao, H. K., Xu, J. and Bell, P. M. (1986) Calibration of the ruby pressure gauge to 800 "
     "kbar under quasi-hydrostatic conditions. J. Geophys. Res. 91, 4673-4676",
     "10.1029/JB091iB05p04673",
     OpticalLaw::PowerLaw,
     {1904.0, 7.665, 0.0},
     {0.0, 0.0, 0.0},
     694.24,
     80.0,
     0.1},
    // Dewaele, Loubeyre and Mezouar (2004), the ruby scale recalibrated on Ta, Au and Pt to
    // 94 GPa and Al, Cu and W to 153 GPa in helium: A = 1904 GPa held, B = 9.5,
    // lambda0 = 694.24 nm.
    {OpticalScaleId::RubyDewaele2004,
     "dewaele2004",
     OpticalSensor::Ruby,
     "Dewaele, A., Loubeyre, P. and Mezouar, M. (2004) Equations of state of six metals above "
     "94 GPa. Phys. Rev. B 70, 094112",
     "10.1103/PhysRevB.70.094112",
     OpticalLaw::PowerLaw,
     {1904.0, 9.5, 0.0},
     {0.0, 0.0, 0.0},
     694.24,
     153.0,
     0.1},
    // Dewaele, Torrent, Loubeyre and Mezouar (2008), the ruby scale refitted to the compression
    // curves of metals in helium: A = 1920 GPa, B = 9.61.
    {OpticalScaleId::RubyDewaele2008,
     "dewaele2008",
     OpticalSensor::Ruby,
     "Dewaele, A., Torrent, M., Loubeyre, P. and Mezouar, M. (2008) Compression curves of "
     "transition metals in the Mbar range: experiments and projector augmented-wave "
     "calculations. Phys. Rev. B 78, 104102",
     "10.1103/PhysRevB.78.104102",
     OpticalLaw::PowerLaw,
     {1920.0, 9.61, 0.0},
     {0.0, 0.0, 0.0},
     694.24,
     std::nullopt,
     0.1},
    // Shen et al. (2020), the IPPS ruby gauge Ruby2020 endorsed by AIRAPT:
    // P = 1.87(1)e3 (dl/l0) [1 + 5.63(3) (dl/l0)], to 150 GPa, lambda0 near 694.25 nm.
    {OpticalScaleId::RubyShen2020,
     "shen2020",
     OpticalSensor::Ruby,
     "Shen, G., Wang, Y., Dewaele, A. et al. (2020) Toward an international practical pressure "
     "scale: a proposal for an IPPS ruby gauge (IPPS-Ruby2020). High Press. Res. 40, 299-314",
     "10.1080/08957959.2020.1791107",
     OpticalLaw::Quadratic,
     {1870.0, 5.63, 0.0},
     {10.0, 0.03, 0.0},
     694.25,
     150.0,
     0.1},
    // Datchi et al. (1997), the 0-0 line of Sm2+:SrB4O7 to 124 GPa:
    // P = 4.032 d (1 + 9.29e-3 d) / (1 + 2.32e-2 d), lambda0 = 685.41 nm.
    {OpticalScaleId::SmBorateDatchi1997,
     "datchi1997",
     OpticalSensor::SmBorate,
     "Datchi, F., LeToullec, R. and Loubeyre, P. (1997) Improved calibration of the SrB4O7:Sm2+ "
     "optical pressure gauge: advantages at very high pressures and high temperatures. "
     "J. Appl. Phys. 81, 3333-3339",
     "10.1063/1.365025",
     OpticalLaw::Rational,
     {4.032, 9.29e-3, 2.32e-2},
     {0.0, 0.0, 0.0},
     685.41,
     124.0,
     0.05},
    // Akahama and Kawamura (2006), the high-frequency edge of the first-order Raman band of the
    // anvils against the Pt scale to 310 GPa: K0 = 547(11) GPa, K'0 = 3.75(20), nu0 = 1334 cm-1.
    // At ambient the band's centre lies near 1332.5 cm-1, 1.5 below its edge: a reading up to
    // 2 cm-1 (0.8 GPa) below nu0 may still be an uncompressed anvil's.
    {OpticalScaleId::DiamondAkahama2006,
     "akahama2006",
     OpticalSensor::Diamond,
     "Akahama, Y. and Kawamura, H. (2006) Pressure calibration of diamond anvil Raman gauge to "
     "310 GPa. J. Appl. Phys. 100, 043516",
     "10.1063/1.2335683",
     OpticalLaw::Modulus,
     {547.0, 3.75, 0.0},
     {11.0, 0.20, 0.0},
     1334.0,
     310.0,
     2.0},
}};

/// The scale a name gives ("shen2020"), without regard to case.
const OpticalScale* opticalScaleNamed(std::string_view name);

const OpticalScale& opticalScale(OpticalScaleId id);

// A pressure with its derivatives with respect to the reading, the ambient line and each
// constant of the scale.
struct GaugePressure {
    double P = 0.0;
    double dPdLine = 0.0;
    double dPdLine0 = 0.0;
    std::array<double, 3> dPdConstants{};
};

/// The pressure of a reading `line` against the ambient line `line0`, both in the sensor's unit.
GaugePressure opticalGaugePressure(const OpticalScale& scale, double line, double line0);

// Datchi et al. (2007), High Press. Res. 27, 447, the shift of ruby's R1 line at ambient
// pressure with temperature above 296 K: dl = 7.46e-3 dT - 3.01e-6 dT^2 + 8.76e-9 dT^3 (nm),
// dT = T - 296 K, fitted from 296 to 900 K. The pressure shift is taken as independent of
// temperature, so the ambient line at T is lambda0 + dl.
inline constexpr double rubyShiftReferenceTemperature = 296.0;
inline constexpr double rubyShiftHighestTemperature = 900.0;
inline constexpr std::array<double, 3> rubyTemperatureShiftCoefficients{7.46e-3, -3.01e-6, 8.76e-9};

/// dl(T) of Datchi et al. (2007) in nm, and its derivative in nm/K.
double rubyTemperatureShift(double T);
double rubyTemperatureShiftSlope(double T);

// A reading with its esd's, in the sensor's unit, at a temperature for ruby.
struct OpticalReading {
    double line = 0.0;
    double sigma = 0.0;
    double line0 = 0.0; // the ambient line at 296-298 K
    double sigmaLine0 = 0.0;
    std::optional<double> T; // ruby only: the ambient line moves by rubyTemperatureShift
    double sigmaT = 0.0;
};

// Its pressure with the esd and the parts of it from each source, which are independent: the
// whole is their root sum of squares. The scale's part takes its published uncertainties as
// independent.
struct OpticalPressure {
    double P = 0.0;
    double sigma = 0.0;
    double sigmaLine = 0.0;
    double sigmaLine0 = 0.0;
    double sigmaTemperature = 0.0;
    double sigmaScale = 0.0;
    double ambient = 0.0; // the ambient line the reading is measured from
};

/// The ambient line of a reading: line0, moved to T for ruby.
double ambientLine(const OpticalScale& scale, const OpticalReading& reading);

/// Whether the reading lies further below its ambient line than the scale's lowestShift.
bool readingBelowAmbient(const OpticalScale& scale, const OpticalReading& reading);

OpticalPressure opticalPressure(const OpticalScale& scale, const OpticalReading& reading);

} // namespace isoberg
