// The READ settings: what the READ front end (read_command.cpp) collects from the qualifiers
// and the file-name field and hands to its readers, with the readers and the one close
// routine they share. Built afresh by each READ command; nothing in it survives.
#pragma once

#include <cstdint>
#include <string>

struct ReadSettings {
    std::string fname;         // the file name: the text value of field 2
    std::string srng;          // the record-range qualifier as typed (meaningful when nrng >= 0)
    int nrng = -1;             // -1 no range; 0 a first record number; n >= 1 a list of n records
    std::int32_t iadr = 0;     // pool address of that list (8-byte reals), when nrng >= 1
    int irow1 = 1;             // first record to read, >= 1
    bool fclose = false;       // CLOSE: an open file is read again from its start
    bool binary = false;       // BINARY or UNFORMATTED
    bool frmtin = false;       // FORMAT
    bool continue_ = false;    // CONTINUE: the file stays open for the next READ
    bool messages = true;      // MESSAGES
    bool output = true;        // always messages
    bool flipped = true;       // FLIPPED (matrix orientation)
    bool overlay = false;      // OVERLAY
    bool extend = true;        // EXTEND (LENGTH clears it)
    bool eskip = false;        // ERRSKIP mode
    bool estop = true;         // ERRSTOP mode (ERRFILL holds when both are false)
    bool fast = false;         // FAST
    std::string line2 = "READ";  // the history line being built
};

// The readers: each opens the file, reads it, makes the variables and closes the unit
// unless CONTINUE was given. 0, or 1 after the report.
[[nodiscard]] int read_vectors(ReadSettings& s);
[[nodiscard]] int read_scalars(ReadSettings& s);
[[nodiscard]] int read_matrix(ReadSettings& s);
[[nodiscard]] int read_text(ReadSettings& s);

// Closes unit, keeping its file; a failed close prints the system's text.
void orvanda_close(int unit);
