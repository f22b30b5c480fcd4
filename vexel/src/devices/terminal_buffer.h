// Terminal output buffers of monitor 1 and monitor 2 and the switches between graphics and
// text: bytes are collected and written as records of at most 78 bytes. Called by the
// Tektronix and ReGIS families, end_plot, flush_plot and the attribute BUFFER.
#pragma once

// Appends the low byte; a byte that does not fit the 78 is dropped.
void pack_buffer(int ibyte);
void pack_buffer2(int ibyte);
// Writes the buffer when it holds more than 64 bytes or the monitor is in immediate mode.
void check_buffer();
void check_buffer2();
// Writes it always (re-priming a Tektronix buffer with the last address).
void flush_buffer();
void flush_buffer2();
// Writes the bytes as one record and empties the buffer.
void print_buffer();
void print_buffer2();
// 1 vector mode; anything else immediate mode, and both monitors are flushed.
void plot_mode(int mode);
void plot_mode2(int mode);
// The ReGIS entry record on the monitor's unit.
void regis_mode();
void regis_mode2();
