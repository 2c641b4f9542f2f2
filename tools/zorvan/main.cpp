// zorvan: the content and demo tools of the client shell.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

// The commands in --help order, one line each; Add<Name>Command is in <Name>Command.cpp.
#define ZORVAN_COMMANDS(X) \
    X(Serve)               \
    X(Pack)                \
    X(Boot)                \
    X(Demo)                \
    X(Client)              \
    X(Frames)              \
    X(Snapshot)            \
    /* end of the commands */

namespace zorvan::tools {
#define ZORVAN_DECLARE_COMMAND(Name) void Add##Name##Command(CLI::App& app);
ZORVAN_COMMANDS(ZORVAN_DECLARE_COMMAND)
}  // namespace zorvan::tools

int main(int argc, char** argv) {
    CLI::App app{"Content and demo tools of the zorvan game client shell.", "zorvan"};
    app.require_subcommand(1);
#define ZORVAN_ADD_COMMAND(Name) zorvan::tools::Add##Name##Command(app);
    ZORVAN_COMMANDS(ZORVAN_ADD_COMMAND)
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "zorvan: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
