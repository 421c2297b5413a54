#pragma once

#include "fit/eos_fit.h"
#include "fit/pv_data.h"

#include <ostream>
#include <string>
#include <vector>

// The reports of a fit: a text table for people, CSV and JSON for programs. The JSON holds the
// model as isoberg-table reads it, with its covariance.
namespace isoberg {

enum class ReportFormat { Table, Csv, Json };

/// A value with its esd in the notation of the field: the esd rounded to two significant
/// digits in parentheses, the value to the same last decimal: 164.0(35), 74.7441(86), 3.59(31),
/// 1235(12) for an esd of 12. Without an esd (0 or not finite) the shortest text of the value.
std::string esdNotation(double value, double esd);

/// The shortest text that reads back to the same double; "nan", "inf", "-inf".
std::string shortestText(double x);

/// The model object of the model JSON (form, order, every parameter, implied ones named,
/// temperature and covariance), as text without a trailing newline.
std::string modelJsonText(const FitResult& fit, int indent = 2);

/// Writes the report of one fit. Returns false when out failed.
bool writeFitReport(const FitResult& fit, const PvData& data, ReportFormat format,
                    std::ostream& out);

/// Writes an order comparison (one line per order). Returns false when out failed.
bool writeOrderComparison(const std::vector<OrderFit>& fits, ReportFormat format,
                          std::ostream& out);

} // namespace isoberg
