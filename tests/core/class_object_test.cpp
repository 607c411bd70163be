// Class objects: made once per class function even under concurrent first calls, and New
// constructing an instance and then running its virtual init.
#include "orldapi/core/class_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "orldapi/core/object.h"

namespace orl {
namespace {

class Shape : public Object {
public:
    // init calls a late-bound method; through New it reaches the subclass.
    virtual void init(int size = 1) {
        this->size = size;
        kind = describe();
    }
    virtual std::string describe() const { return "shape"; }

    int size = 0;
    std::string kind;
};

class Square : public Shape {
public:
    std::string describe() const override { return "square"; }
};

class Cube : public Square {
public:
    void init(int size = 1) override {
        Square::init(size * 10);
        extended = true;
    }
    bool extended = false;
};

ORL_CLASS_FUNCTION(TESTSHAPE, Shape, "TestShape")
ORL_CLASS_FUNCTION(TESTSQUARE, Square, "TestSquare")
ORL_CLASS_FUNCTION(TESTCUBE, Cube, "TestCube")
ORL_CLASS_FUNCTION(TESTRACE, Shape, "TestRace")

TEST(ClassObject, IsCreatedOnceWhenManyThreadsAskAtTheSameTime) {
    ASSERT_EQ(classObjectsCreated("TestRace"), 0);
    constexpr int kThreads = 32;
    std::atomic<int> waiting{kThreads};
    std::vector<const ClassObject*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Every thread makes its first call at the same moment.
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            seen[i] = &TESTRACE();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(classObjectsCreated("TestRace"), 1);
    EXPECT_EQ(std::set<const ClassObject*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(TESTRACE().className(), "TestRace");
}

TEST(ClassObject, LaterCallsShareTheFirstObject) {
    const ClassObject* first = &TESTSHAPE();
    EXPECT_EQ(&TESTSHAPE(), first);
    EXPECT_EQ(classObjectsCreated("TestShape"), 1);
    EXPECT_EQ(classObjectsCreated("NoSuchClass"), 0);
}

TEST(ClassObject, NewRunsTheInitOfTheClassWithNewsArguments) {
    const auto shape = TESTSHAPE().New(3);
    EXPECT_EQ(shape->size, 3);
    EXPECT_EQ(shape->kind, "shape");
}

TEST(ClassObject, InitReachesTheSubclassThroughLateBinding) {
    // Square has no init of its own: the base init runs with the arguments, and the call
    // it makes reaches Square's describe, which a constructor could not do.
    const auto square = TESTSQUARE().New(4);
    EXPECT_EQ(square->size, 4);
    EXPECT_EQ(square->kind, "square");
}

TEST(ClassObject, AnInitThatExtendsTheBaseRunsBoth) {
    const auto cube = TESTCUBE().New(2);
    EXPECT_TRUE(cube->extended);
    EXPECT_EQ(cube->size, 20);
    EXPECT_EQ(cube->kind, "square");
}

}  // namespace
}  // namespace orl
