/*
 * SO_PEERCRED gives the peer's credentials as of connecting; a negative descriptor or a failing
 * query counts as another user.
 */
#include "sys/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

bool IsPeerOfThisUser(qintptr descriptor)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}
