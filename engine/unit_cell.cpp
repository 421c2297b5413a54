#include "engine/unit_cell.h"

#include <boost/math/special_functions/cos_pi.hpp>
#include <boost/math/special_functions/sin_pi.hpp>

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace isoberg {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// A symmetry holds within this many esd's of the difference.
constexpr double tieSigmas = 3.0;
// (V/abc)^2 of a cell flat within rounding, whose angles close no volume.
constexpr double flatRadicand = 1e-12;

// Where no esd is given, a tied value must agree to the last digits of a double.
constexpr double tieRelativeTolerance = 1e-12;

constexpr std::array<std::string_view, cellParameterCount> parameterNames{"a",     "b",    "c",
                                                                          "alpha", "beta", "gamma"};

constexpr std::array<std::string_view, crystalSystemCount> systemNames{
    "cubic", "tetragonal", "hexagonal", "trigonal", "orthorhombic", "monoclinic", "triclinic"};

constexpr std::array<double CellParameters::*, cellParameterCount> members{
    &CellParameters::a,     &CellParameters::b,    &CellParameters::c,
    &CellParameters::alpha, &CellParameters::beta, &CellParameters::gamma};

std::size_t indexOf(CellParameter parameter) {
    return static_cast<std::size_t>(parameter);
}

// The cosines and sines of the angles, from sin_pi and cos_pi of the angle over 180 degrees so
// that a right angle has a cosine of exactly 0.
struct CellTrig {
    double cosAlpha;
    double cosBeta;
    double cosGamma;
    double sinAlpha;
    double sinBeta;
    double sinGamma;
    // (V/abc)^2 = 1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma
    double radicand;
};

// Boost's default promotes a double to long double, which costs more than the rest of a strain.
using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

CellTrig trigOf(const CellParameters& cell) {
    using boost::math::cos_pi;
    using boost::math::sin_pi;
    const DoublePolicy policy;
    CellTrig t{cos_pi(cell.alpha / 180.0, policy),
               cos_pi(cell.beta / 180.0, policy),
               cos_pi(cell.gamma / 180.0, policy),
               sin_pi(cell.alpha / 180.0, policy),
               sin_pi(cell.beta / 180.0, policy),
               sin_pi(cell.gamma / 180.0, policy),
               0.0};
    t.radicand = 1.0 - t.cosAlpha * t.cosAlpha - t.cosBeta * t.cosBeta - t.cosGamma * t.cosGamma +
                 2.0 * t.cosAlpha * t.cosBeta * t.cosGamma;
    return t;
}

bool isEquality(CellTie tie) {
    return tie == CellTie::EqualsA || tie == CellTie::EqualsAlpha;
}

// The parameter a tie of equality refers to.
CellParameter sourceOf(CellTie tie) {
    return tie == CellTie::EqualsAlpha ? CellParameter::Alpha : CellParameter::A;
}

} // namespace

std::string_view cellParameterName(CellParameter parameter) {
    return parameterNames[indexOf(parameter)];
}

double& cellParameterOf(CellParameters& cell, CellParameter parameter) {
    return cell.*members[indexOf(parameter)];
}

double cellParameterOf(const CellParameters& cell, CellParameter parameter) {
    return cell.*members[indexOf(parameter)];
}

CellVector cellVectorOf(const CellParameters& cell) {
    CellVector v;
    v << cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma;
    return v;
}

std::optional<CellFault> cellFault(const CellParameters& cell) {
    for (const CellParameter parameter : allCellParameters) {
        if (!std::isfinite(cellParameterOf(cell, parameter))) {
            return CellFault{CellFaultKind::NotFinite, parameter};
        }
    }
    for (const CellParameter edge : {CellParameter::A, CellParameter::B, CellParameter::C}) {
        if (!(cellParameterOf(cell, edge) > 0.0)) {
            return CellFault{CellFaultKind::EdgeNotAbove0, edge};
        }
    }
    for (const CellParameter angle :
         {CellParameter::Alpha, CellParameter::Beta, CellParameter::Gamma}) {
        const double value = cellParameterOf(cell, angle);
        if (!(value > 0.0 && value < 180.0)) {
            return CellFault{CellFaultKind::AngleOutside, angle};
        }
    }
    if (!(trigOf(cell).radicand > flatRadicand)) {
        CellParameter largest = CellParameter::Alpha;
        for (const CellParameter angle : {CellParameter::Beta, CellParameter::Gamma}) {
            if (cellParameterOf(cell, angle) > cellParameterOf(cell, largest)) {
                largest = angle;
            }
        }
        return CellFault{CellFaultKind::NoVolume, largest};
    }
    return std::nullopt;
}

double cellVolume(const CellParameters& cell) {
    if (cellFault(cell)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return cell.a * cell.b * cell.c * std::sqrt(trigOf(cell).radicand);
}

CellVector cellVolumeGradient(const CellParameters& cell) {
    const CellTrig t = trigOf(cell);
    const double s = std::sqrt(t.radicand);
    const double abc = cell.a * cell.b * cell.c;
    // d s / d alpha = sin(alpha) (cos(alpha) - cos(beta) cos(gamma)) / s, and the like.
    const double perDegree = abc * radiansPerDegree / s;
    CellVector g;
    g << cell.b * cell.c * s, cell.a * cell.c * s, cell.a * cell.b * s,
        perDegree * t.sinAlpha * (t.cosAlpha - t.cosBeta * t.cosGamma),
        perDegree * t.sinBeta * (t.cosBeta - t.cosAlpha * t.cosGamma),
        perDegree * t.sinGamma * (t.cosGamma - t.cosAlpha * t.cosBeta);
    return g;
}

double propagatedSigma(const CellVector& gradient, const CellCovariance& covariance) {
    return std::sqrt(std::max(0.0, gradient.dot(covariance * gradient)));
}

Eigen::Matrix3d cellMatrix(const CellParameters& cell) {
    const CellTrig t = trigOf(cell);
    const double s = std::sqrt(t.radicand);
    Eigen::Matrix3d A;
    A << cell.a * s / t.sinAlpha, 0.0, 0.0,
        cell.a * (t.cosGamma - t.cosAlpha * t.cosBeta) / t.sinAlpha, cell.b * t.sinAlpha, 0.0,
        cell.a * t.cosBeta, cell.b * t.cosAlpha, cell.c;
    return A;
}

std::array<Eigen::Matrix3d, cellParameterCount> cellMatrixGradient(const CellParameters& cell) {
    const CellTrig t = trigOf(cell);
    const double s = std::sqrt(t.radicand);
    const double a = cell.a;
    const double b = cell.b;
    const double sin2Alpha = t.sinAlpha * t.sinAlpha;
    // The derivatives of s = V/abc by each angle, per radian.
    const double sByAlpha = t.sinAlpha * (t.cosAlpha - t.cosBeta * t.cosGamma) / s;
    const double sByBeta = t.sinBeta * (t.cosBeta - t.cosAlpha * t.cosGamma) / s;
    const double sByGamma = t.sinGamma * (t.cosGamma - t.cosAlpha * t.cosBeta) / s;
    std::array<Eigen::Matrix3d, cellParameterCount> dA;
    for (Eigen::Matrix3d& m : dA) {
        m.setZero();
    }
    dA[0].col(0) << s / t.sinAlpha, (t.cosGamma - t.cosAlpha * t.cosBeta) / t.sinAlpha, t.cosBeta;
    dA[1].col(1) << 0.0, t.sinAlpha, t.cosAlpha;
    dA[2](2, 2) = 1.0;
    dA[3](0, 0) = a * (sByAlpha * t.sinAlpha - s * t.cosAlpha) / sin2Alpha;
    dA[3](1, 0) = a * (t.cosBeta - t.cosAlpha * t.cosGamma) / sin2Alpha;
    dA[3](1, 1) = b * t.cosAlpha;
    dA[3](2, 1) = -b * t.sinAlpha;
    dA[4](0, 0) = a * sByBeta / t.sinAlpha;
    dA[4](1, 0) = a * t.cosAlpha * t.sinBeta / t.sinAlpha;
    dA[4](2, 0) = -a * t.sinBeta;
    dA[5](0, 0) = a * sByGamma / t.sinAlpha;
    dA[5](1, 0) = -a * t.sinGamma / t.sinAlpha;
    for (std::size_t k = 3; k < cellParameterCount; ++k) {
        dA[k] *= radiansPerDegree;
    }
    return dA;
}

Eigen::Matrix3d cellMetric(const CellParameters& cell) {
    const CellTrig t = trigOf(cell);
    const double ab = cell.a * cell.b * t.cosGamma;
    const double ac = cell.a * cell.c * t.cosBeta;
    const double bc = cell.b * cell.c * t.cosAlpha;
    Eigen::Matrix3d G;
    G << cell.a * cell.a, ab, ac, ab, cell.b * cell.b, bc, ac, bc, cell.c * cell.c;
    return G;
}

double dSpacing(const CellParameters& cell, const Eigen::Vector3d& hkl) {
    if (hkl.isZero(0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return 1.0 / std::sqrt(hkl.dot(cellMetric(cell).inverse() * hkl));
}

CellVector dSpacingGradient(const CellParameters& cell, const Eigen::Vector3d& hkl) {
    const CellTrig t = trigOf(cell);
    const Eigen::Vector3d u = cellMetric(cell).inverse() * hkl;
    const double d = 1.0 / std::sqrt(hkl.dot(u));
    // dd/dp = (d^3 / 2) u^T (dG/dp) u, u = G^-1 h.
    const double a = cell.a;
    const double b = cell.b;
    const double c = cell.c;
    CellVector uGu;
    uGu << 2.0 * a * u[0] * u[0] + 2.0 * u[0] * (b * t.cosGamma * u[1] + c * t.cosBeta * u[2]),
        2.0 * b * u[1] * u[1] + 2.0 * u[1] * (a * t.cosGamma * u[0] + c * t.cosAlpha * u[2]),
        2.0 * c * u[2] * u[2] + 2.0 * u[2] * (a * t.cosBeta * u[0] + b * t.cosAlpha * u[1]),
        -2.0 * b * c * t.sinAlpha * u[1] * u[2] * radiansPerDegree,
        -2.0 * a * c * t.sinBeta * u[0] * u[2] * radiansPerDegree,
        -2.0 * a * b * t.sinGamma * u[0] * u[1] * radiansPerDegree;
    return 0.5 * d * d * d * uGu;
}

std::string_view crystalSystemName(CrystalSystem system) {
    return systemNames[static_cast<std::size_t>(system)];
}

std::optional<CrystalSystem> crystalSystemFromName(std::string_view name) {
    const auto lower = [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    for (std::size_t i = 0; i < crystalSystemCount; ++i) {
        const std::string_view candidate = systemNames[i];
        if (candidate.size() == name.size() &&
            std::equal(candidate.begin(), candidate.end(), name.begin(),
                       [&](char x, char y) { return x == lower(y); })) {
            return static_cast<CrystalSystem>(i);
        }
    }
    return std::nullopt;
}

const CellSetting& usualSetting(CrystalSystem system) {
    return *std::find_if(cellSettingTable.begin(), cellSettingTable.end(),
                         [&](const CellSetting& setting) { return setting.system == system; });
}

CellTie tieOf(const CellSetting& setting, CellParameter parameter) {
    return setting.ties[indexOf(parameter)];
}

double tiedValue(const CellParameters& cell, const CellSetting& setting, CellParameter parameter) {
    switch (tieOf(setting, parameter)) {
    case CellTie::Free:
        return cellParameterOf(cell, parameter);
    case CellTie::EqualsA:
        return cell.a;
    case CellTie::EqualsAlpha:
        return cell.alpha;
    case CellTie::Right:
        return 90.0;
    case CellTie::Hexagonal:
        break;
    }
    return 120.0;
}

CellParameters withTies(const CellParameters& cell, const CellSetting& setting) {
    CellParameters tied = cell;
    for (const CellParameter parameter : allCellParameters) {
        cellParameterOf(tied, parameter) = tiedValue(cell, setting, parameter);
    }
    return tied;
}

CellCovariance cellCovariance(const CellParameters& esd, const CellSetting& setting) {
    // T(i, j) = d(parameter i)/d(free parameter j); C = T diag(sigma_j^2) T^T.
    CellCovariance T = CellCovariance::Zero();
    CellVector variance = cellVectorOf(esd).cwiseAbs2();
    for (const CellParameter parameter : allCellParameters) {
        const auto i = static_cast<Eigen::Index>(parameter);
        const CellTie tie = tieOf(setting, parameter);
        if (tie == CellTie::Free) {
            T(i, i) = 1.0;
            continue;
        }
        variance[i] = 0.0;
        if (isEquality(tie)) {
            T(i, static_cast<Eigen::Index>(sourceOf(tie))) = 1.0;
        }
    }
    return T * variance.asDiagonal() * T.transpose();
}

std::optional<CellParameter> brokenTie(const CellParameters& cell, const CellParameters& esd,
                                       const CellSetting& setting) {
    for (const CellParameter parameter : allCellParameters) {
        const CellTie tie = tieOf(setting, parameter);
        if (tie == CellTie::Free) {
            continue;
        }
        const double value = cellParameterOf(cell, parameter);
        const double tied = tiedValue(cell, setting, parameter);
        double sigma = cellParameterOf(esd, parameter);
        if (isEquality(tie)) {
            sigma = std::hypot(sigma, cellParameterOf(esd, sourceOf(tie)));
        }
        const double allowed =
            tieSigmas * sigma + tieRelativeTolerance * std::max(std::abs(tied), 1.0);
        if (!(std::abs(value - tied) <= allowed)) {
            return parameter;
        }
    }
    return std::nullopt;
}

} // namespace isoberg
