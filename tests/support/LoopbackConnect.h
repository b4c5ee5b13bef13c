#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A client connection to `port` of 127.0.0.1, or -1 when nothing accepts it there.
inline int ConnectToLoopback(uint16_t port)
{
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(client);
        return -1;
    }
    return client;
}

// Receives up to `size` bytes from `socket`, waiting at most `limit` for any to arrive: the count received, 0 when the
// peer has closed, -1 on an error or when nothing came in time.
inline ssize_t ReceiveWithin(int socket, void* buffer, size_t size, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd readable{socket, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready =
            poll(&readable, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready > 0)
            return recv(socket, buffer, size, 0);
        if (ready == 0 || errno != EINTR)
            return -1;
    }
}
