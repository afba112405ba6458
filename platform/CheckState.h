#pragma once
// The six check states of a tree node, in their fixed order.
enum class CheckState : int {
    Unticked = 0,
    UntickedPressed = 1,
    Ticked = 2,
    TickedPressed = 3,
    PartlyTicked = 4,
    PartlyTickedPressed = 5,
};
