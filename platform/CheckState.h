#pragma once
// The six check states of a tree node, in their fixed order.
// One byte: every loaded item holds two of them.
enum class CheckState : unsigned char {
    Unticked = 0,
    UntickedPressed = 1,
    Ticked = 2,
    TickedPressed = 3,
    PartlyTicked = 4,
    PartlyTickedPressed = 5,
};

// Pressed states count as their plain ones.
inline bool IsTicked(CheckState s) { return s == CheckState::Ticked || s == CheckState::TickedPressed; }
inline bool IsUnticked(CheckState s) { return s == CheckState::Unticked || s == CheckState::UntickedPressed; }
inline bool IsPartly(CheckState s) { return s == CheckState::PartlyTicked || s == CheckState::PartlyTickedPressed; }
