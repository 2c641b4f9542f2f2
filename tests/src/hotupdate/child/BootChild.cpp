// One start of the orchestrator in a process of its own, so a test can kill it mid-update.
//   hotupdate_boot_child FOLDER UPDATE_URL   (FOLDER holds packaged/ and data/)
#include <cstdio>

#include "tests/src/hotupdate/BootScenario.h"

namespace {

struct ChildStart : zorvan::test::BootScenario {
    using BootScenario::BootScenario;
    void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER UPDATE_URL\n", argv[0]);
        return 2;
    }
    ChildStart start(argv[1]);
    return start.Run(argv[2], nullptr, 120).completed ? 0 : 1;
}
