#include "fit/axial_data.h"
#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "support/csv_columns.h"

#include <Eigen/Dense>
#include <boost/math/tools/toms748_solve.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Axial equations of state: a cell edge fitted as l^3, against the volume fit of the same cubes
// and against a weighted fit of l^3 written here apart from the library.
namespace isoberg {
namespace {

using test::withoutColumns;

std::string fileText(const std::string& name) {
    std::ifstream file(std::string(ISOBERG_FIT_DATA) + "/" + name);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

PvData readData(const std::string& text) {
    PvReadError error;
    const std::optional<PvData> data = readPvData(text, PvReadOptions{}, error);
    EXPECT_TRUE(data) << error.message;
    return data.value_or(PvData{});
}

FitResult fitOf(const PvData& data) {
    FitOptions options;
    options.temperature = 298.0;
    FitResult fit = fitEquationOfState(data, options);
    EXPECT_TRUE(fit.converged()) << fit.message;
    return fit;
}

double parameter(const FitResult& fit, FitParameter p) {
    return parameterValue(fit.model, static_cast<Parameter>(p));
}

// A cubic crystal fitted by the cube of its edge and by its volume a^3 from the cells is one fit:
// K0 and K'0 agree to 1e-10 and M0 = 3 K0 (pyrope, Zhang et al. 1998).
TEST(AxialFit, ACubicCellsEdgeCubedIsItsVolume) {
    const std::string text = withoutColumns(fileText("pyrope_Zhang1998_cell.csv"), {"V", "sigV"});
    const PvData cells = readData(text);
    ASSERT_TRUE(cells.cells && cells.cells->volumesFromCells);
    const Result<AxialQuantity> a = axialQuantityNamed("a");
    ASSERT_TRUE(a);
    const Result<PvData> axial = axialDataOf(cells, *a);
    ASSERT_TRUE(axial);
    EXPECT_EQ(axial->axis, "a");
    const FitResult byVolume = fitOf(cells);
    const FitResult byEdge = fitOf(*axial);
    for (const FitParameter p : {FitParameter::V0, FitParameter::K0, FitParameter::Kp0}) {
        EXPECT_NEAR(parameter(byEdge, p), parameter(byVolume, p),
                    1e-10 * std::abs(parameter(byVolume, p)))
            << static_cast<int>(p);
    }
    const AxialModuli moduli = axialModuliOf(
        "a", byEdge.model, {byEdge.esd[0], byEdge.esd[1], byEdge.esd[2], byEdge.esd[3]});
    EXPECT_EQ(moduli.M0, 3.0 * byEdge.model.parameters.K0);
    EXPECT_EQ(moduli.Mp0, 3.0 * byEdge.model.parameters.Kp0);
    EXPECT_NEAR(moduli.l0 * moduli.l0 * moduli.l0, byEdge.model.parameters.V0, 1e-12 * 1500.0);
    EXPECT_EQ(moduli.beta0, 1.0 / moduli.M0);
}

// The cells' own volumes are their triclinic formula and sigma_V their propagated covariance,
// which differ from a^3 and 3 a^2 sigma_a in the last bits; the fits move those bits to 5e-12 of
// K0 and 2e-11 of K'0 above. Given V = a^3 and sigma_V = 3 a^2 sigma_a as a volume file, the
// axial fit and the volume fit are one to 1e-12.
TEST(AxialFit, ACubicEdgeCubedAndTheSameCubesAsVolumesAgreeTo1e12) {
    const PvData cells =
        readData(withoutColumns(fileText("pyrope_Zhang1998_cell.csv"), {"V", "sigV"}));
    std::ostringstream volumes;
    volumes.precision(17);
    volumes << "P,sigP,V,sigV,use\n";
    for (const PvPoint& point : cells.points) {
        const CellQuantity a = cellParameterQuantity(*point.cell, CellParameter::A);
        volumes << point.P << ',' << point.sigP << ',' << a.value * a.value * a.value << ','
                << 3.0 * a.value * a.value * a.sigma << ',' << (point.use ? 1 : 0) << '\n';
    }
    const FitResult byVolume = fitOf(readData(volumes.str()));
    const FitResult byEdge = fitOf(*axialDataOf(cells, *axialQuantityNamed("a")));
    for (const FitParameter p : {FitParameter::V0, FitParameter::K0, FitParameter::Kp0}) {
        EXPECT_NEAR(parameter(byEdge, p), parameter(byVolume, p),
                    1e-12 * std::abs(parameter(byVolume, p)))
            << static_cast<int>(p);
    }
    const AxialModuli moduli = axialModuliOf(
        "a", byEdge.model, {byEdge.esd[0], byEdge.esd[1], byEdge.esd[2], byEdge.esd[3]});
    EXPECT_NEAR(moduli.M0, 3.0 * byVolume.model.parameters.K0,
                3e-12 * byVolume.model.parameters.K0);
}

// BM3 as the papers write it, with its slope dP/dV, at f = ((V/V0)^(-2/3) - 1) / 2.
std::pair<double, double> birchMurnaghan3(double V, double V0, double K0, double Kp0) {
    const double x = V / V0;
    const double f = (std::pow(x, -2.0 / 3.0) - 1.0) / 2.0;
    const double a = 1.5 * (Kp0 - 4.0);
    const double g = std::pow(1.0 + 2.0 * f, 1.5);
    const double P = 3.0 * K0 * f * g * (1.0 + 2.0 * f) * (1.0 + a * f);
    const double dPdf = 3.0 * K0 *
                        (g * (1.0 + 2.0 * f) * (1.0 + a * f) + 5.0 * f * g * (1.0 + a * f) +
                         f * g * (1.0 + 2.0 * f) * a);
    const double dfdV = -std::pow(x, -5.0 / 3.0) / (3.0 * V0);
    return {P, dPdf * dfdV};
}

struct Point {
    double P, sigP, V, sigV;
};

// A point's residual as the volume fits define it, computed here: the signed distance in units
// of sigP and sigV to the nearest point of the curve, where the distance's slope in V vanishes
// (TOMS 748 on it, to the last bit); the pressure residual where sigV is 0.
double residual(const Eigen::Vector3d& theta, const Point& point) {
    const auto P = [&](double V) { return birchMurnaghan3(V, theta(0), theta(1), theta(2)); };
    const double u0 = (P(point.V).first - point.P) / point.sigP;
    if (point.sigV == 0.0 || u0 == 0.0) {
        return u0;
    }
    const auto slope = [&](double V) {
        const auto [p, dPdV] = P(V);
        return (p - point.P) * dPdV / (point.sigP * point.sigP) +
               (V - point.V) / (point.sigV * point.sigV);
    };
    // The curve's point at the observed volume is |u0| away: the nearest lies within |u0| sigV.
    // It lies between the observed volume and the curve's volume at the observed pressure,
    // about dP / |P'| away on the side of larger volumes where the curve is above the point: the
    // stationary point is bracketed by widening from the nearer of that and |u0| sigV.
    const auto [p0, dPdV0] = P(point.V);
    double reach = std::min(std::abs(u0) * point.sigV, std::abs((p0 - point.P) / dPdV0));
    const auto far = [&] { return u0 > 0.0 ? point.V + reach : point.V - reach; };
    while ((slope(point.V) > 0.0) == (slope(far()) > 0.0) && reach < 0.5 * point.V) {
        reach *= 1.5;
    }
    const double low = std::min(point.V, far());
    const double high = std::max(point.V, far());
    std::uintmax_t iterations = 200;
    const auto [a, b] = boost::math::tools::toms748_solve(
        slope, low, high, boost::math::tools::eps_tolerance<double>(52), iterations);
    const double V = 0.5 * (a + b);
    const double u = (P(V).first - point.P) / point.sigP;
    const double w = (V - point.V) / point.sigV;
    return (u0 >= 0.0 ? 1.0 : -1.0) * std::hypot(u, w);
}

Eigen::VectorXd residuals(const Eigen::Vector3d& theta, const std::vector<Point>& points) {
    Eigen::VectorXd r(static_cast<Eigen::Index>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        r(static_cast<Eigen::Index>(i)) = residual(theta, points[i]);
    }
    return r;
}

// Five-point differences, exact to h^4: Gauss-Newton stops where J^T r = 0, so the error of J
// moves the solution itself (by 1e-6 of K'0 of c with central differences at h = 1e-6).
Eigen::MatrixXd jacobian(const Eigen::Vector3d& theta, const std::vector<Point>& points) {
    Eigen::MatrixXd J(static_cast<Eigen::Index>(points.size()), 3);
    for (Eigen::Index k = 0; k < 3; ++k) {
        const double h = 1e-3 * std::abs(theta(k));
        const auto at = [&](double step) {
            Eigen::Vector3d moved = theta;
            moved(k) += step;
            return residuals(moved, points);
        };
        J.col(k) = (8.0 * (at(h) - at(-h)) - (at(2.0 * h) - at(-2.0 * h))) / (12.0 * h);
    }
    return J;
}

// The weighted fit of l^3 by Gauss-Newton from a start away from the solution, and the esd's
// from (J^T J)^-1 scaled by chi^2/dof.
struct IndependentFit {
    Eigen::Vector3d theta;
    Eigen::Vector3d esd;
};

IndependentFit independentFit(const std::vector<Point>& points, Eigen::Vector3d theta) {
    for (int iteration = 0; iteration < 60; ++iteration) {
        const Eigen::MatrixXd J = jacobian(theta, points);
        const Eigen::VectorXd r = residuals(theta, points);
        const Eigen::Vector3d step = J.colPivHouseholderQr().solve(-r);
        theta += step;
        if (step.cwiseQuotient(theta).cwiseAbs().maxCoeff() < 1e-12) {
            break;
        }
    }
    const Eigen::MatrixXd J = jacobian(theta, points);
    const double chi2 = residuals(theta, points).squaredNorm();
    const double s2 = chi2 / static_cast<double>(points.size() - 3);
    const Eigen::Matrix3d covariance = (J.transpose() * J).inverse() * s2;
    return {theta, covariance.diagonal().cwiseSqrt()};
}

// The axial fits of stishovite's a and c (Andrault et al. 2003), of all rows and of the first
// eleven, against the independent fit: 1e-6 in the parameters (K'0 of c over all rows,
// 0.34(50), agrees to 6e-7), 1% in the esd's.
TEST(AxialFit, StishoviteAxesAgreeWithAnIndependentWeightedFitOfTheCube) {
    const PvData cells = readData(fileText("stishovite_Andrault2003_cell.csv"));
    for (const std::string axis : {"a", "c"}) {
        for (const std::size_t rows : {std::size_t{11}, cells.points.size()}) {
            SCOPED_TRACE(axis + " over " + std::to_string(rows) + " rows");
            PvData data = cells;
            data.points.resize(rows);
            const Result<PvData> axial = axialDataOf(data, *axialQuantityNamed(axis));
            ASSERT_TRUE(axial);
            const FitResult fit = fitOf(*axial);
            std::vector<Point> points;
            for (const PvPoint& p : data.points) {
                const CellQuantity l = cellParameterQuantity(
                    *p.cell, axis == "a" ? CellParameter::A : CellParameter::C);
                points.push_back(
                    {p.P, p.sigP, l.value * l.value * l.value, 3.0 * l.value * l.value * l.sigma});
            }
            const Eigen::Vector3d start(points.front().V * 1.001, fit.model.parameters.K0 * 0.9,
                                        4.0);
            const IndependentFit own = independentFit(points, start);
            const std::array<FitParameter, 3> order{FitParameter::V0, FitParameter::K0,
                                                    FitParameter::Kp0};
            for (Eigen::Index k = 0; k < 3; ++k) {
                const auto i = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
                EXPECT_NEAR(parameter(fit, order[static_cast<std::size_t>(k)]), own.theta(k),
                            1e-6 * std::abs(own.theta(k)))
                    << k;
                EXPECT_NEAR(fit.esd[i], own.esd(k), 0.01 * own.esd(k)) << k;
            }
        }
    }
}

TEST(AxialFit, NamesOfAxesAndTheirRefusals) {
    EXPECT_TRUE(axialQuantityNamed("c"));
    const Result<AxialQuantity> spacing = axialQuantityNamed("d(101)");
    ASSERT_TRUE(spacing);
    EXPECT_EQ(spacing->hkl, Eigen::Vector3d(1, 0, 1));
    const Result<AxialQuantity> negative = axialQuantityNamed("d(1,0,-1)");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->hkl, Eigen::Vector3d(1, 0, -1));
    for (const std::string bad : {"x", "d(000)", "d(10)", "d(1,0)", "d(a,b,c)", "alpha", ""}) {
        EXPECT_FALSE(axialQuantityNamed(bad)) << bad;
    }
    const PvData volumes = readData("P,V\n0,10\n1,9.9\n2,9.8\n3,9.7\n");
    const Result<PvData> none = axialDataOf(volumes, *axialQuantityNamed("a"));
    ASSERT_FALSE(none);
    EXPECT_NE(none.problem().text.find("needs cell columns"), std::string::npos);
    // A tetragonal cell's free edges are a and c.
    const PvData stishovite = readData(fileText("stishovite_Andrault2003_cell.csv"));
    std::vector<std::string> names;
    for (const AxialQuantity& q : freeEdgesOf(stishovite)) {
        names.push_back(q.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

} // namespace
} // namespace isoberg
