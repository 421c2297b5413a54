#include "engine/unit_cell.h"

#include "support/print_case.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string_view>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double degree = std::numbers::pi / 180.0;

// The volume as the tests compute it: the square root of the metric's determinant, from the
// dot products of the cell vectors written out here.
double metricVolume(const CellParameters& p) {
    const double ca = std::cos(p.alpha * degree);
    const double cb = std::cos(p.beta * degree);
    const double cg = std::cos(p.gamma * degree);
    Eigen::Matrix3d G;
    G << p.a * p.a, p.a * p.b * cg, p.a * p.c * cb, p.a * p.b * cg, p.b * p.b, p.b * p.c * ca,
        p.a * p.c * cb, p.b * p.c * ca, p.c * p.c;
    return std::sqrt(G.determinant());
}

const CellSetting& setting(CrystalSystem system, std::string_view axes = "") {
    for (const CellSetting& row : cellSettingTable) {
        if (row.system == system && (axes.empty() || row.axes == axes)) {
            return row;
        }
    }
    throw std::logic_error("no such setting");
}

// A cell of each setting, its closed-form volume and the closed-form esd of that volume from the
// esd's of the free parameters.
struct VolumeCase {
    std::string_view name;
    const CellSetting* setting;
    CellParameters cell;
    CellParameters esd;
    std::function<double(const CellParameters&)> volume;
    std::function<double(const CellParameters&, const CellParameters&)> sigma;
};

double hypot3(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

std::vector<VolumeCase> volumeCases() {
    const double root3over2 = std::sqrt(3.0) / 2.0;
    return {
        {"cubic",
         &setting(CrystalSystem::Cubic),
         {11.4545, 11.4545, 11.4545, 90, 90, 90},
         {0.0008, 0, 0, 0, 0, 0},
         [](const CellParameters& p) { return p.a * p.a * p.a; },
         [](const CellParameters& p, const CellParameters& s) { return 3 * p.a * p.a * s.a; }},
        {"tetragonal",
         &setting(CrystalSystem::Tetragonal),
         {4.17755, 4.17755, 2.66518, 90, 90, 90},
         {0.00016, 0, 0.00034, 0, 0, 0},
         [](const CellParameters& p) { return p.a * p.a * p.c; },
         [](const CellParameters& p, const CellParameters& s) {
             return std::hypot(2 * p.a * p.c * s.a, p.a * p.a * s.c);
         }},
        {"hexagonal",
         &setting(CrystalSystem::Hexagonal),
         {3.2094, 3.2094, 5.2108, 90, 90, 120},
         {0.0003, 0, 0.0005, 0, 0, 0},
         [=](const CellParameters& p) { return root3over2 * p.a * p.a * p.c; },
         [=](const CellParameters& p, const CellParameters& s) {
             return root3over2 * std::hypot(2 * p.a * p.c * s.a, p.a * p.a * s.c);
         }},
        {"trigonal_hexagonal_axes",
         &setting(CrystalSystem::Trigonal, "hexagonal axes"),
         {4.9134, 4.9134, 5.4052, 90, 90, 120},
         {0.0002, 0, 0.0004, 0, 0, 0},
         [=](const CellParameters& p) { return root3over2 * p.a * p.a * p.c; },
         [=](const CellParameters& p, const CellParameters& s) {
             return root3over2 * std::hypot(2 * p.a * p.c * s.a, p.a * p.a * s.c);
         }},
        {"trigonal_rhombohedral_axes",
         &setting(CrystalSystem::Trigonal, "rhombohedral axes"),
         {5.128, 5.128, 5.128, 55.28, 55.28, 55.28},
         {0.001, 0, 0, 0.02, 0, 0},
         [](const CellParameters& p) {
             const double c = std::cos(p.alpha * degree);
             return p.a * p.a * p.a * std::sqrt(1 - 3 * c * c + 2 * c * c * c);
         },
         [](const CellParameters& p, const CellParameters& s) {
             const double c = std::cos(p.alpha * degree);
             const double f = std::sqrt(1 - 3 * c * c + 2 * c * c * c);
             const double dfdAlpha = 3 * c * std::sin(p.alpha * degree) * (1 - c) / f * degree;
             return std::hypot(3 * p.a * p.a * f * s.a, p.a * p.a * p.a * dfdAlpha * s.alpha);
         }},
        {"orthorhombic",
         &setting(CrystalSystem::Orthorhombic),
         {4.7535, 10.1943, 5.9807, 90, 90, 90},
         {0.0004, 0.0009, 0.0005, 0, 0, 0},
         [](const CellParameters& p) { return p.a * p.b * p.c; },
         [](const CellParameters& p, const CellParameters& s) {
             return p.a * p.b * p.c * hypot3(s.a / p.a, s.b / p.b, s.c / p.c);
         }},
        {"monoclinic_unique_b",
         &setting(CrystalSystem::Monoclinic, "unique axis b"),
         {9.746, 8.899, 5.251, 90, 105.63, 90},
         {0.002, 0.001, 0.001, 0, 0.02, 0},
         [](const CellParameters& p) { return p.a * p.b * p.c * std::sin(p.beta * degree); },
         [](const CellParameters& p, const CellParameters& s) {
             const double V = p.a * p.b * p.c * std::sin(p.beta * degree);
             return V * std::sqrt(std::pow(hypot3(s.a / p.a, s.b / p.b, s.c / p.c), 2) +
                                  std::pow(s.beta * degree / std::tan(p.beta * degree), 2));
         }},
        {"monoclinic_unique_c",
         &setting(CrystalSystem::Monoclinic, "unique axis c"),
         {5.251, 9.746, 8.899, 90, 90, 98.2},
         {0.001, 0.002, 0.001, 0, 0, 0.03},
         [](const CellParameters& p) { return p.a * p.b * p.c * std::sin(p.gamma * degree); },
         [](const CellParameters& p, const CellParameters& s) {
             const double V = p.a * p.b * p.c * std::sin(p.gamma * degree);
             return V * std::sqrt(std::pow(hypot3(s.a / p.a, s.b / p.b, s.c / p.c), 2) +
                                  std::pow(s.gamma * degree / std::tan(p.gamma * degree), 2));
         }},
        {"monoclinic_unique_a",
         &setting(CrystalSystem::Monoclinic, "unique axis a"),
         {8.899, 5.251, 9.746, 93.4, 90, 90},
         {0.001, 0.001, 0.002, 0.05, 0, 0},
         [](const CellParameters& p) { return p.a * p.b * p.c * std::sin(p.alpha * degree); },
         [](const CellParameters& p, const CellParameters& s) {
             const double V = p.a * p.b * p.c * std::sin(p.alpha * degree);
             return V * std::sqrt(std::pow(hypot3(s.a / p.a, s.b / p.b, s.c / p.c), 2) +
                                  std::pow(s.alpha * degree / std::tan(p.alpha * degree), 2));
         }},
        // Albite: the general cell, whose esd the test propagates by central differences of its
        // own volume.
        {"triclinic",
         &setting(CrystalSystem::Triclinic),
         {8.142, 12.785, 7.159, 94.19, 116.61, 87.68},
         {0.002, 0.003, 0.002, 0.02, 0.02, 0.02},
         metricVolume,
         [](const CellParameters& p, const CellParameters& s) {
             double variance = 0.0;
             for (const CellParameter parameter : allCellParameters) {
                 const double h = 1e-6 * cellParameterOf(p, parameter);
                 CellParameters up = p;
                 CellParameters down = p;
                 cellParameterOf(up, parameter) += h;
                 cellParameterOf(down, parameter) -= h;
                 const double dV = (metricVolume(up) - metricVolume(down)) / (2 * h);
                 variance += std::pow(dV * cellParameterOf(s, parameter), 2);
             }
             return std::sqrt(variance);
         }},
    };
}

class EverySetting : public testing::TestWithParam<VolumeCase> {};

INSTANTIATE_TEST_SUITE_P(Cells, EverySetting, testing::ValuesIn(volumeCases()),
                         test::caseName<VolumeCase>);

TEST_P(EverySetting, VolumeIsTheClosedForm) {
    const VolumeCase& c = GetParam();
    ASSERT_FALSE(cellFault(c.cell));
    EXPECT_NEAR(cellVolume(c.cell), c.volume(c.cell), 1e-13 * c.volume(c.cell));
    EXPECT_NEAR(cellVolume(c.cell), metricVolume(c.cell), 1e-12 * c.volume(c.cell));
    EXPECT_NEAR(cellMatrix(c.cell).determinant(), c.volume(c.cell), 1e-12 * c.volume(c.cell));
}

TEST_P(EverySetting, VolumeEsdIsTheClosedForm) {
    const VolumeCase& c = GetParam();
    const double sigma =
        propagatedSigma(cellVolumeGradient(c.cell), cellCovariance(c.esd, *c.setting));
    EXPECT_NEAR(sigma, c.sigma(c.cell, c.esd), 1e-7 * c.sigma(c.cell, c.esd));
}

// The esd against the spread of the volumes of cells drawn about the cell: each free parameter
// normal with its esd, the tied ones following, and the volume the test's own.
TEST_P(EverySetting, VolumeEsdIsTheMonteCarloSpread) {
    const VolumeCase& c = GetParam();
    std::mt19937_64 random(20260101);
    std::normal_distribution<double> normal;
    constexpr int draws = 40000;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (int k = 0; k < draws; ++k) {
        CellParameters drawn = c.cell;
        for (const CellParameter parameter : allCellParameters) {
            if (tieOf(*c.setting, parameter) == CellTie::Free) {
                cellParameterOf(drawn, parameter) +=
                    normal(random) * cellParameterOf(c.esd, parameter);
            }
        }
        const double V = metricVolume(withTies(drawn, *c.setting));
        sum += V;
        sumOfSquares += V * V;
    }
    const double mean = sum / draws;
    const double spread = std::sqrt((sumOfSquares - draws * mean * mean) / (draws - 1));
    const double sigma =
        propagatedSigma(cellVolumeGradient(c.cell), cellCovariance(c.esd, *c.setting));
    EXPECT_NEAR(sigma / spread, 1.0, 0.02);
}

// The cell vectors as the matrix's columns: their lengths are the edges, the angles between
// them the cell's, c lies along Z and a* (normal to b and c) along X, and the set is right-handed.
TEST_P(EverySetting, MatrixHoldsTheCellVectorsInTheStatedFrame) {
    const CellParameters& p = GetParam().cell;
    const Eigen::Matrix3d A = cellMatrix(p);
    const auto angle = [](const Eigen::Vector3d& u, const Eigen::Vector3d& v) {
        return std::acos(u.dot(v) / (u.norm() * v.norm())) / degree;
    };
    EXPECT_NEAR(A.col(0).norm(), p.a, 1e-13 * p.a);
    EXPECT_NEAR(A.col(1).norm(), p.b, 1e-13 * p.b);
    EXPECT_NEAR(A.col(2).norm(), p.c, 1e-13 * p.c);
    EXPECT_NEAR(angle(A.col(1), A.col(2)), p.alpha, 1e-10);
    EXPECT_NEAR(angle(A.col(0), A.col(2)), p.beta, 1e-10);
    EXPECT_NEAR(angle(A.col(0), A.col(1)), p.gamma, 1e-10);
    EXPECT_EQ(A(0, 2), 0.0);
    EXPECT_EQ(A(1, 2), 0.0);
    EXPECT_GT(A(2, 2), 0.0);
    const Eigen::Vector3d aStar = A.col(1).cross(A.col(2));
    EXPECT_NEAR(aStar.y(), 0.0, 1e-13 * aStar.norm());
    EXPECT_NEAR(aStar.z(), 0.0, 1e-13 * aStar.norm());
    EXPECT_GT(aStar.x(), 0.0);
    EXPECT_GT(A.determinant(), 0.0);
    EXPECT_TRUE((A.transpose() * A).isApprox(cellMetric(p), 1e-13));
}

// The analytic gradients against central differences of the functions they differentiate.
TEST_P(EverySetting, GradientsAreThoseOfTheVolumeMatrixAndSpacing) {
    const CellParameters& p = GetParam().cell;
    const std::array<Eigen::Matrix3d, cellParameterCount> dA = cellMatrixGradient(p);
    const CellVector dV = cellVolumeGradient(p);
    const Eigen::Vector3d hkl(1, -2, 3);
    const CellVector dd = dSpacingGradient(p, hkl);
    for (const CellParameter parameter : allCellParameters) {
        const auto k = static_cast<std::size_t>(parameter);
        const double h = 1e-6 * cellParameterOf(p, parameter);
        CellParameters up = p;
        CellParameters down = p;
        cellParameterOf(up, parameter) += h;
        cellParameterOf(down, parameter) -= h;
        const Eigen::Matrix3d dANumeric = (cellMatrix(up) - cellMatrix(down)) / (2 * h);
        EXPECT_LT((dA[k] - dANumeric).norm(), 1e-7 * std::max(1.0, dANumeric.norm()))
            << cellParameterName(parameter);
        EXPECT_NEAR(dV[static_cast<Eigen::Index>(k)],
                    (metricVolume(up) - metricVolume(down)) / (2 * h),
                    1e-6 * std::max(1.0, std::abs(dV[static_cast<Eigen::Index>(k)])))
            << cellParameterName(parameter);
        EXPECT_NEAR(dd[static_cast<Eigen::Index>(k)],
                    (dSpacing(up, hkl) - dSpacing(down, hkl)) / (2 * h), 1e-8)
            << cellParameterName(parameter);
    }
}

// d(hkl) against the systems' closed forms of 1/d^2.
TEST(DSpacing, IsTheClosedFormOfEachSystem) {
    const CellParameters cubic{4.0786, 4.0786, 4.0786, 90, 90, 90};
    EXPECT_NEAR(dSpacing(cubic, {1, 1, 1}), 4.0786 / std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(dSpacing(cubic, {2, 0, 0}), 4.0786 / 2, 1e-14);
    const CellParameters hexagonal{3.2094, 3.2094, 5.2108, 90, 90, 120};
    for (const auto& [h, k, l] : {std::array{1, 0, 0}, std::array{1, 0, 1}, std::array{1, 1, 2}}) {
        const double inverseSquare =
            4.0 / 3.0 * (h * h + h * k + k * k) / (3.2094 * 3.2094) + l * l / (5.2108 * 5.2108);
        EXPECT_NEAR(dSpacing(hexagonal, Eigen::Vector3d(h, k, l)), 1 / std::sqrt(inverseSquare),
                    1e-13);
    }
    const CellParameters monoclinic{9.746, 8.899, 5.251, 90, 105.63, 90};
    const double s = std::sin(105.63 * degree);
    const double c = std::cos(105.63 * degree);
    for (const auto& [h, k, l] : {std::array{1, 1, 0}, std::array{2, 2, 1}, std::array{-3, 1, 1}}) {
        const double inverseSquare = (h * h / (9.746 * 9.746) + k * k * s * s / (8.899 * 8.899) +
                                      l * l / (5.251 * 5.251) - 2.0 * h * l * c / (9.746 * 5.251)) /
                                     (s * s);
        EXPECT_NEAR(dSpacing(monoclinic, Eigen::Vector3d(h, k, l)), 1 / std::sqrt(inverseSquare),
                    1e-13);
    }
    EXPECT_TRUE(std::isnan(dSpacing(cubic, {0, 0, 0})));
}

struct FaultCase {
    std::string_view name;
    CellParameters cell;
    std::optional<CellFault> fault;
};

class Faults : public testing::TestWithParam<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cells, Faults,
    testing::Values(FaultCase{"a_cell", {4, 5, 6, 80, 95, 100}, std::nullopt},
                    FaultCase{"edge_zero",
                              {4, 0, 6, 90, 90, 90},
                              CellFault{CellFaultKind::EdgeNotAbove0, CellParameter::B}},
                    FaultCase{"edge_negative",
                              {4, 5, -6, 90, 90, 90},
                              CellFault{CellFaultKind::EdgeNotAbove0, CellParameter::C}},
                    FaultCase{"angle_zero",
                              {4, 5, 6, 0, 90, 90},
                              CellFault{CellFaultKind::AngleOutside, CellParameter::Alpha}},
                    FaultCase{"angle_180",
                              {4, 5, 6, 90, 180, 90},
                              CellFault{CellFaultKind::AngleOutside, CellParameter::Beta}},
                    FaultCase{"angle_beyond",
                              {4, 5, 6, 90, 90, 200},
                              CellFault{CellFaultKind::AngleOutside, CellParameter::Gamma}},
                    FaultCase{"angle_negative",
                              {4, 5, 6, -30, 90, 90},
                              CellFault{CellFaultKind::AngleOutside, CellParameter::Alpha}},
                    FaultCase{"not_finite",
                              {4, std::nan(""), 6, 90, 90, 90},
                              CellFault{CellFaultKind::NotFinite, CellParameter::B}},
                    // One angle beyond the sum of the others, and three that make a flat cell.
                    FaultCase{"open_angles",
                              {4, 5, 6, 30, 40, 100},
                              CellFault{CellFaultKind::NoVolume, CellParameter::Gamma}},
                    FaultCase{"flat",
                              {4, 5, 6, 120, 120, 120},
                              CellFault{CellFaultKind::NoVolume, CellParameter::Alpha}},
                    FaultCase{"beyond_360",
                              {4, 5, 6, 130, 125, 120},
                              CellFault{CellFaultKind::NoVolume, CellParameter::Alpha}}),
    test::caseName<FaultCase>);

TEST_P(Faults, AreFoundAndBlameTheirParameter) {
    const FaultCase& c = GetParam();
    const auto fault = cellFault(c.cell);
    ASSERT_EQ(fault.has_value(), c.fault.has_value());
    if (fault) {
        EXPECT_EQ(fault->kind, c.fault->kind);
        EXPECT_EQ(fault->parameter, c.fault->parameter);
        EXPECT_TRUE(std::isnan(cellVolume(c.cell)));
    } else {
        EXPECT_GT(cellVolume(c.cell), 0.0);
    }
}

struct TieCase {
    std::string_view name;
    CrystalSystem system;
    std::string_view axes;
    CellParameters cell;
    CellParameters esd;
    std::optional<CellParameter> broken;
};

class Ties : public testing::TestWithParam<TieCase> {};

constexpr CellParameters exact{0, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cells, Ties,
    testing::Values(
        TieCase{"cubic_held", CrystalSystem::Cubic, "", {5, 5, 5, 90, 90, 90}, exact, std::nullopt},
        TieCase{"cubic_b",
                CrystalSystem::Cubic,
                "",
                {5, 5.001, 5, 90, 90, 90},
                exact,
                CellParameter::B},
        // Within 3 esd's of the difference (0.001 sqrt(2)) b stands for a.
        TieCase{"cubic_b_within_esds",
                CrystalSystem::Cubic,
                "",
                {5, 5.004, 5, 90, 90, 90},
                {0.001, 0.001, 0, 0, 0, 0},
                std::nullopt},
        TieCase{"cubic_b_beyond_esds",
                CrystalSystem::Cubic,
                "",
                {5, 5.0043, 5, 90, 90, 90},
                {0.001, 0.001, 0, 0, 0, 0},
                CellParameter::B},
        TieCase{"tetragonal_gamma",
                CrystalSystem::Tetragonal,
                "",
                {4, 4, 3, 90, 90, 120},
                exact,
                CellParameter::Gamma},
        TieCase{"hexagonal_held",
                CrystalSystem::Hexagonal,
                "",
                {4, 4, 3, 90, 90, 120},
                exact,
                std::nullopt},
        TieCase{"hexagonal_gamma_90",
                CrystalSystem::Hexagonal,
                "",
                {4, 4, 3, 90, 90, 90},
                exact,
                CellParameter::Gamma},
        TieCase{"rhombohedral_held",
                CrystalSystem::Trigonal,
                "rhombohedral axes",
                {5, 5, 5, 55, 55, 55},
                exact,
                std::nullopt},
        TieCase{"rhombohedral_beta",
                CrystalSystem::Trigonal,
                "rhombohedral axes",
                {5, 5, 5, 55, 56, 55},
                exact,
                CellParameter::Beta},
        TieCase{"orthorhombic_alpha",
                CrystalSystem::Orthorhombic,
                "",
                {4, 5, 6, 90.1, 90, 90},
                exact,
                CellParameter::Alpha},
        TieCase{"orthorhombic_alpha_within_esd",
                CrystalSystem::Orthorhombic,
                "",
                {4, 5, 6, 90.1, 90, 90},
                {0, 0, 0, 0.05, 0, 0},
                std::nullopt},
        TieCase{"monoclinic_held",
                CrystalSystem::Monoclinic,
                "unique axis b",
                {4, 5, 6, 90, 101, 90},
                exact,
                std::nullopt},
        TieCase{"monoclinic_gamma",
                CrystalSystem::Monoclinic,
                "unique axis b",
                {4, 5, 6, 90, 101, 91},
                exact,
                CellParameter::Gamma},
        TieCase{"triclinic_anything",
                CrystalSystem::Triclinic,
                "",
                {4, 5, 6, 80, 101, 91},
                exact,
                std::nullopt}),
    test::caseName<TieCase>);

TEST_P(Ties, AreHeldOrBroken) {
    const TieCase& c = GetParam();
    const CellSetting& s = setting(c.system, c.axes);
    EXPECT_EQ(brokenTie(c.cell, c.esd, s), c.broken);
    // The tied cell holds every tie whatever the values it came from.
    EXPECT_FALSE(brokenTie(withTies(c.cell, s), exact, s));
}

// A tied edge moves with the one it equals: the covariance of a cubic cell's three edges is
// sigma_a^2 in every entry, and nothing of the angles.
TEST(CellCovariance, TiedParametersMoveTogether) {
    const CellCovariance cubic =
        cellCovariance({0.002, 0.5, 0.5, 0.5, 0.5, 0.5}, setting(CrystalSystem::Cubic));
    CellCovariance expected = CellCovariance::Zero();
    expected.topLeftCorner<3, 3>().setConstant(0.002 * 0.002);
    EXPECT_TRUE(cubic.isApprox(expected, 1e-15));
    const CellCovariance rhombohedral = cellCovariance(
        {0.002, 0, 0, 0.03, 0, 0}, setting(CrystalSystem::Trigonal, "rhombohedral axes"));
    EXPECT_DOUBLE_EQ(rhombohedral(3, 5), 0.03 * 0.03);
    EXPECT_DOUBLE_EQ(rhombohedral(1, 2), 0.002 * 0.002);
    EXPECT_EQ(rhombohedral(0, 3), 0.0);
}

TEST(CrystalSystems, NamesReadBackWithoutRegardToCase) {
    for (std::size_t i = 0; i < crystalSystemCount; ++i) {
        const auto system = static_cast<CrystalSystem>(i);
        EXPECT_EQ(crystalSystemFromName(crystalSystemName(system)), system);
        EXPECT_EQ(usualSetting(system).system, system);
    }
    EXPECT_EQ(crystalSystemFromName("Hexagonal"), CrystalSystem::Hexagonal);
    EXPECT_FALSE(crystalSystemFromName("cubo"));
    EXPECT_EQ(usualSetting(CrystalSystem::Trigonal).axes, "hexagonal axes");
    EXPECT_EQ(usualSetting(CrystalSystem::Monoclinic).axes, "unique axis b");
}

} // namespace
} // namespace isoberg
