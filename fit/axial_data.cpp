#include "fit/axial_data.h"

#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace isoberg {

namespace {

constexpr std::array<std::pair<std::string_view, CellParameter>, 3> edges{
    {{"a", CellParameter::A}, {"b", CellParameter::B}, {"c", CellParameter::C}}};

// Three Miller indices: three digits, or three integers separated by commas.
std::optional<Eigen::Vector3d> millerIndices(std::string_view text) {
    std::array<int, 3> indices{};
    if (text.size() == 3 && text.find(',') == std::string_view::npos) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            indices[i] = text[i] - '0';
        }
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t end = i < 2 ? text.find(',', start) : text.size();
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string_view part = text.substr(start, end - start);
            const auto [stop, error] =
                std::from_chars(part.data(), part.data() + part.size(), indices[i]);
            if (error != std::errc{} || stop != part.data() + part.size() || part.empty()) {
                return std::nullopt;
            }
            start = end + 1;
        }
    }
    if (indices == std::array<int, 3>{}) {
        return std::nullopt;
    }
    return Eigen::Vector3d(indices[0], indices[1], indices[2]);
}

} // namespace

Result<AxialQuantity> axialQuantityNamed(std::string_view name) {
    for (const auto& [edgeName, edge] : edges) {
        if (name == edgeName) {
            return AxialQuantity{std::string(name), edge, Eigen::Vector3d::Zero()};
        }
    }
    if (name.starts_with("d(") && name.ends_with(")")) {
        if (const auto hkl = millerIndices(name.substr(2, name.size() - 3))) {
            return AxialQuantity{std::string(name), std::nullopt, *hkl};
        }
    }
    return Problem{{},
                   "unknown axis " + quotedText(name) +
                       " (use a, b, c, or a spacing d(hkl) such as d(100) or d(1,0,-1))"};
}

std::vector<AxialQuantity> freeEdgesOf(const PvData& data) {
    std::vector<AxialQuantity> free;
    if (!data.cells || data.cells->setting == nullptr) {
        return free;
    }
    for (const auto& [edgeName, edge] : edges) {
        if (data.cells->setting->ties[static_cast<std::size_t>(edge)] == CellTie::Free) {
            free.push_back({std::string(edgeName), edge, Eigen::Vector3d::Zero()});
        }
    }
    return free;
}

Result<PvData> axialDataOf(const PvData& data, const AxialQuantity& quantity) {
    if (!data.cells) {
        return Problem{{},
                       "the axis " + quantity.name +
                           " needs cell columns (a, b, c, alpha, beta, "
                           "gamma), which the file does not have"};
    }
    PvData axial = data;
    for (PvPoint& point : axial.points) {
        if (!point.cell) {
            return Problem{{}, "row " + std::to_string(point.row) + " has no cell"};
        }
        const CellQuantity l = quantity.edge ? cellParameterQuantity(*point.cell, *quantity.edge)
                                             : dSpacingOf(*point.cell, quantity.hkl);
        point.V = l.value * l.value * l.value;
        point.sigV = 3.0 * l.value * l.value * l.sigma;
    }
    axial.hasSigV = std::ranges::any_of(axial.points, [](const PvPoint& p) { return p.sigV > 0; });
    axial.axis = quantity.name;
    return axial;
}

AxialModuli axialModuliOf(std::string_view name, const EosModel& model,
                          const std::array<double, 4>& esds) {
    const EosParameters& p = model.parameters;
    AxialModuli moduli;
    moduli.name = std::string(name);
    moduli.l0 = std::cbrt(p.V0);
    moduli.M0 = 3.0 * p.K0;
    moduli.Mp0 = 3.0 * p.Kp0;
    // dl0/dV0 = l0 / (3 V0).
    moduli.sigmaL0 = moduli.l0 / (3.0 * p.V0) * esds[0];
    moduli.sigmaM0 = 3.0 * esds[1];
    moduli.sigmaMp0 = 3.0 * esds[2];
    if (model.eosOrder == highestOrder && !impliesKpp0(model.eosType, model.eosOrder)) {
        moduli.Mpp0 = 3.0 * p.Kpp0;
        moduli.sigmaMpp0 = 3.0 * esds[3];
    }
    moduli.beta0 = 1.0 / moduli.M0;
    moduli.sigmaBeta0 = moduli.sigmaM0 / (moduli.M0 * moduli.M0);
    return moduli;
}

} // namespace isoberg
