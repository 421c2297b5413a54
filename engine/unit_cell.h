#pragma once

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The geometry of a crystal's unit cell: its volume, the Cartesian matrix of its cell vectors,
// its metric and the spacings of its lattice planes, each with the gradient from which an esd is
// propagated to first order; and the crystal systems, whose symmetry ties some of the six cell
// parameters to others or to fixed angles. Edges in A (or any length unit), angles in degrees.
namespace isoberg {

// The six parameters of a cell. As esd's, the same six numbers are each parameter's sigma.
struct CellParameters {
    double a = 1.0;
    double b = 1.0;
    double c = 1.0;
    double alpha = 90.0;
    double beta = 90.0;
    double gamma = 90.0;
};

enum class CellParameter : std::uint8_t { A, B, C, Alpha, Beta, Gamma };
inline constexpr std::size_t cellParameterCount = 6;
inline constexpr std::array<CellParameter, cellParameterCount> allCellParameters{
    CellParameter::A,     CellParameter::B,    CellParameter::C,
    CellParameter::Alpha, CellParameter::Beta, CellParameter::Gamma};

// The six parameters in the order a, b, c, alpha, beta, gamma, for gradients and covariances.
using CellVector = Eigen::Matrix<double, 6, 1>;
using CellCovariance = Eigen::Matrix<double, 6, 6>;

/// "a", "b", "c", "alpha", "beta", "gamma".
std::string_view cellParameterName(CellParameter parameter);
double& cellParameterOf(CellParameters& cell, CellParameter parameter);
double cellParameterOf(const CellParameters& cell, CellParameter parameter);
CellVector cellVectorOf(const CellParameters& cell);

// What makes six numbers no cell, and the parameter to blame.
enum class CellFaultKind : std::uint8_t {
    NotFinite, // a parameter is not a finite number
    EdgeNotAbove0,
    AngleOutside, // an angle at or beyond 0 or 180 degrees
    NoVolume,     // the angles close no volume, or one flat within rounding (the largest blamed)
};
struct CellFault {
    CellFaultKind kind;
    CellParameter parameter;
};

/// Why the parameters are no cell, or nothing when they are one.
std::optional<CellFault> cellFault(const CellParameters& cell);

/// V = abc sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma);
/// NaN for a cell with a fault.
double cellVolume(const CellParameters& cell);

/// dV/dp for the six parameters (per edge unit and per degree).
CellVector cellVolumeGradient(const CellParameters& cell);

/// The first-order esd of a gradient's quantity: sqrt(g^T C g).
double propagatedSigma(const CellVector& gradient, const CellCovariance& covariance);

/// The cell vectors a, b, c as the columns of A in the Cartesian frame with Z along c, X along
/// a* (normal to b and c) and Y = Z x X, a right-handed set. A is lower triangular,
///   [ a s / sin(alpha)                                0             0 ]
///   [ a (cos(gamma) - cos(alpha) cos(beta))/sin(alpha)  b sin(alpha)  0 ]
///   [ a cos(beta)                                     b cos(alpha)  c ],
/// with s = V/(abc), and its determinant is V.
Eigen::Matrix3d cellMatrix(const CellParameters& cell);

/// dA/dp for each of the six parameters (per edge unit and per degree).
std::array<Eigen::Matrix3d, cellParameterCount> cellMatrixGradient(const CellParameters& cell);

/// The metric G = A^T A: the dot products of the cell vectors.
Eigen::Matrix3d cellMetric(const CellParameters& cell);

/// The spacing d(hkl) of the lattice planes (hkl), 1/d^2 = h^T G^-1 h; NaN for h = k = l = 0.
double dSpacing(const CellParameters& cell, const Eigen::Vector3d& hkl);

/// dd(hkl)/dp for the six parameters.
CellVector dSpacingGradient(const CellParameters& cell, const Eigen::Vector3d& hkl);

enum class CrystalSystem : std::uint8_t {
    Cubic,
    Tetragonal,
    Hexagonal,
    Trigonal,
    Orthorhombic,
    Monoclinic,
    Triclinic
};
inline constexpr std::size_t crystalSystemCount = 7;

/// "cubic", "tetragonal", ..., "triclinic".
std::string_view crystalSystemName(CrystalSystem system);
/// The system a name stands for, without regard to case.
std::optional<CrystalSystem> crystalSystemFromName(std::string_view name);

// What a crystal system's symmetry makes of one cell parameter.
enum class CellTie : std::uint8_t {
    Free,
    EqualsA,     // b or c is a
    EqualsAlpha, // beta or gamma is alpha (rhombohedral axes)
    Right,       // an angle of 90 degrees
    Hexagonal,   // gamma of 120 degrees
};

// A crystal system on one choice of axes: what its symmetry ties.
struct CellSetting {
    CrystalSystem system;
    std::string_view axes; // where a system has more than one setting: "rhombohedral axes"
    std::array<CellTie, cellParameterCount> ties;
};

inline constexpr std::size_t cellSettingCount = 10;

// Every setting, in the order in which a system's first is its usual one.
inline constexpr std::array<CellSetting, cellSettingCount> cellSettingTable{{
    {CrystalSystem::Cubic,
     "",
     {CellTie::Free, CellTie::EqualsA, CellTie::EqualsA, CellTie::Right, CellTie::Right,
      CellTie::Right}},
    {CrystalSystem::Tetragonal,
     "",
     {CellTie::Free, CellTie::EqualsA, CellTie::Free, CellTie::Right, CellTie::Right,
      CellTie::Right}},
    {CrystalSystem::Hexagonal,
     "",
     {CellTie::Free, CellTie::EqualsA, CellTie::Free, CellTie::Right, CellTie::Right,
      CellTie::Hexagonal}},
    {CrystalSystem::Trigonal,
     "hexagonal axes",
     {CellTie::Free, CellTie::EqualsA, CellTie::Free, CellTie::Right, CellTie::Right,
      CellTie::Hexagonal}},
    {CrystalSystem::Trigonal,
     "rhombohedral axes",
     {CellTie::Free, CellTie::EqualsA, CellTie::EqualsA, CellTie::Free, CellTie::EqualsAlpha,
      CellTie::EqualsAlpha}},
    {CrystalSystem::Orthorhombic,
     "",
     {CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Right, CellTie::Right, CellTie::Right}},
    {CrystalSystem::Monoclinic,
     "unique axis b",
     {CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Right, CellTie::Free, CellTie::Right}},
    {CrystalSystem::Monoclinic,
     "unique axis c",
     {CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Right, CellTie::Right, CellTie::Free}},
    {CrystalSystem::Monoclinic,
     "unique axis a",
     {CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Right, CellTie::Right}},
    {CrystalSystem::Triclinic,
     "",
     {CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Free, CellTie::Free}},
}};

/// The usual setting of a system (the first of the table).
const CellSetting& usualSetting(CrystalSystem system);

/// The setting's tie of one parameter.
CellTie tieOf(const CellSetting& setting, CellParameter parameter);

/// The value the setting gives a parameter: the cell's own for a free one, that of the
/// parameter it equals, or the fixed angle.
double tiedValue(const CellParameters& cell, const CellSetting& setting, CellParameter parameter);

/// The cell with every tied parameter set from the free ones.
CellParameters withTies(const CellParameters& cell, const CellSetting& setting);

/// The covariance of the six parameters when the free ones have the esd's of `esd` and are
/// independent: the tied ones move with those they equal, fixed angles not at all.
CellCovariance cellCovariance(const CellParameters& esd, const CellSetting& setting);

/// The first tied parameter whose value breaks the setting's symmetry: farther from its tied
/// value than 3 times the esd of the difference (of both parameters for an equality, of the
/// angle for a fixed angle), or than the last digits of a double where no esd is given.
std::optional<CellParameter> brokenTie(const CellParameters& cell, const CellParameters& esd,
                                       const CellSetting& setting);

} // namespace isoberg
