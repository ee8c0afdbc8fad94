// A private Firebird 3 server for tests of a store shared over the network: tools/private_firebird.sh (Debian's
// firebird3.0-server with a configuration folder, a security database and a SYSDBA password of its own, on
// 127.0.0.1 and a free port, never 3050) started as a child of the test process and stopped with the object.
#pragma once

#include "support/test_support.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace orlamo::testing {

class FirebirdServer {
public:
    // Starts the server and waits until it accepts connections. When it cannot (the package is missing, the
    // server ended at once), Started() is false and Failure() says why.
    FirebirdServer();
    ~FirebirdServer(); // stops the server: SIGTERM, SIGKILL when it has not ended within a few seconds
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    bool Started() const { return pid_ > 0; }
    const std::string& Failure() const { return failure_; }
    int Port() const { return port_; }
    const std::string& Password() const { return password_; } // SYSDBA's, made up for this server
    // "127.0.0.1/<port>:<file>", the location of a database file on this server.
    std::string Location(const std::filesystem::path& file) const;
    // A fresh folder the server may create databases in (removed with the object).
    std::filesystem::path NewDataFolder();
    // The server's own messages (what it writes on its standard output and error).
    std::string Log() const;

    void Stop();
    // Ends the server at once (SIGKILL), as a crash or a pulled plug would: its clients learn it only when they
    // next talk to it.
    void Kill();
    // Stops the server where it stands (SIGSTOP): it keeps its connections and its port, and the system still
    // takes new connections for it, but it answers nothing until Resume (SIGCONT), as a server that hangs.
    void Pause();
    void Resume();
    // Starts it again on the same port with the same security database and password; false when it would not.
    bool Restart();

private:
    bool StartOn(int port);

    TempDir dir_;
    std::string password_;
    int port_ = 0;
    pid_t pid_ = -1;
    int folders_ = 0;
    std::string failure_;
};

// The one server of a test program, started on first use and stopped when the program ends: starting a server
// (its security database made anew) takes a second or two, so the tests of one program share it, each in folders
// of its own (NewDataFolder).
FirebirdServer& SharedFirebirdServer();

} // namespace orlamo::testing
