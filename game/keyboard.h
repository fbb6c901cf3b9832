#pragma once
// Keyboard decoding: one snapshot of every virtual-key code per tick into Controls.

// The Z key's virtual-key code, its ASCII capital: one of the two fire keys (F11 the other).
constexpr int FireKeyZ = 0x5A;

// Takes the snapshot, finds the new presses, derives the held directions and returns the
// fire signal: a new press of Z or F11, or, while rapid fire runs, either of them held.
bool _readkeys();

// Copies the host's keyboard table into Controls.keyDown without reporting presses, so keys
// held when the loop starts do not count as pressed on the first tick.
void _snapshotkeys();
