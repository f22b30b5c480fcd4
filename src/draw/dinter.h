// Interpolation in a table of points with increasing abscissae: a straight line for two
// points, three- or five-point Lagrange interpolation around the nearest point for more,
// and the straight line through the two end points of a side outside the table. Used by
// PICK to read stored curves at the picked x.
#pragma once

// yout[i] for i < nout: the table (xin, yin) of nin >= 1 points read at xout[i]. A table
// whose abscissae do not increase still gives a value from points inside the table.
void dinter(const double* yin, double* yout, const double* xin, const double* xout, int nin, int nout);
