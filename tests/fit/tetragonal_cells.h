#pragma once

#include <string>
#include <vector>

// A tetragonal crystal over pressure and temperature whose edges a and c each have an axial
// equation of state of their own: the cube V = l^3 on a Birch-Murnaghan isotherm of third order
// at Tref with a linear thermal pressure (alphaKT + dKdTV ln(V0/V)) (T - Tref), written here
// apart from the engine (with its constants) and solved by bisection.
namespace isoberg::test {

struct AxialModel {
    double V0; // l0^3
    double K0;
    double Kp0;
    double alphaKT = 0.0;
    double dKdTV = 0.0;
    double Tref = 300.0;
};

/// P(V, T) of the model.
double axialPressure(const AxialModel& model, double V, double T);
/// The V at which axialPressure is P at T, by bisection to the last bit.
double axialVolume(const AxialModel& model, double P, double T);

/// The models of the edges of the data set.
AxialModel tetragonalA();
AxialModel tetragonalC();

struct TetragonalRow {
    double P, sigP, a, siga, c, sigc, T;
};

/// Its rows: 0 to 30 GPa at 300, 700, 1100 and 1500 K, each edge off its model by a fixed
/// pattern of half its sigma.
std::vector<TetragonalRow> tetragonalRows();
/// Those rows as a data file: P,sigP,a,siga,c,sigc,T, every number to 17 digits.
std::string tetragonalFile();

} // namespace isoberg::test
