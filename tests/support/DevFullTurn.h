#pragma once
// /dev/full is one file for the whole machine, and a download locks its partial file: tests
// that point a partial file at it take turns through this lock, held for as long as they live,
// so one test's lock is never another's "being written by another download".
namespace zorvan::test {

class DevFullTurn {
public:
    DevFullTurn();
    ~DevFullTurn();
    DevFullTurn(const DevFullTurn&) = delete;
    DevFullTurn& operator=(const DevFullTurn&) = delete;

private:
    int fd = -1;
};

}  // namespace zorvan::test
