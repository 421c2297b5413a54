#pragma once

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "model/model_file.h"
#include "model/number_text.h"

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

/// Writes an order comparison (one line per order). Returns false when out failed.
bool writeOrderComparison(const std::vector<OrderFit>& fits, ReportFormat format,
                          std::ostream& out);

} // namespace isoberg
