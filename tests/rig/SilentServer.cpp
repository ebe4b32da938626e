/*
 * Listens on a free loopback port that the kernel picks, and keeps the socket open for the
 * object's life, so connections complete but are never answered.
 */
#include "rig/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentServer::SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // A zero sin_port lets bind choose a free port, and getsockname then reads back which one it
    // chose.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        qFatal("cannot listen on a loopback port");
    port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
    ::close(fd_);
}
