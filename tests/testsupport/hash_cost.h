#pragma once
// Test programs hash new passwords at a low cost (test_main.cpp); a test that shows what the
// console's cost does to the window raises it for its own span.

#include "foundation/users/password_hash.h"

namespace vx::test {

class RaisedHashCost {
public:
    explicit RaisedHashCost(int iterations) : lowered_(newPasswordHashIterations()) {
        setNewPasswordHashIterations(iterations);
    }
    ~RaisedHashCost() { setNewPasswordHashIterations(lowered_); }
    RaisedHashCost(const RaisedHashCost&) = delete;
    RaisedHashCost& operator=(const RaisedHashCost&) = delete;

private:
    int lowered_;
};

}  // namespace vx::test
