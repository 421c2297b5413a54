#pragma once

#include "engine/unit_cell.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The strain that takes a reference cell to another. With A0 and A the cells' vectors as the
// columns of their Cartesian matrices (cellMatrix: Z along c, X along a*), the deformation
// gradient is F = A A0^-1, and
//   Lagrangian     E   = (F^T F - I) / 2        in the reference cell's frame,
//   Eulerian       e   = (I - F^-T F^-1) / 2    in the deformed cell's frame,
//   infinitesimal  eps = (F + F^T) / 2 - I      in the reference cell's frame.
// E and e do not depend on how either cell is placed in its frame: their principal values are
// those of the stretches alone, (lambda^2 - 1)/2 and (1 - lambda^-2)/2. eps keeps the rotation
// that F carries, so its values depend on the frames when a frame turns with its cell (an angle
// of a monoclinic or triclinic cell that changes). Esd's are propagated to first order from the
// covariances of both cells' six parameters.
namespace isoberg {

enum class StrainMeasure : std::uint8_t { Lagrangian, Eulerian, Infinitesimal };

struct StrainMeasureInfo {
    StrainMeasure measure;
    std::string_view name;    // as options name it: "lagrangian"
    std::string_view label;   // "Lagrangian"
    std::string_view symbol;  // "E"
    std::string_view formula; // "E = (F^T F - I)/2"
    bool inReferenceFrame;    // false: in the deformed cell's frame
};

inline constexpr std::array<StrainMeasureInfo, 3> strainMeasureTable{{
    {StrainMeasure::Lagrangian, "lagrangian", "Lagrangian", "E", "E = (F^T F - I)/2", true},
    {StrainMeasure::Eulerian, "eulerian", "Eulerian", "e", "e = (I - F^-T F^-1)/2", false},
    {StrainMeasure::Infinitesimal, "infinitesimal", "infinitesimal", "eps", "eps = (F + F^T)/2 - I",
     true},
}};

const StrainMeasureInfo& strainMeasureInfo(StrainMeasure measure);
/// The measure of a name ("lagrangian", "eulerian", "infinitesimal"), without regard to case.
std::optional<StrainMeasure> strainMeasureFromName(std::string_view name);

/// F = A A0^-1.
Eigen::Matrix3d deformationGradient(const Eigen::Matrix3d& A0, const Eigen::Matrix3d& A);

/// The strain tensor of a deformation gradient.
Eigen::Matrix3d strainTensor(const Eigen::Matrix3d& F, StrainMeasure measure);

// The eigenvalues of a symmetric tensor in ascending order, and their unit eigenvectors as the
// columns of `directions`, each turned so that its largest component is positive.
struct PrincipalValues {
    Eigen::Vector3d values;
    Eigen::Matrix3d directions;
};
PrincipalValues principalValues(const Eigen::Matrix3d& tensor);

/// The angles in degrees (0 to 180) between each direction (a column) and the cell vectors (the
/// columns of A): row i holds those of direction i to a, b and c.
Eigen::Matrix3d anglesToCellVectors(const Eigen::Matrix3d& directions, const Eigen::Matrix3d& A);

// A reference cell with what every strain from it reuses.
struct StrainReference {
    CellParameters cell;
    CellCovariance covariance = CellCovariance::Zero();
    Eigen::Matrix3d A0;
    Eigen::Matrix3d inverseA0;
    std::array<Eigen::Matrix3d, cellParameterCount> dA0;
    double V0 = 0.0;
    CellVector dV0;
};

/// The reference of a cell (which must have no cellFault) and its parameters' covariance.
StrainReference strainReference(const CellParameters& cell, const CellCovariance& covariance);

// The strain from the reference to a cell.
struct CellStrain {
    Eigen::Matrix3d F;
    Eigen::Matrix3d tensor;
    PrincipalValues principal;
    Eigen::Vector3d sigmaPrincipal;
    // Row i: the angles of principal direction i to a, b and c of the cell whose frame the
    // measure is in (the reference, or the deformed cell for the Eulerian strain).
    Eigen::Matrix3d anglesToAxes;
    double volumeStrain = 0.0; // V/V0 - 1 = det F - 1
    double sigmaVolumeStrain = 0.0;
};

/// The strain of a cell (which must have no cellFault) with its parameters' covariance. The
/// two cells' parameters are taken as independent; pass zero covariances for a cell that is the
/// reference's own measurement.
CellStrain cellStrain(const StrainReference& reference, const CellParameters& cell,
                      const CellCovariance& covariance, StrainMeasure measure);

} // namespace isoberg
