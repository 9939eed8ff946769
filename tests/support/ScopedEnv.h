#pragma once
// An environment variable set or unset for a scope, and put back as it was after.

#include <optional>
#include <string>

namespace qztest {

class ScopedEnv {
public:
    // An empty value unsets the variable.
    ScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace qztest
