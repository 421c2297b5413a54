#include "engine/cell_strain.h"

#include "engine/names.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace isoberg {

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// The inverse of a lower triangular cell matrix.
Eigen::Matrix3d inverseOfCellMatrix(const Eigen::Matrix3d& A) {
    return A.triangularView<Eigen::Lower>().solve(Eigen::Matrix3d::Identity());
}

} // namespace

const StrainMeasureInfo& strainMeasureInfo(StrainMeasure measure) {
    return strainMeasureTable[static_cast<std::size_t>(measure)];
}

std::optional<StrainMeasure> strainMeasureFromName(std::string_view name) {
    for (const StrainMeasureInfo& info : strainMeasureTable) {
        if (sameNameIgnoringCase(info.name, name)) {
            return info.measure;
        }
    }
    return std::nullopt;
}

Eigen::Matrix3d deformationGradient(const Eigen::Matrix3d& A0, const Eigen::Matrix3d& A) {
    return A * A0.inverse();
}

Eigen::Matrix3d strainTensor(const Eigen::Matrix3d& F, StrainMeasure measure) {
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    switch (measure) {
    case StrainMeasure::Lagrangian:
        return 0.5 * (F.transpose() * F - I);
    case StrainMeasure::Eulerian: {
        const Eigen::Matrix3d H = F.inverse();
        return 0.5 * (I - H.transpose() * H);
    }
    case StrainMeasure::Infinitesimal:
        break;
    }
    return 0.5 * (F + F.transpose()) - I;
}

PrincipalValues principalValues(const Eigen::Matrix3d& tensor) {
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(tensor);
    PrincipalValues principal{solver.eigenvalues(), solver.eigenvectors()};
    for (Eigen::Index j = 0; j < 3; ++j) {
        Eigen::Index largest = 0;
        principal.directions.col(j).cwiseAbs().maxCoeff(&largest);
        if (principal.directions(largest, j) < 0.0) {
            principal.directions.col(j) *= -1.0;
        }
    }
    // Components of exactly 0 without a sign, whichever way their direction was turned.
    principal.directions.array() += 0.0;
    return principal;
}

Eigen::Matrix3d anglesToCellVectors(const Eigen::Matrix3d& directions, const Eigen::Matrix3d& A) {
    Eigen::Matrix3d angles;
    for (Eigen::Index i = 0; i < 3; ++i) {
        for (Eigen::Index j = 0; j < 3; ++j) {
            const double cosine =
                directions.col(i).dot(A.col(j)) / (directions.col(i).norm() * A.col(j).norm());
            angles(i, j) = std::acos(std::clamp(cosine, -1.0, 1.0)) * degreesPerRadian;
        }
    }
    return angles;
}

StrainReference strainReference(const CellParameters& cell, const CellCovariance& covariance) {
    StrainReference reference;
    reference.cell = cell;
    reference.covariance = covariance;
    reference.A0 = cellMatrix(cell);
    reference.inverseA0 = inverseOfCellMatrix(reference.A0);
    reference.dA0 = cellMatrixGradient(cell);
    reference.V0 = cellVolume(cell);
    reference.dV0 = cellVolumeGradient(cell);
    return reference;
}

CellStrain cellStrain(const StrainReference& reference, const CellParameters& cell,
                      const CellCovariance& covariance, StrainMeasure measure) {
    const Eigen::Matrix3d A = cellMatrix(cell);
    const Eigen::Matrix3d inverseA = inverseOfCellMatrix(A);
    const std::array<Eigen::Matrix3d, cellParameterCount> dA = cellMatrixGradient(cell);
    CellStrain strain;
    // A cell equal to the reference is unstrained, without the rounding of A A0^-1.
    strain.F = cellVectorOf(cell) == cellVectorOf(reference.cell)
                   ? Eigen::Matrix3d::Identity()
                   : Eigen::Matrix3d(A * reference.inverseA0);
    strain.tensor = strainTensor(strain.F, measure);
    strain.principal = principalValues(strain.tensor);
    const StrainMeasureInfo& info = strainMeasureInfo(measure);
    strain.anglesToAxes =
        anglesToCellVectors(strain.principal.directions, info.inReferenceFrame ? reference.A0 : A);

    // d(lambda_i)/dp = v_i^T (dS/dp) v_i for each principal value, with
    //   E:   v.dE v   =  (F v).(dF v),   dF = dA A0^-1 (cell), -F dA0 A0^-1 (reference);
    //   e:   v.de v   = -(H v).(dH v),   H = F^-1, dH = dA0 A^-1 (reference), -H dA A^-1 (cell);
    //   eps: v.deps v =  v.(dF v).
    const Eigen::Matrix3d H = reference.A0 * inverseA;
    Eigen::Matrix<double, 3, cellParameterCount> byCell;
    Eigen::Matrix<double, 3, cellParameterCount> byReference;
    for (Eigen::Index i = 0; i < 3; ++i) {
        const Eigen::Vector3d v = strain.principal.directions.col(i);
        const Eigen::Vector3d Fv = strain.F * v;
        const Eigen::Vector3d Hv = H * v;
        const Eigen::Vector3d inverseA0V = reference.inverseA0 * v;
        const Eigen::Vector3d inverseAV = inverseA * v;
        for (std::size_t k = 0; k < cellParameterCount; ++k) {
            const auto p = static_cast<Eigen::Index>(k);
            switch (measure) {
            case StrainMeasure::Lagrangian:
                byCell(i, p) = Fv.dot(dA[k] * inverseA0V);
                byReference(i, p) = -Fv.dot(strain.F * (reference.dA0[k] * inverseA0V));
                break;
            case StrainMeasure::Eulerian:
                byCell(i, p) = Hv.dot(H * (dA[k] * inverseAV));
                byReference(i, p) = -Hv.dot(reference.dA0[k] * inverseAV);
                break;
            case StrainMeasure::Infinitesimal:
                byCell(i, p) = v.dot(dA[k] * inverseA0V);
                byReference(i, p) = -v.dot(strain.F * (reference.dA0[k] * inverseA0V));
                break;
            }
        }
    }
    const Eigen::Matrix3d variance = byCell * covariance * byCell.transpose() +
                                     byReference * reference.covariance * byReference.transpose();
    strain.sigmaPrincipal = variance.diagonal().cwiseMax(0.0).cwiseSqrt();

    const double ratio = strain.F.determinant();
    strain.volumeStrain = ratio - 1.0;
    strain.sigmaVolumeStrain =
        std::hypot(propagatedSigma(cellVolumeGradient(cell), covariance) / reference.V0,
                   ratio * propagatedSigma(reference.dV0, reference.covariance) / reference.V0);
    return strain;
}

} // namespace isoberg
