// Waiting for one key at a terminal so that the interrupt key always ends the wait at once:
// the line editor's key reader (line_input.cpp) and the single-key reader (read_key.cpp)
// both read their keys through await_key. The terminal is read from a non-blocking opening
// of its own, and the signals that may come meanwhile are held back everywhere but in the
// wait itself, so that none comes unseen between the last look and the wait, and one that
// came with a key is seen before the key is taken.
#pragma once

// The terminal opened a second time, for reads that never wait: the interrupt key makes the
// terminal throw away what was typed ahead, so a key the wait saw may be gone when it is
// read, and a read that waited then would hold the caller until the next key. Our own
// opening, so that the shell's (shared with the given descriptor) keeps its modes. Without
// it (no /proc), the given descriptor is read once it holds a key.
class KeyReader {
public:
    explicit KeyReader(int fd);
    ~KeyReader();
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;
    [[nodiscard]] int fd() const { return own_ >= 0 ? own_ : given_; }
    // Whether a read now would not wait (a key is there, or the terminal is gone).
    [[nodiscard]] bool read_returns_now(short events) const;

private:
    int own_;
    int given_;
};

// What waiting for a key gave.
enum class KeyRead { Key, Signal, End, Failed };

// Waits for one key and reads it; with serve_window the X11 window's events are served
// meanwhile. A signal that came first (or had come since the caller's last look) is reported
// instead, the key left for later: the caller looks at the interrupt flag and waits again.
[[nodiscard]] KeyRead await_key(const KeyReader& reader, unsigned char& key, bool serve_window);
