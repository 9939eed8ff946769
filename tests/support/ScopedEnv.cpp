/*
 * Saves a variable's value on construction and writes it back on destruction, so nested scopes on
 * one name must end in reverse order.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace qztest {

namespace {

void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

} // namespace

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : m_name(name) {
    if (const char* previous = std::getenv(name.c_str())) {
        // Copied, because the change below may invalidate the pointer getenv returned.
        m_previous = previous;
    }
    Put(m_name, value);
}

ScopedEnv::~ScopedEnv() {
    Put(m_name, m_previous);
}

} // namespace qztest
