#pragma once
// Handlers wired to the trees and buttons swallow what their body raises:
// no exception may cross the event loop, and these handlers have nothing to
// tell the user that they did not show already.
template <class F> void Quietly(F &&body) noexcept {
    try {
        body();
    } catch (...) {
    }
}
