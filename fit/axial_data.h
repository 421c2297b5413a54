#pragma once

#include "fit/pv_data.h"
#include "model/problem.h"

#include "engine/eos_model.h"
#include "engine/unit_cell.h"

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Axial (linearised) equations of state: an edge of the cell, or a spacing d(hkl), is fitted as
// the cube l^3 in the place of the volume, with every form, order and thermal model of the
// catalogue, and sigma(l^3) = 3 l^2 sigma_l, so that the weighting rules of the volume fits hold
// unchanged. The model of l^3 gives the linear modulus M = -l dP/dl = 3 K(l^3), M' = 3 K', M'' =
// 3 K'' and the linear compressibility beta = 1 / M.
namespace isoberg {

// The quantity of a cell an axial fit takes: an edge, or the spacing of planes (hkl).
struct AxialQuantity {
    std::string name; // "a", "c", "d(100)"
    std::optional<CellParameter> edge;
    Eigen::Vector3d hkl = Eigen::Vector3d::Zero();
};

/// "a", "b" or "c", or "d(hkl)" with three integers, not all 0 ("d(100)", "d(1,0,-1)" for
/// indices beyond 9 or below 0).
Result<AxialQuantity> axialQuantityNamed(std::string_view name);

/// The edges a file's cells have free (tied edges are those they equal): the axes of --axes.
std::vector<AxialQuantity> freeEdgesOf(const PvData& data);

/// The data with each point's V and sigV replaced by l^3 and 3 l^2 sigma_l of its cell, and
/// `axis` set: refused where the data have no cells, naming the quantity.
Result<PvData> axialDataOf(const PvData& data, const AxialQuantity& quantity);

// The axial parameters of a fitted model of l^3 with their esd's (0 where not refined): l0 =
// V0^(1/3), M0 = 3 K0, M'0 = 3 K'0, M''0 = 3 K''0 (4th order only), beta0 = 1 / M0.
struct AxialModuli {
    std::string name;
    double l0 = 0.0;
    double M0 = 0.0;
    double Mp0 = 0.0;
    std::optional<double> Mpp0;
    double beta0 = 0.0;
    double sigmaL0 = 0.0;
    double sigmaM0 = 0.0;
    double sigmaMp0 = 0.0;
    double sigmaMpp0 = 0.0;
    double sigmaBeta0 = 0.0;
};

/// The moduli of a model of l^3 fitted to the axis `name`, from the esd's of V0, K0, K'0 and
/// K''0 of that fit.
AxialModuli axialModuliOf(std::string_view name, const EosModel& model,
                          const std::array<double, 4>& esds);

} // namespace isoberg
