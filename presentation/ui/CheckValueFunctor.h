#pragma once
// How a radio or number group decides that a child counts as selected against the value the
// group shows.

#include <cstdint>

class ICheckValueFunctor {
public:
    virtual ~ICheckValueFunctor() = default;
    virtual bool Check(std::int32_t childValue, std::int32_t currentValue) const = 0;
};

// One child selected: the one whose value is the current one.
class RadioCheckValueFunctor : public ICheckValueFunctor {
public:
    bool Check(std::int32_t childValue, std::int32_t currentValue) const override {
        return childValue == currentValue;
    }
};

// A bar: every child up to the current value.
class NumberCheckValueFunctor : public ICheckValueFunctor {
public:
    bool Check(std::int32_t childValue, std::int32_t currentValue) const override {
        return childValue <= currentValue;
    }
};
