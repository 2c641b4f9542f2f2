/*
 * Blocks in the constructor until it holds an exclusive flock on the lock file; closing the
 * descriptor in the destructor gives the lock up.
 */
#include "tests/support/DevFullTurn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zorvan::test {

DevFullTurn::DevFullTurn() : fd(::open(ZORVAN_DEV_FULL_LOCK, O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd < 0) throw std::runtime_error(std::string("cannot open " ZORVAN_DEV_FULL_LOCK ": ") + std::strerror(errno));
    // A signal can interrupt the wait, so EINTR tries again.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

DevFullTurn::~DevFullTurn() { ::close(fd); }

}  // namespace zorvan::test
