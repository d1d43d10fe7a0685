#pragma once
// "This call throws this exception with this message" in one line. Anything
// else thrown escapes to the test, which then fails as any test does.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <typeinfo>

namespace Testing {

struct NoException {};

// `call` must throw an E whose what() is `message`; with NotE given, an E that
// is also a NotE (a more specific class) is a failure too. `why` names the
// expectation in the failure message.
template <class E, class NotE = NoException, class F>
void ExpectThrows(F&& call, const std::string& message, const char* why = "") {
    try {
        call();
        ADD_FAILURE() << "no " << typeid(E).name() << " was thrown: " << why;
    } catch (const E& e) {
        if constexpr (!std::is_same_v<NotE, NoException>)
            if (dynamic_cast<const NotE*>(&e)) {
                ADD_FAILURE() << "a " << typeid(NotE).name() << " was thrown instead: " << why;
                return;
            }
        EXPECT_EQ(std::string(e.what()), message) << why;
    }
}

} // namespace Testing
