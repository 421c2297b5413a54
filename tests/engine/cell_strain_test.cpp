#include "engine/cell_strain.h"

#include "support/print_case.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string_view>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double degree = std::numbers::pi / 180.0;

// The metric of a cell, written out here from the dot products of its vectors.
Eigen::Matrix3d metricOf(const CellParameters& p) {
    const double ca = std::cos(p.alpha * degree);
    const double cb = std::cos(p.beta * degree);
    const double cg = std::cos(p.gamma * degree);
    Eigen::Matrix3d G;
    G << p.a * p.a, p.a * p.b * cg, p.a * p.c * cb, p.a * p.b * cg, p.b * p.b, p.b * p.c * ca,
        p.a * p.c * cb, p.b * p.c * ca, p.c * p.c;
    return G;
}

// The eigenvalues of a symmetric matrix by cyclic Jacobi rotations, ascending: an algorithm of
// its own, apart from the engine's.
std::array<double, 3> jacobiEigenvalues(Eigen::Matrix3d m) {
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < 3; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                off += m(p, q) * m(p, q);
            }
        }
        if (off < 1e-40) {
            break;
        }
        for (int p = 0; p < 3; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (m(p, q) == 0.0) {
                    continue;
                }
                const double theta = (m(q, q) - m(p, p)) / (2.0 * m(p, q));
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                Eigen::Matrix3d J = Eigen::Matrix3d::Identity();
                J(p, p) = c;
                J(q, q) = c;
                J(p, q) = s;
                J(q, p) = -s;
                m = J.transpose() * m * J;
            }
        }
    }
    std::array<double, 3> values{m(0, 0), m(1, 1), m(2, 2)};
    std::sort(values.begin(), values.end());
    return values;
}

// The principal Lagrangian and Eulerian strains from the metrics alone: F^T F v = mu v is the
// generalised problem G w = mu G0 w, whose mu are those of L^-1 G L^-T with G0 = L L^T; then
// E = (mu - 1)/2 and e = (1 - 1/mu)/2. No Cartesian frame enters.
std::array<double, 3> principalFromMetrics(const CellParameters& reference,
                                           const CellParameters& cell, StrainMeasure measure) {
    const Eigen::Matrix3d L = Eigen::LLT<Eigen::Matrix3d>(metricOf(reference)).matrixL();
    const Eigen::Matrix3d inverseL = L.inverse();
    std::array<double, 3> mu = jacobiEigenvalues(inverseL * metricOf(cell) * inverseL.transpose());
    for (double& value : mu) {
        value =
            measure == StrainMeasure::Lagrangian ? (value - 1.0) / 2.0 : (1.0 - 1.0 / value) / 2.0;
    }
    return mu;
}

// The cell vectors in the frame Z along c, X along a*, solved here from the dot products: c on
// Z, b in the YZ plane at alpha to c, then a from a.c, a.b and |a| with a positive X part.
Eigen::Matrix3d vectorsInFrame(const CellParameters& p) {
    const Eigen::Vector3d c(0, 0, p.c);
    const Eigen::Vector3d b(0, p.b * std::sin(p.alpha * degree), p.b * std::cos(p.alpha * degree));
    const double az = p.a * std::cos(p.beta * degree);
    const double ay = (p.a * p.b * std::cos(p.gamma * degree) - az * b.z()) / b.y();
    const Eigen::Vector3d a(std::sqrt(p.a * p.a - ay * ay - az * az), ay, az);
    Eigen::Matrix3d A;
    A << a, b, c;
    return A;
}

std::array<double, 3> principalInfinitesimal(const CellParameters& reference,
                                             const CellParameters& cell) {
    const Eigen::Matrix3d F = vectorsInFrame(cell) * vectorsInFrame(reference).inverse();
    return jacobiEigenvalues(0.5 * (F + F.transpose()) - Eigen::Matrix3d::Identity());
}

// A reference cell and a cell of one setting, whose ties the esd's of the Monte Carlo follow.
struct StrainCase {
    std::string_view name;
    std::size_t setting; // the row of cellSettingTable
    CellParameters reference;
    CellParameters cell;
};

std::vector<StrainCase> strainCases() {
    return {
        {"cubic",
         0,
         {11.4545, 11.4545, 11.4545, 90, 90, 90},
         {10.9259, 10.9259, 10.9259, 90, 90, 90}},
        {"tetragonal",
         1,
         {4.17755, 4.17755, 2.66518, 90, 90, 90},
         {3.9859, 3.9859, 2.5806, 90, 90, 90}},
        {"hexagonal",
         2,
         {3.2094, 3.2094, 5.2108, 90, 90, 120},
         {3.1012, 3.1012, 4.9873, 90, 90, 120}},
        {"rhombohedral",
         4,
         {5.128, 5.128, 5.128, 55.28, 55.28, 55.28},
         {5.02, 5.02, 5.02, 56.1, 56.1, 56.1}},
        {"orthorhombic",
         5,
         {4.7535, 10.1943, 5.9807, 90, 90, 90},
         {4.6420, 9.9230, 5.8515, 90, 90, 90}},
        {"monoclinic",
         6,
         {9.746, 8.899, 5.251, 90, 105.63, 90},
         {9.512, 8.771, 5.170, 90, 104.1, 90}},
        {"triclinic",
         9,
         {8.142, 12.785, 7.159, 94.19, 116.61, 87.68},
         {7.981, 12.602, 7.093, 93.42, 116.05, 88.91}},
        {"phase_change", 9, {5.0, 5.0, 5.0, 90, 90, 90}, {5.1, 4.9, 5.05, 91.5, 88.0, 93.0}},
    };
}

class EveryCellPair : public testing::TestWithParam<StrainCase> {};

INSTANTIATE_TEST_SUITE_P(Strains, EveryCellPair, testing::ValuesIn(strainCases()),
                         test::caseName<StrainCase>);

CellStrain strainOf(const StrainCase& c, StrainMeasure measure) {
    return cellStrain(strainReference(c.reference, CellCovariance::Zero()), c.cell,
                      CellCovariance::Zero(), measure);
}

TEST_P(EveryCellPair, PrincipalStrainsAreThoseOfAnIndependentComputation) {
    const StrainCase& c = GetParam();
    for (const StrainMeasure measure : {StrainMeasure::Lagrangian, StrainMeasure::Eulerian}) {
        const std::array<double, 3> expected = principalFromMetrics(c.reference, c.cell, measure);
        const CellStrain strain = strainOf(c, measure);
        for (Eigen::Index i = 0; i < 3; ++i) {
            EXPECT_NEAR(strain.principal.values[i], expected[static_cast<std::size_t>(i)], 1e-9)
                << strainMeasureInfo(measure).name << " " << i;
        }
    }
    const std::array<double, 3> expected = principalInfinitesimal(c.reference, c.cell);
    const CellStrain strain = strainOf(c, StrainMeasure::Infinitesimal);
    for (Eigen::Index i = 0; i < 3; ++i) {
        EXPECT_NEAR(strain.principal.values[i], expected[static_cast<std::size_t>(i)], 1e-9) << i;
    }
}

TEST_P(EveryCellPair, DirectionsAreUnitEigenvectorsOfTheTensor) {
    for (const StrainMeasureInfo& info : strainMeasureTable) {
        const CellStrain strain = strainOf(GetParam(), info.measure);
        const Eigen::Matrix3d& V = strain.principal.directions;
        EXPECT_TRUE((V.transpose() * V).isApprox(Eigen::Matrix3d::Identity(), 1e-12));
        for (Eigen::Index i = 0; i < 3; ++i) {
            const Eigen::Vector3d v = V.col(i);
            EXPECT_LT((strain.tensor * v - strain.principal.values[i] * v).norm(), 1e-14);
            Eigen::Index largest = 0;
            v.cwiseAbs().maxCoeff(&largest);
            EXPECT_GT(v[largest], 0.0);
        }
        EXPECT_LE(strain.principal.values[0], strain.principal.values[1]);
        EXPECT_LE(strain.principal.values[1], strain.principal.values[2]);
        EXPECT_TRUE(strain.tensor.isApprox(strain.tensor.transpose(), 1e-15));
    }
}

// The principal values of E and e do not depend on the frames the cells are placed in: turn
// each cell's vectors by a rotation of its own and the values stand, while E turns with the
// reference's frame and e with the cell's. eps keeps the relative turn of the frames.
TEST_P(EveryCellPair, LagrangianAndEulerianValuesDoNotDependOnTheFrame) {
    const StrainCase& c = GetParam();
    const Eigen::Matrix3d A0 = cellMatrix(c.reference);
    const Eigen::Matrix3d A = cellMatrix(c.cell);
    const Eigen::Matrix3d Q0 =
        Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    const Eigen::Matrix3d Q =
        Eigen::AngleAxisd(-1.9, Eigen::Vector3d(-2, 0.5, 1).normalized()).toRotationMatrix();
    const Eigen::Matrix3d F = deformationGradient(A0, A);
    const Eigen::Matrix3d turned = deformationGradient(Q0 * A0, Q * A);
    for (const StrainMeasure measure : {StrainMeasure::Lagrangian, StrainMeasure::Eulerian}) {
        const Eigen::Matrix3d S = strainTensor(F, measure);
        const Eigen::Matrix3d T = strainTensor(turned, measure);
        const Eigen::Vector3d values = principalValues(S).values;
        const Eigen::Vector3d turnedValues = principalValues(T).values;
        EXPECT_LT((values - turnedValues).cwiseAbs().maxCoeff(), 1e-13);
        const Eigen::Matrix3d& R = measure == StrainMeasure::Lagrangian ? Q0 : Q;
        EXPECT_LT((T - R * S * R.transpose()).cwiseAbs().maxCoeff(), 1e-13);
    }
    // The same turn of both frames turns eps and keeps its values; different turns do not.
    const Eigen::Matrix3d both = deformationGradient(Q0 * A0, Q0 * A);
    const Eigen::Vector3d eps =
        principalValues(strainTensor(F, StrainMeasure::Infinitesimal)).values;
    EXPECT_LT((principalValues(strainTensor(both, StrainMeasure::Infinitesimal)).values - eps)
                  .cwiseAbs()
                  .maxCoeff(),
              1e-13);
    EXPECT_GT((principalValues(strainTensor(turned, StrainMeasure::Infinitesimal)).values - eps)
                  .cwiseAbs()
                  .maxCoeff(),
              1e-3);
}

// Draws cells about the reference and the cell with their esd's and compares the spread of each
// principal strain (and of V/V0 - 1) with its first-order esd.
TEST_P(EveryCellPair, EsdsAreTheMonteCarloSpread) {
    const StrainCase& c = GetParam();
    // Esd's of a few parts in 10^5 of the edges and a hundredth of a degree, on every parameter
    // the cells' setting leaves free.
    const CellSetting& used = cellSettingTable.at(c.setting);
    const auto esdOf = [&](const CellParameters& p) {
        CellParameters esd{3e-5 * p.a, 4e-5 * p.b, 5e-5 * p.c, 0.01, 0.015, 0.02};
        for (const CellParameter parameter : allCellParameters) {
            if (tieOf(used, parameter) != CellTie::Free) {
                cellParameterOf(esd, parameter) = 0.0;
            }
        }
        return esd;
    };
    const CellParameters referenceEsd = esdOf(c.reference);
    const CellParameters cellEsd = esdOf(c.cell);
    for (const StrainMeasureInfo& info : strainMeasureTable) {
        const CellStrain strain =
            cellStrain(strainReference(c.reference, cellCovariance(referenceEsd, used)), c.cell,
                       cellCovariance(cellEsd, used), info.measure);
        std::mt19937_64 random(7);
        std::normal_distribution<double> normal;
        const auto draw = [&](const CellParameters& p, const CellParameters& esd) {
            CellParameters drawn = p;
            for (const CellParameter parameter : allCellParameters) {
                cellParameterOf(drawn, parameter) +=
                    normal(random) * cellParameterOf(esd, parameter);
            }
            return withTies(drawn, used);
        };
        // The spread's own error is 1/sqrt(2 draws), 0.8% here, a quarter of the tolerance; more
        // draws cost the sanitizer build a minute and a half of the suite.
        constexpr int draws = 8000;
        Eigen::Vector4d sum = Eigen::Vector4d::Zero();
        Eigen::Vector4d sumOfSquares = Eigen::Vector4d::Zero();
        for (int k = 0; k < draws; ++k) {
            const CellParameters reference = draw(c.reference, referenceEsd);
            const CellParameters cell = draw(c.cell, cellEsd);
            const CellStrain drawn = cellStrain(strainReference(reference, CellCovariance::Zero()),
                                                cell, CellCovariance::Zero(), info.measure);
            Eigen::Vector4d x;
            x << drawn.principal.values, cellVolume(cell) / cellVolume(reference) - 1.0;
            sum += x;
            sumOfSquares += x.cwiseAbs2();
        }
        const Eigen::Vector4d mean = sum / draws;
        const Eigen::Vector4d spread =
            ((sumOfSquares - draws * mean.cwiseAbs2()) / (draws - 1)).cwiseSqrt();
        Eigen::Vector4d sigma;
        sigma << strain.sigmaPrincipal, strain.sigmaVolumeStrain;
        for (Eigen::Index i = 0; i < 4; ++i) {
            EXPECT_NEAR(sigma[i] / spread[i], 1.0, 0.03) << info.name << " " << i;
        }
    }
}

// A uniaxial stretch lambda along c: E33 = (lambda^2 - 1)/2, e33 = (1 - lambda^-2)/2 (its
// quadratic term of the opposite sign to E's: e = u - 3u^2/2 + ... where E = u + u^2/2) and
// eps33 = lambda - 1, the other components 0.
TEST(CellStrain, UniaxialStretchHasTheClosedForms) {
    for (const double lambda : {0.9, 0.97, 1.02, 1.2}) {
        const CellParameters reference{5.0, 5.0, 4.0, 90, 90, 90};
        const CellParameters cell{5.0, 5.0, 4.0 * lambda, 90, 90, 90};
        const StrainReference from = strainReference(reference, CellCovariance::Zero());
        const auto tensor = [&](StrainMeasure measure) {
            return cellStrain(from, cell, CellCovariance::Zero(), measure).tensor;
        };
        Eigen::Matrix3d expected = Eigen::Matrix3d::Zero();
        expected(2, 2) = (lambda * lambda - 1.0) / 2.0;
        EXPECT_LT((tensor(StrainMeasure::Lagrangian) - expected).cwiseAbs().maxCoeff(), 1e-15);
        expected(2, 2) = (1.0 - 1.0 / (lambda * lambda)) / 2.0;
        EXPECT_LT((tensor(StrainMeasure::Eulerian) - expected).cwiseAbs().maxCoeff(), 1e-15);
        expected(2, 2) = lambda - 1.0;
        EXPECT_LT((tensor(StrainMeasure::Infinitesimal) - expected).cwiseAbs().maxCoeff(), 1e-15);
        const double u = lambda - 1.0;
        EXPECT_NEAR(tensor(StrainMeasure::Eulerian)(2, 2), u - 1.5 * u * u,
                    3.0 * std::pow(std::abs(u), 3));
    }
}

// The largest compression of a cell squeezed most along b lies along b, at 0 degrees to it and
// 90 to a and c; the reference is unstrained, exactly.
TEST(CellStrain, DirectionsPointAlongTheAxesOfAnOrthorhombicCell) {
    const CellParameters reference{4.7535, 10.1943, 5.9807, 90, 90, 90};
    const StrainReference from = strainReference(reference, CellCovariance::Zero());
    const CellStrain strain = cellStrain(from, {4.70, 9.90, 5.95, 90, 90, 90},
                                         CellCovariance::Zero(), StrainMeasure::Lagrangian);
    EXPECT_EQ(strain.principal.directions.col(0), Eigen::Vector3d(0, 1, 0));
    EXPECT_NEAR(strain.anglesToAxes(0, 0), 90.0, 1e-12);
    EXPECT_NEAR(strain.anglesToAxes(0, 1), 0.0, 1e-12);
    EXPECT_NEAR(strain.anglesToAxes(0, 2), 90.0, 1e-12);
    const CellStrain none =
        cellStrain(from, reference, CellCovariance::Zero(), StrainMeasure::Eulerian);
    EXPECT_EQ(none.tensor, Eigen::Matrix3d::Zero());
    EXPECT_EQ(none.volumeStrain, 0.0);
}

TEST(StrainMeasures, NamesReadBack) {
    for (const StrainMeasureInfo& info : strainMeasureTable) {
        EXPECT_EQ(strainMeasureFromName(info.name), info.measure);
        EXPECT_EQ(&strainMeasureInfo(info.measure), &info);
    }
    EXPECT_EQ(strainMeasureFromName("Eulerian"), StrainMeasure::Eulerian);
    EXPECT_FALSE(strainMeasureFromName("green"));
}

} // namespace
} // namespace isoberg
