#include "fit/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace isoberg {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// y = a exp(b t) through five exact points of a = 2, b = -0.5; a step to b >= `wall` cannot be
// evaluated, and below `failingDerivativesBelow` nor can the derivatives.
class Exponential final : public LeastSquaresCost {
  public:
    explicit Exponential(double wall = infinity, double failingDerivativesBelow = -infinity)
        : wall_(wall), failingDerivativesBelow_(failingDerivativesBelow) {}

    Eigen::Index residualCount() const override { return 5; }

    bool evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                  Eigen::MatrixXd* jacobian) const override {
        ++evaluations;
        if (!(x(1) < wall_)) {
            ++refusals;
            return false;
        }
        if (jacobian != nullptr && x(1) < failingDerivativesBelow_) {
            return false;
        }
        for (Eigen::Index i = 0; i < 5; ++i) {
            const auto t = static_cast<double>(i);
            residuals(i) = x(0) * std::exp(x(1) * t) - 2.0 * std::exp(-0.5 * t);
            if (jacobian != nullptr) {
                (*jacobian)(i, 0) = std::exp(x(1) * t);
                (*jacobian)(i, 1) = x(0) * t * std::exp(x(1) * t);
            }
        }
        return true;
    }

    mutable int evaluations = 0;
    mutable int refusals = 0;

  private:
    double wall_;
    double failingDerivativesBelow_;
};

constexpr SolverTolerances tight{1e-15, 1e-15, 1e-14};

TEST(LeastSquares, FindsTheMinimumOfExactData) {
    const Exponential cost;
    Eigen::VectorXd x(2);
    x << 1.0, -0.1;
    const SolverSummary summary = solveLeastSquares(cost, x, 100, tight);
    EXPECT_EQ(summary.outcome, SolverOutcome::Converged);
    EXPECT_NEAR(x(0), 2.0, 1e-12);
    EXPECT_NEAR(x(1), -0.5, 1e-12);
    // The start and every step tried, each evaluated once, and the Jacobians beside them.
    EXPECT_GE(cost.evaluations, summary.iterations);
    EXPECT_GT(summary.iterations, 1);
}

TEST(LeastSquares, ARefusedStepShrinksTheStepInsteadOfEndingTheFit) {
    // The minimum lies below the wall; a first step past it is refused, not fatal.
    const Exponential cost(-0.45);
    Eigen::VectorXd x(2);
    x << 20.0, -3.0;
    const SolverSummary summary = solveLeastSquares(cost, x, 200, tight);
    EXPECT_GT(cost.refusals, 0);
    EXPECT_EQ(summary.outcome, SolverOutcome::Converged);
    EXPECT_NEAR(x(1), -0.5, 1e-10);
}

TEST(LeastSquares, AStartThatCannotBeEvaluatedSaysSo) {
    const Exponential cost(-1.0);
    Eigen::VectorXd x(2);
    x << 1.0, 0.0;
    const SolverSummary summary = solveLeastSquares(cost, x, 100, tight);
    EXPECT_EQ(summary.outcome, SolverOutcome::NoStart);
    EXPECT_EQ(solverFailureText(summary, "the values cannot be computed"),
              "the fit did not converge: the values cannot be computed at the start values");
}

TEST(LeastSquares, TheIterationLimitIsNotConvergence) {
    const Exponential cost;
    Eigen::VectorXd x(2);
    x << 1.0, -0.1;
    const SolverSummary summary = solveLeastSquares(cost, x, 2, tight);
    EXPECT_EQ(summary.outcome, SolverOutcome::IterationLimit);
    EXPECT_EQ(summary.iterations, 3);
    EXPECT_EQ(solverFailureText(summary, ""), "the fit did not converge in 3 iterations");
}

TEST(LeastSquares, DerivativesThatFailAfterAStepEndTheFit) {
    const Exponential cost(infinity, -0.3); // on the way from -0.1 to -0.5
    Eigen::VectorXd x(2);
    x << 1.0, -0.1;
    const SolverSummary summary = solveLeastSquares(cost, x, 100, tight);
    EXPECT_EQ(summary.outcome, SolverOutcome::NoDerivatives);
    EXPECT_NE(solverFailureText(summary, "").find("derivatives"), std::string::npos);
}

TEST(LeastSquares, TheCovarianceIsSymmetricToTheLastBit) {
    Eigen::MatrixXd jacobian(4, 3);
    jacobian << 1.0, 1e3, 0.3, 2.0, 3e3, -0.1, 0.5, 7e2, 0.9, -1.0, 2e3, 0.2;
    const Eigen::MatrixXd covariance = inverseNormalMatrix(jacobian);
    EXPECT_TRUE(covariance == covariance.transpose());
    const Eigen::MatrixXd product = covariance * (jacobian.transpose() * jacobian);
    EXPECT_TRUE(product.isIdentity(1e-9));
}

} // namespace
} // namespace isoberg
