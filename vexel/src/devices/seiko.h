// The SEIKO terminal driver as the device family of code 12 calls it (monitor 1 and its
// twin entries for monitor 2).
#pragma once

void seiko_plot(float xm, float ym, int ipen);
void seiko_plot2(float xm, float ym, int ipen);
void seiko_clear();
void seiko_clear2();
void seiko_flush();
void seiko_flush2();
