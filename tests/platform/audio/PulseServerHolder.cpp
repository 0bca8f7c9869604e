// Starts a private sound server as a test does, writes "<daemon pid> <server>" to the file
// named by its argument and waits to be killed.
#include <unistd.h>

#include <fstream>

#include "PulseAudioServer.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    qm::test::PulseAudioServer server;
    if (!server.isRunning()) return 1;
    {
        std::ofstream out(std::string(argv[1]) + ".part");
        out << server.pid() << ' ' << server.server() << '\n';
    }
    std::rename((std::string(argv[1]) + ".part").c_str(), argv[1]);
    for (;;) ::pause();
}
