#pragma once

#include <QtGlobal>

// A TCP port on 127.0.0.1 that takes every connection and never says a word:
// a database server that does not answer. The kernel completes the
// connections; nothing is ever read or written.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};
