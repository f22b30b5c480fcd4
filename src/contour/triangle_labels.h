// The number labels of the triangle contour follower: each piece it follows through a
// triangle is offered once; the number goes at the middle of the piece's first step, which
// stays undrawn, unless it would fall within half the window height (along both axes) of
// the last label placed for the same level.
#pragma once

// State kept between calls for the whole run: first is set by the follower at every level
// and makes the next call read the attributes; the separation in data units along x and y;
// the level and position of the last placed label.
struct LabelContourState {
    bool first = true;
    double gsepx = 0.0;
    double gsepy = 0.0;
    double c_old = 1.0e30;
    double xst = 0.0;
    double yst = 0.0;
};
constinit inline LabelContourState label_contour_state;

// The number a label of level c shows, pc being the caller's label value: pc when |pc| >= 1,
// else the three leading digits of c as a whole number.
[[nodiscard]] float contour_label_number(double c, double pc);

// Offers the piece whose first step runs from (xx2, yy2) to (xx3, yy3) (data units) for a
// label of level c showing pc; when placed, the pen moves on to (xx3, yy3).
void label_contour(double c, double pc, double xx2, double yy2, double xx3, double yy3);
