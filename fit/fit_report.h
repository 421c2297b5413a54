#pragma once

#include "fit/axial_data.h"
#include "fit/energy_data.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "model/model_file.h"
#include "model/number_text.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The reports of a fit: a text table for people, CSV and JSON for programs. The JSON holds the
// model as isoberg-table reads it, with its covariance.
namespace isoberg {

enum class ReportFormat { Table, Csv, Json };

/// The model file of a converged fit: the model at its temperature with the covariance of the
/// refined parameters.
ModelFile modelFileOf(const FitResult& fit);

/// Writes the report of one fit. Returns false when out failed.
bool writeFitReport(const FitResult& fit, const PvData& data, ReportFormat format,
                    std::ostream& out);

/// Writes the points of one fit as a single CSV table, a row a data point with every column of
/// the points of the report, under the model, the fitted parameters (exact, as the CSV report's
/// parameters section) and the statistics as "#" lines: for spreadsheets. Returns false when
/// out failed.
bool writePointsCsv(const FitResult& fit, const PvData& data, std::ostream& out);

/// Writes an order comparison (one line per order). Returns false when out failed.
bool writeOrderComparison(const std::vector<OrderFit>& fits, ReportFormat format,
                          std::ostream& out);

/// The model file of a converged P-V-T fit: the isotherm at Tref, the thermal model, the units
/// and the covariance of the refined parameters, as isoberg-table --model reads it.
ModelFile modelFileOf(const PvtFitResult& fit);

/// The parameters the report of a P-V-T fit with this thermal kind lists, in table order: the
/// refinable rows the kind reads (implied or held ones too) and Tref.
std::vector<Parameter> pvtReportedParameters(ThermalKind kind);

/// Writes the report of one P-V-T fit: the parameters, statistics and every point with its
/// temperature. Returns false when out failed.
bool writePvtFitReport(const PvtFitResult& fit, const PvData& data, ReportFormat format,
                       std::ostream& out);

/// writePointsCsv for a P-V-T fit, the points with their temperatures.
bool writePointsCsv(const PvtFitResult& fit, const PvData& data, std::ostream& out);

/// Writes a comparison of thermal models: the parameters side by side, chi^2/dof and the F-test
/// where two models nest. Returns false when out failed.
bool writeThermalComparison(const std::vector<ThermalModelFit>& fits, ReportFormat format,
                            std::ostream& out);

// What the numbers of an energy fit are: the units of its fit, and whether the data describe
// one atom or one cell, with the atoms in the cell when known.
struct EnergyBasis {
    EnergyFitOptions options;
    bool perAtom = false;
    std::optional<double> atoms;
};

// V0 and E0 of an energy fit in the other basis, when the atoms in the cell are known: per
// cell for data per atom, per atom for data per cell. The esd's scale by the same factor.
struct OtherBasis {
    std::string name; // "per cell (2 atoms)", "per atom"
    double factor = 1.0;
};
std::optional<OtherBasis> otherBasisOf(const EnergyBasis& basis);

/// The model file of a converged energy fit: the model (V0 in the volume unit, K0 in GPa) with
/// E0 and the units, and the covariance of the refined parameters of P(V) (E0's row and
/// column left out, which is exact for every state of the solid).
ModelFile modelFileOf(const EnergyFitResult& fit, const EnergyBasis& basis);

/// Writes the report of one energy fit. Returns false when out failed.
bool writeEnergyFitReport(const EnergyFitResult& fit, const EnergyData& data,
                          const EnergyBasis& basis, ReportFormat format, std::ostream& out);

/// writePointsCsv for an energy fit, with V0 and E0 in the other basis among the parameters.
bool writePointsCsv(const EnergyFitResult& fit, const EnergyData& data, const EnergyBasis& basis,
                    std::ostream& out);

/// Writes an order comparison of energy fits (one line per order). Returns false when out
/// failed.
bool writeEnergyOrderComparison(const std::vector<EnergyOrderFit>& fits, const EnergyBasis& basis,
                                ReportFormat format, std::ostream& out);

// One axial parameter as the reports write it: its key ("Mp0"), its label ("M'0", "a0"), its
// value and esd.
struct AxialParameterRow {
    std::string key;
    std::string label;
    double value = 0.0;
    double esd = 0.0;
};

/// The axial parameters in the reports' order: l0, M0, M'0, M''0 at 4th order, beta0.
std::vector<AxialParameterRow> axialParameterRows(const AxialModuli& moduli);

/// The axial moduli of a fit of data whose V holds the cube of an axis (data.axis), from the
/// esd's of its V0, K0, K'0 and K''0.
AxialModuli axialModuliOfFit(const FitResult& fit, const PvData& data);
AxialModuli axialModuliOfFit(const PvtFitResult& fit, const PvData& data);

// One fit of --axes: the volume ("V", its moduli those of V^(1/3)) or an edge, with chi^2/dof.
struct AxisFit {
    std::string name;
    AxialModuli moduli;
    double chi2PerDof = 0.0;
};

// The numbers of one row of the table of every axis: an edge's l0, M0, M'0 and beta0, or the
// volume's own V0 = l0^3, K0 = M0 / 3, K'0 and beta_V = 1 / K0, each with its esd.
struct AxesTableRow {
    std::string name;
    bool volume = false;
    double l0 = 0.0, sigmaL0 = 0.0;   // or V0
    double M0 = 0.0, sigmaM0 = 0.0;   // or K0
    double Mp0 = 0.0, sigmaMp0 = 0.0; // or K'0
    double beta0 = 0.0, sigmaBeta0 = 0.0;
    double chi2PerDof = 0.0;
};
AxesTableRow axesTableRowOf(const AxisFit& fit);

// beta_V at P = 0 from the volume's fit beside beta_a + beta_b + beta_c from the edges'.
struct AxesCheck {
    double betaV = 0.0, sigmaBetaV = 0.0;
    double sumOfAxes = 0.0, sigmaSumOfAxes = 0.0;
};

/// The check of a table of every axis (the volume first) for cells of right angles, the fits
/// taken as independent and an edge the symmetry ties to another counted as that one; nothing
/// for cells of other angles.
std::optional<AxesCheck> axesCheckOf(const std::vector<AxisFit>& fits, const CellSetting& setting);

/// The fits of the volume (first) and of each free edge of the cells in one table (a row each:
/// l0 or V0, M0 or K0, M'0 or K'0, beta0, chi^2/dof), and for cells of right angles the check a
/// reader expects: beta_V = 1/K0 at P = 0 against beta_a + beta_b + beta_c, each with its esd (the
/// fits taken as independent; an edge the symmetry ties to another counts as that one). Text or
/// JSON.
bool writeAxesReport(const std::vector<AxisFit>& fits, const PvData& data, ReportFormat format,
                     std::ostream& out);

} // namespace isoberg
