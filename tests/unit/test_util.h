#pragma once
// Helpers shared by the unit tests.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "hex.h"

namespace brhtml::test {

// The kind name the report shows for each error kind: the class name.
// clang-format off
template <class E> inline constexpr const char* KindNameOf = nullptr;
template <> inline constexpr const char* KindNameOf<Exception> = "Exception";
template <> inline constexpr const char* KindNameOf<EFOpenError> = "EFOpenError";
template <> inline constexpr const char* KindNameOf<EFCreateError> = "EFCreateError";
template <> inline constexpr const char* KindNameOf<EReadError> = "EReadError";
template <> inline constexpr const char* KindNameOf<EWriteError> = "EWriteError";
template <> inline constexpr const char* KindNameOf<ERangeError> = "ERangeError";
template <> inline constexpr const char* KindNameOf<EIntOverflow> = "EIntOverflow";
template <> inline constexpr const char* KindNameOf<EOutOfMemory> = "EOutOfMemory";
// clang-format on

// Checks that fn raises exactly the error kind E, not one derived from it,
// with the given message. catch (const E&) also takes E's subclasses, so the
// dynamic type and the kind name the report shows are compared as well.
template <class E, class Fn>
void ExpectRaises(const Text& message, Fn&& fn) {
    static_assert(KindNameOf<E> != nullptr, "name the kind in KindNameOf");
    try {
        fn();
        ADD_FAILURE() << "nothing was raised; expected " << KindNameOf<E> << " " << Hex(message);
    } catch (const E& e) {
        EXPECT_STREQ(e.KindName(), KindNameOf<E>);
        EXPECT_TRUE(typeid(e) == typeid(E)) << "raised a kind derived from " << KindNameOf<E> << ": " << e.KindName();
        EXPECT_EQ(Hex(e.Message()), Hex(message));
        EXPECT_NE(e.RaisedAt(), nullptr);
    }
}

// A question function that plays back a script of answers and records the
// questions. A question beyond the script fails the test: an extra question
// must not pass silently as No.
class ScriptedAsk {
public:
    explicit ScriptedAsk(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}

    bool operator()(const Text& question) {
        Questions.push_back(question);
        if (answers_.empty()) {
            ADD_FAILURE() << "unscripted question: " << Hex(question);
            return false;
        }
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // The function to hand to the code under test; it records into this object.
    std::function<bool(const Text&)> Fn() {
        return [this](const Text& question) { return (*this)(question); };
    }

    // Answers left over: a question the program should have asked.
    std::size_t Unused() const { return answers_.size(); }

    std::vector<Text> Questions;

private:
    std::deque<bool> answers_;
};

}  // namespace brhtml::test
