#pragma once
// What the test programs' main checks after every test, beyond the engine's and the platform's
// own state: a program whose tests reach the game's singletons adds them here.

#include <functional>
#include <string>

namespace qztest {

// A static object of this type adds one more piece of state to the check: read() before and
// after every test must give the same text.
class WatchedState {
public:
    WatchedState(std::string name, std::function<std::string()> read);
};

} // namespace qztest
