#pragma once

#include "model/model_file.h"
#include "model/parameters.h"

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What the fits of this library share about their least squares: the minimiser and its
// failures in words, the straight lines of their automatic starts, the parameter that the
// data do not resolve and the statistics of a minimum.
namespace isoberg {

/// The weighted residuals of a fit as functions of the minimiser's variables (the refined
/// parameters in units of their size at the start).
class LeastSquaresCost {
  public:
    LeastSquaresCost() = default;
    LeastSquaresCost(const LeastSquaresCost&) = delete;
    LeastSquaresCost& operator=(const LeastSquaresCost&) = delete;
    virtual ~LeastSquaresCost() = default;

    virtual Eigen::Index residualCount() const = 0;

    /// The residuals at `x` and, when `jacobian` is not null, their derivatives by x (a row a
    /// residual); false where the model cannot be evaluated there, which refuses a step to x.
    virtual bool evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                          Eigen::MatrixXd* jacobian) const = 0;
};

// Where the minimiser stops: the relative reduction of the sum of squares in a step, the
// cosine of the angle between the residuals and any column of the Jacobian, and the size of
// the trust region relative to the (scaled) variables; each fit's own.
struct SolverTolerances {
    double function;
    double gradient;
    double parameter;
};

enum class SolverOutcome {
    Converged,
    IterationLimit,
    NoStart,       // the residuals or their derivatives cannot be computed at the start
    NoDerivatives, // nor the derivatives at a step's end
};

struct SolverSummary {
    SolverOutcome outcome;
    int iterations; // the start and every step tried, taken or refused
};

/// Minimises the sum of squares of `cost` from `x`, which leaves at the minimum, by MINPACK's
/// Levenberg-Marquardt (Eigen's port of lmder) in at most `maxIterations` steps. It runs the
/// same operations in the same order on every machine and in the browser, so that a fit gives
/// the same digits everywhere.
SolverSummary solveLeastSquares(const LeastSquaresCost& cost, Eigen::VectorXd& x, int maxIterations,
                                const SolverTolerances& tolerances);

/// Gauss-Newton steps from a minimum the minimiser reached, each gaining about twice the digits
/// of the one before, until one would move no variable by more than 1e-14 of its scale or is not
/// half the one before (the noise of the derivatives); at most five. A step that raises the sum
/// of squares by more than 1e-9 of it is not taken.
void polishMinimum(const LeastSquaresCost& cost, Eigen::VectorXd& x);

/// Why the solver stopped without converging, in one line; `noStart` says what cannot be
/// computed when not even the start could be.
std::string solverFailureText(const SolverSummary& summary, std::string_view noStart);

/// y = a + b x by least squares (QR); nothing with fewer than two distinct x.
std::optional<std::array<double, 2>> straightLine(const std::vector<double>& x,
                                                  const std::vector<double>& y);

/// The parameter whose column of the weighted Jacobian the others (nearly) reproduce: the one
/// that weighs most in the direction of the smallest singular value of the column-normalised
/// Jacobian, when that value is at most `threshold` times the largest; nothing otherwise. A
/// column of zeros or not finite is named at once.
std::optional<Parameter> unresolvedParameterOf(const Eigen::MatrixXd& jacobian,
                                               const std::vector<Parameter>& refined,
                                               double threshold);

/// A matrix stored by rows, as the energy fit writes its Jacobian.
using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

/// (J^T J)^-1 of a weighted Jacobian, from the SVD of J with columns of unit length, so that
/// parameters of very different sizes lose no digits. A Jacobian stored by rows is read in
/// place, without a copy into columns, which would sum its column norms in another order.
Eigen::MatrixXd inverseNormalMatrix(const Eigen::MatrixXd& jacobian);
Eigen::MatrixXd inverseNormalMatrix(const RowMajorMatrix& jacobian);

/// The esd's of the refined parameters (the square roots of the diagonal of result.covariance)
/// and their correlation, in `result`: any fit's result with these members, its esd indexed by
/// indexOf(parameter).
template <class FitResult> void fillEsdAndCorrelation(FitResult& result) {
    const Eigen::VectorXd sigmas = result.covariance.diagonal().cwiseSqrt();
    result.correlation = result.covariance.array() / (sigmas * sigmas.transpose()).array();
    for (std::size_t k = 0; k < result.refinedParameters.size(); ++k) {
        result.esd[indexOf(result.refinedParameters[k])] = sigmas(static_cast<Eigen::Index>(k));
    }
}

/// The statistics of a minimum over result.n weighted residuals, in `result`: chi^2, the degrees
/// of freedom and chi^2/dof, the covariance as `scaling` says (the unscaled one times chi^2/dof,
/// or as it is), the esd's and the correlation.
template <class FitResult>
void fillStatisticsOfMinimum(FitResult& result, const Eigen::VectorXd& residuals,
                             const Eigen::MatrixXd& unscaledCovariance, EsdScaling scaling) {
    result.chi2 = residuals.squaredNorm();
    result.dof = result.n - result.refinedParameters.size();
    result.chi2PerDof = result.chi2 / static_cast<double>(result.dof);
    result.unscaledCovariance = unscaledCovariance;
    result.covariance = scaling == EsdScaling::Scaled
                            ? Eigen::MatrixXd(unscaledCovariance * result.chi2PerDof)
                            : unscaledCovariance;
    fillEsdAndCorrelation(result);
}

/// The largest |weighted residual| of the used points of result.points and its row in `data`,
/// in `result`; of equal ones the last.
template <class FitResult, class Data>
void findLargestResidual(FitResult& result, const Data& data) {
    for (const auto& point : result.points) {
        if (point.used && std::abs(point.weightedResidual) >= result.largestResidual) {
            result.largestResidual = std::abs(point.weightedResidual);
            result.largestResidualRow = data.points[point.index].row;
        }
    }
}

/// The residuals of every used point as a cost over the refined parameters, so that a held
/// parameter is simply absent. Builder::with gives the model at the minimiser's values and
/// Builder::scale the unit of each value; residualOf(model, point, refined, residual,
/// derivatives) gives a point's weighted residual and, when derivatives is not null, its
/// derivatives by the refined parameters. usable, when given, refuses a step to a model that
/// cannot be evaluated.
template <class Point, class Builder, auto residualOf, auto usable = nullptr>
class PointResiduals final : public LeastSquaresCost {
  public:
    PointResiduals(const std::vector<Point>& points, const Builder& builder,
                   const std::vector<Parameter>& refined)
        : points_(points), builder_(builder), refined_(refined) {}

    Eigen::Index residualCount() const override {
        return static_cast<Eigen::Index>(points_.size());
    }

    bool evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                  Eigen::MatrixXd* jacobian) const override {
        const auto model = builder_.with(x.data());
        if constexpr (!std::is_null_pointer_v<decltype(usable)>) {
            if (!usable(model)) {
                return false;
            }
        }
        std::array<double, parameterCount> derivatives{};
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const auto row = static_cast<Eigen::Index>(i);
            if (!residualOf(model, points_[i], refined_, residuals(row),
                            jacobian != nullptr ? derivatives.data() : nullptr)) {
                return false;
            }
            if (jacobian != nullptr) {
                for (std::size_t k = 0; k < refined_.size(); ++k) {
                    (*jacobian)(row, static_cast<Eigen::Index>(k)) =
                        derivatives[k] * builder_.scale(k);
                }
            }
        }
        return true;
    }

  private:
    const std::vector<Point>& points_;
    const Builder& builder_;
    const std::vector<Parameter>& refined_;
};

} // namespace isoberg
