/*
 * Checks a list that tells its listeners about items added by Add or taken out by Remove and
 * Clear, passing true for an addition and false for a removal along with the value. Add refuses
 * duplicates, while Insert, RemoveAt, Sort and writes through the index pass by both that rule and
 * the notices. The listeners of a notice are settled when it begins, so a listener may add or
 * remove others, or itself, while being called.
 */
#include "src/collections/MyList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorvan {
namespace {

using Notice = std::pair<bool, std::string>;

// The listener captures this, so a Recorder must stay where it is for as long as its list sends
// notices.
struct Recorder {
    std::vector<Notice> notices;
    void Attach(MyList<std::string>& list) {
        list.myListChangedEvent.Add([this](bool added, const std::string& v) { notices.emplace_back(added, v); });
    }
};

TEST(MyList, AddKeepsItemsUniqueAndNotifiesOnce) {
    MyList<std::string> list;
    Recorder rec;
    rec.Attach(list);
    list.Add("a");
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rec.notices, (std::vector<Notice>{{true, "a"}, {true, "b"}}));
}

TEST(MyList, RemoveNotifiesOnlyWhenSomethingLeft) {
    MyList<std::string> list;
    Recorder rec;
    list.Add("a");
    list.Add("b");
    rec.Attach(list);
    EXPECT_FALSE(list.Remove("x"));
    // The argument refers to the very slot being erased, yet the notice must still carry "a", so
    // the value has to outlast the removal.
    EXPECT_TRUE(list.Remove(list[0]));  // a reference into the list itself
    EXPECT_EQ(rec.notices, (std::vector<Notice>{{false, "a"}}));
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"b"}));
}

TEST(MyList, ClearNotifiesInOrderAfterEmptying) {
    MyList<std::string> list;
    list.Add("a");
    list.Add("b");
    std::vector<Notice> notices;
    std::vector<int> countsSeen;
    list.myListChangedEvent.Add([&](bool added, const std::string& v) {
        notices.emplace_back(added, v);
        // Reads 0 for the first notice already: the list is emptied before any of its former items
        // is announced.
        countsSeen.push_back(list.Count());
    });
    list.Clear();
    EXPECT_EQ(notices, (std::vector<Notice>{{false, "a"}, {false, "b"}}));
    EXPECT_EQ(countsSeen, (std::vector<int>{0, 0}));
}

TEST(MyList, ListenerRemovingItselfHearsOnlyTheCurrentNotice) {
    MyList<std::string> list;
    int calls = 0;
    MyList<std::string>::Listeners::Token self = 0;
    // The token is known only after Add returns, so the lambda captures the variable by reference
    // and reads it when called.
    self = list.myListChangedEvent.Add([&](bool, const std::string&) {
        ++calls;
        list.myListChangedEvent.Remove(self);
    });
    Recorder rec;
    rec.Attach(list);
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(calls, 1);
    // A listener leaving in the middle of a notice must not make the one behind it miss that
    // notice.
    EXPECT_EQ(rec.notices.size(), 2u);
}

TEST(MyList, ListenerChangesDuringANoticeApplyFromTheNextOne) {
    MyList<std::string> list;
    std::vector<std::string> calls;
    MyList<std::string>::Listeners::Token second = 0;
    // On "a" this listener removes the second one and adds a late one. The second still hears "a",
    // and the late one hears nothing before "b".
    list.myListChangedEvent.Add([&](bool, const std::string& v) {
        calls.push_back("first " + v);
        if (v == "a") {
            list.myListChangedEvent.Remove(second);
            list.myListChangedEvent.Add([&](bool, const std::string& w) { calls.push_back("late " + w); });
        }
    });
    second = list.myListChangedEvent.Add([&](bool, const std::string& v) { calls.push_back("second " + v); });
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second a", "first b", "late b"}));
}

TEST(MyList, PlainOperationsSkipNoticesAndUniqueness) {
    MyList<int> list;
    int notices = 0;
    list.myListChangedEvent.Add([&](bool, const int&) { ++notices; });
    // The one call here that sends a notice. The steps after it give {3, 3}, {3, 3, 1} and {3, 5,
    // 1}, which sorts to {1, 3, 5}.
    list.Add(3);
    list.Insert(0, 3);
    list.Insert(2, 1);
    list[1] = 5;
    list.Sort();
    EXPECT_EQ(list.Items(), (std::vector<int>{1, 3, 5}));
    list.RemoveAt(0);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(list.IndexOf(5), 1);
    EXPECT_THROW(list[2], std::out_of_range);
    // Two items are left, so 2 would still be a valid place to insert, at the end, and 3 is the
    // first that is not.
    EXPECT_THROW(list.Insert(3, 0), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(-1), std::out_of_range);
}

}  // namespace
}  // namespace zorvan
