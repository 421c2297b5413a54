#include "fit/least_squares.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace isoberg {

namespace {

// The cost as Eigen's minimiser calls it. A step to where the model cannot be evaluated gets
// residuals of infinite size: the minimiser then refuses it and shrinks its trust region, as it
// does for any step that does not lower the sum of squares.
class StepFunctor : public Eigen::DenseFunctor<double> {
  public:
    StepFunctor(const LeastSquaresCost& cost, int parameters, Eigen::MatrixXd startJacobian)
        : Eigen::DenseFunctor<double>(parameters, static_cast<int>(cost.residualCount())),
          cost_(cost), startJacobian_(std::move(startJacobian)) {}

    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
        if (!cost_.evaluate(x, residuals, nullptr)) {
            residuals.setConstant(std::numeric_limits<double>::infinity());
        }
        return 0;
    }

    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) {
        if (startJacobian_.size() > 0) {
            jacobian = std::move(startJacobian_);
            startJacobian_.resize(0, 0);
            return 0;
        }
        Eigen::VectorXd residuals(values());
        return cost_.evaluate(x, residuals, &jacobian) ? 0 : -1;
    }

  private:
    const LeastSquaresCost& cost_;
    Eigen::MatrixXd startJacobian_; // until the first step asks for it
};

template <class Matrix> Eigen::MatrixXd inverseNormalMatrixOf(const Matrix& jacobian) {
    const Eigen::VectorXd norms = jacobian.colwise().norm();
    const Eigen::MatrixXd normalised = jacobian * norms.cwiseInverse().asDiagonal();
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(normalised, Eigen::ComputeThinV);
    const Eigen::MatrixXd inverseSquares =
        svd.singularValues().array().square().inverse().matrix().asDiagonal();
    const Eigen::MatrixXd inverse = norms.cwiseInverse().asDiagonal() * svd.matrixV() *
                                    inverseSquares * svd.matrixV().transpose() *
                                    norms.cwiseInverse().asDiagonal();
    // Symmetric to the last bit: the upper triangle mirrored.
    return inverse.selfadjointView<Eigen::Upper>();
}

} // namespace

SolverSummary solveLeastSquares(const LeastSquaresCost& cost, Eigen::VectorXd& x, int maxIterations,
                                const SolverTolerances& tolerances) {
    const Eigen::Index m = cost.residualCount();
    // The start is evaluated first, with its derivatives, which the minimiser's first step then
    // takes from here.
    Eigen::VectorXd startResiduals(m);
    Eigen::MatrixXd startJacobian(m, x.size());
    if (!cost.evaluate(x, startResiduals, &startJacobian)) {
        return {SolverOutcome::NoStart, 0};
    }
    StepFunctor functor(cost, static_cast<int>(x.size()), std::move(startJacobian));
    Eigen::LevenbergMarquardt<StepFunctor> minimiser(functor);
    minimiser.setFtol(tolerances.function);
    minimiser.setGtol(tolerances.gradient);
    minimiser.setXtol(tolerances.parameter);
    // The start's evaluation counts as one.
    minimiser.setMaxfev(static_cast<Eigen::Index>(maxIterations) + 1);
    const Eigen::LevenbergMarquardtSpace::Status status = minimiser.minimize(x);
    const auto iterations = static_cast<int>(minimiser.nfev());
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
    // The tolerances reached at the rounding of the sums themselves: no step can do better.
    case Eigen::LevenbergMarquardtSpace::FtolTooSmall:
    case Eigen::LevenbergMarquardtSpace::XtolTooSmall:
    case Eigen::LevenbergMarquardtSpace::GtolTooSmall:
        return {SolverOutcome::Converged, iterations};
    case Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation:
        return {SolverOutcome::IterationLimit, iterations};
    default: // the derivatives failed at a step's end
        return {SolverOutcome::NoDerivatives, iterations};
    }
}

void polishMinimum(const LeastSquaresCost& cost, Eigen::VectorXd& x) {
    const Eigen::Index m = cost.residualCount();
    Eigen::VectorXd residuals(m);
    Eigen::MatrixXd jacobian(m, x.size());
    if (!cost.evaluate(x, residuals, &jacobian)) {
        return;
    }
    double sum = residuals.squaredNorm();
    double previous = std::numeric_limits<double>::infinity();
    for (int step = 0; step < 5; ++step) {
        const Eigen::VectorXd change = jacobian.colPivHouseholderQr().solve(-residuals);
        const double size = change.lpNorm<Eigen::Infinity>();
        // Done when a step is below the digits of the variables, or no longer half the one
        // before: then it is the noise of the difference quotients, not the way to the minimum.
        if (!std::isfinite(size) || size <= 1e-14 * std::max(1.0, x.lpNorm<Eigen::Infinity>()) ||
            !(size < 0.5 * previous)) {
            return;
        }
        const Eigen::VectorXd next = x + change;
        Eigen::VectorXd nextResiduals(m);
        Eigen::MatrixXd nextJacobian(m, x.size());
        if (!cost.evaluate(next, nextResiduals, &nextJacobian)) {
            return;
        }
        const double nextSum = nextResiduals.squaredNorm();
        // Near the minimum the sum is flat to its rounding and the steps are judged by their
        // size; one that raises it beyond that has left the minimum and is not taken.
        if (!(nextSum <= sum * (1.0 + 1e-9))) {
            return;
        }
        x = next;
        sum = nextSum;
        residuals = nextResiduals;
        jacobian = nextJacobian;
        previous = size;
    }
}

std::string solverFailureText(const SolverSummary& summary, std::string_view noStart) {
    switch (summary.outcome) {
    case SolverOutcome::IterationLimit:
        return "the fit did not converge in " + std::to_string(summary.iterations) + " iterations";
    case SolverOutcome::NoStart:
        return "the fit did not converge: " + std::string(noStart) + " at the start values";
    default:
        return "the fit did not converge (the derivatives cannot be computed after a step)";
    }
}

std::optional<std::array<double, 2>> straightLine(const std::vector<double>& x,
                                                  const std::vector<double>& y) {
    if (x.size() < 2) {
        return std::nullopt;
    }
    const auto count = static_cast<Eigen::Index>(x.size());
    Eigen::MatrixXd A(count, 2);
    Eigen::VectorXd b(count);
    for (Eigen::Index i = 0; i < count; ++i) {
        A(i, 0) = 1.0;
        A(i, 1) = x[static_cast<std::size_t>(i)];
        b(i) = y[static_cast<std::size_t>(i)];
    }
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
    if (qr.rank() < 2) {
        return std::nullopt;
    }
    const Eigen::Vector2d line = qr.solve(b);
    if (!std::isfinite(line(0)) || !std::isfinite(line(1))) {
        return std::nullopt;
    }
    return std::array<double, 2>{line(0), line(1)};
}

std::optional<Parameter> unresolvedParameterOf(const Eigen::MatrixXd& jacobian,
                                               const std::vector<Parameter>& refined,
                                               double threshold) {
    Eigen::MatrixXd scaled = jacobian;
    for (Eigen::Index k = 0; k < scaled.cols(); ++k) {
        const double norm = scaled.col(k).norm();
        if (!(norm > 0.0) || !std::isfinite(norm)) {
            return refined[static_cast<std::size_t>(k)];
        }
        scaled.col(k) /= norm;
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
    const Eigen::VectorXd& singular = svd.singularValues();
    const Eigen::Index last = singular.size() - 1;
    if (singular(last) > threshold * singular(0)) {
        return std::nullopt;
    }
    Eigen::Index worst = 0;
    svd.matrixV().col(last).cwiseAbs().maxCoeff(&worst);
    return refined[static_cast<std::size_t>(worst)];
}

Eigen::MatrixXd inverseNormalMatrix(const Eigen::MatrixXd& jacobian) {
    return inverseNormalMatrixOf(jacobian);
}

Eigen::MatrixXd inverseNormalMatrix(const RowMajorMatrix& jacobian) {
    return inverseNormalMatrixOf(jacobian);
}

} // namespace isoberg
